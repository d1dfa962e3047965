// Point picking: which layer of a page lies under a point within a tolerance, walking the layers
// from the top of the stack down, or trying only the selected layers.
//
// Reads the scene and never changes it. The scratch belongs to one caller at a time (the editor
// lends its own); each call empties it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_picking::provider {

using vorlin_foundation::Result;
using vorlin_foundation::geometry::Point;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

// Which containers a pick enters.
enum class PickDepth : std::uint8_t {
    Top = 0,              // containers are hit as a whole
    AroundSelection = 1,  // containers holding a selected layer are entered
    IntoSelected = 2,     // as AroundSelection, and selected containers are entered too
    Deep = 3,             // every container is entered
};

struct PickQuery {
    std::optional<NodeId> scope;   // the entered container: candidates are its children
    std::vector<NodeId> selection;  // in selection order
    Point point;                    // world units
    float tolerance = 0.0f;         // hit radius in world units
    bool frame_background_selectable = false;  // a top-level frame can be hit by its own area
    bool frame_partial_box = false;            // carried for box picking; not read here
    bool all_clips = false;  // every clipping ancestor frame must hold the point, not only the nearest
    bool double_click = false;
    PickDepth depth = PickDepth::Top;
};

// A work item of the walk: decide what to do with a candidate, or measure its own distance.
struct Step {
    enum class Kind : std::uint8_t { Visit = 0, Test = 1 };
    Kind kind = Kind::Visit;
    NodeId id = 0;

    friend bool operator==(const Step&, const Step&) = default;
};

// A group measured by the smallest distance of its children, with the child to try next.
struct GroupMeasure {
    NodeId id = 0;
    std::size_t next_child = 0;
    double best = 0.0;
};

// Reused by every call; emptied at the start of each.
struct PickScratch {
    std::vector<Step> steps;
    std::set<NodeId> ancestors;      // proper ancestors of the selection, below the scope
    std::map<NodeId, double> memo;   // distances measured during the call
    std::vector<GroupMeasure> groups;  // the group measurement in progress, innermost last
    std::size_t visits = 0;          // candidates visited by the last `pick`
};

struct PickHit {
    NodeId id = 0;
    double distance = 0.0;

    friend bool operator==(const PickHit&, const PickHit&) = default;
};

// The first layer in stacking order, topmost first, whose distance to the point is below the
// tolerance. MissingId for a scope or a selected id the scene does not know (unknown candidates
// are passed over); InvalidDocument for a path layer without its path; the errors of the distance
// and bounds functions (SingularTransform, NonFinite, InvalidRect, CoordinateRange).
Result<std::optional<PickHit>> pick(const Scene& scene, const PickQuery& query, PickScratch& scratch);

// The selected layers from the last selected to the first; the first one within the tolerance.
// Hidden or locked layers are passed over.
Result<std::optional<PickHit>> pick_selected(const Scene& scene, const PickQuery& query, PickScratch& scratch);
// The same, passing over hidden layers only, so that a locked selected layer is found.
Result<std::optional<PickHit>> pick_selected_visible(const Scene& scene, const PickQuery& query,
                                                     PickScratch& scratch);

// The proper ancestors of every selected id, each walk stopping below `scope` (the scope and its
// own ancestors are left out). MissingId for a selected id the scene does not know. Shared with
// box picking.
Result<void> selection_ancestors(const Scene& scene, std::optional<NodeId> scope, const std::vector<NodeId>& selection,
                                 std::set<NodeId>& out);

}  // namespace vorlin_picking::provider
