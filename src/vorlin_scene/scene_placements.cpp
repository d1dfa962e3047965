// Moved placements: the moved ranges from the scene's move records, and the budgeted walk that
// plans their items again with the whole plan's per-node rule.
#include "vorlin_scene/scene_placements.hpp"

#include <algorithm>
#include <set>

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

Result<std::optional<PlacementPreparation>> Scene::prepare_moved_placements(const Camera& camera,
                                                                            Generation kept_generation,
                                                                            std::span<const DrawItem> kept) const {
    PlacementPreparation prep;
    prep.generation_ = generation_;
    prep.kept_count_ = kept.size();
    if (generation_ == kept_generation) {
        prep.progress_ = PlacementProgress::Ready;
        return prep;
    }

    // The moves since the kept plan, newest first, each certified and following on the next.
    std::set<NodeId> moved;
    Generation expected = generation_;
    bool reached = false;
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
        if (it->generation_after != expected || !it->certifies) return std::optional<PlacementPreparation>{};
        if (it->ids) moved.insert(it->ids->begin(), it->ids->end());
        if (it->moves)
            for (const MovedBy& m : *it->moves) moved.insert(m.id);
        expected = it->generation_before;
        if (expected == kept_generation) {
            reached = true;
            break;
        }
    }
    if (!reached) return std::optional<PlacementPreparation>{};

    std::vector<MovedRange> ranges;
    ranges.reserve(moved.size());
    for (const NodeId id : moved) {
        const std::uint32_t* at = ids_.find(id);
        if (at == nullptr) return std::optional<PlacementPreparation>{};
        ranges.push_back({*at, subtree_end_at(*at), 0, 0});
    }
    std::ranges::sort(ranges, {}, &MovedRange::start);
    for (const MovedRange& r : ranges) {
        if (!prep.ranges_.empty() && r.start <= prep.ranges_.back().end)
            prep.ranges_.back().end = std::max(prep.ranges_.back().end, r.end);
        else
            prep.ranges_.push_back(r);
    }

    // The first kept item at or after a position; a kept item whose node is gone means the kept
    // plan is not this scene's.
    bool lost = false;
    const auto first_at_or_after = [&](std::size_t bound) {
        return static_cast<std::size_t>(std::ranges::partition_point(kept, [&](const DrawItem& item) {
                                            const std::uint32_t* at = ids_.find(item.id);
                                            if (at == nullptr) lost = true;
                                            return at != nullptr && *at < bound;
                                        }) -
                                        kept.begin());
    };
    for (MovedRange& r : prep.ranges_) {
        r.kept_start = first_at_or_after(r.start);
        r.kept_end = first_at_or_after(r.end);
    }
    if (lost) return std::optional<PlacementPreparation>{};

    auto view = PlanView::of(camera);
    if (!view) return std::unexpected(view.error());
    prep.view_ = *view;
    prep.replacements_.resize(prep.ranges_.size());
    if (prep.ranges_.empty())
        prep.progress_ = PlacementProgress::Ready;
    else
        prep.position_ = prep.ranges_.front().start;
    return prep;
}

Result<PlacementProgress> PlacementPreparation::advance(const Scene& scene, std::span<const DrawItem> kept,
                                                        std::size_t budget) {
    if (budget == 0 || progress_ != PlacementProgress::Pending) return progress_;
    if (scene.generation() != generation_ || kept.size() != kept_count_) {
        progress_ = PlacementProgress::Abandoned;
        return progress_;
    }
    std::size_t steps = 0;

    const auto styled = scene.styled();
    for (; outset_position_ < styled.size(); ++outset_position_) {
        if (steps == budget) return progress_;
        ++steps;
        max_outset_ = std::max(max_outset_, world_outset_at(scene, styled[outset_position_]));
    }
    if (!cull_ready_) {
        if (max_outset_ > 0.0) {
            const Rect& v = view_.view;
            auto grown = vorlin_foundation::geometry::checked_rect(v.min_x - max_outset_, v.min_y - max_outset_,
                                                                   v.width() + 2.0 * max_outset_,
                                                                   v.height() + 2.0 * max_outset_);
            if (!grown) {
                progress_ = PlacementProgress::Abandoned;
                return fail(grown.error());
            }
            cull_rect_ = *grown;
        } else {
            cull_rect_ = view_.view;
        }
        cull_ready_ = true;
    }

    const auto nodes = scene.nodes();
    const auto bounds = scene.bounds_records();
    const auto flags = scene.flags();
    const auto statuses = scene.statuses();
    while (range_index_ < ranges_.size()) {
        const MovedRange& range = ranges_[range_index_];
        std::vector<DrawItem>& made = replacements_[range_index_];
        if (position_ >= range.end) {
            if (made.size() != range.kept_end - range.kept_start) {
                progress_ = PlacementProgress::Abandoned;
                return progress_;
            }
            if (++range_index_ < ranges_.size()) position_ = ranges_[range_index_].start;
            continue;
        }
        if (steps == budget) return progress_;
        ++steps;
        const std::size_t p = position_;
        if ((flags[p] & flag_hidden) != 0 || nodes[p].kind() == NodeKind::Group ||
            !bounds[p].rect.intersects(cull_rect_)) {
            ++position_;
            continue;
        }
        if (statuses[p] != GeometryStatus::Available) {
            progress_ = PlacementProgress::Abandoned;
            return progress_;
        }
        // A failing item fails the whole plan too: give up here and hand the error on.
        auto chain = clip_chain_at(scene, p, view_, clips_);
        auto item = chain ? plan_item(scene, p, view_, *chain) : Result<DrawItem>(std::unexpected(chain.error()));
        if (!item) {
            progress_ = PlacementProgress::Abandoned;
            return fail(item.error());
        }
        const std::size_t slot = range.kept_start + made.size();
        if (slot >= range.kept_end || kept[slot].id != item->id) {
            progress_ = PlacementProgress::Abandoned;
            return progress_;
        }
        made.push_back(std::move(*item));
        ++position_;
    }
    progress_ = PlacementProgress::Ready;
    return progress_;
}

}  // namespace vorlin_scene::scene
