// Building replay timelines and sampling them.
#include "vorlin_behavior/replay.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "vorlin_behavior/detail/views.hpp"
#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/machine.hpp"
#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::replay {

using detail::optional_json;
using detail::pairs_json;
using json::Json;

namespace {

// The press before a fire in a frame: the standard pacing's, whatever the timeline's says.
constexpr double sampled_press_ms = 160;
// What a pointer step waits beyond its animation before the next step.
constexpr double animation_margin_ms = 150;

template <class Value>
const Value* first_of(const std::vector<std::pair<std::string, Value>>& list, std::string_view key) {
    for (const auto& [k, v] : list) {
        if (k == key) return &v;
    }
    return nullptr;
}

void set_pair(TextPairs& list, const std::string& key, std::string value) {
    const auto entry = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; });
    if (entry != list.end()) {
        entry->second = std::move(value);
    } else {
        list.emplace_back(key, std::move(value));
    }
}

// The length of the animation a binding plays for an event.
double animation_ms(const binding::StateBinding& binding, std::string_view event) {
    if (const auto* t = first_of(binding.transitions, event)) return t->length_ms();
    if (const auto* t = first_of(binding.transitions, "default")) return t->length_ms();
    return transition::Transition{}.length_ms();
}

}  // namespace

std::string humanize(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return text::upper_first(text::to_lower(spaced));
}

Result<Timeline> Timeline::build(const library::Feature& feature, const Scenario& scenario, std::string_view play,
                                 const std::vector<std::string>& events, const Pacing& pacing) {
    const chart::Chart& chart = feature.chart;
    std::vector<machine::Blocked> scratch;
    auto current = machine::start(chart, machine::initial_context(chart, scenario), scratch);
    if (!current) return std::unexpected(current.error());
    Timeline out;
    out.play = std::string(play);
    out.scenario = scenario;
    out.pacing = pacing;
    out.initial_view = machine::view_of(chart, *current);
    auto running = parts::Parts::start(feature, scenario, out.initial_view);
    if (!running) return std::unexpected(running.error());
    auto initial_overrides = machine::overrides_of(chart, *current);
    if (!initial_overrides) return std::unexpected(initial_overrides.error());
    out.initial_overrides = std::move(*initial_overrides);
    out.initial_variants = running->variants(feature);

    const binding::StateBinding* binding = feature.binding ? &*feature.binding : nullptr;
    double t = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string& event = events[i];
        ReplayStep s;
        s.event = event;
        s.index = i;
        double settle = 0;
        if (binding != nullptr) {
            const binding::Typing* typing = first_of(binding->typing, event);
            if (const auto* layer = first_of(binding->targets, event)) {
                s.target = *layer;
            } else if (typing != nullptr) {
                s.target = typing->layer;
            }
            if (typing != nullptr) {
                s.typing = typing->text;
                s.typing_layer = typing->layer;
            }
            if (const auto* keys = first_of(binding->keys, event)) {
                s.keys = *keys;
                if (typing == nullptr) s.target.reset();  // a shortcut never moves the pointer
            }
            settle = std::max(pacing.settle_ms, animation_ms(*binding, event) + animation_margin_ms);
        }

        s.start_ms = t;
        if (!s.target) {
            s.fire_ms = t + pacing.plain_ms / 2;
            s.end_ms = t + pacing.plain_ms;
            s.label = humanize(event);
        } else if (!s.typing) {
            s.fire_ms = t + pacing.travel_ms + pacing.press_ms;
            s.end_ms = s.fire_ms + settle;
            s.label = humanize(event) + " (" + *s.target + ")";
        } else {
            const double n = static_cast<double>(std::max<std::size_t>(1, text::char_count(*s.typing)));
            s.fire_ms = t + pacing.travel_ms;
            s.end_ms = s.fire_ms + n * pacing.char_ms + settle;
            s.label = "Type " + *s.typing + " in " + *s.target;
        }

        std::vector<std::string> fired;
        auto stepped = machine::step(chart, *current, event, scratch);
        if (!stepped) return std::unexpected(stepped.error());
        scratch.clear();
        if (*stepped) {
            fired.push_back(std::move((*stepped)->label));
            *current = std::move((*stepped)->snapshot);
        }
        auto part_labels = running->take(feature, event, machine::view_of(chart, *current));
        if (!part_labels) return std::unexpected(part_labels.error());
        fired.insert(fired.end(), std::make_move_iterator(part_labels->begin()), std::make_move_iterator(part_labels->end()));

        if (!fired.empty()) {
            std::string joined;
            for (std::size_t k = 0; k < fired.size(); ++k) {
                if (k > 0) joined += "; ";
                joined += fired[k];
            }
            s.transition = std::move(joined);
        }
        s.view_after = machine::view_of(chart, *current);
        auto overrides = machine::overrides_of(chart, *current);
        if (!overrides) return std::unexpected(overrides.error());
        s.overrides_after = std::move(*overrides);
        s.variants_after = running->variants(feature);
        const bool stop = fired.empty();
        const double end = s.end_ms;
        out.steps.push_back(std::move(s));
        if (stop) {
            out.completed = false;
            break;
        }
        t = end;
    }
    out.total_ms = out.steps.empty() ? 0 : out.steps.back().end_ms;
    return out;
}

Frame Timeline::sample(double at) const {
    Frame f;
    const double t = std::isfinite(at) ? std::clamp(at, 0.0, std::max(total_ms, 0.0)) : 0.0;
    f.t_ms = t;

    const ReplayStep* shown = nullptr;
    for (const ReplayStep& s : steps) {
        if (s.transition && s.fire_ms <= t) {
            ++f.fired;
            shown = &s;
        }
    }
    if (shown != nullptr) {
        f.view = shown->view_after;
        f.overrides = shown->overrides_after;
        f.variants = shown->variants_after;
    } else {
        f.view = initial_view;
        f.overrides = initial_overrides;
        f.variants = initial_variants;
    }
    if (steps.empty()) return f;

    std::size_t i = steps.size() - 1;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].end_ms > t) {
            i = k;
            break;
        }
    }
    f.step = i;
    for (std::size_t k = i; k-- > 0;) {
        if (steps[k].target) {
            f.cursor.from = steps[k].target;
            f.cursor.from_fire_ms = steps[k].fire_ms;
            break;
        }
    }

    const ReplayStep& s = steps[i];
    if (!s.target) {
        f.cursor.to = f.cursor.from;
        f.cursor.to_fire_ms = f.cursor.from_fire_ms;
        f.cursor.progress = 1;
    } else {
        f.cursor.to = s.target;
        f.cursor.to_fire_ms = s.fire_ms;
        const double arrival = s.typing ? s.fire_ms : s.fire_ms - std::min(s.fire_ms - s.start_ms, sampled_press_ms);
        const double p = std::clamp((t - s.start_ms) / std::max(arrival - s.start_ms, 1.0), 0.0, 1.0);
        f.cursor.progress = p * p * (3 - 2 * p);
        if (!s.typing) {
            f.cursor.pressed = t >= arrival && t < s.fire_ms;
        } else if (t >= s.fire_ms) {
            const std::size_t count = text::char_count(*s.typing);
            const double typed = std::floor((t - s.fire_ms) / std::max(pacing.char_ms, 1.0)) + 1;
            const std::size_t k = typed >= static_cast<double>(count) ? count : static_cast<std::size_t>(typed);
            std::string so_far(text::first_chars(*s.typing, k));
            set_pair(f.overrides, *s.typing_layer, so_far);
            f.typing.emplace(*s.typing_layer, std::move(so_far));
        }
    }

    // Texts typed in steps that have ended stay, unless something else set their layer.
    std::unordered_set<std::string_view, text::KeyHash, text::KeyEqual> set_layers;
    bool layers_known = false;
    for (const ReplayStep& done : steps) {
        if (done.end_ms > t) break;  // steps end in order
        if (!done.typing || done.fire_ms > t) continue;
        if (!layers_known) {
            for (const auto& [key, value] : f.overrides) set_layers.insert(key);
            layers_known = true;
        }
        if (set_layers.insert(*done.typing_layer).second) f.overrides.emplace_back(*done.typing_layer, *done.typing);
    }
    return f;
}

Json Timeline::to_json() const {
    std::vector<Json> list;
    list.reserve(steps.size());
    for (const ReplayStep& s : steps) {
        list.push_back(Json::object({{"index", Json(static_cast<double>(s.index))},
                                     {"event", Json(s.event)},
                                     {"label", Json(s.label)},
                                     {"target", optional_json(s.target)},
                                     {"typing", optional_json(s.typing)},
                                     {"startMs", Json(s.start_ms)},
                                     {"fireMs", Json(s.fire_ms)},
                                     {"endMs", Json(s.end_ms)},
                                     {"handled", Json(s.transition.has_value())},
                                     {"transition", optional_json(s.transition)},
                                     {"viewAfter", optional_json(s.view_after)},
                                     {"overridesAfter", pairs_json(s.overrides_after)}}));
    }
    return Json::object({{"play", Json(play)},
                         {"scenario", explore::scenario_json(scenario)},
                         {"totalMs", Json(total_ms)},
                         {"completed", Json(completed)},
                         {"initialView", optional_json(initial_view)},
                         {"steps", Json::array(std::move(list))}});
}

Json Frame::to_json() const {
    Json typed = typing ? Json::object({{"layer", Json(typing->first)}, {"text", Json(typing->second)}}) : Json();
    return Json::object({{"tMs", Json(t_ms)},
                         {"step", step ? Json(static_cast<double>(*step)) : Json()},
                         {"fired", Json(static_cast<double>(fired))},
                         {"view", optional_json(view)},
                         {"overrides", pairs_json(overrides)},
                         {"cursor", Json::object({{"from", optional_json(cursor.from)},
                                                  {"to", optional_json(cursor.to)},
                                                  // three decimals, halves away from zero
                                                  {"progress", Json(std::round(cursor.progress * 1000) / 1000)},
                                                  {"pressed", Json(cursor.pressed)}})},
                         {"typing", std::move(typed)}});
}

}  // namespace vorlin_behavior::replay
