// The pointer press: finding the handle or layer under the pointer, choosing the gesture, and
// the gesture record the drag works from. A press runs on a clone of the editor, so every failure
// leaves the editor as it was.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "vorlin_editing/editor.hpp"
#include "vorlin_geometry/quad_handles.hpp"
#include "vorlin_picking/selection_set.hpp"

namespace vorlin_editing::editor {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_picking::provider::PickDepth;
using vorlin_picking::provider::PickQuery;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::Node;

namespace {

constexpr float smallest_float = 0x1p-149f;  // above 2^-150: the least positive single value

Result<Point> checked(Point p) { return vorlin_foundation::geometry::checked_point(p.x, p.y); }

Result<Point> to_world(const Camera& camera, Point position) {
    return checked({camera.center.x + (position.x - camera.viewport.width / 2.0) / camera.zoom,
                    camera.center.y + (position.y - camera.viewport.height / 2.0) / camera.zoom});
}

// A world length of `screen` units at the camera's zoom, in single precision.
float world_length(double screen, double zoom) {
    return static_cast<float>(screen) / static_cast<float>(zoom);
}

Result<Point> single_precision(Point p) {
    const Point rounded{static_cast<float>(p.x), static_cast<float>(p.y)};
    if (!std::isfinite(rounded.x) || !std::isfinite(rounded.y)) return fail(ErrorKind::NonFinite);
    return rounded;
}

Result<double> slop_radius(double drag_slop) {
    if (!std::isfinite(drag_slop)) return fail(ErrorKind::NonFinite);
    if (!(drag_slop > 0.0)) return fail(ErrorKind::InvalidPolicy);
    return drag_slop;
}

// The ancestor of `id` (or itself) that sits directly in `scope`, or the top-level one without a
// scope.
std::optional<NodeId> scope_child(const Scene& scene, std::optional<NodeId> scope, NodeId id) {
    for (std::optional<NodeId> at = id; at;) {
        const Node* node = scene.find(*at);
        if (node == nullptr) return std::nullopt;
        const auto parent = node->parent();
        if (scope) {
            if (parent && NodeId(*parent) == *scope) return at;
            if (!parent) return std::nullopt;
        } else if (!parent) {
            return at;
        }
        at = NodeId(*parent);
    }
    return std::nullopt;
}

bool inside(const Scene& scene, NodeId id, NodeId container) {
    for (std::optional<NodeId> at = id; at;) {
        if (*at == container) return true;
        const Node* node = scene.find(*at);
        if (node == nullptr || !node->parent()) return false;
        at = NodeId(*node->parent());
    }
    return false;
}

bool top_level_frame(const Scene& scene, NodeId id) {
    const Node* node = scene.find(id);
    return node != nullptr && node->kind() == NodeKind::Frame && !node->parent();
}

}  // namespace

Result<std::optional<Handle>> Editor::handle_at(const Scene& scene, const Camera& camera, Point position) const {
    const bool any = std::any_of(selection_.begin(), selection_.end(), [&](NodeId id) {
        return scene.find(id) != nullptr && scene.is_unlocked(id);
    });
    if (!any) return std::nullopt;
    auto outline = selection_outline(scene, camera);
    if (!outline) return std::unexpected(outline.error());
    if (!*outline) return std::nullopt;
    auto frame = selection_frame(scene);
    if (!frame) return std::unexpected(frame.error());
    if (!*frame) return fail(ErrorKind::InvalidFrame);
    auto world = to_world(camera, position);
    if (!world) return std::unexpected(world.error());
    const double handle_tolerance = world_length(policy_.handle_size, camera.zoom);
    const double reach = world_length(policy_.handle_reach, camera.zoom);
    auto hit = vorlin_geometry::quad_handles::quad_handle_hit((*frame)->transform, (*frame)->rect, handle_tolerance,
                                                              reach, *world);
    if (!hit) return std::unexpected(hit.error());
    using vorlin_geometry::quad_handles::QuadHitKind;
    switch (hit->kind) {
        case QuadHitKind::Corner: return Handle::Resize(static_cast<ResizeHandle>(2 * hit->index));
        case QuadHitKind::Edge: return Handle::Resize(static_cast<ResizeHandle>(2 * hit->index + 1));
        case QuadHitKind::Rotation: return Handle::Rotate();
        default: break;
    }
    const auto squared = [&](Point p) {
        return (p.x - position.x) * (p.x - position.x) + (p.y - position.y) * (p.y - position.y);
    };
    const double limit = policy_.handle_size * policy_.handle_size;
    if (hit->kind == QuadHitKind::Degenerate) {
        // Too small to tell apart: the nearest outline point within reach, earlier on a tie.
        std::optional<std::pair<double, std::uint8_t>> best;
        for (const OutlineHandle& h : (*outline)->handles) {
            const double d = squared(h.point);
            if (!(d <= limit)) continue;
            if (!best || std::strong_order(d, best->first) < 0) best = std::pair{d, h.handle};
        }
        if (!best) return std::nullopt;
        if (best->second == rotation_handle_byte) return Handle::Rotate();
        return Handle::Resize(static_cast<ResizeHandle>(best->second));
    }
    if (squared((*outline)->rotation_handle) <= limit) return Handle::Rotate();
    return std::nullopt;
}

Result<void> Editor::pointer_down(Scene& scene, const PointerPress& press, bool targeted, NodeId target) {
    auto w = to_world(press.camera, press.position);
    if (!w) return std::unexpected(w.error());
    const std::vector<NodeId> selection_at_press = selection_;
    const bool extend = (press.mode & 1) != 0;
    const bool deep = (press.mode & 2) != 0;

    std::optional<Handle> handle;
    if (!targeted && !press.pan && press.clicks == 1) {
        auto found = handle_at(scene, press.camera, press.position);
        if (!found) return std::unexpected(found.error());
        if (*found && ((*found)->kind == Handle::Kind::Rotate || press.mode == 0)) handle = *found;
    }
    end(scene);
    motion_total_ = {0.0, 0.0};
    last_drag_time_.reset();
    marquee_.reset();
    press_mode_ = press.mode;

    std::optional<NodeId> hit;
    std::optional<NodeId> accepted;  // a selected layer under the point that the drag moves
    bool from_visible = false;
    std::optional<std::vector<NodeId>> deferred;

    if (press.pan) {
        gesture_ = Gesture::Pan;
    } else if (handle) {
        if (selection_.empty()) return fail(ErrorKind::MissingId);
        gesture_ = handle->kind == Handle::Kind::Rotate ? Gesture::Rotate(selection_.back())
                                                        : Gesture::Resize(handle->handle, selection_.back());
    } else {
        if (targeted) {
            hit = target;
        } else if (policy_.hit_mode != 0) {
            auto found = scene.hit_test(hit_scratch_, *w);
            if (!found) return std::unexpected(found.error());
            hit = *found;
        } else {
            const float zoom = static_cast<float>(press.camera.zoom);
            const float tolerance = static_cast<float>(policy_.pick_tolerance);
            const float quotient = tolerance / zoom;
            // A zoom that rounds to 0 would make the quotient infinite: it is refused as such first.
            if (!std::isfinite(zoom) || !std::isfinite(tolerance)) return fail(ErrorKind::NonFinite);
            if (!(zoom >= smallest_float) || !(tolerance >= smallest_float)) return fail(ErrorKind::UnsupportedBehavior);
            if (!std::isfinite(quotient)) return fail(ErrorKind::NonFinite);
            if (!(quotient >= smallest_float)) return fail(ErrorKind::UnsupportedBehavior);
            PickQuery query;
            query.scope = scope_;
            query.selection = selection_;
            query.point = *w;
            query.tolerance = quotient;
            query.frame_background_selectable = policy_.frame_background_selectable;
            query.frame_partial_box = policy_.frame_partial_box;
            query.all_clips = policy_.all_clips;
            query.double_click = press.clicks > 1;
            query.depth = deep                ? PickDepth::Deep
                          : press.clicks <= 1 ? (policy_.prefer_selected ? PickDepth::AroundSelection : PickDepth::Top)
                                              : PickDepth::IntoSelected;
            auto picked = vorlin_picking::provider::pick(scene, query, pick_scratch_);
            if (!picked) return std::unexpected(picked.error());
            if (!*picked && scope_) {
                scope_.reset();
                query.scope.reset();
                picked = vorlin_picking::provider::pick(scene, query, pick_scratch_);
                if (!picked) return std::unexpected(picked.error());
            }
            if (*picked) hit = (*picked)->id;
            if (!hit && press.clicks == 1 && !deep) {
                auto visible = vorlin_picking::provider::pick_selected_visible(scene, query, pick_scratch_);
                if (!visible) return std::unexpected(visible.error());
                if (*visible && !scene.is_unlocked((*visible)->id)) {
                    hit = (*visible)->id;
                    from_visible = true;
                }
            }
            if (hit && policy_.prefer_selected && !deep && press.clicks == 1) {
                auto selected = vorlin_picking::provider::pick_selected(scene, query, pick_scratch_);
                if (!selected) return std::unexpected(selected.error());
                if (*selected) {
                    const NodeId s = (*selected)->id;
                    if (!policy_.frame_background_selectable || s == *hit || !top_level_frame(scene, s)) accepted = s;
                }
            }
        }

        if (!hit) {
            gesture_ = Gesture::Marquee;
            if (!extend) {
                replace_selection({});
                scope_.reset();
            }
        } else {
            NodeId h = *hit;
            if (press.clicks > 1 && press.mode == 0 && policy_.hit_mode == 1 && !selection_.empty()) {
                const NodeId last = selection_.back();
                const Node* node = scene.find(last);
                if (node != nullptr && node->kind().can_have_children() && inside(scene, h, last)) scope_ = last;
            }
            if (policy_.hit_mode != 0 && press.mode <= 1) {
                const bool is_selected = std::binary_search(selection_.begin(), selection_.end(), h);
                const bool keep = (policy_.prefer_selected && press.clicks <= 1 && press.mode == 0 && is_selected) ||
                                  (press.clicks >= 2 && policy_.hit_mode == 2);
                if (!keep) {
                    if (auto child = scope_child(scene, scope_, h)) {
                        h = *child;
                    } else {
                        scope_.reset();
                        if (auto root = scope_child(scene, std::nullopt, h)) h = *root;
                    }
                }
            }
            if (extend) {
                auto updated = vorlin_picking::selection_set::update_selection(
                    scene, {selection_, {h}, vorlin_picking::selection_set::UpdateMode::Toggle});
                if (!updated) return std::unexpected(updated.error());
                if (accepted) {
                    deferred = std::move(*updated);
                } else {
                    replace_selection(std::move(*updated));
                }
            } else {
                const bool is_selected = std::binary_search(selection_.begin(), selection_.end(), h);
                if (!(is_selected && press.clicks < 2)) {
                    if (accepted) {
                        deferred = std::vector<NodeId>{h};
                    } else {
                        replace_selection({h});
                    }
                }
            }
            gesture_ = Gesture::Move(accepted ? *accepted : h);
        }
    }

    auto frame = selection_frame(scene);
    if (!frame) return std::unexpected(frame.error());
    EditTargets record;
    record.scope = scope_;
    record.selection = selection_;
    record.frame = *frame ? **frame : SelectionFrame{Affine::identity(), Rect{w->x, w->y, w->x, w->y}};
    record.targets = std::make_shared<const SnapshotList>();
    record.tracked = std::make_shared<const std::vector<GeometryUpdate>>();
    if (gesture_.changes_document()) {
        auto targets = movable_targets(scene);
        if (!targets) return std::unexpected(targets.error());
        record.targets = *targets;
        std::vector<NodeId> ids;
        for (const Snapshot& t : **targets) ids.push_back(t.id);
        if (gesture_.kind() == Gesture::Kind::Resize) {
            for (const Snapshot& t : **targets) {
                const Node* node = scene.find(t.id);
                if (node == nullptr || !node->kind().can_have_children()) continue;
                auto snapshot = scene.prepare_resize(t.id);
                if (!snapshot) return std::unexpected(snapshot.error());
                ids.insert(ids.end(), snapshot->ids.begin(), snapshot->ids.end());
                record.resize_snapshots.emplace(
                    t.id, std::make_shared<const vorlin_scene::resize::ResizeSnapshot>(std::move(*snapshot)));
            }
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        auto closure = scene.geometry_closure(ids);
        if (!closure) return std::unexpected(closure.error());
        record.tracked = std::make_shared<const std::vector<GeometryUpdate>>(std::move(*closure));
    }

    auto session = begin_alignment(scene, record.frame.transform, record.frame.rect);
    if (!session) return std::unexpected(session.error());
    record.alignment = *session;

    record.grab_point = *w;
    if (gesture_.kind() == Gesture::Kind::Resize) {
        auto grab = checked(record.frame.transform.apply(interaction::point(gesture_.handle(), record.frame.rect)));
        if (!grab) return std::unexpected(grab.error());
        record.grab_point = *grab;
    }
    if (!targeted && (from_visible || (gesture_.kind() == Gesture::Kind::Move && deep &&
                                       top_level_frame(scene, gesture_.id())))) {
        record.press_modifiers = press.mode;
    }
    if (deferred) {
        auto centre = single_precision(press.position);
        if (!centre) return std::unexpected(centre.error());
        auto radius = slop_radius(policy_.drag_slop);
        if (!radius) return std::unexpected(radius.error());
        record.slop_centre = *centre;
        record.slop_radius = *radius;
        record.slop_state = interaction::SlopState::Armed;
    }
    record.selection_at_press = selection_at_press;
    record.deferred_selection = std::move(deferred);
    record.last_position = press.position;
    gesture_record_ = std::move(record);
    return {};
}

Result<void> Editor::start_target_gesture(Scene& scene, const PointerPress& press, const PointerModifiers& modifiers,
                                          bool targeted, NodeId target) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    Editor next = clone();
    next.expected_revision_ = scene.revision().value;
    PointerPress moded = press;
    moded.mode = modifiers.mode();
    if (auto down = next.pointer_down(scene, moded, targeted, target); !down) return down;

    const auto m = static_cast<std::uint8_t>((modifiers.shift ? 1 : 0) | (modifiers.primary ? 2 : 0));
    if (next.gesture_.kind() == Gesture::Kind::Marquee) {
        next.press_mode_ = m;
        if (modifiers.shift) {
            next.replace_selection(next.gesture_record_ ? next.gesture_record_->selection_at_press
                                                        : std::vector<NodeId>{});
        }
    }
    if (next.gesture_record_ && next.gesture_record_->press_modifiers) next.gesture_record_->press_modifiers = m;
    if (next.gesture_.changes_document() && next.gesture_record_) {
        auto centre = single_precision(press.position);
        if (!centre) return std::unexpected(centre.error());
        auto radius = slop_radius(next.policy_.drag_slop);
        if (!radius) return std::unexpected(radius.error());
        next.gesture_record_->slop_centre = *centre;
        next.gesture_record_->slop_radius = *radius;
        next.gesture_record_->slop_state = interaction::SlopState::Armed;
    }
    *this = std::move(next);
    return {};
}

Result<void> Editor::begin_target_pointer(Scene& scene, NodeId target, const PointerPress& press,
                                          const PointerModifiers& modifiers) {
    if (scene.find(target) == nullptr) return fail(ErrorKind::MissingId);
    if (!scene.is_visible(target) || !scene.is_unlocked(target)) return fail(ErrorKind::UnsupportedBehavior);
    return start_target_gesture(scene, press, modifiers, true, target);
}

}  // namespace vorlin_editing::editor
