// Plays and skeletons: a list of events run through the machine in one scenario with what each
// event did, and suggested plays that fire the transitions and reach the views the stored plays
// leave out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/json.hpp"
#include "vorlin_behavior/machine.hpp"

namespace vorlin_behavior::plays {

using chart::Scenario;
using chart::TextPairs;

// What one event did.
struct PlayStep {
    std::string event;
    std::vector<std::string> leaves;  // after the step, sorted
    std::optional<std::string> transition;  // absent when no state handled the event
    std::optional<std::string> view_before;
    std::optional<std::string> view_after;

    friend bool operator==(const PlayStep&, const PlayStep&) = default;
};

// One run of an event list; owns everything it holds.
struct PlayRun {
    std::string play;
    Scenario scenario;
    std::vector<PlayStep> steps;
    TextPairs final_overrides;
    machine::Snapshot final_snapshot;
    std::optional<std::string> final_view;
    bool completed = true;  // every event was handled

    json::Json to_json() const;
};

enum class SkeletonKind : std::uint8_t { CoverTransition = 0, ReachView = 1 };

// A suggested play.
struct Skeleton {
    SkeletonKind kind = SkeletonKind::CoverTransition;
    std::string what;  // the transition label or the view name
    std::string name;  // "Covers idle --press--> busy" or "Reaches Menu"
    std::vector<std::string> events;
    std::vector<Scenario> scenarios;  // where these events do what the skeleton says

    json::Json to_json() const;
    friend bool operator==(const Skeleton&, const Skeleton&) = default;
};

// Runs the events from the start of the scenario until one is not handled.
Result<PlayRun> run(const chart::Chart& chart, const Scenario& scenario, std::string_view name,
                    const std::vector<std::string>& events);
// For each exploration, the shortest known way to each transition no stored play fires and to
// each view no stored play shows; equal suggestions of several scenarios are merged. Every stored
// play runs in every scenario, whatever its "when".
Result<std::vector<Skeleton>> skeletons(const chart::Chart& chart, const std::vector<explore::Exploration>& explorations);

}  // namespace vorlin_behavior::plays
