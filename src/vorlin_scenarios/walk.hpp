// Scenario walks: one feature run interactively in one context, an event at a time, with every
// earlier configuration kept so that stepping back restores exactly what was shown.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/design.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/look.hpp"
#include "vorlin_behavior/machine.hpp"
#include "vorlin_behavior/parts.hpp"
#include "vorlin_scenarios/id.hpp"

namespace vorlin_scenarios::variants {
struct Variants;
}

namespace vorlin_scenarios::walk {

using id::Context;

// One view of the chart as a walk sees it.
struct WalkState {
    std::string view;
    std::vector<std::string> why;                    // why it cannot be reached; empty when it can
    std::optional<std::vector<std::string>> path;    // the shortest known events from the start

    friend bool operator==(const WalkState&, const WalkState&) = default;
};

// Owns a copy of its feature, so later changes to the library do not reach it. One owner, one
// thread at a time; copies are independent.
class Walk {
public:
    // The context takes, for each axis of the chart, the first pair naming it, else the axis's
    // first value, else the empty text; pairs naming no axis are ignored and values not checked.
    // Fails with the text of the machine's or the parts' error.
    static std::expected<Walk, std::string> start(const vorlin_behavior::library::Feature& feature, const Context& pairs);

    // True when the machine or a part took the event; otherwise the walk is unchanged.
    bool fire(std::string_view event);
    // Undoes the last fire; false when there is nothing to undo.
    bool back();
    // Replays the shortest path to the view from the start; false, changing nothing, when the view
    // cannot be reached or the machine does not take every event of the path.
    bool go_to(std::string_view view);

    // (event, humanized label) of the events that would do something now.
    std::vector<std::pair<std::string, std::string>> events() const;
    // One entry per view of the chart, counted from the start of the context (exploring with the
    // limit 500); empty when the exploration fails.
    std::vector<WalkState> states() const;
    // The look of the current state with a complete design choice; nothing without a binding, a
    // view, or overrides that evaluate.
    std::optional<vorlin_behavior::look::Look> look(const vorlin_behavior::design::Choice& design) const;

    const vorlin_behavior::library::Feature& feature() const { return feature_; }
    const Context& context() const { return context_; }
    const vorlin_behavior::machine::Snapshot& snapshot() const { return snapshot_; }
    const vorlin_behavior::parts::Parts& parts() const { return parts_; }
    const std::vector<std::pair<vorlin_behavior::machine::Snapshot, vorlin_behavior::parts::Parts>>& history() const {
        return history_;
    }
    const std::vector<std::string>& fired() const { return fired_; }

private:
    friend struct variants::Variants;  // replays the paths of states it already has

    Walk() = default;
    // Replays a path from the start as go_to does.
    bool replay(const std::vector<std::string>& path);

    vorlin_behavior::library::Feature feature_;
    Context context_;
    vorlin_behavior::machine::Snapshot snapshot_;
    vorlin_behavior::parts::Parts parts_;
    std::vector<std::pair<vorlin_behavior::machine::Snapshot, vorlin_behavior::parts::Parts>> history_;
    std::vector<std::string> fired_;
};

}  // namespace vorlin_scenarios::walk
