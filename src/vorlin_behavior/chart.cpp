// The statechart model: reader with its validation messages, writer, and queries.
#include "vorlin_behavior/chart.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::chart {

using json::Json;
using json::Member;

namespace {

const char* type_word(StateType type) {
    switch (type) {
        case StateType::Atomic: return "atomic";
        case StateType::Compound: return "compound";
        case StateType::Parallel: return "parallel";
        case StateType::Final: return "final";
    }
    return "atomic";
}

Result<std::string> read_string(const Json& value, const std::string& label) {
    if (!value.is_string()) return invalid(fmt::format("{} must be a string", label));
    return *value.as_string();
}

Result<expr::Expr> read_expression(const Json& value, const std::string& label) {
    if (!value.is_string()) return invalid(fmt::format("{} must be a string", label));
    auto parsed = expr::Expr::parse(*value.as_string());
    if (!parsed) return invalid(fmt::format("{}: {}", label, parsed.error().to_string()));
    return std::move(*parsed);
}

Result<Transition> read_transition(const Json& value, const std::string& label) {
    if (!value.is_object()) return invalid(fmt::format("{} must be an object", label));
    Transition t;
    const Json* target = value.get("target");
    if (target == nullptr) return invalid(fmt::format("{} needs a target", label));
    auto target_text = read_string(*target, label + ".target");
    if (!target_text) return std::unexpected(target_text.error());
    t.target = std::move(*target_text);
    if (const Json* guard = value.get("guard")) {
        auto parsed = read_expression(*guard, label + ".guard");
        if (!parsed) return std::unexpected(parsed.error());
        t.guard = std::move(*parsed);
    }
    if (const Json* assign = value.get("assign")) {
        if (!assign->is_object()) return invalid(fmt::format("{}.assign must be an object", label));
        for (const auto& [name, source] : *assign->as_object()) {
            auto parsed = read_expression(source, fmt::format("{}.assign.{}", label, name));
            if (!parsed) return std::unexpected(parsed.error());
            t.assign.emplace_back(name, std::move(*parsed));
        }
    }
    return t;
}

// An array of transitions, or one transition object (then `single` is set).
Result<std::vector<Transition>> read_transitions(const Json& value, const std::string& label, bool& single) {
    std::vector<Transition> out;
    if (const auto* elements = value.as_array()) {
        single = false;
        for (std::size_t i = 0; i < elements->size(); ++i) {
            auto t = read_transition((*elements)[i], fmt::format("{}[{}]", label, i));
            if (!t) return std::unexpected(t.error());
            out.push_back(std::move(*t));
        }
        return out;
    }
    single = true;
    auto t = read_transition(value, label);
    if (!t) return std::unexpected(t.error());
    out.push_back(std::move(*t));
    return out;
}

Result<StateNode> read_state(const Json& value, const std::string& path) {
    if (!value.is_object()) return invalid(fmt::format("{} must be an object", path));
    StateNode node;
    if (const Json* type = value.get("type")) {
        auto word = read_string(*type, path + ".type");
        if (!word) return std::unexpected(word.error());
        if (*word == "atomic") {
            node.type = StateType::Atomic;
        } else if (*word == "compound") {
            node.type = StateType::Compound;
        } else if (*word == "parallel") {
            node.type = StateType::Parallel;
        } else if (*word == "final") {
            node.type = StateType::Final;
        } else {
            return invalid(fmt::format("{}.type {} must be compound, parallel, atomic or final", path, text::quoted(*word)));
        }
    }
    if (const Json* states = value.get("states")) {
        if (!states->is_object()) return invalid(fmt::format("{}.states must be an object", path));
        for (const auto& [name, child] : *states->as_object()) {
            if (name.empty() || name.find('.') != std::string::npos) {
                return invalid(fmt::format("{}: state name {} must be non-empty without dots", path, text::quoted(name)));
            }
            auto read = read_state(child, path + "." + name);
            if (!read) return std::unexpected(read.error());
            node.states.emplace_back(name, std::move(*read));
        }
    }
    if (const Json* on = value.get("on")) {
        if (!on->is_object()) return invalid(fmt::format("{}.on must be an object", path));
        for (const auto& [event, transitions] : *on->as_object()) {
            EventTransitions entry;
            entry.event = event;
            auto read = read_transitions(transitions, fmt::format("{}.on.{}", path, event), entry.single);
            if (!read) return std::unexpected(read.error());
            entry.transitions = std::move(*read);
            node.on.push_back(std::move(entry));
        }
    }
    if (const Json* always = value.get("always")) {
        bool single = false;
        auto read = read_transitions(*always, path + ".always", single);
        if (!read) return std::unexpected(read.error());
        node.always = std::move(*read);
    }
    if (const Json* overrides = value.get("overrides")) {
        const auto* elements = overrides->as_array();
        if (elements == nullptr) return invalid(fmt::format("{}.overrides must be a list", path));
        for (std::size_t i = 0; i < elements->size(); ++i) {
            const std::string label = fmt::format("{}.overrides[{}]", path, i);
            const Json& element = (*elements)[i];
            if (!element.is_object()) return invalid(fmt::format("{} must be an object", label));
            Override o;
            if (const Json* guard = element.get("guard")) {
                auto parsed = read_expression(*guard, label + ".guard");
                if (!parsed) return std::unexpected(parsed.error());
                o.guard = std::move(*parsed);
            }
            const Json* set = element.get("set");
            if (set == nullptr || !set->is_object()) return invalid(fmt::format("{}.set must be an object", label));
            for (const auto& [key, v] : *set->as_object()) {
                o.set.emplace_back(key, v.is_string() ? *v.as_string() : v.compact());
            }
            node.overrides.push_back(std::move(o));
        }
    }
    const std::pair<const char*, std::optional<std::string>*> texts[] = {
        {"initial", &node.initial}, {"view", &node.view}, {"note", &node.note}};
    for (const auto& [key, field] : texts) {
        if (const Json* v = value.get(key)) {
            auto read = read_string(*v, fmt::format("{}.{}", path, key));
            if (!read) return std::unexpected(read.error());
            *field = std::move(*read);
        }
    }
    return node;
}

bool contains(const std::vector<std::string>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Reads the "axes" member into axes and conditions.
Result<bool> read_axes(const Json& value, Chart& chart) {
    if (!value.is_object()) return invalid("chart.axes must be an object");
    for (const auto& [name, spec] : *value.as_object()) {
        const Json* values = &spec;
        if (spec.is_object()) {
            if (const Json* when = spec.get("when")) {
                if (!when->is_object()) return invalid(fmt::format("axis {}: when must be an object of earlier axes", name));
                AxisCondition condition;
                condition.axis = name;
                for (const auto& [earlier, allowed_value] : *when->as_object()) {
                    const auto found = std::find_if(chart.axes.begin(), chart.axes.end(),
                                                    [&](const Axis& a) { return a.name == earlier; });
                    if (found == chart.axes.end()) {
                        return invalid(fmt::format("axis {}: when names {}, which is not an earlier axis", name, earlier));
                    }
                    std::vector<std::string> allowed;
                    if (allowed_value.is_string()) {
                        allowed.push_back(*allowed_value.as_string());
                    } else if (const auto* list = allowed_value.as_array()) {
                        for (const Json& element : *list) {
                            if (element.is_string()) allowed.push_back(*element.as_string());
                        }
                    } else {
                        return invalid(fmt::format("axis {}: when.{} must list values", name, earlier));
                    }
                    for (const std::string& v : allowed) {
                        if (!contains(found->values, v)) {
                            return invalid(fmt::format("axis {}: when.{} has no value {}", name, earlier, v));
                        }
                    }
                    condition.allowed.emplace_back(earlier, std::move(allowed));
                }
                chart.conditions.push_back(std::move(condition));
            }
            values = spec.get("values");
            if (values == nullptr) return invalid(fmt::format("axis {} must list its values", name));
        }
        const auto* list = values->as_array();
        if (list == nullptr) return invalid(fmt::format("axis {} must list its values", name));
        Axis axis;
        axis.name = name;
        for (const Json& element : *list) {
            if (!element.is_string()) return invalid(fmt::format("axis {} values must be strings", name));
            axis.values.push_back(*element.as_string());
        }
        chart.axes.push_back(std::move(axis));
    }
    return true;
}

Result<Expect> read_expect(const Json& value) {
    static const char* const each = "each names a state or text";
    if (!value.is_object()) return invalid(each);
    Expect e;
    if (const Json* after = value.get("after"); after != nullptr && !after->is_null()) {
        const double* n = after->as_number();
        // Whole, not negative, and within the count's range.
        if (n == nullptr || !std::isfinite(*n) || *n < 0 || std::floor(*n) != *n || *n >= 18446744073709551616.0) {
            return invalid("after is a count of events");
        }
        e.after = static_cast<std::uint64_t>(*n);
    }
    if (const Json* state = value.get("state"); state != nullptr && !state->is_null()) {
        if (!state->is_string()) return invalid("state is a state's name");
        e.state = *state->as_string();
    }
    if (const Json* text = value.get("text"); text != nullptr && !text->is_null()) {
        const auto* members = text->as_object();
        if (members == nullptr) return invalid("text maps layers to text");
        for (const auto& [layer, t] : *members) {
            if (!t.is_string()) return invalid("text maps layers to text");
            e.text.emplace_back(layer, *t.as_string());
        }
    }
    if (!e.state && e.text.empty()) return invalid(each);
    return e;
}

Result<Play> read_play(const Json& value, std::size_t index) {
    if (!value.is_object()) return invalid("play must be an object");
    Play play;
    const Json* name = value.get("name");
    if (name == nullptr) return invalid(fmt::format("play {} needs a name", index));
    auto name_text = read_string(*name, "play.name");
    if (!name_text) return std::unexpected(name_text.error());
    play.name = std::move(*name_text);
    const Json* events = value.get("events");
    if (events == nullptr || !events->is_array()) return invalid(fmt::format("play {} needs events", play.name));
    for (const Json& event : *events->as_array()) {
        if (!event.is_string()) return invalid(fmt::format("play {} events must be strings", play.name));
        play.events.push_back(*event.as_string());
    }
    if (const Json* when = value.get("when")) {
        if (!when->is_string()) return invalid(fmt::format("play {}: when must be an expression", play.name));
        auto parsed = expr::Expr::parse(*when->as_string());
        if (!parsed) return invalid(fmt::format("play {}: when: {}", play.name, parsed.error().to_string()));
        play.when = std::move(*parsed);
    }
    if (const Json* expect = value.get("expect"); expect != nullptr && !expect->is_null()) {
        const auto* elements = expect->as_array();
        if (elements == nullptr) return invalid(fmt::format("play {}: expect must be a list", play.name));
        for (const Json& element : *elements) {
            auto read = read_expect(element);
            if (!read) return invalid(fmt::format("play {}: expect: {}", play.name, read.error().text()));
            play.expect.push_back(std::move(*read));
        }
    }
    return play;
}

void visit(const std::string& path, const StateNode& node,
           const std::function<void(const std::string&, const StateNode&)>& visitor) {
    visitor(path, node);
    for (const auto& [name, child] : node.states) visit(path + "." + name, child, visitor);
}

bool condition_holds(const AxisCondition* condition, const Scenario& s) {
    if (condition == nullptr) return true;
    for (const auto& [earlier, allowed] : condition->allowed) {
        const auto found = std::find_if(s.begin(), s.end(), [&](const auto& pair) { return pair.first == earlier; });
        if (found == s.end() || !contains(allowed, found->second)) return false;
    }
    return true;
}

// All scenarios, growing no list past `limit` entries; `over` tells whether it had to stop.
std::vector<Scenario> expand(const Chart& chart, std::size_t limit, bool& over) {
    over = false;
    std::vector<Scenario> list(1);
    for (const Axis& axis : chart.axes) {
        const AxisCondition* condition = nullptr;
        for (const auto& c : chart.conditions) {
            if (c.axis == axis.name) {
                condition = &c;
                break;
            }
        }
        std::vector<Scenario> next;
        for (const Scenario& s : list) {
            const std::size_t count = condition_holds(condition, s) ? axis.values.size() : std::min<std::size_t>(1, axis.values.size());
            for (std::size_t i = 0; i < count; ++i) {
                if (next.size() == limit) {
                    over = true;
                    return next;
                }
                Scenario extended = s;
                extended.emplace_back(axis.name, axis.values[i]);
                next.push_back(std::move(extended));
            }
        }
        list = std::move(next);
    }
    return list;
}

Json strings(const std::vector<std::string>& values) {
    std::vector<Json> elements;
    elements.reserve(values.size());
    for (const auto& v : values) elements.emplace_back(v);
    return Json::array(std::move(elements));
}

Json transition_json(const Transition& t) {
    Json out = Json::object({{"target", Json(t.target)}});
    if (t.guard) out.set("guard", Json(t.guard->source()));
    if (!t.assign.empty()) {
        Json assign = Json::object();
        for (const auto& [name, e] : t.assign) assign.set(name, Json(e.source()));
        out.set("assign", std::move(assign));
    }
    return out;
}

Json state_json(const StateNode& node) {
    Json out = Json::object();
    if (node.type) out.set("type", Json(type_word(*node.type)));
    if (node.view) out.set("view", Json(*node.view));
    if (node.note) out.set("note", Json(*node.note));
    if (node.initial) out.set("initial", Json(*node.initial));
    if (!node.always.empty()) {
        Json always = Json::array();
        for (const auto& t : node.always) always.push(transition_json(t));
        out.set("always", std::move(always));
    }
    if (!node.on.empty()) {
        Json on = Json::object();
        for (const auto& entry : node.on) {
            if (entry.single && entry.transitions.size() == 1) {
                on.set(entry.event, transition_json(entry.transitions.front()));
            } else {
                Json list = Json::array();
                for (const auto& t : entry.transitions) list.push(transition_json(t));
                on.set(entry.event, std::move(list));
            }
        }
        out.set("on", std::move(on));
    }
    if (!node.states.empty()) {
        Json states = Json::object();
        for (const auto& [name, child] : node.states) states.set(name, state_json(child));
        out.set("states", std::move(states));
    }
    if (!node.overrides.empty()) {
        Json overrides = Json::array();
        for (const auto& o : node.overrides) {
            Json group = Json::object();
            if (o.guard) group.set("guard", Json(o.guard->source()));
            Json set = Json::object();
            for (const auto& [key, value] : o.set) set.set(key, Json(value));
            group.set("set", std::move(set));
            overrides.push(std::move(group));
        }
        out.set("overrides", std::move(overrides));
    }
    return out;
}

}  // namespace

const Json* Start::get(std::string_view name) const {
    for (const auto& [key, value] : context_) {
        if (key == name) return &value;
    }
    return nullptr;
}

bool Start::active(std::string_view) const { return false; }

Result<Chart> Chart::parse(std::string_view text) {
    auto value = Json::parse(text);
    if (!value) return invalid(value.error().to_string());
    return from_json(*value);
}

Result<Chart> Chart::from_json(const Json& value) {
    if (!value.is_object()) return invalid("chart must be an object");
    Chart chart;

    const Json* id = value.get("id");
    if (id == nullptr) return invalid("chart needs an id");
    if (!id->is_string()) return invalid("chart.id must be a string");
    if (text::is_blank(*id->as_string())) return invalid("chart needs an id");
    chart.id = *id->as_string();

    if (const Json* axes = value.get("axes")) {
        auto read = read_axes(*axes, chart);
        if (!read) return std::unexpected(read.error());
    }
    if (const Json* context = value.get("context")) {
        if (!context->is_object()) return invalid("chart.context must be an object");
        chart.context = *context->as_object();
    }
    const Json* initial = value.get("initial");
    if (initial == nullptr) return invalid("chart needs an initial state");
    if (!initial->is_string()) return invalid("chart.initial must be a string");
    chart.initial = *initial->as_string();

    const Json* states = value.get("states");
    if (states == nullptr || !states->is_object()) return invalid("chart.states must be an object");
    for (const auto& [name, state] : *states->as_object()) {
        auto read = read_state(state, name);
        if (!read) return std::unexpected(read.error());
        chart.states.emplace_back(name, std::move(*read));
    }

    if (const Json* plays = value.get("plays")) {
        const auto* elements = plays->as_array();
        if (elements == nullptr) return invalid("chart.plays must be a list");
        for (std::size_t i = 0; i < elements->size(); ++i) {
            auto play = read_play((*elements)[i], i);
            if (!play) return std::unexpected(play.error());
            chart.plays.push_back(std::move(*play));
        }
    }

    for (const auto& [key, member] : *value.as_object()) {
        if (key == "id" || key == "axes" || key == "context" || key == "initial" || key == "states" || key == "plays") continue;
        chart.extra.emplace_back(key, member);
    }

    // Validation of the whole chart.
    if (auto start = chart.node(chart.initial); !start) return std::unexpected(start.error());
    for (const Axis& axis : chart.axes) {
        for (const auto& [name, v] : chart.context) {
            if (name == axis.name) return invalid(fmt::format("axis {} is also a context variable", axis.name));
        }
    }
    std::optional<std::string> fault;
    visit_states(chart, [&](const std::string& path, const StateNode& node) {
        if (fault) return;
        if (node.initial) {
            const bool child = std::any_of(node.states.begin(), node.states.end(),
                                           [&](const auto& c) { return c.first == *node.initial; });
            if (!child) {
                fault = fmt::format("{}: initial {} is not a child", path, *node.initial);
                return;
            }
        }
        if (node.type == StateType::Parallel && node.states.empty()) {
            fault = fmt::format("{}: a parallel state needs regions", path);
            return;
        }
        const auto check = [&](const Transition& t) {
            if (!fault && !chart.node(t.target)) fault = fmt::format("{}: target {} does not exist", path, t.target);
        };
        for (const auto& entry : node.on) {
            for (const auto& t : entry.transitions) check(t);
        }
        for (const auto& t : node.always) check(t);
    });
    if (fault) return invalid(*fault);

    bool over = false;
    expand(chart, max_scenarios, over);
    if (over) {
        return invalid(fmt::format("the axes of chart {} make more than {} scenarios; use fewer axes or values", chart.id,
                                   max_scenarios));
    }
    return chart;
}

Json Chart::to_json() const {
    Json out = Json::object({{"id", Json(id)}});
    Json axes_json = Json::object();
    for (const Axis& axis : axes) {
        const auto condition = std::find_if(conditions.begin(), conditions.end(),
                                            [&](const AxisCondition& c) { return c.axis == axis.name; });
        if (condition == conditions.end()) {
            axes_json.set(axis.name, strings(axis.values));
            continue;
        }
        Json when = Json::object();
        for (const auto& [earlier, allowed] : condition->allowed) when.set(earlier, strings(allowed));
        axes_json.set(axis.name, Json::object({{"values", strings(axis.values)}, {"when", std::move(when)}}));
    }
    out.set("axes", std::move(axes_json));
    out.set("context", Json::object(context));
    out.set("initial", Json(initial));
    Json states_json = Json::object();
    for (const auto& [name, node] : states) states_json.set(name, state_json(node));
    out.set("states", std::move(states_json));
    if (!plays.empty()) {
        Json list = Json::array();
        for (const Play& p : plays) {
            Json play = Json::object({{"name", Json(p.name)}, {"events", strings(p.events)}});
            if (p.when) play.set("when", Json(p.when->source()));
            if (!p.expect.empty()) {
                Json expectations = Json::array();
                for (const Expect& e : p.expect) {
                    Json item = Json::object();
                    if (e.after) item.set("after", Json(static_cast<double>(*e.after)));
                    if (e.state) item.set("state", Json(*e.state));
                    if (!e.text.empty()) {
                        Json text_json = Json::object();
                        for (const auto& [layer, t] : e.text) text_json.set(layer, Json(t));
                        item.set("text", std::move(text_json));
                    }
                    expectations.push(std::move(item));
                }
                play.set("expect", std::move(expectations));
            }
            list.push(std::move(play));
        }
        out.set("plays", std::move(list));
    }
    for (const auto& [key, value] : extra) out.as_object()->emplace_back(key, value);
    return out;
}

Result<const StateNode*> Chart::node(std::string_view path) const {
    const std::vector<std::pair<std::string, StateNode>>* level = &states;
    const StateNode* found = nullptr;
    std::size_t begin = 0;
    while (true) {
        const std::size_t dot = path.find('.', begin);
        const std::string_view segment = path.substr(begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin);
        found = nullptr;
        for (const auto& [name, child] : *level) {
            if (name == segment) {
                found = &child;
                break;
            }
        }
        if (found == nullptr) return std::unexpected(BehaviorError::no_state(std::string(path)));
        if (dot == std::string_view::npos) return found;
        level = &found->states;
        begin = dot + 1;
    }
}

void visit_states(const Chart& chart, const std::function<void(const std::string&, const StateNode&)>& visitor) {
    for (const auto& [name, node] : chart.states) visit(name, node, visitor);
}

TextPairs Chart::views() const {
    TextPairs out;
    visit_states(*this, [&](const std::string& path, const StateNode& node) {
        if (node.view) out.emplace_back(path, *node.view);
    });
    return out;
}

std::vector<std::string> Chart::view_names() const {
    std::vector<std::string> out;
    for (const auto& [path, view] : views()) {
        if (!contains(out, view)) out.push_back(view);
    }
    return out;
}

std::vector<std::string> Chart::events() const {
    std::vector<std::string> out;
    visit_states(*this, [&](const std::string&, const StateNode& node) {
        for (const auto& entry : node.on) {
            if (!contains(out, entry.event)) out.push_back(entry.event);
        }
    });
    return out;
}

const Play* Chart::play(std::string_view name) const {
    for (const Play& p : plays) {
        if (p.name == name) return &p;
    }
    for (const Play& p : plays) {
        if (text::equals_ignoring_ascii_case(p.name, name)) return &p;
    }
    return nullptr;
}

Result<Scenario> Chart::scenario(const TextPairs& picks) const {
    for (const auto& [axis_name, value] : picks) {
        const auto axis = std::find_if(axes.begin(), axes.end(), [&](const Axis& a) { return a.name == axis_name; });
        if (axis == axes.end()) return invalid(fmt::format("{} has no axis {}", id, axis_name));
        if (!contains(axis->values, value)) {
            std::string listed;
            for (std::size_t i = 0; i < axis->values.size(); ++i) {
                if (i > 0) listed += ", ";
                listed += axis->values[i];
            }
            return invalid(fmt::format("axis {} has no value {} (values: {})", axis_name, value, listed));
        }
    }
    Scenario out;
    for (const Axis& axis : axes) {
        const auto pick = std::find_if(picks.begin(), picks.end(), [&](const auto& p) { return p.first == axis.name; });
        if (pick != picks.end()) {
            out.emplace_back(axis.name, pick->second);
        } else {
            out.emplace_back(axis.name, axis.values.empty() ? std::string() : axis.values.front());
        }
    }
    return out;
}

std::vector<Scenario> Chart::scenarios() const {
    bool over = false;
    return expand(*this, max_scenarios, over);
}

bool Chart::applies(const Play& play, const std::vector<json::Member>& initial_context) {
    if (!play.when) return true;
    const Start scope(initial_context);
    const auto value = play.when->eval(scope);
    return value && expr::truthy(*value);
}

}  // namespace vorlin_behavior::chart
