// The statechart machine: the configuration a chart starts in, the configuration after an event, and
// what a configuration shows. It keeps nothing between calls: every operation reads a chart and a
// snapshot and builds new values, so any number of threads may run it over one chart at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/expr.hpp"
#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::machine {

using chart::TextPairs;

// One configuration of a running chart. A plain value: copying copies both lists.
struct Snapshot {
    // Dotted paths of every active state, ancestors included, in the order they were entered; the
    // order decides ties between states of equal depth.
    std::vector<std::string> active;
    // The context variables; a name reads its first entry.
    std::vector<json::Member> context;

    // The active paths with no active descendant, sorted by bytes.
    std::vector<std::string> leaves() const;
    bool is_active(std::string_view path) const;
    // The first context entry of a name, or nullptr.
    const json::Json* get(std::string_view name) const;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The expression scope of a snapshot: names read its context, in(path) tests its active states.
// Borrows the snapshot.
class SnapshotScope final : public expr::Scope {
public:
    explicit SnapshotScope(const Snapshot& snapshot) : snapshot_(snapshot) {}
    const json::Json* get(std::string_view name) const override { return snapshot_.get(name); }
    bool active(std::string_view path) const override { return snapshot_.is_active(path); }

private:
    const Snapshot& snapshot_;
};

// A transition that was a candidate but whose guard was false.
struct Blocked {
    std::string target;
    std::string guard;  // the guard's source text
    std::string from;   // the state that owns the transition

    friend bool operator==(const Blocked&, const Blocked&) = default;
};

// What an event did: the settled configuration after it and the label of the transition taken,
// "form.idle --submit--> form.sending [valid]".
struct Stepped {
    Snapshot snapshot;
    std::string label;
};

// Enters the chart's initial state from an empty configuration with this context, then settles.
// False guards are appended to `blocked`, here and below.
Result<Snapshot> start(const chart::Chart& chart, std::vector<json::Member> context, std::vector<Blocked>& blocked);
// Offers one event: nothing when no active state takes it, else the settled result. The given
// snapshot is never changed.
Result<std::optional<Stepped>> step(const chart::Chart& chart, const Snapshot& snapshot, std::string_view event,
                                    std::vector<Blocked>& blocked);
// The view of the first leaf, in byte order, that shows one through itself or an ancestor.
std::optional<std::string> view_of(const chart::Chart& chart, const Snapshot& snapshot);
// The (key, text) overrides of the active states in active order; a later state wins, a key keeps
// the place it first took.
Result<TextPairs> overrides_of(const chart::Chart& chart, const Snapshot& snapshot);
// The chart's context with each (name, text) written over it as a string.
std::vector<json::Member> initial_context(const chart::Chart& chart, const TextPairs& values);

// Adds a state, the ancestors it lacks and the states entering it implies to an active list.
Result<void> enter(const chart::Chart& chart, std::string_view path, std::vector<std::string>& active);
// A copy of an active list, deepest first; states of equal depth keep their order.
std::vector<std::string> deepest_first(const std::vector<std::string>& active);

}  // namespace vorlin_behavior::machine
