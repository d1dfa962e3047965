// Building the scenario catalogue and looking scenarios up.
#include "vorlin_scenarios/catalog.hpp"

#include <algorithm>
#include <unordered_map>

#include "vorlin_behavior/machine.hpp"
#include "vorlin_behavior/replay.hpp"
#include "vorlin_behavior/text.hpp"
#include "vorlin_scenarios/verify.hpp"

namespace vorlin_scenarios::catalog {

namespace behavior = vorlin_behavior;
using behavior::replay::Timeline;

namespace {

// A run's signature as one text: the view after each step (absent apart from every text) and the
// final overrides, each part with its length, so that equal texts mean equal signatures.
std::string signature(const Timeline& t) {
    std::string out;
    const auto add = [&](std::string_view part) {
        out += std::to_string(part.size());
        out += ':';
        out += part;
    };
    out += std::to_string(t.steps.size());
    out += ';';
    for (const auto& s : t.steps) {
        if (s.view_after) {
            add(*s.view_after);
        } else {
            out += '-';
        }
    }
    const auto& overrides = t.steps.empty() ? t.initial_overrides : t.steps.back().overrides_after;
    for (const auto& [key, value] : overrides) {
        add(key);
        add(value);
    }
    return out;
}

std::optional<std::string> last_state(const Timeline& t) {
    for (auto s = t.steps.rbegin(); s != t.steps.rend(); ++s) {
        if (s->view_after) return s->view_after;
    }
    return t.initial_view;
}

std::vector<ScenarioEntry> scenarios_of(const behavior::library::Feature& feature) {
    const behavior::chart::Chart& chart = feature.chart;
    const std::vector<behavior::chart::Scenario> contexts = chart.scenarios();
    std::vector<ScenarioEntry> out;
    for (const behavior::chart::Play& play : chart.plays) {
        // First signature of each kind -> its scenario's place in `out`.
        std::unordered_map<std::string, std::size_t, behavior::text::KeyHash, behavior::text::KeyEqual> seen;
        for (const behavior::chart::Scenario& context : contexts) {
            if (!behavior::chart::Chart::applies(play, behavior::machine::initial_context(chart, context))) continue;
            auto t = Timeline::build(feature, context, play.name, play.events, behavior::replay::Pacing::standard());
            if (!t) continue;
            const auto [at, fresh] = seen.try_emplace(signature(*t), out.size());
            if (!fresh && out[at->second].completes == t->completed) {
                out[at->second].other_contexts.push_back(context);
                continue;
            }
            ScenarioEntry entry;
            entry.id = ScenarioId{chart.id, play.name, context};
            entry.title = play.name;
            entry.failures = verify::verify(play, *t);
            entry.last_state = last_state(*t);
            entry.duration_ms = t->total_ms;
            entry.steps = t->steps.size();
            entry.completes = t->completed;
            out.push_back(std::move(entry));
        }
    }
    return out;
}

}  // namespace

std::string title_of(std::string_view feature, const std::vector<behavior::json::Member>& members) {
    for (const auto& [key, value] : members) {
        if (key != "title") continue;
        if (const std::string* text = value.as_string()) return *text;
        break;
    }
    std::string spaced(feature);
    std::replace_if(spaced.begin(), spaced.end(), [](char c) { return c == '_' || c == '-'; }, ' ');
    return behavior::text::upper_first(spaced);
}

Catalog Catalog::of(const behavior::library::Library& library) {
    Catalog out;
    out.features.reserve(library.features.size());
    for (const behavior::library::Feature& feature : library.features) {
        const behavior::chart::Chart& chart = feature.chart;
        FeatureEntry entry;
        entry.scenarios = scenarios_of(feature);
        entry.feature = chart.id;
        entry.title = title_of(chart.id, chart.extra);
        if (feature.binding) entry.component = feature.binding->component;
        for (const auto& axis : chart.axes) entry.axes.emplace_back(axis.name, axis.values);
        for (const auto& axis : feature.design_axes) {
            std::vector<std::string> labels;
            for (const auto& value : axis.values) labels.push_back(value.label);
            entry.design_axes.emplace_back(axis.name, std::move(labels));
        }
        entry.states = chart.view_names();
        out.features.push_back(std::move(entry));
    }
    return out;
}

const ScenarioEntry* Catalog::scenario(const ScenarioId& id) const {
    const auto feature = std::find_if(features.begin(), features.end(),
                                      [&](const FeatureEntry& f) { return f.feature == id.feature; });
    if (feature == features.end()) return nullptr;
    for (const ScenarioEntry& s : feature->scenarios) {
        if (s.id == id) return &s;
        if (s.id.play == id.play &&
            std::find(s.other_contexts.begin(), s.other_contexts.end(), id.axes) != s.other_contexts.end()) {
            return &s;
        }
    }
    return nullptr;
}

const ScenarioEntry* Catalog::next(const ScenarioId& id) const {
    bool found = false;
    for (const FeatureEntry& f : features) {
        for (const ScenarioEntry& s : f.scenarios) {
            if (!s.completes) continue;
            if (found) return &s;
            found = s.id == id;
        }
    }
    return nullptr;
}

}  // namespace vorlin_scenarios::catalog
