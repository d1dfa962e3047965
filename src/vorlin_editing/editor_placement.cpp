// Placement edits: numeric position, size and rotation of the selection, and the two geometry
// engines (move and resize) that numeric edits and pointer drags share, with the recording of
// what they applied as one history entry.
//
// The engines compute every update before the first write, so a failure leaves the scene as it
// was; the resize engine works on a copy of the scene state until its commit.
#include <algorithm>
#include <cmath>

#include "vorlin_editing/editor.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_geometry/projection.hpp"
#include "vorlin_geometry/publication.hpp"
#include "vorlin_scene/geometry.hpp"
#include "vorlin_scene/resize.hpp"

namespace vorlin_editing::editor {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::affine::Affine;
using vorlin_geometry::projection::NodeTransforms;
using vorlin_geometry::projection::transform_in_frame;
using vorlin_geometry::publication::AnchorMode;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::Node;

namespace {

Result<Point> checked(Point p) { return vorlin_foundation::geometry::checked_point(p.x, p.y); }

// Zero, subnormal or not finite.
bool unusable(double v) { return !std::isnormal(v); }

bool pure_translation(const Affine& t) { return t.xx == 1.0 && t.xy == 0.0 && t.yx == 0.0 && t.yy == 1.0; }

// P^-1 with the checks of a parent frame: SingularTransform for a determinant that is zero,
// subnormal or not finite; NonFinite for a component of the inverse that is not finite.
Result<Affine> parent_inverse(const Affine& parent) {
    if (unusable(parent.determinant())) return fail(ErrorKind::SingularTransform);
    auto inverse = parent.inverse();
    if (!inverse) return std::unexpected(inverse.error());
    if (!inverse->is_finite()) return fail(ErrorKind::NonFinite);
    return *inverse;
}

std::vector<NodeId> ids_of(const SnapshotList& targets) {
    std::vector<NodeId> ids;
    ids.reserve(targets.size());
    for (const Snapshot& t : targets) ids.push_back(t.id);
    return ids;
}

// Exactly the stored geometry of every update: nothing to write.
Result<bool> all_stored(const Scene& scene, std::span<const GeometryUpdate> updates) {
    std::vector<NodeId> ids;
    ids.reserve(updates.size());
    for (const GeometryUpdate& u : updates) ids.push_back(u.id);
    auto stored = scene.geometry_state(ids);
    if (!stored) return std::unexpected(stored.error());
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const GeometryUpdate& now = (*stored)[i];
        if (!(now.bounds == updates[i].bounds) || !(now.transform == updates[i].transform)) return false;
    }
    return true;
}

Result<interaction::TranslationRoots> analyse_roots(const Scene& scene,
                                                    const std::shared_ptr<const SnapshotList>& targets) {
    interaction::TranslationRoots roots;
    roots.ids = ids_of(*targets);
    std::sort(roots.ids.begin(), roots.ids.end());
    roots.ids.erase(std::unique(roots.ids.begin(), roots.ids.end()), roots.ids.end());
    roots.targets = targets;
    roots.scene_stamp = scene.change_stamp().value;
    roots.roots_only = true;
    roots.no_group_ancestor = true;
    for (const Snapshot& t : *targets) {
        const Node* node = scene.find(t.id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        for (auto parent = node->parent(); parent;) {
            if (std::binary_search(roots.ids.begin(), roots.ids.end(), *parent)) roots.roots_only = false;
            const Node* up = scene.find(*parent);
            if (up == nullptr) break;
            if (up->kind() == NodeKind::Group) roots.no_group_ancestor = false;
            parent = up->parent();
        }
    }
    return roots;
}

// Every target placed at P^-1 * transform * its world as taken, bounds unchanged.
Result<std::vector<GeometryUpdate>> transformed(const Scene& scene, const SnapshotList& targets,
                                                const Affine& transform) {
    std::vector<GeometryUpdate> updates;
    updates.reserve(targets.size());
    for (const Snapshot& t : targets) {
        auto parent = scene.parent_transform(t.id);
        if (!parent) return std::unexpected(parent.error());
        if (unusable(parent->determinant())) return fail(ErrorKind::SingularTransform);
        auto local = transform_in_frame(*parent, transform, t.world);
        if (!local) return std::unexpected(local.error());
        updates.push_back({t.bounds, *local, t.id});
    }
    return updates;
}

}  // namespace

void Editor::finish_applied(const Scene& scene, std::uint64_t stamp_before) {
    if (gesture_alignment_) {
        if (gesture_alignment_->stamp == stamp_before) {
            gesture_alignment_->stamp = scene.change_stamp().value;
        } else {
            gesture_alignment_.reset();
        }
    }
    expected_revision_ = scene.revision().value;
    if (gesture_record_) gesture_record_->dirty = true;
    if (copy_record_ && copy_record_->copy_change) {
        // Keep the copies' records current so that the copy gesture's step redoes where they are.
        if (auto after = scene.refresh_history(copy_record_->copy_change->after)) {
            SceneDelta refreshed = *copy_record_->copy_change;
            refreshed.after = std::move(*after);
            copy_record_->copy_change = std::make_shared<const SceneDelta>(std::move(refreshed));
        }
    }
}

Result<std::shared_ptr<const SnapshotList>> Editor::movable_targets(const Scene& scene) const {
    auto targets = std::make_shared<SnapshotList>();
    for (const NodeId id : selection_) {
        const Node* node = scene.find(id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        bool carried = false;
        for (auto parent = node->parent(); parent && !carried;) {
            carried = std::binary_search(selection_.begin(), selection_.end(), *parent);
            const Node* up = scene.find(*parent);
            if (up == nullptr) break;
            parent = up->parent();
        }
        if (carried || !scene.is_unlocked(id)) continue;
        auto world = scene.world_transform(id);
        if (!world) return std::unexpected(world.error());
        targets->push_back({node->local_bounds(), node->transform(), *world, id});
    }
    return std::shared_ptr<const SnapshotList>(std::move(targets));
}

Result<DragOutcome> Editor::move_targets(Scene& scene, EditTargets& targets, const Affine& transform) {
    const SnapshotList& list = *targets.targets;
    const std::uint64_t stamp_before = scene.change_stamp().value;

    if (list.size() >= 2 && pure_translation(transform)) {
        auto roots = targets.roots->get();
        if (!roots || roots->targets != targets.targets || roots->scene_stamp != stamp_before) {
            auto analysed = analyse_roots(scene, targets.targets);
            if (!analysed) return std::unexpected(analysed.error());
            roots = std::make_shared<const interaction::TranslationRoots>(std::move(*analysed));
            targets.roots->set(roots);
        }
        if (roots->roots_only) {
            if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
            if (roots->no_group_ancestor) {
                // The translation still missing, measured on the first target: a drag step moves
                // the roots by the difference to where the pointer now wants them.
                const Snapshot& first = list.front();
                auto world = scene.world_transform(first.id);
                if (!world) return std::unexpected(world.error());
                const Point step{transform.tx - (world->tx - first.world.tx),
                                 transform.ty - (world->ty - first.world.ty)};
                const std::uint64_t revision = scene.revision().value;
                if (auto moved = scene.translate_roots(roots->ids, step); !moved) return std::unexpected(moved.error());
                if (scene.revision().value == revision) return DragOutcome::Unchanged;
                finish_applied(scene, stamp_before);
                return DragOutcome::Applied;
            }
            auto updates = transformed(scene, list, transform);
            if (!updates) return std::unexpected(updates.error());
            bool any = false;
            for (const GeometryUpdate& u : *updates) {
                auto stored = scene.geometry_state(std::span<const NodeId>(&u.id, 1));
                if (!stored) return std::unexpected(stored.error());
                if (stored->front().transform == u.transform && stored->front().bounds == u.bounds) continue;
                if (auto set = scene.set_geometry(u.id, u.geometry()); !set) return std::unexpected(set.error());
                any = true;
            }
            if (!any) return DragOutcome::Unchanged;
            finish_applied(scene, stamp_before);
            return DragOutcome::Applied;
        }
    }

    auto updates = transformed(scene, list, transform);
    if (!updates) return std::unexpected(updates.error());
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    auto same = all_stored(scene, *updates);
    if (!same) return std::unexpected(same.error());
    if (*same) return DragOutcome::Unchanged;
    if (auto applied = scene.apply_geometries(*updates); !applied) return std::unexpected(applied.error());
    finish_applied(scene, stamp_before);
    return DragOutcome::Applied;
}

Result<DragOutcome> Editor::resize_targets(Scene& scene, EditTargets& targets, const ResizeRequest& request) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    const std::uint64_t stamp_before = scene.change_stamp().value;

    std::vector<GeometryUpdate> updates;
    for (const Snapshot& t : *targets.targets) {
        auto parent = scene.parent_transform(t.id);
        if (!parent) return std::unexpected(parent.error());
        auto local = transform_in_frame(*parent, request.transform, NodeTransforms{t.transform, t.world});
        if (!local) return std::unexpected(local.error());
        auto resized = vorlin_scene::geometry::resized_geometry(t.bounds, t.transform, *local);
        if (!resized) return std::unexpected(resized.error());
        vorlin_scene::node::LocalGeometry g = *resized;

        if (scene.single_precision()) {
            const double w = static_cast<float>(g.bounds.width());
            const double h = static_cast<float>(g.bounds.height());
            if (!std::isfinite(w) || !std::isfinite(h)) return fail(ErrorKind::NonFinite);
            if (w < -0x1p-150 || h < -0x1p-150) return fail(ErrorKind::InvalidRect);
            g.bounds.max_x = g.bounds.min_x + w;
            g.bounds.max_y = g.bounds.min_y + h;
            if (auto corner = checked(g.bounds.max()); !corner) return std::unexpected(corner.error());
        }

        if (!request.skip_quantisation && policy_.resize_quantum) {
            const Affine world = *parent * g.transform;
            auto quantised = vorlin_geometry::publication::quantize_rectangle(world, g.bounds, *policy_.resize_quantum);
            if (!quantised) return std::unexpected(quantised.error());
            if (*quantised) {
                auto inverse = parent_inverse(*parent);
                if (!inverse) return std::unexpected(inverse.error());
                g.transform = *inverse * (*quantised)->world;
                if (!g.transform.is_finite()) return fail(ErrorKind::NonFinite);
                g.bounds = (*quantised)->bounds;
            }
        }

        const auto snapshot = targets.resize_snapshots.find(t.id);
        if (snapshot == targets.resize_snapshots.end()) {
            updates.push_back({g.bounds, g.transform, t.id});
            continue;
        }
        const vorlin_scene::resize::ResizeSnapshot& snap = *snapshot->second;
        Result<std::vector<GeometryUpdate>> planned = [&]() -> Result<std::vector<GeometryUpdate>> {
            const Node* node = scene.find(t.id);
            if (node != nullptr && node->kind() == NodeKind::Group) {
                return scene.plan_transformed_resize(vorlin_scene::resize::TransformedResizeRequest{
                    snap, g.bounds, g.transform, request.transform, policy_.min_extent});
            }
            return snap.plan(vorlin_scene::resize::ResizeRequest{
                g.bounds, g.transform, policy_.min_extent,
                request.ignore_constraints ? vorlin_scene::resize::ResizeMode::IgnoreConstraints
                                           : vorlin_scene::resize::ResizeMode::FollowConstraints});
        }();
        if (!planned) return std::unexpected(planned.error());
        updates.insert(updates.end(), planned->begin(), planned->end());
    }

    AnchorMode mode = AnchorMode::both();
    if (targets.selection.size() == 1) {
        mode = AnchorMode::keep_unchanged(request.old_width, request.old_height, request.new_width, request.new_height);
        if (const Node* node = scene.find(targets.selection.front()); node != nullptr && node->parent()) {
            const Node* parent = scene.find(*node->parent());
            if (parent != nullptr && parent->kind().can_have_children()) mode = AnchorMode::none();
        }
    }
    // The old frame's point at the anchor: numeric edits pass the frame's minimum corner with
    // anchor (0, 0), drags the fixed point itself.
    const Point old_anchor{request.old_x, request.old_y};
    auto frame_inverse = targets.frame.transform.inverse();

    // One leaf resized alone is published in place, without a rebuild.
    const bool tracked_alone = targets.tracked && targets.tracked->size() == 1 &&
                               targets.tracked->front().id == targets.selection.front();
    if (targets.selection.size() == 1 && updates.size() == 1 && tracked_alone && targets.resize_snapshots.empty()) {
        if (!frame_inverse) return fail(ErrorKind::SingularTransform);
        GeometryUpdate u = updates.front();
        auto parent = scene.parent_transform(u.id);
        if (!parent) return std::unexpected(parent.error());
        const Affine world = *parent * u.transform;
        auto measured = vorlin_scene::scene::placed_box(*frame_inverse * world, u.bounds);
        if (!measured) return std::unexpected(measured.error());
        auto correction = vorlin_geometry::publication::restore_anchor(mode, request.anchor, *measured, old_anchor,
                                                                       targets.frame.transform);
        if (!correction) return std::unexpected(correction.error());
        if (correction->x != 0.0 || correction->y != 0.0) {
            auto local = transform_in_frame(*parent, Affine::translate(correction->x, correction->y), world);
            if (!local) return std::unexpected(local.error());
            u.transform = *local;
        }
        if (auto published = scene.publish_geometry(u.id, u.geometry()); !published) {
            return std::unexpected(published.error());
        }
        finish_applied(scene, stamp_before);
        return DragOutcome::Applied;
    }

    auto nodes = scene.geometry_nodes(updates);
    if (!nodes) return std::unexpected(nodes.error());
    Scene next = scene;
    bool patched = false;
    if (vorlin_foundation::env::enabled("VORLIN_SCENE_PATCH")) {
        auto done = Scene::patch_checked(next, *nodes);
        if (!done) return std::unexpected(done.error());
        patched = *done;
    }
    if (!patched) {
        auto rebuilt = scene.rebuilt_with(*nodes);
        if (!rebuilt) return std::unexpected(rebuilt.error());
        next = std::move(*rebuilt);
    }

    if (!frame_inverse) return fail(ErrorKind::SingularTransform);
    if (!frame_inverse->is_finite()) return fail(ErrorKind::NonFinite);
    std::optional<Rect> measured;
    for (const NodeId id : targets.selection) {
        const Node* node = next.find(id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        auto world = next.world_transform(id);
        if (!world) return std::unexpected(world.error());
        auto box = vorlin_scene::scene::placed_box(*frame_inverse * *world, node->local_bounds());
        if (!box) return std::unexpected(box.error());
        if (!measured) {
            measured = *box;
        } else {
            measured = Rect{std::min(measured->min_x, box->min_x), std::min(measured->min_y, box->min_y),
                            std::max(measured->max_x, box->max_x), std::max(measured->max_y, box->max_y)};
        }
    }
    if (measured) {
        auto correction = vorlin_geometry::publication::restore_anchor(mode, request.anchor, *measured, old_anchor,
                                                                       targets.frame.transform);
        if (!correction) return std::unexpected(correction.error());
        if (correction->x != 0.0 || correction->y != 0.0) {
            const Affine shift = Affine::translate(correction->x, correction->y);
            std::vector<GeometryUpdate> shifted;
            for (const Snapshot& t : *targets.targets) {
                auto parent = next.parent_transform(t.id);
                auto world = next.world_transform(t.id);
                const Node* node = next.find(t.id);
                if (!parent || !world || node == nullptr) return fail(ErrorKind::MissingId);
                if (unusable(parent->determinant())) return fail(ErrorKind::SingularTransform);
                auto local = transform_in_frame(*parent, shift, *world);
                if (!local) return std::unexpected(local.error());
                shifted.push_back({node->local_bounds(), *local, t.id});
            }
            if (auto applied = next.apply_geometries(shifted); !applied) return std::unexpected(applied.error());
        }
    }
    if (auto committed = scene.commit(std::move(next)); !committed) return std::unexpected(committed.error());
    finish_applied(scene, stamp_before);
    return DragOutcome::Applied;
}

Result<bool> Editor::record_geometry_change(Scene& scene, const EditTargets& targets, DragOutcome outcome) {
    expected_revision_ = scene.revision().value;
    if (outcome == DragOutcome::Unchanged) return false;
    static const std::vector<GeometryUpdate> nothing;
    const auto& tracked = targets.tracked ? *targets.tracked : nothing;
    auto delta = scene.geometry_changes_since(tracked);
    if (!delta) {
        // A change without its entry could never be undone: put the tracked geometry back, for
        // the nodes the scene still holds.
        std::vector<GeometryUpdate> back;
        for (const GeometryUpdate& u : tracked)
            if (scene.find(u.id) != nullptr) back.push_back(u);
        if (scene.apply_geometries(back)) expected_revision_ = scene.revision().value;
        return std::unexpected(delta.error());
    }
    if (delta->empty()) return false;
    push_change(std::make_shared<const Change>(Change{targets.scope, std::move(*delta), targets.selection}));
    return true;
}

Result<DragOutcome> Editor::rotate_targets(Scene& scene, const EditTargets& targets, double angle) {
    std::vector<GeometryUpdate> updates;
    for (const Snapshot& t : *targets.targets) {
        const double current = std::atan2(t.world.yx, t.world.xx);
        auto centre = t.world.apply(t.bounds.center());
        if (!std::isfinite(t.bounds.center().x) || !std::isfinite(t.bounds.center().y)) {
            return fail(ErrorKind::NonFinite);
        }
        auto pivot = checked(centre);
        if (!pivot) return std::unexpected(pivot.error());
        const double delta = angle - current;
        if (!std::isfinite(delta)) return fail(ErrorKind::NonFinite);
        auto turn = Affine::about(Affine::rotate(delta), *pivot);
        if (!turn) return std::unexpected(turn.error());
        const Affine world = *turn * t.world;
        if (!world.is_finite()) return fail(ErrorKind::NonFinite);
        auto parent = scene.parent_transform(t.id);
        if (!parent) return std::unexpected(parent.error());
        auto inverse = parent_inverse(*parent);
        if (!inverse) return std::unexpected(inverse.error());
        const Affine local = *inverse * world;
        if (!local.is_finite()) return fail(ErrorKind::NonFinite);
        updates.push_back({t.bounds, local, t.id});
    }
    auto same = all_stored(scene, updates);
    if (!same) return std::unexpected(same.error());
    if (*same) return DragOutcome::Unchanged;
    if (auto applied = scene.apply_geometries(updates); !applied) return std::unexpected(applied.error());
    return DragOutcome::Applied;
}

Result<bool> Editor::degenerate_resize(Scene& scene, const EditTargets& targets, double width, double height) {
    if (targets.targets->size() != 1) return fail(ErrorKind::UnsupportedBehavior);
    const Snapshot& t = targets.targets->front();
    if (!scene.children(t.id).empty()) return fail(ErrorKind::UnsupportedBehavior);
    const Affine& f = targets.frame.transform;
    const double kx = std::sqrt(f.xx * f.xx + f.yx * f.yx);
    const double ky = std::sqrt(f.xy * f.xy + f.yy * f.yy);
    if (unusable(kx) || unusable(ky)) return fail(ErrorKind::UnsupportedBehavior);
    const double w = width / kx;
    const double h = height / ky;
    if (!std::isfinite(w) || !std::isfinite(h)) return fail(ErrorKind::NonFinite);
    if (w < 0.0 || h < 0.0) return fail(ErrorKind::InvalidRect);
    auto minimum = checked(t.bounds.min());
    if (!minimum) return std::unexpected(minimum.error());
    auto maximum = checked({minimum->x + w, minimum->y + h});
    if (!maximum) return std::unexpected(maximum.error());
    if (*maximum == t.bounds.max()) {
        expected_revision_ = scene.revision().value;
        return false;
    }
    const GeometryUpdate update{Rect{minimum->x, minimum->y, maximum->x, maximum->y}, t.transform, t.id};
    if (auto applied = scene.apply_geometries(std::span<const GeometryUpdate>(&update, 1)); !applied) {
        return std::unexpected(applied.error());
    }
    return record_geometry_change(scene, targets, DragOutcome::Applied);
}

Result<bool> Editor::set_placement(Scene& scene, const PlacementEdit& edit) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());

    const auto finite = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
    if (const auto* p = std::get_if<PlacementEdit::Position>(&edit.edit)) {
        if (!finite(p->x) || !finite(p->y)) return fail(ErrorKind::NonFinite);
    } else if (const auto* s = std::get_if<PlacementEdit::Size>(&edit.edit)) {
        if (!finite(s->width) || !finite(s->height)) return fail(ErrorKind::NonFinite);
        if ((s->width && *s->width <= 0.0) || (s->height && *s->height <= 0.0)) return fail(ErrorKind::InvalidRect);
    } else if (!std::isfinite(std::get<PlacementEdit::Rotation>(edit.edit).angle)) {
        return fail(ErrorKind::NonFinite);
    }

    end(scene);
    auto frame = selection_frame(scene);
    if (!frame) return std::unexpected(frame.error());
    if (!*frame) return false;
    auto list = movable_targets(scene);
    if (!list) return std::unexpected(list.error());
    if ((*list)->empty()) return false;

    EditTargets targets;
    targets.scope = scope_;
    targets.selection = selection_;
    targets.targets = *list;
    targets.frame = **frame;
    std::vector<NodeId> tracked = ids_of(**list);
    if (std::holds_alternative<PlacementEdit::Size>(edit.edit)) {
        for (const Snapshot& t : **list) {
            const Node* node = scene.find(t.id);
            if (node == nullptr || !node->kind().can_have_children()) continue;
            auto snapshot = scene.prepare_resize(t.id);
            if (!snapshot) return std::unexpected(snapshot.error());
            tracked.insert(tracked.end(), snapshot->ids.begin(), snapshot->ids.end());
            targets.resize_snapshots.emplace(
                t.id, std::make_shared<const vorlin_scene::resize::ResizeSnapshot>(std::move(*snapshot)));
        }
    }
    std::sort(tracked.begin(), tracked.end());
    tracked.erase(std::unique(tracked.begin(), tracked.end()), tracked.end());
    auto closure = scene.geometry_closure(tracked);
    if (!closure) return std::unexpected(closure.error());
    targets.tracked = std::make_shared<const std::vector<GeometryUpdate>>(std::move(*closure));

    auto origin = checked(targets.frame.origin());
    if (!origin) return std::unexpected(origin.error());

    Result<DragOutcome> outcome = DragOutcome::Unchanged;
    if (const auto* p = std::get_if<PlacementEdit::Position>(&edit.edit)) {
        const double dx = p->x ? *p->x - origin->x : 0.0;
        const double dy = p->y ? *p->y - origin->y : 0.0;
        if (dx == 0.0 && dy == 0.0) return false;
        if (!std::isfinite(dx) || !std::isfinite(dy)) return fail(ErrorKind::NonFinite);
        outcome = move_targets(scene, targets, Affine::translate(dx, dy));
    } else if (const auto* s = std::get_if<PlacementEdit::Size>(&edit.edit)) {
        const Point size = targets.frame.world_size();
        const double width = s->width.value_or(size.x);
        const double height = s->height.value_or(size.y);
        if (width == size.x && height == size.y) return false;
        if (size.x <= 0.0 || size.y <= 0.0) return degenerate_resize(scene, targets, width, height);
        const double sx = width / size.x;
        const double sy = height / size.y;
        const Rect& r = targets.frame.rect;
        auto transform =
            vorlin_geometry::publication::resize_transform(r, targets.frame.transform, {0.0, 0.0}, {sx, sy});
        if (!transform) return std::unexpected(transform.error());
        const ResizeRequest request{*transform, r.min_x,       r.min_y,     r.width(), r.height(),
                                    r.width() * sx, r.height() * sy, {0.0, 0.0}, true, false};
        outcome = resize_targets(scene, targets, request);
    } else {
        outcome = rotate_targets(scene, targets, std::get<PlacementEdit::Rotation>(edit.edit).angle);
    }
    if (!outcome) return std::unexpected(outcome.error());
    return record_geometry_change(scene, targets, *outcome);
}

}  // namespace vorlin_editing::editor
