// Replay timelines: a play performed as a person would use the bound component (the pointer
// travels, presses, text is typed, the component settles) laid out on a millisecond clock, and what
// is seen at any moment of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/json.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/parts.hpp"

namespace vorlin_behavior::replay {

using chart::Scenario;
using chart::TextPairs;
using parts::PartVariants;

// Milliseconds; the defaults are the standard pacing every caller uses.
struct Pacing {
    double travel_ms = 450;  // pointer travel to the step's target
    double press_ms = 160;   // press before the fire of a pointer step
    double char_ms = 110;    // per typed character
    double settle_ms = 450;  // least time from a pointer step's fire to its end
    double plain_ms = 700;   // a step without a target, which fires at its middle

    static constexpr Pacing standard() { return Pacing{}; }
    friend bool operator==(const Pacing&, const Pacing&) = default;
};

struct ReplayStep {
    std::string event;
    std::string label;  // "Submit form (Send)", "Type hi in Search", "Open menu"
    TextPairs overrides_after;
    PartVariants variants_after;
    std::optional<std::string> target;        // the layer the pointer goes to
    std::optional<std::string> typing;        // the text typed
    std::optional<std::string> typing_layer;  // present exactly when `typing` is
    std::optional<std::string> keys;          // shortcut keys of the event
    std::optional<std::string> transition;    // every label the step fired, joined with "; "
    std::optional<std::string> view_after;
    std::size_t index = 0;
    double start_ms = 0;
    double fire_ms = 0;
    double end_ms = 0;

    friend bool operator==(const ReplayStep&, const ReplayStep&) = default;
};

// The pointer in a frame.
struct Cursor {
    std::optional<double> from_fire_ms;
    std::optional<double> to_fire_ms;
    std::optional<std::string> from;
    std::optional<std::string> to;
    double progress = 0;  // eased share of the way, 0 to 1
    bool pressed = false;

    friend bool operator==(const Cursor&, const Cursor&) = default;
};

// What is seen at one moment.
struct Frame {
    std::optional<std::size_t> step;  // the step in progress; absent only without steps
    Cursor cursor;
    TextPairs overrides;  // with the text typed so far
    PartVariants variants;
    std::optional<std::string> view;
    std::optional<std::pair<std::string, std::string>> typing;  // (layer, text typed so far)
    double t_ms = 0;
    std::size_t fired = 0;  // steps that fired a transition by then

    json::Json to_json() const;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// Immutable once built; owns everything it holds, so it may be sampled from any thread.
struct Timeline {
    std::string play;
    Scenario scenario;
    TextPairs initial_overrides;
    PartVariants initial_variants;
    std::vector<ReplayStep> steps;
    std::optional<std::string> initial_view;
    double total_ms = 0;
    Pacing pacing;
    bool completed = true;  // every event fired something

    // Runs the events through the feature's chart and parts; an event that fires nothing ends the
    // timeline as its last step.
    static Result<Timeline> build(const library::Feature& feature, const Scenario& scenario, std::string_view play,
                                  const std::vector<std::string>& events, const Pacing& pacing);
    // The frame at a time, clamped to the timeline; a time that is not finite reads as 0. The press
    // before a fire lasts the standard 160 ms whatever the pacing says.
    Frame sample(double t) const;
    json::Json to_json() const;

    friend bool operator==(const Timeline&, const Timeline&) = default;
};

// "open_menu" reads "Open menu": underscores become spaces, the text is lower-cased and its first
// character upper-cased.
std::string humanize(std::string_view text);

}  // namespace vorlin_behavior::replay
