// Scenario playback: a scenario's replay timeline turned into the looks a viewer sees, each with the
// transition that brings it in, and what is shown at any moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vorlin_behavior/design.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/look.hpp"
#include "vorlin_behavior/replay.hpp"
#include "vorlin_behavior/transition.hpp"
#include "vorlin_scenarios/id.hpp"

namespace vorlin_scenarios::playback {

// One look on the way.
struct Shown {
    vorlin_behavior::look::Look look;
    vorlin_behavior::transition::Transition transition;  // brings this look in
    double at = 0;                                        // ms from the start, when first shown
    std::uint8_t change = 0;  // 0 the first look, 1 reached through a transition, 2 updated in place

    friend bool operator==(const Shown&, const Shown&) = default;
};

// What is seen at one moment.
struct PlaybackFrame {
    std::optional<std::size_t> step;
    vorlin_behavior::replay::Cursor cursor;
    bool typing = false;
    double time = 0;
    std::size_t current = 0;   // into `shown`
    std::size_t previous = 0;  // the look being left while a transition runs, else 0
    std::optional<vorlin_behavior::transition::Transition> transition;
    double transition_progress = 0;
    std::optional<std::string> caption;
    std::optional<std::string> keys;  // from 120 ms before the step fires

    friend bool operator==(const PlaybackFrame&, const PlaybackFrame&) = default;
};

// Built once per played scenario and then only read; owns copies of the id and the timeline.
struct Playback {
    id::ScenarioId id;
    vorlin_behavior::replay::Timeline timeline;
    std::vector<Shown> shown;  // by time; never empty

    // The feature is the one the id names; its id is not compared. Fails with one of four messages.
    static std::expected<Playback, std::string> build(const vorlin_behavior::library::Feature& feature,
                                                      const id::ScenarioId& id,
                                                      const vorlin_behavior::design::Choice& design,
                                                      const vorlin_behavior::replay::Pacing& pacing);
    // Any time: before the first look the first, after the last the last.
    PlaybackFrame at(double time) const;
};

}  // namespace vorlin_scenarios::playback
