// The statechart model: reader with its validation messages, writer, and queries.
#include "vorlin_behavior/chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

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

// Where a value sits, for messages ("m.on.GO[0].target"): pieces chained to their parent's label
// and joined only when a message needs them, so that reading never copies a state's path once per
// transition or override.
struct Label {
    Label(const Label* up_in, std::string_view text_in, std::string_view name_in = {})
        : up(up_in), text(text_in), name(name_in) {}
    Label(const Label* up_in, std::size_t index_in) : up(up_in), index(index_in) {}

    const Label* up = nullptr;
    std::string_view text;             // follows the parent's text
    std::string_view name;             // follows `text`
    std::optional<std::size_t> index;  // then "[index]"

    std::string str() const {
        std::string out = up != nullptr ? up->str() : std::string();
        out += text;
        out += name;
        if (index) out += fmt::format("[{}]", *index);
        return out;
    }
};

Result<std::string> read_string(const Json& value, const Label& label) {
    if (!value.is_string()) return invalid(fmt::format("{} must be a string", label.str()));
    return *value.as_string();
}

Result<expr::Expr> read_expression(const Json& value, const Label& label) {
    if (!value.is_string()) return invalid(fmt::format("{} must be a string", label.str()));
    auto parsed = expr::Expr::parse(*value.as_string());
    if (!parsed) return invalid(fmt::format("{}: {}", label.str(), parsed.error().to_string()));
    return std::move(*parsed);
}

Result<Transition> read_transition(const Json& value, const Label& label) {
    if (!value.is_object()) return invalid(fmt::format("{} must be an object", label.str()));
    Transition t;
    const Json* target = value.get("target");
    if (target == nullptr) return invalid(fmt::format("{} needs a target", label.str()));
    auto target_text = read_string(*target, Label{&label, ".target"});
    if (!target_text) return std::unexpected(target_text.error());
    t.target = std::move(*target_text);
    if (const Json* guard = value.get("guard")) {
        auto parsed = read_expression(*guard, Label{&label, ".guard"});
        if (!parsed) return std::unexpected(parsed.error());
        t.guard = std::move(*parsed);
    }
    if (const Json* assign = value.get("assign")) {
        if (!assign->is_object()) return invalid(fmt::format("{}.assign must be an object", label.str()));
        for (const auto& [name, source] : *assign->as_object()) {
            auto parsed = read_expression(source, Label{&label, ".assign.", name});
            if (!parsed) return std::unexpected(parsed.error());
            t.assign.emplace_back(name, std::move(*parsed));
        }
    }
    return t;
}

// An array of transitions, or one transition object (then `single` is set).
Result<std::vector<Transition>> read_transitions(const Json& value, const Label& label, bool& single) {
    std::vector<Transition> out;
    if (const auto* elements = value.as_array()) {
        single = false;
        for (std::size_t i = 0; i < elements->size(); ++i) {
            auto t = read_transition((*elements)[i], Label{&label, i});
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

Result<StateNode> read_state(const Json& value, const Label& path) {
    if (!value.is_object()) return invalid(fmt::format("{} must be an object", path.str()));
    StateNode node;
    if (const Json* type = value.get("type")) {
        auto word = read_string(*type, Label{&path, ".type"});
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
            return invalid(
                fmt::format("{}.type {} must be compound, parallel, atomic or final", path.str(), text::quoted(*word)));
        }
    }
    if (const Json* states = value.get("states")) {
        if (!states->is_object()) return invalid(fmt::format("{}.states must be an object", path.str()));
        for (const auto& [name, child] : *states->as_object()) {
            if (name.empty() || name.find('.') != std::string::npos) {
                return invalid(
                    fmt::format("{}: state name {} must be non-empty without dots", path.str(), text::quoted(name)));
            }
            auto read = read_state(child, Label{&path, ".", name});
            if (!read) return std::unexpected(read.error());
            node.states.emplace_back(name, std::move(*read));
        }
    }
    if (const Json* on = value.get("on")) {
        if (!on->is_object()) return invalid(fmt::format("{}.on must be an object", path.str()));
        for (const auto& [event, transitions] : *on->as_object()) {
            EventTransitions entry;
            entry.event = event;
            auto read = read_transitions(transitions, Label{&path, ".on.", event}, entry.single);
            if (!read) return std::unexpected(read.error());
            entry.transitions = std::move(*read);
            node.on.push_back(std::move(entry));
        }
    }
    if (const Json* always = value.get("always")) {
        bool single = false;
        auto read = read_transitions(*always, Label{&path, ".always"}, single);
        if (!read) return std::unexpected(read.error());
        node.always = std::move(*read);
    }
    if (const Json* overrides = value.get("overrides")) {
        const auto* elements = overrides->as_array();
        if (elements == nullptr) return invalid(fmt::format("{}.overrides must be a list", path.str()));
        for (std::size_t i = 0; i < elements->size(); ++i) {
            const Label list{&path, ".overrides"};
            const Label label{&list, i};
            const Json& element = (*elements)[i];
            if (!element.is_object()) return invalid(fmt::format("{} must be an object", label.str()));
            Override o;
            if (const Json* guard = element.get("guard")) {
                auto parsed = read_expression(*guard, Label{&label, ".guard"});
                if (!parsed) return std::unexpected(parsed.error());
                o.guard = std::move(*parsed);
            }
            const Json* set = element.get("set");
            if (set == nullptr || !set->is_object()) return invalid(fmt::format("{}.set must be an object", label.str()));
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
            auto read = read_string(*v, Label{&path, ".", key});
            if (!read) return std::unexpected(read.error());
            *field = std::move(*read);
        }
    }
    return node;
}

bool contains(const std::vector<std::string>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

using NameIndex = std::unordered_map<std::string_view, std::size_t, text::KeyHash, text::KeyEqual>;
using NameSet = std::unordered_set<std::string_view, text::KeyHash, text::KeyEqual>;

// Reads the "axes" member into axes and conditions.
Result<bool> read_axes(const Json& value, Chart& chart) {
    if (!value.is_object()) return invalid("chart.axes must be an object");
    // Every axis by name, and the values of those a "when" named, for lookups in constant time.
    NameIndex axis_at;
    std::unordered_map<std::size_t, NameSet> value_sets;
    for (const auto& [name, spec] : *value.as_object()) {
        const Json* values = &spec;
        if (spec.is_object()) {
            if (const Json* when = spec.get("when")) {
                if (!when->is_object()) return invalid(fmt::format("axis {}: when must be an object of earlier axes", name));
                AxisCondition condition;
                condition.axis = name;
                for (const auto& [earlier, allowed_value] : *when->as_object()) {
                    const auto found = axis_at.find(std::string_view(earlier));
                    if (found == axis_at.end()) {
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
                    auto [known, fresh] = value_sets.try_emplace(found->second);
                    if (fresh) {
                        for (const std::string& v : chart.axes[found->second].values) known->second.insert(v);
                    }
                    for (const std::string& v : allowed) {
                        if (!known->second.contains(std::string_view(v))) {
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
        axis.values.reserve(list->size());
        for (const Json& element : *list) {
            if (!element.is_string()) return invalid(fmt::format("axis {} values must be strings", name));
            axis.values.push_back(*element.as_string());
        }
        axis_at.emplace(name, chart.axes.size());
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
    auto name_text = read_string(*name, Label{nullptr, "play.name"});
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

// The states of a chart by (the list they stand in, name), so that a path resolves in time linear
// in its length. Borrows the chart, which must not change while the index lives.
class StateIndex {
public:
    explicit StateIndex(const Chart& chart) : top_(&chart.states) { add(chart.states); }

    // The state at a dotted path, as Chart::node finds it; null when there is none.
    const StateNode* find(std::string_view path) const {
        const Level* level = top_;
        std::size_t begin = 0;
        while (true) {
            const std::size_t dot = path.find('.', begin);
            const std::string_view segment =
                path.substr(begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin);
            const auto it = states_.find(Key{level, segment});
            if (it == states_.end()) return nullptr;
            if (dot == std::string_view::npos) return it->second;
            level = &it->second->states;
            begin = dot + 1;
        }
    }

private:
    using Level = std::vector<std::pair<std::string, StateNode>>;
    struct Key {
        const Level* level;
        std::string_view name;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return text::KeyHash{}(k.name) ^ (reinterpret_cast<std::uintptr_t>(k.level) * 0x9E3779B97F4A7C15ull);
        }
    };

    void add(const Level& level) {
        // The first of repeated names wins, as in a lookup in order.
        for (const auto& [name, node] : level) states_.emplace(Key{&level, name}, &node);
        for (const auto& entry : level) add(entry.second.states);
    }

    const Level* top_;
    std::unordered_map<Key, const StateNode*, KeyHash> states_;
};

// The first fault of the states, in walk order: parents before children, siblings in order.
std::optional<std::string> state_fault(const StateIndex& index, const Label& path, const StateNode& node) {
    if (node.initial) {
        const bool child = std::any_of(node.states.begin(), node.states.end(),
                                       [&](const auto& c) { return c.first == *node.initial; });
        if (!child) return fmt::format("{}: initial {} is not a child", path.str(), *node.initial);
    }
    if (node.type == StateType::Parallel && node.states.empty()) {
        return fmt::format("{}: a parallel state needs regions", path.str());
    }
    for (const auto& entry : node.on) {
        for (const auto& t : entry.transitions) {
            if (index.find(t.target) == nullptr) return fmt::format("{}: target {} does not exist", path.str(), t.target);
        }
    }
    for (const auto& t : node.always) {
        if (index.find(t.target) == nullptr) return fmt::format("{}: target {} does not exist", path.str(), t.target);
    }
    for (const auto& [name, child] : node.states) {
        if (auto fault = state_fault(index, Label{&path, ".", name}, child)) return fault;
    }
    return std::nullopt;
}

// The scenarios of a chart as value positions, one row per scenario. An axis on which some
// scenario takes more than its first value is a branch; every scenario stands on the first value
// of every other axis, so a row holds only its positions on the branches. Every branch adds a row,
// so there are fewer branches than rows and no list of rows grows past `limit`.
struct Expansion {
    std::vector<std::size_t> branch_of;            // per axis: its place among the branches, or `none`
    std::vector<std::vector<std::uint32_t>> rows;  // per scenario: a value position per branch
    bool over = false;  // there are more scenarios than the limit; the rows hold the first ones
    bool empty = false;  // an axis without values removes every scenario

    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    std::size_t value_at(std::size_t row, std::size_t axis) const {
        return branch_of[axis] == none ? 0 : rows[row][branch_of[axis]];
    }
};

Expansion expand(const Chart& chart, std::size_t limit) {
    Expansion e;
    e.branch_of.assign(chart.axes.size(), Expansion::none);
    if (std::any_of(chart.axes.begin(), chart.axes.end(), [](const Axis& a) { return a.values.empty(); })) {
        e.empty = true;
        return e;
    }
    e.rows.resize(1);
    NameIndex axis_at;
    for (std::size_t i = 0; i < chart.axes.size(); ++i) axis_at.emplace(chart.axes[i].name, i);
    std::unordered_map<std::string_view, const AxisCondition*, text::KeyHash, text::KeyEqual> condition_of;
    for (const auto& c : chart.conditions) condition_of.emplace(c.axis, &c);  // the first one counts

    for (std::size_t a = 0; a < chart.axes.size(); ++a) {
        const Axis& axis = chart.axes[a];
        if (axis.values.size() == 1) continue;  // every scenario takes its one value
        // Per scenario, whether its condition holds: each named axis's value must be allowed.
        std::vector<bool> holds(e.rows.size(), true);
        if (const auto found = condition_of.find(std::string_view(axis.name)); found != condition_of.end()) {
            for (const auto& [earlier, allowed] : found->second->allowed) {
                const auto at = axis_at.find(std::string_view(earlier));
                if (at == axis_at.end() || at->second >= a) {
                    std::fill(holds.begin(), holds.end(), false);
                    break;
                }
                const Axis& named = chart.axes[at->second];
                NameSet allowed_set(allowed.begin(), allowed.end());
                if (e.branch_of[at->second] == Expansion::none) {
                    // Every scenario stands on the named axis's first value.
                    if (allowed_set.contains(std::string_view(named.values.front()))) continue;
                    std::fill(holds.begin(), holds.end(), false);
                    break;
                }
                // A branch has no more values than there are scenarios.
                std::vector<bool> allowed_value(named.values.size(), false);
                for (std::size_t v = 0; v < named.values.size(); ++v) {
                    allowed_value[v] = allowed_set.contains(std::string_view(named.values[v]));
                }
                for (std::size_t r = 0; r < e.rows.size(); ++r) {
                    if (holds[r] && !allowed_value[e.value_at(r, at->second)]) holds[r] = false;
                }
            }
        }
        if (std::none_of(holds.begin(), holds.end(), [](bool h) { return h; })) continue;
        std::vector<std::vector<std::uint32_t>> next;
        next.reserve(limit + 1);
        for (std::size_t r = 0; r < e.rows.size() && !e.over; ++r) {
            const std::size_t values = holds[r] ? axis.values.size() : 1;
            for (std::size_t v = 0; v < values; ++v) {
                if (next.size() == limit) {
                    e.over = true;
                    break;
                }
                next.push_back(e.rows[r]);
                next.back().push_back(static_cast<std::uint32_t>(v));
            }
        }
        e.branch_of[a] = e.rows.front().size();
        e.rows = std::move(next);
    }
    return e;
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
        json::ObjectBuilder assign;
        for (const auto& [name, e] : t.assign) assign.set(name, Json(e.source()));
        out.set("assign", std::move(assign).finish());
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
        json::ObjectBuilder on;
        for (const auto& entry : node.on) {
            if (entry.single && entry.transitions.size() == 1) {
                on.set(entry.event, transition_json(entry.transitions.front()));
            } else {
                Json list = Json::array();
                for (const auto& t : entry.transitions) list.push(transition_json(t));
                on.set(entry.event, std::move(list));
            }
        }
        out.set("on", std::move(on).finish());
    }
    if (!node.states.empty()) {
        json::ObjectBuilder states;
        for (const auto& [name, child] : node.states) states.set(name, state_json(child));
        out.set("states", std::move(states).finish());
    }
    if (!node.overrides.empty()) {
        Json overrides = Json::array();
        for (const auto& o : node.overrides) {
            Json group = Json::object();
            if (o.guard) group.set("guard", Json(o.guard->source()));
            json::ObjectBuilder set;
            for (const auto& [key, value] : o.set) set.set(key, Json(value));
            group.set("set", std::move(set).finish());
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
        auto read = read_state(state, Label{nullptr, name});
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
    const NameSet context_names = [&] {
        NameSet names;
        for (const auto& [name, v] : chart.context) names.insert(name);
        return names;
    }();
    for (const Axis& axis : chart.axes) {
        if (context_names.contains(std::string_view(axis.name))) {
            return invalid(fmt::format("axis {} is also a context variable", axis.name));
        }
    }
    const StateIndex index(chart);
    for (const auto& [name, node] : chart.states) {
        if (auto fault = state_fault(index, Label{nullptr, name}, node)) return invalid(*fault);
    }

    if (expand(chart, max_scenarios).over) {
        return invalid(fmt::format("the axes of chart {} make more than {} scenarios; use fewer axes or values", chart.id,
                                   max_scenarios));
    }
    return chart;
}

Json Chart::to_json() const {
    Json out = Json::object({{"id", Json(id)}});
    std::unordered_map<std::string_view, const AxisCondition*, text::KeyHash, text::KeyEqual> condition_of;
    for (const auto& c : conditions) condition_of.emplace(c.axis, &c);  // the first one counts
    json::ObjectBuilder axes_json;
    for (const Axis& axis : axes) {
        const auto condition = condition_of.find(std::string_view(axis.name));
        if (condition == condition_of.end()) {
            axes_json.set(axis.name, strings(axis.values));
            continue;
        }
        json::ObjectBuilder when;
        for (const auto& [earlier, allowed] : condition->second->allowed) when.set(earlier, strings(allowed));
        axes_json.set(axis.name,
                      Json::object({{"values", strings(axis.values)}, {"when", std::move(when).finish()}}));
    }
    out.set("axes", std::move(axes_json).finish());
    out.set("context", Json::object(context));
    out.set("initial", Json(initial));
    json::ObjectBuilder states_json;
    for (const auto& [name, node] : states) states_json.set(name, state_json(node));
    out.set("states", std::move(states_json).finish());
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
                        json::ObjectBuilder text_json;
                        for (const auto& [layer, t] : e.text) text_json.set(layer, Json(t));
                        item.set("text", std::move(text_json).finish());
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
    const Expansion e = expand(*this, max_scenarios);
    std::vector<Scenario> out;
    if (e.empty) return out;
    out.reserve(e.rows.size());
    for (std::size_t r = 0; r < e.rows.size(); ++r) {
        Scenario s;
        s.reserve(axes.size());
        for (std::size_t a = 0; a < axes.size(); ++a) s.emplace_back(axes[a].name, axes[a].values[e.value_at(r, a)]);
        out.push_back(std::move(s));
    }
    return out;
}

bool Chart::applies(const Play& play, const std::vector<json::Member>& initial_context) {
    if (!play.when) return true;
    const Start scope(initial_context);
    const auto value = play.when->eval(scope);
    return value && expr::truthy(*value);
}

}  // namespace vorlin_behavior::chart
