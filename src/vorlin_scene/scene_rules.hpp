// The per-node rules that the full build and the splice both apply: mask entries, inherited flags,
// the group re-fit, world transforms, bounds rectangles and flow membership. One helper per
// formula, so the two paths give bit-identical tables. Internal to the scene package; stateless.
#pragma once

#include <cmath>
#include <cstdint>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene::rules {

// The mask entry of the next child of a sibling walk, with `state` (the id masking the next
// sibling) updated: a mask is never masked and masks what follows while it is visible; a clipping
// frame ends the masking; any other node takes the state as it stands.
inline OptionalNodeId mask_step(const Node& child, OptionalNodeId& state) {
    const auto& pr = child.properties();
    if (pr.mask.enabled) {
        state = pr.hidden ? OptionalNodeId{} : OptionalNodeId{child.id()};
        return {};
    }
    if (child.kind() == NodeKind::Frame && pr.clip_children) {
        state = OptionalNodeId{};
        return {};
    }
    return state;
}

// The walk's state after `child`, whose stored entry is `entry`: used to resume a walk midway.
inline OptionalNodeId mask_state_after(const Node& child, OptionalNodeId entry) {
    const auto& pr = child.properties();
    if (pr.mask.enabled) return pr.hidden ? OptionalNodeId{} : OptionalNodeId{child.id()};
    if (child.kind() == NodeKind::Frame && pr.clip_children) return {};
    return entry;
}

// The flags byte of a node under a parent whose flags are `inherited`.
inline std::uint8_t flags_of(const Node& n, std::uint8_t inherited) {
    const auto& pr = n.properties();
    return static_cast<std::uint8_t>(inherited | (pr.hidden ? flag_hidden : 0) | (pr.locked ? flag_locked : 0));
}

// A node takes part in flow layout with its own flow or a flow item other than the default.
inline bool is_flow_member(const Node& n) {
    return n.properties().flow.has_value() || !n.properties().flow_item.is_default();
}

// The next id once `id` is present: id + 1, saturating at the all-bits value (no id left).
inline NodeId next_id_after(NodeId id) { return id >= node::no_id_left - 1 ? node::no_id_left : id + 1; }

// A node's world transform under a parent whose world is `parent_world` (NonFinite on overflow).
inline Result<Affine> world_of(const Affine& parent_world, const Node& n) {
    return compose_affine(parent_world, n.transform());
}

// A node's bounds rectangle: all zeros without geometry, else the box of its placed bounds.
inline Result<Rect> bounds_rect(GeometryStatus status, const Affine& world, const Rect& local_bounds) {
    if (status == GeometryStatus::Unavailable) return Rect{0.0, 0.0, 0.0, 0.0};
    return placed_box(world, local_bounds);
}

// What a group re-fit gives: the node as it must be stored, the offset its children move back by,
// and its status.
struct GroupFit {
    Node node;
    Point offset;
    GeometryStatus status = GeometryStatus::Available;
};

// Re-fits `group` over its children, visited in order by `for_each_child(visit)`, which calls
// visit(child node, child status, child mask entry) and stops when visit answers an error. A
// group's bounds start at (0, 0) and span the boxes of its visible, unmasked, available children;
// its transform absorbs their minimum. A group without children becomes a Frame; one without a
// counting child, or with a visible unmasked child without geometry, gets zero bounds and is
// Unavailable. A node that is not a Group is returned as it is.
template <class ForEachChild>
Result<GroupFit> fit_group(const Node& group, ForEachChild&& for_each_child) {
    using vorlin_foundation::ErrorKind;
    using vorlin_foundation::fail;
    using vorlin_foundation::geometry::coordinate_limit;
    if (group.kind() != NodeKind::Group) return GroupFit{group, {}, GeometryStatus::Available};
    bool any_child = false;
    bool counted = false;
    bool visible_unavailable = false;
    Rect u;
    Result<void> walked = for_each_child([&](const Node& child, GeometryStatus status,
                                             OptionalNodeId mask) -> Result<void> {
        any_child = true;
        if (child.properties().hidden || mask.has_value()) return {};
        if (status == GeometryStatus::Unavailable) {
            visible_unavailable = true;
            return {};
        }
        auto box = placed_box(child.transform(), child.local_bounds());
        if (!box) return std::unexpected(box.error());
        u = counted ? Rect{std::fmin(u.min_x, box->min_x), std::fmin(u.min_y, box->min_y),
                           std::fmax(u.max_x, box->max_x), std::fmax(u.max_y, box->max_y)}
                    : *box;
        counted = true;
        return {};
    });
    if (!walked) return std::unexpected(walked.error());
    NodeSpec spec = group.spec();
    if (!any_child) {
        spec.kind = NodeKind::Frame;
        auto frame = Node::create(spec);
        if (!frame) return std::unexpected(frame.error());
        return GroupFit{*frame, {}, GeometryStatus::Available};
    }
    if (!counted || visible_unavailable) {
        spec.local_bounds = Rect{0.0, 0.0, 0.0, 0.0};
        auto empty = Node::create(spec);
        if (!empty) return std::unexpected(empty.error());
        return GroupFit{*empty, {}, GeometryStatus::Unavailable};
    }
    const double ext_x = u.max_x - u.min_x;
    const double ext_y = u.max_y - u.min_y;
    if (!std::isfinite(ext_x) || !std::isfinite(ext_y)) return fail(ErrorKind::NonFinite);
    if (ext_x < 0.0 || ext_y < 0.0) return fail(ErrorKind::InvalidRect);
    if (ext_x > coordinate_limit || ext_y > coordinate_limit) return fail(ErrorKind::CoordinateRange);
    if (!std::isfinite(u.min_x) || !std::isfinite(u.min_y)) return fail(ErrorKind::NonFinite);
    spec.local_bounds = Rect{0.0, 0.0, ext_x, ext_y};
    auto moved = compose_affine(spec.transform, Affine::translate(u.min_x, u.min_y));
    if (!moved) return std::unexpected(moved.error());
    spec.transform = *moved;
    auto fitted = Node::create(spec);
    if (!fitted) return std::unexpected(fitted.error());
    return GroupFit{*fitted, Point{u.min_x, u.min_y}, GeometryStatus::Available};
}

inline bool is_zero(Point offset) { return offset.x == 0.0 && offset.y == 0.0; }

// A child of a re-fitted group moved back by the group's offset in the group's space, so its
// place on the page does not change: translate(-offset) · T.
inline Result<Node> shifted_child(const Node& child, Point offset) {
    using vorlin_foundation::ErrorKind;
    using vorlin_foundation::fail;
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return fail(ErrorKind::NonFinite);
    NodeSpec spec = child.spec();
    auto shifted = compose_affine(Affine::translate(-offset.x, -offset.y), spec.transform);
    if (!shifted) return std::unexpected(shifted.error());
    spec.transform = *shifted;
    return Node::create(spec);
}

}  // namespace vorlin_scene::scene::rules
