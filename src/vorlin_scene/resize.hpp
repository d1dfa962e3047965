// Resize planning: a snapshot of a container's subtree taken when a resize begins, and the plans
// that turn one requested box of the container into new local geometry for every node of it,
// either by the children's constraints (frames) or through one world transform (groups).
//
// A snapshot is an immutable value: every step of one gesture plans from it again, so rounding
// never accumulates over a drag. Plans change nothing; the caller applies the updates in its own
// edit step. Snapshots and plans are plain values, usable from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_scene::resize {

using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeId;

// Stored by callers as one byte; keep the numbers.
enum class ResizeMode : std::uint8_t {
    IgnoreConstraints = 0,  // only the root changes
    FollowConstraints = 1,  // the children of frames follow their constraints
};

// One requested box of a snapshot's root.
struct ResizeRequest {
    Rect rect;                  // the root's new local bounds
    Affine transform;           // the root's new local transform
    double minimum_size = 0.0;  // least width and height of a child placed by constraints; finite, >= 0 (-0 passes)
    ResizeMode mode = ResizeMode::FollowConstraints;
};

// The subtree of a frame or group as it was when a resize began.
struct ResizeSnapshot {
    std::vector<Node> nodes;                            // the root and its descendants, pre-order
    std::vector<NodeId> ids;                            // the ids of `nodes`, same order
    std::map<NodeId, Affine> world_transforms;          // at snapshot time
    std::map<NodeId, std::vector<NodeId>> children;     // every node's child list (empty for a leaf)
    bool single_precision = false;                      // the scene's flag at snapshot time

    // One update per entry of `ids`, in that order, the root first; nodes the plan does not move
    // carry their snapshot geometry. InvalidPolicy for a bad minimum size; UnsupportedBehavior
    // when constraints are asked of a root that is not a frame (groups are planned through
    // Scene::plan_transformed_resize); NonFinite, InvalidRect, CoordinateRange and
    // SingularTransform from the geometry steps. The first failure ends the plan.
    Result<std::vector<GeometryUpdate>> plan(const ResizeRequest& request) const;
};

// A resize of a group carried out by one transformation of the plane.
struct TransformedResizeRequest {
    const ResizeSnapshot& snapshot;  // the group's snapshot from the start of the gesture
    Rect rect;                       // the group's new local bounds
    Affine transform;                // the group's new local transform
    Affine world_delta;              // maps the group's old world placement onto its new one
    double minimum_size = 0.0;       // least width and height of a descendant; finite, >= 0
};

}  // namespace vorlin_scene::resize
