// Dragging a pointer gesture: every step recomputes the whole effect from the press (so rounding
// never accumulates), with the drag slop, grid and alignment snapping, and the modifier keys of
// resizing and rotating. The engines write the scene; the release records the gesture.
#include <algorithm>
#include <cmath>

#include "vorlin_editing/editor.hpp"
#include "vorlin_foundation/math.hpp"
#include "vorlin_geometry/publication.hpp"
#include "vorlin_picking/region.hpp"
#include "vorlin_picking/selection_set.hpp"

namespace vorlin_editing::editor {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_snapping::scalar::ScalarAnswer;
using vorlin_snapping::scalar::ScalarQuery;

namespace {

Result<Point> checked(Point p) { return vorlin_foundation::geometry::checked_point(p.x, p.y); }

Result<Point> to_world(const Camera& camera, Point position) {
    return checked({camera.center.x + (position.x - camera.viewport.width / 2.0) / camera.zoom,
                    camera.center.y + (position.y - camera.viewport.height / 2.0) / camera.zoom});
}

// A screen threshold as world units at the zoom, in single precision.
double world_threshold(double screen, double zoom) {
    return static_cast<float>(static_cast<float>(screen) / static_cast<float>(zoom));
}

struct HandleSnap {
    Point offset;
    std::vector<alignment::GuidePlan> guides;
};

// The snap of a dragged resize handle at world point `point`: a corner against both axes, an
// edge along its normal only.
Result<std::optional<HandleSnap>> snap_resize_handle(const alignment::AlignmentSession& session, Point point,
                                                     const Affine& frame_transform, const Camera& camera,
                                                     ResizeHandle handle) {
    if (session.whole_units) {
        auto rounded = checked({std::round(point.x), std::round(point.y)});
        if (!rounded) return std::unexpected(rounded.error());
        point = *rounded;
    }
    const double threshold = world_threshold(session.threshold, camera.zoom);
    const double width = camera.viewport.width / camera.zoom;
    const double height = camera.viewport.height / camera.zoom;
    auto window = Rect::from_origin_size(camera.center.x - width * 0.5, camera.center.y - height * 0.5, width, height);
    if (!window) return std::unexpected(window.error());

    const Point dir = interaction::direction(handle);
    std::vector<vorlin_snapping::GuideId> guides;
    Point offset;
    if (dir.x != 0.0 && dir.y != 0.0) {
        const auto answer = session.snapshot.query(
            vorlin_snapping::index::PointQuery{point, threshold, *window, vorlin_snapping::index::QueryAxes::Both});
        guides = answer.guide_ids;
        offset = answer.offset;
    } else {
        Point column = dir.x != 0.0 ? Point{frame_transform.xx, frame_transform.yx}
                                    : Point{frame_transform.xy, frame_transform.yy};
        const double length = std::hypot(column.x, column.y);
        column = length == 0.0 ? Point{0.0, 0.0} : Point{column.x / length, column.y / length};
        const auto answer = session.snapshot.query_scalar(
            ScalarQuery{{{point, vorlin_snapping::scalar::AnchorClass::Other}}, column, threshold, *window,
                        session.strict_sides});
        guides = answer.guide_ids;
        offset = {answer.offset * column.x, answer.offset * column.y};
    }
    if (guides.empty()) return std::nullopt;
    auto plan = session.snapshot.guide_plan(alignment::GuideRequest{guides, offset, {point}, threshold, threshold});
    if (!plan) return std::unexpected(plan.error());
    return HandleSnap{offset, std::move(*plan)};
}

}  // namespace

Result<DragOutcome> Editor::move_gesture(Scene& scene, EditTargets& record, Point& offset, const PointerDrag& flags,
                                         const std::optional<Camera>& alignment_camera) {
    if (flags.constrain) {
        if (std::abs(offset.x) >= std::abs(offset.y)) {
            offset.y = 0.0;
        } else {
            offset.x = 0.0;
        }
    }
    if (!flags.bypass_snapping) {
        if (policy_.grid_step) {
            const double s = *policy_.grid_step;
            auto box = vorlin_scene::scene::placed_box(record.frame.transform, record.frame.rect);
            if (!box) return std::unexpected(box.error());
            offset.x = s * std::round((box->min_x + offset.x) / s) - box->min_x;
            offset.y = s * std::round((box->min_y + offset.y) / s) - box->min_y;
        }
        if (record.alignment && alignment_camera) {
            const alignment::AlignmentSession& session = *record.alignment;
            bool ask_x = true;
            bool ask_y = true;
            if (flags.constrain) {
                ask_y = std::abs(offset.y) > std::abs(offset.x);
                ask_x = !ask_y;
            }
            std::vector<vorlin_snapping::scalar::Anchor> along_x;
            std::vector<vorlin_snapping::scalar::Anchor> along_y;
            std::vector<Point> points;
            for (const auto& a : session.anchors) {
                Point p{a.point.x + offset.x, a.point.y + offset.y};
                if (session.whole_units) p = {std::round(p.x), std::round(p.y)};
                points.push_back(p);
                along_x.push_back({p, a.x_class});
                along_y.push_back({p, a.y_class});
            }
            if (!points.empty()) {
                if (auto ok = checked(points.front()); !ok) return std::unexpected(ok.error());
            }
            const double threshold = world_threshold(session.threshold, alignment_camera->zoom);
            auto window = alignment_camera->bounds();
            if (!window) return std::unexpected(window.error());
            ScalarAnswer x_answer = ScalarAnswer::empty(threshold);
            ScalarAnswer y_answer = ScalarAnswer::empty(threshold);
            if (ask_x) {
                x_answer = session.snapshot.query_scalar(
                    ScalarQuery{along_x, {1.0, 0.0}, threshold, *window, session.strict_sides});
            }
            if (ask_y) {
                y_answer = session.snapshot.query_scalar(
                    ScalarQuery{along_y, {0.0, 1.0}, threshold, *window, session.strict_sides});
            }
            std::vector<vorlin_snapping::GuideId> guides = x_answer.guide_ids;
            vorlin_snapping::scalar::unite_guides(guides, y_answer.guide_ids);
            if (!guides.empty()) {
                const Point correction{x_answer.guide_ids.empty() ? 0.0 : x_answer.offset,
                                       y_answer.guide_ids.empty() ? 0.0 : y_answer.offset};
                auto plan = session.snapshot.guide_plan(
                    alignment::GuideRequest{guides, correction, points, threshold, threshold});
                if (!plan) return std::unexpected(plan.error());
                offset.x += correction.x;
                offset.y += correction.y;
                guides_ = std::move(*plan);
            }
        }
    }
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return fail(ErrorKind::NonFinite);
    auto moved = move_targets(scene, record, Affine::translate(offset.x, offset.y));
    if (!moved) return moved;
    if (!live_placement_) live_placement_.emplace();
    live_placement_->offset = offset;
    return moved;
}

Result<DragOutcome> Editor::drag(Scene& scene, const PointerDrag& step) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    guides_.clear();
    auto w = to_world(step.camera, step.position);
    if (!w) return std::unexpected(w.error());
    if (!gesture_record_) return DragOutcome::Unchanged;

    EditTargets& live = *gesture_record_;
    if (live.slop_state != interaction::SlopState::NotUsed) {
        const Point rounded{static_cast<float>(step.position.x), static_cast<float>(step.position.y)};
        if (!std::isfinite(rounded.x) || !std::isfinite(rounded.y)) return fail(ErrorKind::NonFinite);
        if (live.slop_state == interaction::SlopState::Armed) {
            const double d = std::hypot(rounded.x - live.slop_centre.x, rounded.y - live.slop_centre.y);
            if (!(live.slop_radius <= d)) return DragOutcome::Unchanged;
            live.slop_state = interaction::SlopState::Passed;
        }
        live.deferred_selection.reset();
    }

    EditTargets record = live;
    if (record.press_modifiers && !(step.position == record.last_position)) {
        gesture_ = Gesture::Marquee;
        press_mode_ = *record.press_modifiers;
        replace_selection((press_mode_ & 1) != 0 ? record.selection_at_press : std::vector<NodeId>{});
        record.press_modifiers.reset();
        live.press_modifiers.reset();
    }

    Result<DragOutcome> outcome = DragOutcome::Unchanged;
    switch (gesture_.kind()) {
        case Gesture::Kind::Idle: break;
        case Gesture::Kind::Pan:
            outcome = DragOutcome::Pan(step.position.x - record.last_position.x,
                                       step.position.y - record.last_position.y);
            break;
        case Gesture::Kind::Move: {
            Point offset{w->x - record.grab_point.x, w->y - record.grab_point.y};
            outcome = move_gesture(scene, record, offset, step, step.camera);
            break;
        }
        case Gesture::Kind::Rotate: {
            const Rect& r = record.frame.rect;
            auto pivot = checked(record.frame.transform.apply(
                {r.min_x + (r.max_x - r.min_x) * 0.5, r.min_y + (r.max_y - r.min_y) * 0.5}));
            if (!pivot) return std::unexpected(pivot.error());
            const double from = vorlin_foundation::math::atan2(record.grab_point.y - pivot->y,
                                                               record.grab_point.x - pivot->x);
            const double to = vorlin_foundation::math::atan2(w->y - pivot->y, w->x - pivot->x);
            double delta = to - from;
            if (step.snap_rotation) {
                const double current = std::atan2(record.frame.transform.yx, record.frame.transform.xx);
                const double k = std::round((delta + current) / policy_.rotation_step);
                const double snapped = static_cast<float>(policy_.rotation_step * k);
                delta = snapped - current;
            }
            auto turn = Affine::translate(pivot->x, pivot->y).post_rotate(delta);
            if (!turn) return std::unexpected(turn.error());
            auto about = turn->post_translate({-pivot->x, -pivot->y});
            if (!about) return std::unexpected(about.error());
            outcome = move_targets(scene, record, *about);
            break;
        }
        case Gesture::Kind::Resize: {
            const Rect& r = record.frame.rect;
            auto inverse = record.frame.transform.inverse();
            if (!inverse) return std::unexpected(inverse.error());
            auto g = checked(inverse->apply(record.grab_point));
            if (!g) return std::unexpected(g.error());
            auto q = checked(inverse->apply(*w));
            if (!q) return std::unexpected(q.error());
            const ResizeHandle handle = gesture_.handle();
            const Point P = interaction::point(handle, r);
            const Point dir = interaction::direction(handle);
            if (!step.bypass_snapping && record.alignment) {
                auto c = checked({P.x + q->x - g->x, P.y + q->y - g->y});
                if (!c) return std::unexpected(c.error());
                const Point world_c = record.frame.transform.apply(*c);
                auto snap = snap_resize_handle(*record.alignment, world_c, record.frame.transform, step.camera, handle);
                if (!snap) return std::unexpected(snap.error());
                if (*snap) {
                    auto snapped = checked({world_c.x + (*snap)->offset.x, world_c.y + (*snap)->offset.y});
                    if (!snapped) return std::unexpected(snapped.error());
                    const Point local = inverse->apply(*snapped);
                    *q = {g->x + local.x - P.x, g->y + local.y - P.y};
                    guides_ = std::move((*snap)->guides);
                }
            }
            // The fixed point: the centre, or per axis the edge opposite the handle.
            const auto fixed = [&](double dir_axis, double lo, double hi) {
                if (step.centered || dir_axis == 0.0) return std::pair{lo + (hi - lo) * 0.5, 0.5};
                return dir_axis < 0.0 ? std::pair{hi, 1.0} : std::pair{lo, 0.0};
            };
            const auto [fx_point, fx] = fixed(dir.x, r.min_x, r.max_x);
            const auto [fy_point, fy] = fixed(dir.y, r.min_y, r.max_y);
            auto F = checked({fx_point, fy_point});
            if (!F) return std::unexpected(F.error());
            double kx = 1.0;
            double ky = 1.0;
            if (dir.x != 0.0) {
                if (P.x - F->x == 0.0) return fail(ErrorKind::InvalidRect);
                kx = (P.x + q->x - g->x - F->x) / (P.x - F->x);
            }
            if (dir.y != 0.0) {
                if (P.y - F->y == 0.0) return fail(ErrorKind::InvalidRect);
                ky = (P.y + q->y - g->y - F->y) / (P.y - F->y);
            }
            if (step.aspect && r.width() >= 1e-4 && r.height() >= 1e-4) {
                const double m = dir.x != 0.0 && dir.y != 0.0 ? std::max(std::abs(kx), std::abs(ky))
                                 : dir.x == 0.0              ? std::abs(ky)
                                                             : std::abs(kx);
                kx = std::copysign(m, kx);
                ky = std::copysign(m, ky);
            }
            // No axis shrinks below the minimum extent; crossing the fixed point flips.
            const auto at_least = [&](double k, double size) {
                const double bound = policy_.min_extent / std::max(size, policy_.min_extent);
                if (std::abs(k) < bound) return k < 0.0 ? -bound : bound;
                return k;
            };
            kx = at_least(kx, r.width());
            ky = at_least(ky, r.height());
            auto transform = vorlin_geometry::publication::resize_transform(r, record.frame.transform, {fx, fy},
                                                                           {kx, ky});
            if (!transform) return std::unexpected(transform.error());
            // The anchor is measured on the resized box: across a flip the fixed point sits at the
            // box's other side, so the fraction is mirrored there, keeping a flipped layer at its
            // fixed edge instead of shifting it back across.
            const Point anchor{kx < 0.0 ? 1.0 - fx : fx, ky < 0.0 ? 1.0 - fy : fy};
            const ResizeRequest request{*transform, F->x, F->y, r.width(), r.height(), std::abs(kx) * r.width(),
                                        std::abs(ky) * r.height(), anchor, step.bypass_snapping,
                                        step.ignore_constraints};
            outcome = resize_targets(scene, record, request);
            break;
        }
        case Gesture::Kind::Marquee: {
            const double m = static_cast<float>(1.0f / static_cast<float>(step.camera.zoom));
            auto box = Rect::from_origin_size(std::min(record.grab_point.x, w->x), std::min(record.grab_point.y, w->y),
                                              std::max(std::abs(w->x - record.grab_point.x), m),
                                              std::max(std::abs(w->y - record.grab_point.y), m));
            if (!box) return std::unexpected(box.error());
            const bool extend = (press_mode_ & 1) != 0;
            const std::vector<NodeId> base = extend ? record.selection_at_press : std::vector<NodeId>{};
            vorlin_picking::region::BoxQuery query{scope_, base, *box, policy_.frame_background_selectable,
                                                   policy_.frame_partial_box, press_mode_ > 1};
            auto picked = vorlin_picking::region::pick_box(scene, query, box_pick_scratch_);
            if (!picked) return std::unexpected(picked.error());
            auto updated = vorlin_picking::selection_set::update_selection(
                scene, {base, std::vector<NodeId>(picked->begin(), picked->end()),
                        extend ? vorlin_picking::selection_set::UpdateMode::Toggle
                               : vorlin_picking::selection_set::UpdateMode::Replace});
            if (!updated) return std::unexpected(updated.error());
            replace_selection(std::move(*updated));
            marquee_ = std::array<double, 4>{box->min_x, box->min_y, box->max_x, box->max_y};
            outcome = DragOutcome::Selected;
            break;
        }
    }
    if (!outcome) return outcome;
    // The engines mark the live record dirty; the step's copy carried the roots cache along.
    if (gesture_record_) gesture_record_->last_position = step.position;
    return outcome;
}

Result<DragOutcome> Editor::motion(Scene& scene, const MotionDelta& delta) {
    if (!std::isfinite(delta.dx) || !std::isfinite(delta.dy)) return fail(ErrorKind::NonFinite);
    if (!std::isfinite(delta.zoom) || !(delta.zoom > 0.0)) return fail(ErrorKind::InvalidZoom);
    if (gesture_.kind() == Gesture::Kind::Pan) return DragOutcome::Pan(delta.dx, delta.dy);
    if (gesture_.kind() != Gesture::Kind::Move) return DragOutcome::Unchanged;
    if (!gesture_record_) return fail(ErrorKind::InvalidFrame);
    EditTargets record = *gesture_record_;
    Point total{motion_total_.x + delta.dx / delta.zoom, motion_total_.y + delta.dy / delta.zoom};
    auto moved = move_gesture(scene, record, total, PointerDrag{}, std::nullopt);
    if (!moved) return moved;
    motion_total_ = total;
    return moved;
}

}  // namespace vorlin_editing::editor
