// Solved boxes written back to node values: new bounds and translations, rotated children centred
// in their slots, resized roots anchored by their constraints, and children of plain frames
// following their constraints.
#include <cmath>
#include <span>
#include <vector>

#include "vorlin_autolayout/solve.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_layout/constraints.hpp"

namespace vorlin_autolayout::solve {
namespace {

using order::is_pure_rotation;
using order::is_pure_translation;
using order::place_box_at;
using order::placement_tolerance;
using order::transformed_box;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::geometry::coordinate_limit;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::auto_layout::Sizing;
using vorlin_layout::constraints::AxisAnchors;
using vorlin_layout::constraints::Constraint;
using vorlin_scene::node::NodeKind;

// Local bounds grown from their origin to (width, height): NonFinite, InvalidRect for a negative
// size, CoordinateRange beyond 1e12.
Result<Rect> grown_bounds(const Rect& bounds, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return fail(ErrorKind::NonFinite);
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    const Rect grown{bounds.min_x, bounds.min_y, bounds.min_x + width, bounds.min_y + height};
    for (double v : {grown.min_x, grown.min_y, grown.max_x, grown.max_y}) {
        if (!std::isfinite(v)) return fail(ErrorKind::NonFinite);
        if (std::abs(v) > coordinate_limit) return fail(ErrorKind::CoordinateRange);
    }
    return grown;
}

bool is_plain_frame(const Node& node) { return node.kind() == NodeKind::Frame && !node.properties().flow; }

// Where a root's edge goes when its extent changes under a constraint that pins it.
double anchored_start(Constraint constraint, double old_start, double old_extent, double new_extent) {
    switch (constraint) {
        case Constraint::Center: return old_start + (old_extent - new_extent) * 0.5;
        case Constraint::End: return old_start + (old_extent - new_extent) * 1.0;
        default: return old_start;
    }
}

bool pins(Constraint c) { return c == Constraint::Center || c == Constraint::End; }

Result<Node> root_value(const ArrangeContext& context, const Node& node, const Rect& old_box, const SolvedBox& box) {
    const Rect& bounds = node.local_bounds();
    const double w = box.width;
    const double h = box.height;
    if (std::abs(w - bounds.width()) <= placement_tolerance && std::abs(h - bounds.height()) <= placement_tolerance) {
        return node;
    }
    if (is_pure_translation(node.transform()) && node.parent()) {
        const Node* parent = context.current(*node.parent());
        if (parent == nullptr) return fail(ErrorKind::MissingId);
        const auto& c = node.properties().constraints;
        if (!parent->properties().flow && (pins(c.horizontal) || pins(c.vertical))) {
            const Point start{anchored_start(c.horizontal, old_box.min_x, old_box.width(), w),
                              anchored_start(c.vertical, old_box.min_y, old_box.height(), h)};
            return place_box_at(node, start, Point{w, h});
        }
    }
    auto grown = grown_bounds(bounds, w, h);
    if (!grown) return std::unexpected(grown.error());
    auto spec = node.spec();
    spec.local_bounds = *grown;
    return Node::create(spec);
}

Result<Node> child_value(const ArrangeContext& context, const Node& node, const SolvedBox& box, const Node* parent) {
    if (parent == nullptr) parent = context.current(*box.parent);
    if (parent == nullptr) return fail(ErrorKind::MissingId);
    Point target{box.x + parent->local_bounds().min_x, box.y + parent->local_bounds().min_y};
    const auto& t = node.transform();
    if (is_pure_translation(t)) return place_box_at(node, target, Point{box.width, box.height});

    const bool flows = parent->properties().flow.has_value() && is_pure_rotation(t);
    const auto& sizing = node.properties().flow_item.sizing;
    const bool fill_width = flows && sizing.width == Sizing::Fill;
    const bool fill_height = flows && sizing.height == Sizing::Fill;
    // A transformed child that does not fill keeps its size and is only moved.
    if (!fill_width && !fill_height) return place_box_at(node, target, std::nullopt);

    // A rotated child takes the slot's size in its own frame and is centred in the slot.
    const Rect& bounds = node.local_bounds();
    auto grown = grown_bounds(bounds, fill_width ? box.width : bounds.width(),
                              fill_height ? box.height : bounds.height());
    if (!grown) return std::unexpected(grown.error());
    auto rotated = transformed_box(t, *grown);
    if (!rotated) return std::unexpected(rotated.error());
    if (fill_width) target.x += (box.width - rotated->width()) * 0.5;
    if (fill_height) target.y += (box.height - rotated->height()) * 0.5;
    return place_box_at(node, target, Point{grown->width(), grown->height()});
}

}  // namespace

void stage_node(ArrangeContext& context, const Node& value) {
    context.touched.push_back(value.id());
    const Node* in_scene = context.scene.find(value.id());
    if (in_scene != nullptr && *in_scene == value) {
        context.arranged.erase(value.id());
    } else {
        context.arranged.insert_or_assign(value.id(), value);
    }
}

Result<void> follow_constraints(ArrangeContext& context, NodeId frame_id, Point old_size, Point new_size) {
    // The frames whose children are being placed, innermost last. A child that is itself a plain
    // frame and changed size has its own children placed next, before its later siblings; a list
    // of its own rather than recursion, since plain frames may nest to any depth.
    struct Walk {
        Point origin;  // the frame's local top-left corner
        Point old_size;
        Point new_size;
        std::span<const NodeId> children;
        std::size_t next = 0;
    };
    std::vector<Walk> walks;
    const auto enter = [&](NodeId id, Point old_extent, Point new_extent) -> Result<void> {
        if (old_extent.x == new_extent.x && old_extent.y == new_extent.y) return {};
        const Node* frame = context.current(id);
        if (frame == nullptr) return fail(ErrorKind::MissingId);
        walks.push_back({Point{frame->local_bounds().min_x, frame->local_bounds().min_y}, old_extent, new_extent,
                         context.scene.children(id)});
        return {};
    };
    if (auto entered = enter(frame_id, old_size, new_size); !entered) return entered;
    while (!walks.empty()) {
        Walk& walk = walks.back();
        if (walk.next == walk.children.size()) {
            walks.pop_back();
            continue;
        }
        const NodeId child_id = walk.children[walk.next++];
        const Point origin = walk.origin;
        const Node* found = context.current(child_id);
        if (found == nullptr) return fail(ErrorKind::MissingId);
        const Node child = *found;  // staging below may replace the arranged entry
        auto box = transformed_box(child.transform(), child.local_bounds());
        if (!box) return std::unexpected(box.error());
        const auto& c = child.properties().constraints;
        auto across = AxisAnchors::capture(walk.old_size.x, box->min_x - origin.x, box->width(), c.horizontal);
        if (!across) return std::unexpected(across.error());
        auto down = AxisAnchors::capture(walk.old_size.y, box->min_y - origin.y, box->height(), c.vertical);
        if (!down) return std::unexpected(down.error());
        auto x = across->resolve(walk.new_size.x);
        if (!x) return std::unexpected(x.error());
        auto y = down->resolve(walk.new_size.y);
        if (!y) return std::unexpected(y.error());

        std::optional<Point> size;
        if (is_pure_translation(child.transform())) {
            const auto follows = [](Constraint k) { return k == Constraint::Stretch || k == Constraint::Scale; };
            size = Point{follows(c.horizontal) ? std::fmax(x->end - x->start, 0.0) : box->width(),
                         follows(c.vertical) ? std::fmax(y->end - y->start, 0.0) : box->height()};
        }
        auto next = place_box_at(child, Point{origin.x + x->start, origin.y + y->start}, size);
        if (!next) return std::unexpected(next.error());
        if (*next == child) continue;
        stage_node(context, *next);
        if (is_plain_frame(*next)) {
            auto new_box = transformed_box(next->transform(), next->local_bounds());
            if (!new_box) return std::unexpected(new_box.error());
            // `walk` is not used past this point: entering may move the list.
            if (auto entered = enter(child_id, Point{box->width(), box->height()}, Point{new_box->width(), new_box->height()});
                !entered) {
                return entered;
            }
        }
    }
    return {};
}

Result<void> write_solved_box(ArrangeContext& context, const SolvedBox& box) {
    const Node* found = context.current(box.id);
    if (found == nullptr) return fail(ErrorKind::MissingId);
    return write_solved_box(context, box, *found);
}

Result<void> write_solved_box(ArrangeContext& context, const SolvedBox& box, const Node& current,
                              const Node* parent) {
    const Node node = current;  // staging below may replace the context's entry
    auto old_box = transformed_box(node.transform(), node.local_bounds());
    if (!old_box) return std::unexpected(old_box.error());

    auto next = box.parent ? child_value(context, node, box, parent) : root_value(context, node, *old_box, box);
    if (!next) return std::unexpected(next.error());
    if (*next == node) return {};

    stage_node(context, *next);
    auto new_box = transformed_box(next->transform(), next->local_bounds());
    if (!new_box) return std::unexpected(new_box.error());
    if (is_plain_frame(*next)) {
        return follow_constraints(context, box.id, Point{old_box->width(), old_box->height()},
                                  Point{new_box->width(), new_box->height()});
    }
    return {};
}

}  // namespace vorlin_autolayout::solve
