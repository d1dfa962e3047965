// Copy plans: complete copies of subtrees with fresh ids, each copy placed in the drawing order
// right after its source's subtree under the same parent, planned without touching the scene.
//
// Two plans install the same document order: the default one carries the whole new node list
// (for the splice front-end of edited lists), the positioned one only the copies and where they
// go (for a direct splice). Plans are plain values, usable from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_scene::scene {
class Scene;
}

namespace vorlin_scene::copying {

using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeCopy;
using vorlin_scene::node::NodeId;

// A subtree to copy: its root and the local transform the root's copy gets.
struct CopyPlacement {
    NodeId root = 0;
    Affine transform;
};

// The node list a plan installs: the default plan's own list, or a list built for a positioned
// plan. Valid while the plan (and, for a built list, this value) lives.
class CopyInput {
public:
    std::span<const Node> nodes() const { return built_ ? std::span<const Node>(list_) : borrowed_; }

private:
    friend struct CopyPlan;
    std::span<const Node> borrowed_;
    std::vector<Node> list_;
    bool built_ = false;
};

struct CopyPlan {
    // Default plan: every scene node in its order, each root directly followed by its copies
    // (the copy's root becomes the sibling right after its source). Positioned plan: the copies
    // only, in copy order.
    std::vector<Node> nodes;
    std::vector<NodeCopy> roots;   // one per root, in document order of the roots
    std::vector<NodeCopy> copies;  // one per copied node in copy order: roots in document order,
                                   // each root's subtree in pre-order; ids consecutive in it
    // Positioned plan only: (position in the list after insertion, index into `nodes`), ascending.
    std::vector<std::pair<std::size_t, std::size_t>> insert_at;
    bool positioned = false;

    // The node list to install: `nodes` itself for a default plan; for a positioned plan the
    // scene's nodes with each copy put in at its position.
    CopyInput input(const scene::Scene& scene) const;
};

// Plans copies of the placements' subtrees with ids from `first_id` upwards (callers pass the
// scene's next id). Roots may lie inside one another: every root gets a copy of its own with
// ids of its own, and an inner root's copy stays inside the outer root's subtree. MissingId for
// an unknown root, DuplicateId for a root named twice, Capacity when the copies would take the
// scene past 2,000,000 nodes or the ids past 2^64 - 1, and Node::create's errors.
Result<CopyPlan> prepare(const scene::Scene& scene, std::span<const CopyPlacement> placements, NodeId first_id,
                         bool positioned);

}  // namespace vorlin_scene::copying
