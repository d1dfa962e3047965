// Which node is under a point, and the filled outlines of nodes.
#include <cmath>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/shape.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

// Paths are tested against their outline flattened to this distance, in local units.
constexpr double path_hit_tolerance = 0.1;

// The nonzero winding number of the closed polygon around the point is not 0.
bool nonzero_contains(std::span<const Point> polygon, Point p) {
    int winding = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % n];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0.0) ++winding;
        } else if (b.y <= p.y && side < 0.0) {
            --winding;
        }
    }
    return winding != 0;
}

}  // namespace

std::optional<std::vector<std::vector<Point>>> Scene::fill_outline(NodeId id, double tolerance) const {
    const Node* nd = find(id);
    if (nd == nullptr) return std::nullopt;
    std::vector<Point> outline;
    switch (nd->kind().tag()) {
    case NodeKind::Tag::Group:
    case NodeKind::Tag::Text:
        return std::nullopt;
    case NodeKind::Tag::Rectangle:
    case NodeKind::Tag::Frame:
    case NodeKind::Tag::Ellipse: {
        const auto record = node_paint(id);
        outline = shape::shape_outline(nd->kind(), nd->local_bounds(),
                                       paints::corner_radii(nd->kind(), nd->properties().style, record.get()), 0.0,
                                       tolerance);
        break;
    }
    case NodeKind::Tag::Path:
        if (const auto drawn = path_placement(id)) outline = drawn->local_outline(tolerance);
        break;
    }
    if (outline.empty()) return std::nullopt;
    return std::vector<std::vector<Point>>{std::move(outline)};
}

namespace {

// Whether the node's own shape holds the world point, borders included.
bool shape_holds(const Scene& scene, std::size_t position, Point world_point) {
    const Node& nd = scene.nodes()[position];
    const auto inverse = scene.world_transforms()[position].inverse();
    if (!inverse) return false;  // a transform that collapsed to nothing holds nothing
    const Point local = inverse->apply(world_point);
    const Rect& lb = nd.local_bounds();
    switch (nd.kind().tag()) {
    case NodeKind::Tag::Rectangle:
    case NodeKind::Tag::Frame:
    case NodeKind::Tag::Text:
    case NodeKind::Tag::Group:
        return lb.contains(local);
    case NodeKind::Tag::Ellipse:
        return shape::shape_contains(nd.kind(), lb, local);
    case NodeKind::Tag::Path: {
        if (!lb.contains(local)) return false;
        const auto outline = scene.fill_outline(nd.id(), path_hit_tolerance);
        return outline && nonzero_contains(outline->front(), local);
    }
    }
    return false;
}

// Whether the mask node at `position` lets the point show: its shape (a Group by its bounds)
// holds it and it has geometry.
bool mask_holds(const Scene& scene, std::size_t position, Point world_point) {
    return scene.statuses()[position] == GeometryStatus::Available && shape_holds(scene, position, world_point);
}

std::size_t live_position(const Scene& scene, NodeId id) {
    const std::uint32_t* p = scene.id_lookup().find(id);
    if (p == nullptr) vorlin_foundation::fatal("present node");
    return *p;
}

// Whether nothing above the node at `position` cuts the point away: its mask and its ancestors'
// masks hold it, and so do the bounds of its clipping ancestors.
bool shows_through(const Scene& scene, std::size_t position, Point world_point) {
    std::size_t p = position;
    for (;;) {
        if (const auto mask = scene.masks()[p]; mask.has_value()) {
            if (!mask_holds(scene, live_position(scene, *mask), world_point)) return false;
        }
        const auto parent = scene.nodes()[p].parent();
        if (!parent) return true;
        p = live_position(scene, *parent);
        const Node& ancestor = scene.nodes()[p];
        if (ancestor.kind() == NodeKind::Frame && ancestor.properties().clip_children) {
            const auto inverse = scene.world_transforms()[p].inverse();
            if (!inverse || !ancestor.local_bounds().contains(inverse->apply(world_point))) return false;
        }
    }
}

}  // namespace

Result<std::optional<NodeId>> Scene::hit_test(HitScratch& scratch, Point point) const {
    auto checked = vorlin_foundation::geometry::checked_point(point.x, point.y);
    if (!checked) return std::unexpected(checked.error());
    index_.query(Rect{point.x, point.y, point.x, point.y}, 0.0, scratch.candidates, scratch.stack);
    for (auto it = scratch.candidates.rbegin(); it != scratch.candidates.rend(); ++it) {
        const std::size_t p = *it;
        if ((flags_[p] & flag_hidden) != 0 || status_[p] != GeometryStatus::Available ||
            (*nodes_)[p].kind() == NodeKind::Group) {
            continue;
        }
        if (shape_holds(*this, p, point) && shows_through(*this, p, point)) return (*nodes_)[p].id();
    }
    return std::optional<NodeId>{};
}

}  // namespace vorlin_scene::scene
