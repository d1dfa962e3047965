// Undo and redo records of scene changes: the touched nodes before and after, with positions.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_scene::history {

using node::Node;
using node::NodeId;

// A node value and its position in the scene's depth-first node list in one state.
struct PlacedNode {
    Node node;
    std::size_t index = 0;

    friend bool operator==(const PlacedNode&, const PlacedNode&) = default;
};

// The undo and redo record of one scene change: every touched node as it was before and as it
// is after. By id: in `before` only, removed; in `after` only, inserted; in both, altered (any
// field, parent or position). Each list holds at most one record per id; the order of records
// carries no meaning, except that `then` lists them by ascending id. Both lists empty is the
// empty delta. A plain value: shared read-only (behind a shared pointer) once recorded.
struct SceneDelta {
    std::vector<PlacedNode> before;
    std::vector<PlacedNode> after;

    bool empty() const { return before.empty() && after.empty(); }

    // The single delta with the effect of this one followed by `next`. Never fails.
    SceneDelta then(const SceneDelta& next) const;

    // The node list before the change, rebuilt from `after_nodes`, the node list of a snapshot
    // taken after it (none for a snapshot that carries only a journal mark). StaleRevision when
    // there is no list, or when a `before` index lies past the end of the list being rebuilt
    // (the snapshot is not the state this delta leads to). Changes nothing on failure.
    vorlin_foundation::Result<std::vector<Node>> revert(std::optional<std::span<const Node>> after_nodes) const;

    friend bool operator==(const SceneDelta&, const SceneDelta&) = default;
};

}  // namespace vorlin_scene::history
