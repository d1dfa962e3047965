// Alignment snapshots: measuring the target lines of a page or scope, the point and one-axis
// queries over the live lines, and the guides that explain an answer.
#include "vorlin_editing/alignment.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "vorlin_snapping/targets.hpp"

namespace vorlin_editing::alignment {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_scene::node::NodeKind;

namespace {

using vorlin_foundation::geometry::coordinate_limit;

bool by_coordinate(const AxisLine& a, const AxisLine& b) {
    if (a.coordinate != b.coordinate) return a.coordinate < b.coordinate;
    return a.guide_id < b.guide_id;
}

bool flag_at(const std::shared_ptr<const std::vector<bool>>& flags, std::size_t index) {
    return flags && index < flags->size() && (*flags)[index];
}

Result<Point> checked(Point p) { return vorlin_foundation::geometry::checked_point(p.x, p.y); }

}  // namespace

Result<vorlin_snapping::targets::RectangleTargets> node_lines(const Scene& scene, NodeId id, GuideId base,
                                                              bool edges_only, bool whole_units) {
    const auto* node = scene.find(id);
    if (node == nullptr) return fail(ErrorKind::MissingId);
    auto world = scene.world_transform(id);
    if (!world) return std::unexpected(world.error());
    auto quad = vorlin_scene::scene::place_rectangle(*world, node->local_bounds());
    if (!quad) return std::unexpected(quad.error());
    auto lines = vorlin_snapping::targets::rectangle_targets(*quad, base, edges_only, whole_units);
    // Centre anchors pair only with centre-kind lines: mark the block's two centre lines so.
    for (std::size_t i = 4; i < lines.count; ++i) lines.lines[i].kind = centre_line_kind;
    return lines;
}

AlignmentSnapshot::AlignmentSnapshot(std::shared_ptr<const AxisIndex> base, std::optional<Overlay> overlay)
    : base_(std::move(base)), overlay_(std::move(overlay)) {}

Result<AlignmentSnapshot> AlignmentSnapshot::build(const Scene& scene, const SnapshotRequest& request,
                                                   bool by_node_index) {
    const std::unordered_set<NodeId> excluded(request.excluded.begin(), request.excluded.end());
    std::vector<NodeId> stack;
    if (request.scope) {
        const auto* scope = scene.find(*request.scope);
        if (scope == nullptr) return fail(ErrorKind::MissingId);
        // An excluded ancestor of the scope takes the whole scope out.
        bool out = false;
        for (auto parent = scope->parent(); parent && !out;) {
            out = excluded.contains(*parent);
            const auto* up = scene.find(*parent);
            if (up == nullptr) break;
            parent = up->parent();
        }
        if (!out) stack.push_back(*request.scope);
    } else {
        const auto roots = scene.roots();
        stack.assign(roots.rbegin(), roots.rend());
    }

    std::vector<AxisLine> horizontal;
    std::vector<AxisLine> vertical;
    GuideId next_block = 0;
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const auto* node = scene.find(id);
        if (node == nullptr) return fail(ErrorKind::MissingId);
        // The effective flag carries a hidden ancestor; excluded ancestors never push their children.
        if (!scene.is_visible(id) || excluded.contains(id)) continue;
        const auto children = scene.children(id);
        if (node->kind() == NodeKind::Group) {
            stack.insert(stack.end(), children.rbegin(), children.rend());
            continue;
        }
        GuideId block = next_block;
        if (by_node_index) {
            block = static_cast<GuideId>(*scene.position_of(id)) * guides_per_node;
        } else {
            next_block += guides_per_node;
        }
        auto lines = node_lines(scene, id, block, request.edges_only, request.whole_units);
        if (!lines) return std::unexpected(lines.error());
        for (const AxisLine& line : *lines) (line.horizontal ? horizontal : vertical).push_back(line);
        if (request.scope) stack.insert(stack.end(), children.rbegin(), children.rend());
    }

    for (const auto* list : {&horizontal, &vertical})
        for (const AxisLine& line : *list)
            if (!std::isfinite(line.coordinate)) return fail(ErrorKind::NonFinite);
    std::sort(horizontal.begin(), horizontal.end(), by_coordinate);
    std::sort(vertical.begin(), vertical.end(), by_coordinate);
    auto index = AxisIndex::from_sorted(std::move(horizontal), std::move(vertical));
    if (!index) return std::unexpected(index.error());
    return AlignmentSnapshot(std::make_shared<const AxisIndex>(std::move(*index)), std::nullopt);
}

Result<RetainedAlignment> RetainedAlignment::build(const Scene& scene, bool whole_units) {
    auto page = AlignmentSnapshot::build(scene, SnapshotRequest{std::nullopt, {}, whole_units, false}, true);
    if (!page) return std::unexpected(page.error());
    RetainedAlignment retained;
    retained.base = page->base();
    retained.overlay = std::make_shared<const AxisIndex>();
    retained.replaced = std::make_shared<const std::vector<bool>>();
    retained.change_stamp = scene.change_stamp().value;
    retained.whole_units = whole_units;
    return retained;
}

bool AlignmentSnapshot::live(const AxisLine& line, bool from_overlay) const {
    if (!overlay_) return true;
    const std::size_t node = static_cast<std::size_t>(line.guide_id / guides_per_node);
    if (flag_at(overlay_->excluded, node)) return false;
    return from_overlay || !flag_at(overlay_->replaced, node);
}

std::shared_ptr<const AxisIndex> AlignmentSnapshot::merged() const {
    if (!overlay_) return base_;
    {
        std::lock_guard lock(merged_->mutex);
        if (merged_->index) return merged_->index;
    }
    std::vector<AxisLine> horizontal;
    std::vector<AxisLine> vertical;
    const auto take = [&](const AxisIndex& index, bool from_overlay) {
        for (const auto list : {index.horizontal(), index.vertical()})
            for (const AxisLine& line : list)
                if (live(line, from_overlay)) (line.horizontal ? horizontal : vertical).push_back(line);
    };
    take(*base_, false);
    if (overlay_->lines) take(*overlay_->lines, true);
    for (const auto* list : {&horizontal, &vertical})
        for (const AxisLine& line : *list)
            if (!std::isfinite(line.coordinate)) vorlin_foundation::fatal("validated targets");
    std::sort(horizontal.begin(), horizontal.end(), by_coordinate);
    std::sort(vertical.begin(), vertical.end(), by_coordinate);
    auto index = AxisIndex::from_sorted(std::move(horizontal), std::move(vertical));
    if (!index) vorlin_foundation::fatal("unique retained targets");
    auto shared = std::make_shared<const AxisIndex>(std::move(*index));
    std::lock_guard lock(merged_->mutex);
    if (!merged_->index) merged_->index = shared;
    return merged_->index;
}

vorlin_snapping::PointAnswer AlignmentSnapshot::query(const vorlin_snapping::index::PointQuery& query) const {
    return merged()->query(query);
}

vorlin_snapping::scalar::ScalarAnswer AlignmentSnapshot::query_scalar(
    const vorlin_snapping::scalar::ScalarQuery& query) const {
    return merged()->query_scalar(query);
}

Result<std::vector<GuidePlan>> AlignmentSnapshot::guide_plan(const GuideRequest& request) const {
    std::vector<GuidePlan> plans;
    plans.reserve(request.guide_ids.size());
    for (const GuideId id : request.guide_ids) {
        const std::size_t node = static_cast<std::size_t>(id / guides_per_node);
        const AxisLine* line = nullptr;
        if (overlay_ && overlay_->lines && flag_at(overlay_->replaced, node)) {
            line = overlay_->lines->line(id);
        } else {
            line = base_->line(id);
        }
        if (line == nullptr) return fail(ErrorKind::MissingId);

        const auto at = [&](double along) {
            return line->horizontal ? Point{-along, line->coordinate} : Point{line->coordinate, along};
        };
        GuidePlan plan;
        plan.markers.push_back(at(line->start));
        if (line->start < line->end) plan.markers.push_back(at(line->end));
        double low = line->start;
        double high = line->end;
        const double threshold = line->horizontal ? request.threshold_y : request.threshold_x;
        for (const Point& anchor : request.anchors) {
            const double across = line->horizontal ? anchor.y : anchor.x;
            if (!(std::abs(across - line->coordinate) < threshold)) continue;
            const Point corrected{anchor.x + request.correction.x, anchor.y + request.correction.y};
            plan.markers.push_back(corrected);
            const double along = line->horizontal ? -corrected.x : corrected.y;
            low = std::min(low, along);
            high = std::max(high, along);
        }
        plan.from = at(low);
        plan.to = at(high);
        for (const Point& p : plan.markers)
            if (auto ok = checked(p); !ok) return std::unexpected(ok.error());
        for (const Point& p : {plan.from, plan.to})
            if (auto ok = checked(p); !ok) return std::unexpected(ok.error());
        plans.push_back(std::move(plan));
    }
    return plans;
}

Result<std::array<Point, 4>> transformed_quad(const vorlin_foundation::affine::Affine& transform, const Rect& bounds) {
    if (!transform.is_finite()) return fail(ErrorKind::NonFinite);
    for (const double v : {transform.tx, transform.ty})
        if (std::abs(v) > coordinate_limit) return fail(ErrorKind::CoordinateRange);
    return vorlin_scene::scene::place_rectangle(transform, bounds);
}

Result<std::set<std::size_t>> subtree_indices(const Scene& scene, std::span<const NodeId> ids) {
    std::set<std::size_t> indices;
    std::vector<NodeId> stack(ids.begin(), ids.end());
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const auto index = scene.position_of(id);
        if (!index) return fail(ErrorKind::MissingId);
        if (!indices.insert(*index).second) continue;
        const auto children = scene.children(id);
        stack.insert(stack.end(), children.begin(), children.end());
    }
    return indices;
}

Result<AlignmentSession> AlignmentSession::create(const SessionRequest& request, AlignmentSnapshot snapshot) {
    AlignmentSession session;
    session.snapshot = std::move(snapshot);
    session.threshold = request.settings.threshold;
    session.whole_units = request.settings.whole_units;
    session.edge_midpoints = request.settings.edge_midpoints;
    session.strict_sides = request.settings.strict_sides;
    if (request.mode == SessionMode::NoFrame) return session;

    auto quad = transformed_quad(request.frame_transform, request.frame_bounds);
    if (!quad) return std::unexpected(quad.error());
    const auto& q = *quad;
    std::vector<Point> points = request.mode == SessionMode::Single ? std::vector<Point>{q[0], q[1], q[2], q[3]}
                                                                    : std::vector<Point>{q[0], q[1], q[3], q[2]};
    Rect box{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const Point& p : q) {
        box.min_x = std::min(box.min_x, p.x), box.max_x = std::max(box.max_x, p.x);
        box.min_y = std::min(box.min_y, p.y), box.max_y = std::max(box.max_y, p.y);
    }
    if (!std::isfinite(box.width()) || !std::isfinite(box.height())) return fail(ErrorKind::NonFinite);
    if (box.width() < 0.0 || box.height() < 0.0) return fail(ErrorKind::InvalidRect);
    for (const Point& p : {box.min(), box.max()})
        if (auto ok = checked(p); !ok) return std::unexpected(ok.error());

    const Point centre = box.center();
    if (!request.settings.edge_midpoints) {
        Point extra = centre;
        if (request.mode == SessionMode::Single) {
            extra = {(q[0].x + q[1].x + q[2].x + q[3].x) / 4.0, (q[0].y + q[1].y + q[2].y + q[3].y) / 4.0};
        }
        auto ok = checked(extra);
        if (!ok) return std::unexpected(ok.error());
        points.push_back(extra);
    } else {
        points.push_back({box.min_x, centre.y});
        points.push_back({box.max_x, centre.y});
        points.push_back({centre.x, box.min_y});
        points.push_back({centre.x, box.max_y});
    }

    using vorlin_snapping::scalar::Axis;
    const auto along_x = vorlin_snapping::scalar::classify_anchors(points, Axis::X);
    const auto along_y = vorlin_snapping::scalar::classify_anchors(points, Axis::Y);
    for (std::size_t i = 0; i < points.size(); ++i) {
        session.anchors.push_back({along_x[i].anchor_class, along_y[i].anchor_class, points[i]});
    }
    return session;
}

}  // namespace vorlin_editing::alignment
