// Flow arrangement: which flow frames are laid out as roots of their own, in which order, and how
// far a frame's change of size propagates up, over every flow of a page or around given nodes.
//
// Threads: runs on the caller's thread and uses that thread's solver caches; nothing is shared.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "vorlin_autolayout/order.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_autolayout::arrange {

using order::ArrangeContext;
using order::Baselines;
using vorlin_foundation::Result;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

// True when the flow frame `id` is laid out as a root of its own: its parent's flow does not place
// it, or its transform is more than a translation. MissingId when a frame its parent places is in
// neither the arranged nodes nor the scene; the errors of its box.
Result<bool> is_layout_root(const ArrangeContext& context, NodeId id);

// After the frame `id` was solved: when its parent places it and its box size changed from the
// scene's, the nearest ancestor that is a layout root (to be solved again); none otherwise.
// MissingId for an ancestor in neither the arranged nodes nor the scene; the errors of the boxes.
Result<std::optional<NodeId>> grown_root(const ArrangeContext& context, NodeId id);

// The arranged values of every node whose placement changes when every flow of the scene is laid
// out, in the scene's node order. Nothing is applied. After each solve, the root above a nested
// frame whose size changed (from the scene's, or in its own solve) is solved again, and so is a
// nested root that a later solve resized (at most four more times each).
Result<std::vector<Node>> arrange(const Scene& scene, Baselines& baselines);

// The same for the flows around the given nodes: their layout roots, and those that the solves
// reach, parents before descendants, with the same solving again. Nothing is applied.
Result<std::vector<Node>> arrange_around(const Scene& scene, std::span<const NodeId> ids, Baselines& baselines);

}  // namespace vorlin_autolayout::arrange
