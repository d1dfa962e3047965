// Building the axis index and answering point and one-axis queries.
#include "vorlin_snapping/index.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <unordered_set>

#include "vorlin_snapping/sort.hpp"

namespace vorlin_snapping::index {

using axis::AxisLine;
using scalar::AnchorClass;
using scalar::ScalarAnswer;
using scalar::ScalarQuery;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;

namespace {

bool list_is_valid(std::span<const AxisLine> lines, bool horizontal) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AxisLine& line = lines[i];
        if (line.horizontal != horizontal || !std::isfinite(line.coordinate) || !(line.start <= line.end)) {
            return false;
        }
        if (i > 0 && sort::line_before(line, lines[i - 1])) return false;
    }
    return true;
}

// The first line whose coordinate is at least `low`.
const AxisLine* first_at_or_above(std::span<const AxisLine> lines, double low) {
    return std::partition_point(lines.data(), lines.data() + lines.size(),
                                [low](const AxisLine& l) { return l.coordinate < low; });
}

// Whether a line's extent meets the window along the line (strictly, so a line that only touches
// the window's border does not).
bool extent_meets(const AxisLine& line, const Rect& window) {
    return line.horizontal ? line.start < -window.min_x && line.end > -window.max_x
                           : line.end > window.min_y && line.start < window.max_y;
}

// Whether the line lies in the window: its coordinate within the window's range on its axis and
// its extent meeting the window.
bool lies_in(const AxisLine& line, const Rect& window) {
    const double low = line.horizontal ? window.min_y : window.min_x;
    const double high = line.horizontal ? window.max_y : window.max_x;
    return low <= line.coordinate && line.coordinate <= high && extent_meets(line, window);
}

bool kind_agrees(std::uint32_t kind, AnchorClass anchor_class, bool strict_sides) {
    if ((kind == 2) != (anchor_class == AnchorClass::Centre)) return false;
    if (strict_sides && (kind == 1) != (anchor_class == AnchorClass::Start)) return false;
    return true;
}

struct Candidate {
    const AxisLine* line;
    double offset;
};

// Lines of `lines` within the threshold of `c` whose extent meets the window, in list order.
void collect(std::span<const AxisLine> lines, double c, double threshold, const Rect& window,
             std::vector<Candidate>& out) {
    const AxisLine* end = lines.data() + lines.size();
    for (const AxisLine* l = first_at_or_above(lines, c - threshold); l != end && l->coordinate < c + threshold;
         ++l) {
        const double offset = l->coordinate - c;
        if (std::fabs(offset) < threshold && extent_meets(*l, window)) out.push_back({l, offset});
    }
}

// Keeps the `keep` nearest candidates (ties: earlier first), in list order.
void keep_nearest(std::vector<Candidate>& candidates, std::size_t keep) {
    if (candidates.size() <= keep) return;
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto nearer = [&](std::size_t a, std::size_t b) {
        const double da = std::fabs(candidates[a].offset);
        const double db = std::fabs(candidates[b].offset);
        return da != db ? da < db : a < b;
    };
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), nearer);
    order.resize(keep);
    std::sort(order.begin(), order.end());
    std::vector<Candidate> kept;
    kept.reserve(keep);
    for (std::size_t i : order) kept.push_back(candidates[i]);
    candidates = std::move(kept);
}

}  // namespace

Result<AxisIndex> AxisIndex::from_sorted(std::vector<AxisLine> horizontal, std::vector<AxisLine> vertical) {
    if (!list_is_valid(horizontal, true) || !list_is_valid(vertical, false)) return fail(ErrorKind::InvalidPolicy);
    const std::size_t total = horizontal.size() + vertical.size();
    // Slots are 32-bit; a snapshot of the largest page holds six lines for each of 2,000,000 layers.
    vorlin_foundation::check(total < no_slot, "axis index slots fit in 32 bits");

    AxisIndex index;
    index.horizontal_ = std::move(horizontal);
    index.vertical_ = std::move(vertical);
    GuideId largest = 0;
    for (const auto& l : index.horizontal_) largest = std::max(largest, l.guide_id);
    for (const auto& l : index.vertical_) largest = std::max(largest, l.guide_id);

    const auto slot_count = static_cast<std::uint32_t>(total);
    if (total == 0) return index;
    if (largest <= 2 * static_cast<GuideId>(total) + 63) {
        index.dense_.assign(static_cast<std::size_t>(largest) + 1, no_slot);
        for (std::uint32_t slot = 0; slot < slot_count; ++slot) {
            std::uint32_t& entry = index.dense_[index.at_slot(slot).guide_id];
            if (entry != no_slot) return fail(ErrorKind::DuplicateId);
            entry = slot;
        }
    } else {
        index.sparse_.reserve(total);
        for (std::uint32_t slot = 0; slot < slot_count; ++slot) {
            index.sparse_.emplace_back(index.at_slot(slot).guide_id, slot);
        }
        std::sort(index.sparse_.begin(), index.sparse_.end());
        for (std::size_t i = 1; i < index.sparse_.size(); ++i) {
            if (index.sparse_[i].first == index.sparse_[i - 1].first) return fail(ErrorKind::DuplicateId);
        }
    }
    return index;
}

const AxisLine* AxisIndex::line(GuideId id) const {
    if (!dense_.empty()) {
        if (id >= dense_.size() || dense_[id] == no_slot) return nullptr;
        return &at_slot(dense_[id]);
    }
    const auto it = std::lower_bound(sparse_.begin(), sparse_.end(), std::pair<GuideId, std::uint32_t>{id, 0});
    if (it == sparse_.end() || it->first != id) return nullptr;
    return &at_slot(it->second);
}

PointAnswer AxisIndex::query(const PointQuery& q) const {
    PointAnswer running = PointAnswer::empty(q.threshold);
    if (!(q.threshold > 0.0) || !std::isfinite(q.point.x) || !std::isfinite(q.point.y)) return running;
    const bool want_vertical = q.axes == QueryAxes::Vertical || q.axes == QueryAxes::Both;
    const bool want_horizontal = q.axes == QueryAxes::Horizontal || q.axes == QueryAxes::Both;

    std::vector<Candidate> verticals;
    std::vector<Candidate> horizontals;
    if (want_vertical) collect(vertical_, q.point.x, q.threshold, q.window, verticals);
    if (want_horizontal) collect(horizontal_, q.point.y, q.threshold, q.window, horizontals);

    // The fold of `reduce`, with the running guides also kept in a set: on an aligned page hundreds
    // of lines, and tens of thousands of crossings, lie at one spot and all merge into one answer.
    // One candidate answer is reused, so a candidate costs no allocation either.
    PointAnswer candidate;
    std::unordered_set<GuideId> running_guides;
    const auto fold = [&](std::initializer_list<GuideId> ids, double distance, Point offset, std::int32_t status) {
        candidate.guide_ids.assign(ids);
        candidate.distance = distance;
        candidate.offset = offset;
        candidate.status = status;
        switch (fold_step(running, candidate)) {
            case FoldStep::Keep: break;
            case FoldStep::Take:
                running = candidate;
                running_guides.clear();
                running_guides.insert(ids);
                break;
            case FoldStep::Merge:
                for (GuideId id : ids) {
                    if (running_guides.insert(id).second) running.guide_ids.push_back(id);
                }
                running.distance = std::min(running.distance, distance);
                break;
        }
    };
    for (const auto& c : verticals) fold({c.line->guide_id}, std::fabs(c.offset), {c.offset, 0.0}, scalar::status_line);
    for (const auto& c : horizontals) fold({c.line->guide_id}, std::fabs(c.offset), {0.0, c.offset}, scalar::status_line);
    if (verticals.empty() || horizontals.empty()) return running;

    // The best crossings pair the nearest lines of each axis, so each axis keeps its nearest ones:
    // half of the pairing budget each, or more where the other axis has fewer.
    if (verticals.size() + horizontals.size() > max_paired_candidates) {
        const std::size_t half = max_paired_candidates / 2;
        const std::size_t keep_vertical =
            std::min(verticals.size(), std::max(half, max_paired_candidates - std::min(horizontals.size(), half)));
        keep_nearest(verticals, keep_vertical);
        keep_nearest(horizontals, max_paired_candidates - keep_vertical);
    }
    for (const auto& v : verticals) {
        for (const auto& h : horizontals) {
            const double distance = std::hypot(v.offset, h.offset);
            if (!(distance < q.threshold)) continue;
            fold({v.line->guide_id, h.line->guide_id}, distance, {v.offset, h.offset}, status_crossing);
        }
    }
    return running;
}

ScalarAnswer AxisIndex::query_scalar(const ScalarQuery& q) const {
    ScalarAnswer running = ScalarAnswer::empty(q.threshold);
    if (!(q.threshold > 0.0)) return running;
    Point d = q.direction;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return running;
    if (d.x + d.y < 0.0) d = {-d.x, -d.y};
    constexpr double margin = 1e-6;
    bool along_y = false;
    if (std::fabs(d.x) <= margin && std::fabs(d.y - 1.0) <= margin) {
        along_y = true;
    } else if (!(std::fabs(d.x - 1.0) <= margin && std::fabs(d.y) <= margin)) {
        return running;
    }
    const std::span<const AxisLine> lines = along_y ? horizontal_ : vertical_;
    const AxisLine* end = lines.data() + lines.size();

    for (const auto& anchor : q.anchors) {
        ScalarAnswer answer = ScalarAnswer::empty(q.threshold);
        const double c = along_y ? anchor.point.y : anchor.point.x;
        if (std::isfinite(c)) {
            for (const AxisLine* l = first_at_or_above(lines, c - q.threshold);
                 l != end && l->coordinate < c + q.threshold; ++l) {
                if (!lies_in(*l, q.window) || !kind_agrees(l->kind, anchor.anchor_class, q.strict_sides)) continue;
                const double offset = l->coordinate - c;
                const double distance = std::fabs(offset);
                if (!answer.guide_ids.empty() && std::fabs(answer.offset - offset) < scalar::offset_margin) {
                    answer.guide_ids.push_back(l->guide_id);
                    answer.distance = std::min(answer.distance, distance);
                } else if (distance < answer.distance) {
                    answer.guide_ids.assign(1, l->guide_id);
                    answer.offset = offset;
                    answer.distance = distance;
                    answer.status = scalar::status_line;
                }
            }
        }
        scalar::reduce_scalar(running, answer);
    }
    return running;
}

}  // namespace vorlin_snapping::index
