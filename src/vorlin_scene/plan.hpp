// Planning a page for a camera: the per-node rule that turns a node into its draw item, the clip
// chains of clipping ancestors, culling, and the working lists a caller keeps between plans.
//
// The per-node rule (`plan_item`) is the one definition of a draw item: the whole plan and any
// planner of single nodes call it, so their items are identical.
#pragma once

#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

#include "vorlin_foundation/camera.hpp"
#include "vorlin_scene/draw_item.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::camera::Camera;

// Outlines of ellipses and paths are flattened to this distance in screen pixels.
inline constexpr double outline_tolerance_px = 0.25;

// The camera as planning uses it. Plain value.
struct PlanView {
    Camera camera;
    Affine screen;  // page to screen: (p - centre) * zoom + viewport / 2
    Rect view;      // the visible world rectangle

    // The camera's errors (Camera::bounds).
    static Result<PlanView> of(const Camera& camera);
};

// The clips a node's clipping ancestors (frames with `clip_children`) give it, nearest first:
// each ancestor's local bounds placed in world space and carried to the screen, and the same
// ancestor as a rounded clip (its corner radii, and the map from screen points into its local
// space). The root chain, of nodes without a clipping ancestor, is empty. Lists are shared by
// every item that gets the chain, through atomic counts: items travel to other threads.
struct ClipChain {
    SharedList<ClipQuad> clips;
    SharedList<RoundedClip> rounded_clips;

    friend bool operator==(const ClipChain&, const ClipChain&) = default;
};

// The clip chains of one plan, per position of the clipping node whose descendants get them.
// Valid for one scene state and camera; owned by one planner.
class ClipCache {
public:
    const ClipChain* find(std::size_t position) const;
    // Keeps the chain of the clipping node at `position` and answers it.
    const ClipChain& remember(std::size_t position, ClipChain chain);
    void clear() { chains_.clear(); }
    std::size_t size() const { return chains_.size(); }

private:
    std::unordered_map<std::size_t, ClipChain> chains_;
};

// The chain of the node at `position`: found in the cache by its nearest clipping ancestor, or
// built from the top down along its clipping ancestors (each remembered). NonFinite and
// CoordinateRange from placing an ancestor's bounds; SingularTransform or NonFinite from inverting
// its screen transform.
Result<ClipChain> clip_chain_at(const Scene& scene, std::size_t position, const PlanView& view, ClipCache& cache);

// Whether a plan draws the node at `position` when it meets the cull rectangle: neither it nor an
// ancestor hidden, not a Group (its children draw), and with geometry.
bool plans_position(const Scene& scene, std::size_t position);

// How far the node at `position` draws beyond its bounds in world units: its visual outset times
// the longer column of its world transform; 0 when that is not finite.
double world_outset_at(const Scene& scene, std::size_t position);

// The visible rectangle grown on every side by the largest world outset of the styled nodes, so
// that a shadow reaching into view from outside is drawn. NonFinite, InvalidRect, CoordinateRange.
Result<Rect> cull_rect(const Scene& scene, const PlanView& view);

// The draw item of the node at `position` for the view, with its clip chain:
// - `to_screen` = screen · world; `min`/`max` the box of the local bounds' placed corners;
// - `vertices`: for Rectangle, Frame and Text none when `to_screen` keeps axes parallel (the item
//   is its screen box), else the four placed corners; for an Ellipse its outline and for a Path
//   its bridged outline, flattened to 0.25 screen pixels and placed;
// - `visual_min`/`visual_max`: the box of the local bounds grown by the node's visual outset, placed;
// - `text` for Text (its value, box width, and the map from the box's own units, origin at its
//   minimum corner, to the screen; no clip, no layout); `image` for an image fill (no pixels);
//   the node's paint record; `path` for Path (its placement).
// NonFinite when a placed value is not finite.
Result<DrawItem> plan_item(const Scene& scene, std::size_t position, const PlanView& view, const ClipChain& chain);

// A previous plan offered for reuse: made by this scene's lineage, in drawing order, with the ids
// changed since (ascending, as `Scene::changed_since` answers them).
struct PlanReuse {
    std::span<const DrawItem> previous;
    std::span<const NodeId> changed;
};

// What a planner keeps between plans so that planning allocates little: the index query's lists,
// the clip chains and the lookup of a previous plan. Owned by one caller; hand the same scratch to
// every plan. Its contents are the planner's own.
struct PlanScratch {
    std::vector<std::size_t> positions;
    std::vector<index::Slot> stack;
    ClipCache clips;
    std::unordered_map<NodeId, std::size_t> previous;
};

}  // namespace vorlin_scene::scene
