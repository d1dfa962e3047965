// Read-only answers about the selection (its frame, placement, outline and summaries) and the
// constraint edit that goes with them. Repeated questions answer from the memo until the
// selection stamp or the scene's change stamp moves.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "vorlin_editing/editor.hpp"

namespace vorlin_editing::editor {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::fail;
using vorlin_layout::constraints::Constraint;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeSpec;

namespace {

using vorlin_foundation::geometry::coordinate_limit;

constexpr memo::MemoKey frame_key = "geometry:selection_frame";
constexpr memo::MemoKey placement_key = "geometry:placement";
constexpr memo::MemoKey summary_key = "geometry:selection_summary";

// NonFinite for a point that is not finite, CoordinateRange for one beyond 1e12.
Result<Point> checked(Point p) { return vorlin_foundation::geometry::checked_point(p.x, p.y); }

// Bounds and transform inputs beyond 1e12 are refused like results beyond it.
Result<void> check_inputs(const SelectionFrame& frame) {
    const Rect& r = frame.rect;
    for (const double v : {r.min_x, r.min_y, r.max_x, r.max_y}) {
        if (!std::isfinite(v)) return fail(ErrorKind::NonFinite);
        if (std::abs(v) > coordinate_limit) return fail(ErrorKind::CoordinateRange);
    }
    return {};
}

Point to_view(const Camera& camera, Point p) {
    return {(p.x - camera.center.x) * camera.zoom + camera.viewport.width / 2.0,
            (p.y - camera.center.y) * camera.zoom + camera.viewport.height / 2.0};
}

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

Result<std::optional<SelectionFrame>> Editor::selection_frame(const Scene& scene) const {
    using Answer = Result<std::optional<SelectionFrame>>;
    const memo::Stamp stamp{selection_stamp_, scene.change_stamp().value};
    const std::function<Answer()> compute = [&]() -> Answer {
        if (selection_.empty()) return std::nullopt;
        if (selection_.size() == 1) {
            const Node* node = scene.find(selection_.front());
            if (node == nullptr) return fail(ErrorKind::MissingId);
            auto world = scene.world_transform(node->id());
            if (!world) return std::unexpected(world.error());
            return SelectionFrame{*world, node->local_bounds()};
        }
        for (const NodeId id : selection_)
            if (scene.find(id) == nullptr) return fail(ErrorKind::MissingId);
        // The union never lets a NaN win: fmin and fmax answer the other operand.
        std::optional<Rect> united;
        for (const NodeId id : selection_) {
            const auto shape = scene.get(id);
            if (!shape) return fail(ErrorKind::MissingId);
            const Rect& r = shape->rect;
            if (!united) {
                united = r;
                continue;
            }
            united->min_x = std::fmin(united->min_x, r.min_x);
            united->min_y = std::fmin(united->min_y, r.min_y);
            united->max_x = std::fmax(united->max_x, r.max_x);
            united->max_y = std::fmax(united->max_y, r.max_y);
        }
        if (!united) return std::nullopt;
        return SelectionFrame{Affine::identity(), *united};
    };
    return *memo_.get().answer<Answer>(frame_key, stamp, compute);
}

Result<std::optional<double>> Editor::selection_rotation(const Scene& scene) const {
    std::optional<double> first;
    for (const NodeId id : selection_) {
        const Node* node = scene.find(id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        bool counts = true;
        for (auto parent = node->parent(); parent; ) {
            if (std::binary_search(selection_.begin(), selection_.end(), *parent)) {
                counts = false;
                break;
            }
            const Node* up = scene.find(*parent);
            if (up == nullptr) return fail(ErrorKind::MissingId);
            parent = up->parent();
        }
        if (!counts) continue;
        auto world = scene.world_transform(id);
        if (!world) return fail(ErrorKind::MissingId);
        const double angle = std::atan2(world->yx, world->xx);
        if (!first) {
            first = angle;
        } else if (std::abs(angle - *first) > 1e-9) {
            return std::nullopt;
        }
    }
    return first;
}

Result<std::optional<Placement>> Editor::selection_placement(const Scene& scene) const {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    if (gesture_.kind() == Gesture::Kind::Move && !copy_record_ && gesture_record_ && live_placement_) {
        // The inspector follows a move drag from the press frame and the offset, without the scene.
        LivePlacement::Lazy& lazy = *live_placement_->lazy;
        std::call_once(lazy.usable_once, [&] {
            // is_unlocked answers false for an id the scene does not hold.
            lazy.usable = scene.node_count() > 0 && std::all_of(selection_.begin(), selection_.end(),
                                                                [&](NodeId id) { return scene.is_unlocked(id); });
        });
        if (lazy.usable) {
            std::call_once(lazy.rotation_once, [&] { lazy.rotation = selection_rotation(scene); });
            if (!lazy.rotation) return std::unexpected(lazy.rotation.error());
            const SelectionFrame& frame = gesture_record_->frame;
            auto origin = checked(frame.origin());
            if (!origin) return std::unexpected(origin.error());
            const Point size = frame.world_size();
            return Placement{*lazy.rotation, origin->x + live_placement_->offset.x, origin->y + live_placement_->offset.y,
                             size.x, size.y};
        }
    }
    using Answer = Result<std::optional<Placement>>;
    const memo::Stamp stamp{selection_stamp_, scene.change_stamp().value};
    const std::function<Answer()> compute = [&]() -> Answer {
        auto frame = selection_frame(scene);
        if (!frame) return std::unexpected(frame.error());
        if (!*frame) return std::nullopt;
        auto origin = checked((*frame)->origin());
        if (!origin) return std::unexpected(origin.error());
        auto rotation = selection_rotation(scene);
        if (!rotation) return std::unexpected(rotation.error());
        const Point size = (*frame)->world_size();
        return Placement{*rotation, origin->x, origin->y, size.x, size.y};
    };
    return *memo_.get().answer<Answer>(placement_key, stamp, compute);
}

Result<std::optional<Outline>> Editor::selection_outline(const Scene& scene, const Camera& camera) const {
    auto found = selection_frame(scene);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    const SelectionFrame& frame = **found;

    auto world_corners = vorlin_scene::scene::place_rectangle(frame.transform, frame.rect);
    if (!world_corners) return std::unexpected(world_corners.error());
    if (auto ok = check_inputs(frame); !ok) return std::unexpected(ok.error());
    auto centre = checked(frame.transform.apply(frame.rect.center()));
    if (!centre) return std::unexpected(centre.error());

    Outline outline;
    for (std::size_t i = 0; i < 4; ++i) outline.corners[i] = to_view(camera, (*world_corners)[i]);
    const Point view_centre = to_view(camera, *centre);
    outline.top_middle = {(outline.corners[0].x + outline.corners[1].x) / 2.0,
                          (outline.corners[0].y + outline.corners[1].y) / 2.0};
    Point u{outline.top_middle.x - view_centre.x, outline.top_middle.y - view_centre.y};
    const double length = std::hypot(u.x, u.y);
    u = length == 0.0 ? Point{0.0, -1.0} : Point{u.x / length, u.y / length};
    outline.rotation_handle = {outline.top_middle.x + u.x * policy_.rotation_handle_offset,
                               outline.top_middle.y + u.y * policy_.rotation_handle_offset};

    // Edge handles crowd the corners on a small frame: they show only when both sides leave room.
    const double top = distance(outline.corners[0], outline.corners[1]);
    const double left = distance(outline.corners[0], outline.corners[3]);
    const bool edges = top > 4.0 * policy_.handle_size && left > 4.0 * policy_.handle_size;
    for (std::uint8_t byte = 0; byte < 8; ++byte) {
        if (byte % 2 == 1 && !edges) continue;
        auto world = checked(frame.transform.apply(interaction::point(static_cast<ResizeHandle>(byte), frame.rect)));
        if (!world) return std::unexpected(world.error());
        outline.handles.push_back({to_view(camera, *world), byte});
    }
    outline.handles.push_back({outline.rotation_handle, rotation_handle_byte});
    return outline;
}

Result<SelectionSummary> Editor::selection_summary(const Scene& scene) const {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    using Answer = Result<SelectionSummary>;
    const memo::Stamp stamp{selection_stamp_, scene.change_stamp().value};
    const std::function<Answer()> compute = [&]() -> Answer {
        SelectionSummary summary;
        summary.selected = selection_.size();
        for (const NodeId id : selection_) {
            const bool held = scene.find(id) != nullptr;
            if (!held || !scene.is_visible(id)) ++summary.hidden;
            if (!held || !scene.is_unlocked(id)) ++summary.locked;
        }
        auto frame = selection_frame(scene);
        if (!frame) return std::unexpected(frame.error());
        if (*frame) {
            auto box = vorlin_scene::scene::placed_box((*frame)->transform, (*frame)->rect);
            if (!box) return std::unexpected(box.error());
            summary.bounds = *box;
        }
        return summary;
    };
    return *memo_.get().answer<Answer>(summary_key, stamp, compute);
}

Result<std::vector<NodeId>> constraint_targets(std::span<const NodeId> selected, const Scene& scene) {
    std::vector<NodeId> stack(selected.begin(), selected.end());
    std::set<NodeId> targets;
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const Node* node = scene.find(id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        if (node->kind() == NodeKind::Group) {
            const auto children = scene.children(id);
            stack.insert(stack.end(), children.begin(), children.end());
        } else {
            targets.insert(id);
        }
    }
    return std::vector<NodeId>(targets.begin(), targets.end());
}

Result<ConstraintSummary> Editor::constraint_summary(const Scene& scene) const {
    auto targets = constraint_targets(selection_, scene);
    if (!targets) return std::unexpected(targets.error());
    ConstraintSummary summary;
    if (targets->empty()) return summary;
    const Node* first = scene.find(targets->front());
    if (first == nullptr) return summary;
    summary.count = targets->size();
    std::optional<Constraint> horizontal = first->properties().constraints.horizontal;
    std::optional<Constraint> vertical = first->properties().constraints.vertical;
    for (const NodeId id : *targets) {
        const Node* node = scene.find(id);
        if (node == nullptr || node->properties().constraints.horizontal != horizontal) horizontal.reset();
        if (node == nullptr || node->properties().constraints.vertical != vertical) vertical.reset();
    }
    if (horizontal) summary.horizontal = static_cast<std::uint8_t>(*horizontal);
    if (vertical) summary.vertical = static_cast<std::uint8_t>(*vertical);
    return summary;
}

Result<bool> Editor::update_constraints(Scene& scene, std::uint8_t horizontal, std::uint8_t vertical) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    auto targets = constraint_targets(selection_, scene);
    if (!targets) return std::unexpected(targets.error());
    std::vector<Node> changed;
    for (const NodeId id : *targets) {
        const Node* node = scene.find(id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        NodeSpec spec = node->spec();
        // A byte beyond the constraint values reaches Node::create, which refuses it.
        if (horizontal != mixed_constraint) spec.properties.constraints.horizontal = static_cast<Constraint>(horizontal);
        if (vertical != mixed_constraint) spec.properties.constraints.vertical = static_cast<Constraint>(vertical);
        if (spec == node->spec()) continue;
        auto created = Node::create(spec);
        if (!created) return std::unexpected(created.error());
        changed.push_back(*created);
    }
    if (changed.empty()) return false;
    end(scene);
    const SceneSnapshot mark = scene.snapshot();
    std::vector<NodeId> selection_before = selection_;
    if (auto applied = scene.apply_nodes(changed); !applied) return std::unexpected(applied.error());
    record_structure(scene, mark, std::move(selection_before), scope_);
    return true;
}

}  // namespace vorlin_editing::editor
