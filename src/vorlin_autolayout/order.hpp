// Flow membership, boxes, order and pinned children: the state an arrangement hands to the layout
// solver and the small placement rules that the arrangement, the solver and the editor share.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_autolayout::order {

using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

// Measures the first baseline of text layers. Implemented by the document model's text measurer;
// the arrangement only asks it while some tree aligns children by baseline. Called on the thread
// that arranges; it must not solve layouts itself (the solver is not re-entrant on one thread).
class Baselines {
public:
    virtual ~Baselines() = default;
    // The first baseline of the text node `id`, as a distance from the node's top; none when the
    // node has none (or is not text).
    virtual std::optional<double> first(const Scene& scene, NodeId id) = 0;
};

// The provider that measures nothing: every text node is without a baseline.
class NoBaselines final : public Baselines {
public:
    std::optional<double> first(const Scene&, NodeId) override { return std::nullopt; }
};

// The state of one arrangement, handed to the solver. Owned by the arrangement call that makes it
// and used on its thread only.
struct ArrangeContext {
    ArrangeContext(const Scene& scene_in, Baselines& baselines_in) : scene(scene_in), baselines(baselines_in) {}

    const Scene& scene;
    Baselines& baselines;
    // The nodes whose arranged value differs from the scene's, by id.
    std::map<NodeId, Node> arranged;
    // Every node whose value a solve changed, in that order; never shortened during one arrangement.
    std::vector<NodeId> touched;

    // The arranged value when there is one, else the scene's; null when neither holds the id.
    // Valid until the arranged nodes or the scene change.
    const Node* current(NodeId id) const {
        if (!arranged.empty()) {
            if (auto it = arranged.find(id); it != arranged.end()) return &it->second;
        }
        return scene.find(id);
    }
};

// Tolerance under which a placement or a size counts as unchanged.
inline constexpr double placement_tolerance = 0.001;

// xx = yy = 1 and xy = yx = 0 exactly.
bool is_pure_translation(const Affine& transform);
// No scale and no shear, within 45 degrees of upright or of upside down.
bool is_pure_rotation(const Affine& transform);

// True when the node's parent's flow places it: the node exists, has a parent, is not hidden, is
// not absolute unless it has an inset, and the parent exists and has a flow.
bool placed_by_parent(const Scene& scene, NodeId id);

// The mapped point. NonFinite for an input or result that is not finite, CoordinateRange for a
// result beyond 1e12 in magnitude.
Result<Point> transform_point(const Affine& transform, Point point);

// The axis-aligned box of `rect` under `transform`. NonFinite, CoordinateRange (an input or mapped
// coordinate beyond 1e12), InvalidRect.
Result<Rect> transformed_box(const Affine& transform, const Rect& rect);

// The box a node occupies in its parent's flow: its transformed box, except that a node rotated
// within 45 degrees of upright keeps its own width (height) on an axis where it fills, centred on
// the rotated box. Errors of the boxes.
Result<Rect> flow_box(const Node& node);

// The node moved so that its transformed box starts at `target`, with new local bounds of `size`
// when that differs from the present size by more than the tolerance; the node itself when nothing
// changes. NonFinite, CoordinateRange, InvalidRect and the errors of node validation.
Result<Node> place_box_at(const Node& node, Point target, std::optional<Point> size);

// The position at which the node is to stand among its parent's children, from where its box lies
// among its in-flow siblings; none when the node is not in a flow. Errors of the boxes.
Result<std::optional<std::size_t>> flow_index(const Scene& scene, NodeId id);

// The new values of the nodes, among `previous`, that are pinned by their constraints to the
// centre or the far edge of a parent without flow and whose size changed: each keeps its centre or
// far edge where it was. The caller applies them. Errors of the boxes and of node validation.
Result<std::vector<Node>> keep_pinned(const Scene& scene, std::span<const Node> previous);

}  // namespace vorlin_autolayout::order

namespace vorlin_autolayout {

using order::ArrangeContext;
using order::Baselines;
using order::flow_box;
using order::flow_index;
using order::keep_pinned;
using order::NoBaselines;
using order::place_box_at;
using order::placed_by_parent;
using order::transform_point;
using order::transformed_box;

}  // namespace vorlin_autolayout
