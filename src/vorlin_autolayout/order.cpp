// Flow membership, boxes, order and pinned children.
#include "vorlin_autolayout/order.hpp"

#include <algorithm>
#include <cmath>

#include "vorlin_layout/auto_layout.hpp"

namespace vorlin_autolayout::order {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::geometry::coordinate_limit;
using vorlin_layout::auto_layout::Sizing;
using vorlin_layout::constraints::Constraint;

// The rotation test's bounds: 1e-9 for the rotation identities, cos 45° for the upright range.
constexpr double rotation_epsilon = 1e-9;
constexpr double cos_45 = 0.7071067811865476;

Result<void> check_coordinate(double value) {
    if (!std::isfinite(value)) return fail(ErrorKind::NonFinite);
    if (std::abs(value) > coordinate_limit) return fail(ErrorKind::CoordinateRange);
    return {};
}

Point centre_of(const Rect& box) {
    return {box.min_x + (box.max_x - box.min_x) * 0.5, box.min_y + (box.max_y - box.min_y) * 0.5};
}

Result<Node> rebuilt(const Node& node, const Rect& bounds, const Affine& transform) {
    auto spec = node.spec();
    spec.local_bounds = bounds;
    spec.transform = transform;
    return Node::create(spec);
}

// In a flow for the purpose of ordering: an inset does not bring an absolute child into it.
bool in_flow(const Scene& scene, const Node& node) {
    if (!node.parent()) return false;
    const auto& props = node.properties();
    if (props.hidden || props.flow_item.absolute) return false;
    const Node* parent = scene.find(*node.parent());
    return parent != nullptr && parent->properties().flow.has_value();
}

}  // namespace

bool is_pure_translation(const Affine& t) { return t.xx == 1.0 && t.yy == 1.0 && t.xy == 0.0 && t.yx == 0.0; }

bool is_pure_rotation(const Affine& t) {
    return std::abs(t.xx - t.yy) <= rotation_epsilon && std::abs(t.xy + t.yx) <= rotation_epsilon &&
           std::abs(t.xx) >= cos_45 && std::abs(t.xx * t.xx + t.yx * t.yx - 1.0) <= rotation_epsilon;
}

bool placed_by_parent(const Scene& scene, NodeId id) {
    const Node* node = scene.find(id);
    if (node == nullptr || !node->parent()) return false;
    const auto& props = node->properties();
    if (props.hidden) return false;
    if (props.flow_item.absolute && !props.flow_item.inset) return false;
    const Node* parent = scene.find(*node->parent());
    return parent != nullptr && parent->properties().flow.has_value();
}

Result<Point> transform_point(const Affine& t, Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail(ErrorKind::NonFinite);
    const Point mapped = t.apply(p);
    if (!std::isfinite(mapped.x) || !std::isfinite(mapped.y)) return fail(ErrorKind::NonFinite);
    if (std::abs(mapped.x) > coordinate_limit || std::abs(mapped.y) > coordinate_limit) {
        return fail(ErrorKind::CoordinateRange);
    }
    return mapped;
}

Result<Rect> transformed_box(const Affine& transform, const Rect& rect) {
    // Most nodes are only translated: their box is the rectangle moved, when every value passes.
    if (is_pure_translation(transform)) {
        const Rect moved{rect.min_x + transform.tx, rect.min_y + transform.ty, rect.max_x + transform.tx,
                         rect.max_y + transform.ty};
        bool passes = rect.min_x <= rect.max_x && rect.min_y <= rect.max_y;
        for (double v : {rect.min_x, rect.min_y, rect.max_x, rect.max_y, moved.min_x, moved.min_y, moved.max_x,
                         moved.max_y, moved.max_x - moved.min_x, moved.max_y - moved.min_y}) {
            passes = passes && std::isfinite(v) && std::abs(v) <= coordinate_limit;
        }
        if (passes) return moved;
    }
    const Point corners[4] = {
        {rect.min_x, rect.min_y}, {rect.max_x, rect.min_y}, {rect.max_x, rect.max_y}, {rect.min_x, rect.max_y}};
    double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
    for (int i = 0; i < 4; ++i) {
        const Point c = corners[i];
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return fail(ErrorKind::NonFinite);
        if (std::abs(c.x) > coordinate_limit || std::abs(c.y) > coordinate_limit) {
            return fail(ErrorKind::CoordinateRange);
        }
        auto mapped = transform_point(transform, c);
        if (!mapped) return std::unexpected(mapped.error());
        if (i == 0) {
            min_x = max_x = mapped->x;
            min_y = max_y = mapped->y;
        } else {
            min_x = std::min(min_x, mapped->x);
            max_x = std::max(max_x, mapped->x);
            min_y = std::min(min_y, mapped->y);
            max_y = std::max(max_y, mapped->y);
        }
    }
    const double width = max_x - min_x;
    const double height = max_y - min_y;
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    if (!std::isfinite(width) || !std::isfinite(height)) return fail(ErrorKind::NonFinite);
    for (double v : {min_x, min_y, max_x, max_y}) {
        if (std::abs(v) > coordinate_limit) return fail(ErrorKind::CoordinateRange);
    }
    return Rect{min_x, min_y, max_x, max_y};
}

Result<Rect> flow_box(const Node& node) {
    auto box = transformed_box(node.transform(), node.local_bounds());
    if (!box) return box;
    const Affine& t = node.transform();
    if (!is_pure_rotation(t) || (t.xy == 0.0 && t.yx == 0.0)) return box;
    const auto& sizing = node.properties().flow_item.sizing;
    const double width = sizing.width == Sizing::Fill ? node.local_bounds().width() : box->width();
    const double height = sizing.height == Sizing::Fill ? node.local_bounds().height() : box->height();
    if (!std::isfinite(width) || !std::isfinite(height)) return fail(ErrorKind::NonFinite);
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    const Point centre = centre_of(*box);
    const Rect result{centre.x - width * 0.5, centre.y - height * 0.5, centre.x + width * 0.5,
                      centre.y + height * 0.5};
    for (double v : {result.min_x, result.min_y, result.max_x, result.max_y}) {
        if (auto ok = check_coordinate(v); !ok) return std::unexpected(ok.error());
    }
    return result;
}

Result<Node> place_box_at(const Node& node, Point target, std::optional<Point> size) {
    Rect bounds = node.local_bounds();
    bool resized = false;
    if (size) {
        // A NaN difference compares false: a NaN size alone leaves the bounds as they are.
        const bool differs = std::abs(size->x - bounds.width()) > placement_tolerance ||
                             std::abs(size->y - bounds.height()) > placement_tolerance;
        if (differs) {
            // std::fmax takes a NaN size as 0, as the bounds never take a negative size.
            const double w = std::fmax(size->x, 0.0);
            const double h = std::fmax(size->y, 0.0);
            if (!std::isfinite(w) || !std::isfinite(h)) return fail(ErrorKind::NonFinite);
            bounds.max_x = bounds.min_x + w;
            bounds.max_y = bounds.min_y + h;
            for (double v : {bounds.max_x, bounds.max_y}) {
                if (auto ok = check_coordinate(v); !ok) return std::unexpected(ok.error());
            }
            resized = true;
        }
    }
    auto box = transformed_box(node.transform(), bounds);
    if (!box) return std::unexpected(box.error());
    const double dx = target.x - box->min_x;
    const double dy = target.y - box->min_y;
    if (std::abs(dx) <= placement_tolerance && std::abs(dy) <= placement_tolerance) {
        if (!resized) return node;
        return rebuilt(node, bounds, node.transform());
    }
    Affine transform = node.transform();
    transform.tx += dx;
    transform.ty += dy;
    if (!std::isfinite(transform.tx) || !std::isfinite(transform.ty)) return fail(ErrorKind::NonFinite);
    return rebuilt(node, bounds, transform);
}

Result<std::optional<std::size_t>> flow_index(const Scene& scene, NodeId id) {
    const Node* node = scene.find(id);
    if (node == nullptr || !in_flow(scene, *node)) return std::optional<std::size_t>{};
    const Node& parent = *scene.find(*node->parent());
    const auto& flow = *parent.properties().flow;
    const bool horizontal = flow.direction == vorlin_layout::auto_layout::FlowDirection::Horizontal;
    auto own_box = transformed_box(node->transform(), node->local_bounds());
    if (!own_box) return std::unexpected(own_box.error());
    const Point centre = centre_of(*own_box);
    const double main = horizontal ? centre.x : centre.y;

    struct Kept {
        std::size_t number;
        Point centre;
    };
    std::vector<Kept> kept;
    std::optional<std::size_t> own_position;
    std::size_t number = 0;
    const auto siblings = scene.children(parent.id());
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] == id) {
            own_position = i;
            continue;
        }
        const std::size_t n = number++;
        const Node* sibling = scene.find(siblings[i]);
        if (sibling == nullptr || !in_flow(scene, *sibling)) continue;
        auto box = transformed_box(sibling->transform(), sibling->local_bounds());
        if (!box) return std::unexpected(box.error());
        kept.push_back({n, centre_of(*box)});
    }
    if (kept.empty()) return std::optional<std::size_t>{own_position.value_or(0)};

    std::size_t rank = 0;
    if (flow.wrap || flow.grid) {
        std::size_t nearest = 0;
        double best = std::hypot(kept[0].centre.x - centre.x, kept[0].centre.y - centre.y);
        for (std::size_t k = 1; k < kept.size(); ++k) {
            const double d = std::hypot(kept[k].centre.x - centre.x, kept[k].centre.y - centre.y);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        const double nearest_main = horizontal ? kept[nearest].centre.x : kept[nearest].centre.y;
        rank = main >= nearest_main ? nearest + 1 : nearest;
    } else {
        for (const auto& k : kept) {
            if ((horizontal ? k.centre.x : k.centre.y) < main) ++rank;
        }
    }
    return std::optional<std::size_t>{rank > 0 ? kept[rank - 1].number + 1 : kept[0].number};
}

Result<std::vector<Node>> keep_pinned(const Scene& scene, std::span<const Node> previous) {
    std::vector<Node> moved;
    for (const Node& before : previous) {
        const Node* now = scene.find(before.id());
        if (now == nullptr || !now->parent()) continue;
        const Node* parent = scene.find(*now->parent());
        if (parent == nullptr || parent->properties().flow) continue;
        auto old_box = transformed_box(before.transform(), before.local_bounds());
        if (!old_box) return std::unexpected(old_box.error());
        auto new_box = transformed_box(now->transform(), now->local_bounds());
        if (!new_box) return std::unexpected(new_box.error());
        const auto pinned = [](Constraint c, double old_start, double old_extent, double new_start, double new_extent) {
            const double d = old_extent - new_extent;
            switch (c) {
                case Constraint::Center: return old_start + d * 0.5;
                case Constraint::End: return old_start + d;
                default: return new_start;
            }
        };
        const auto& c = now->properties().constraints;
        const Point target{pinned(c.horizontal, old_box->min_x, old_box->width(), new_box->min_x, new_box->width()),
                           pinned(c.vertical, old_box->min_y, old_box->height(), new_box->min_y, new_box->height())};
        if (std::abs(target.x - new_box->min_x) > placement_tolerance ||
            std::abs(target.y - new_box->min_y) > placement_tolerance) {
            auto placed = place_box_at(*now, target, std::nullopt);
            if (!placed) return std::unexpected(placed.error());
            moved.push_back(*placed);
        }
    }
    return moved;
}

}  // namespace vorlin_autolayout::order
