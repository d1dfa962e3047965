// Exploration: the configurations of a chart reachable from its start in one scenario, breadth
// first, with every handled event as an edge and every transition a guard held back; and the JSON
// form of a scenario that the other analyses write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/json.hpp"
#include "vorlin_behavior/machine.hpp"

namespace vorlin_behavior::explore {

using chart::Scenario;
using chart::TextPairs;

struct Configuration {
    std::string key;
    std::vector<std::string> leaves;
    std::optional<std::string> view;
    TextPairs overrides;
    // One member per context variable the chart declares, in declaration order; null where the
    // configuration has no value.
    std::vector<json::Member> context;
    // The events that reach it from the start: a shortest sequence, the first found among equals.
    std::vector<std::string> path;

    friend bool operator==(const Configuration&, const Configuration&) = default;
};

struct Edge {
    std::string from;  // configuration keys
    std::string event;
    std::string to;
    std::string transition;  // the label of the transition taken

    friend bool operator==(const Edge&, const Edge&) = default;
};

// A plain value that owns everything it holds.
struct Exploration {
    Scenario scenario;
    std::vector<Configuration> configurations;  // in discovery order; the first is the start
    std::vector<Edge> edges;                    // in the order the steps were taken
    std::vector<machine::Blocked> blocked;      // without repetitions, in order of first occurrence

    // The distinct transition labels of the edges, in order of first appearance.
    std::vector<std::string> transitions() const;
    json::Json to_json() const;
};

// Explores until at least `limit` configurations are known, testing the limit only between
// configurations: a result may hold up to limit - 1 plus the number of events.
Result<Exploration> explore(const chart::Chart& chart, const Scenario& scenario, std::size_t limit);

// The sorted leaves joined with "+", "|", and the declared context as compact JSON.
std::string key(const chart::Chart& chart, const machine::Snapshot& snapshot);

json::Json blocked_json(const std::vector<machine::Blocked>& blocked);
// One string member per (axis, value) pair, in order.
json::Json scenario_json(const Scenario& scenario);

}  // namespace vorlin_behavior::explore
