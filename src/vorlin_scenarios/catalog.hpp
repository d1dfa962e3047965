// The scenario catalogue: every play of every feature of a behaviour library in every context it
// applies to, each run once through a replay timeline, with runs that look alike merged; lookups
// by id and of the scenario that plays next.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/json.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_scenarios/id.hpp"

namespace vorlin_scenarios::catalog {

using id::Context;
using id::ScenarioId;
// (axis name, values), in order.
using AxisValues = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct ScenarioEntry {
    ScenarioId id;
    // Contexts in which the play runs exactly as in the id's: the same views step by step, the same
    // final overrides and the same completion.
    std::vector<Context> other_contexts;
    std::string title;  // the play's name
    std::vector<std::string> failures;
    std::optional<std::string> last_state;
    double duration_ms = 0;
    std::size_t steps = 0;
    bool completes = false;

    friend bool operator==(const ScenarioEntry&, const ScenarioEntry&) = default;
};

struct FeatureEntry {
    std::string feature;
    std::string title;
    AxisValues axes;
    AxisValues design_axes;           // each value by its label
    std::vector<std::string> states;  // the chart's view names
    std::vector<ScenarioEntry> scenarios;
    std::optional<std::string> component;

    friend bool operator==(const FeatureEntry&, const FeatureEntry&) = default;
};

// Built anew on each request from a library, of which it keeps copies only.
struct Catalog {
    std::vector<FeatureEntry> features;

    // Never fails: a scenario whose timeline cannot be built is left out, and a "when" that cannot
    // be evaluated makes its play not apply.
    static Catalog of(const vorlin_behavior::library::Library& library);
    // The entry of the id, also through one of its other contexts.
    const ScenarioEntry* scenario(const ScenarioId& id) const;
    // The complete scenario after the one of exactly this id.
    const ScenarioEntry* next(const ScenarioId& id) const;

    friend bool operator==(const Catalog&, const Catalog&) = default;
};

// The chart's "title" member when it is a string; else the id with "_" and "-" read as spaces and
// its first character upper-cased ("sign_in-flow" gives "Sign in flow").
std::string title_of(std::string_view feature, const std::vector<vorlin_behavior::json::Member>& members);

}  // namespace vorlin_scenarios::catalog
