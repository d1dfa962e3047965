// The grid track sizing algorithm along one axis.
#include "vorlin_flexgrid/detail/grid_tracks.hpp"

#include <algorithm>
#include <cmath>

#include "vorlin_flexgrid/detail/engine.hpp"

namespace vorlin_flexgrid::detail {

using BK = TrackBreadth::Kind;

void TrackSizer::reset(std::optional<float> available) {
    // Percentages need a definite size; without one they act as auto.
    for (Track& t : tracks_) {
        t.min = t.given.min;
        t.max = t.given.max;
        auto fix = [&](TrackBreadth& b) {
            if (b.kind == BK::Percent) {
                if (available)
                    b = TrackBreadth::points(b.value * *available);
                else
                    b = TrackBreadth::auto_();
            }
        };
        fix(t.min);
        fix(t.max);
        t.base = t.min.kind == BK::Points ? t.min.value : 0.0f;
        t.growth = t.max.kind == BK::Points ? t.max.value : infinity;
        if (t.growth < t.base) t.growth = t.base;
        t.infinitely_growable = false;
        if (t.collapsed) {
            t.min = t.max = TrackBreadth::points(0);
            t.base = t.growth = 0;
        }
    }
}

void TrackSizer::size(const std::vector<TrackItem>& items, std::optional<float> available, Sizing sizing,
                      float min_size, float max_size, Distribute content) {
    resolve_intrinsic(items, sizing);
    maximize(available, sizing);
    expand_flexible(items, available, sizing, min_size, max_size);
    stretch_auto(available, min_size, content);
}

float TrackSizer::total() const {
    float sum = 0;
    std::size_t visible = 0;
    for (const Track& t : tracks_) {
        if (t.collapsed) continue;
        sum += t.base;
        ++visible;
    }
    if (visible > 1) sum += gap_ * static_cast<float>(visible - 1);
    return sum;
}

float TrackSizer::span_size(int start, int end) const {
    float sum = 0;
    for (int t = start; t < end; ++t) {
        const Track& tr = tracks_[static_cast<std::size_t>(t)];
        if (!tr.collapsed) sum += tr.base;
    }
    return sum + span_gaps(start, end);
}

float TrackSizer::span_gaps(int start, int end) const {
    int visible = 0;
    for (int t = start; t < end; ++t)
        if (!tracks_[static_cast<std::size_t>(t)].collapsed) ++visible;
    return visible > 1 ? gap_ * static_cast<float>(visible - 1) : 0.0f;
}

// The contribution an item gives an auto-minimum track under a content constraint: limited by
// the fixed maximums of the tracks it spans, floored by its minimum contribution.
float TrackSizer::limited(const TrackItem& it, float contribution) const {
    float limit = 0;
    bool all_fixed = true;
    for (int t = it.start; t < it.end; ++t) {
        const Track& tr = tracks_[static_cast<std::size_t>(t)];
        if (tr.max.kind == BK::Points)
            limit += tr.max.value;
        else
            all_fixed = false;
    }
    if (all_fixed) {
        limit += span_gaps(it.start, it.end);
        contribution = std::min(contribution, limit);
    }
    return std::max(contribution, it.minimum);
}

bool TrackSizer::affected(const Track& t, Phase phase, Sizing sizing) const {
    switch (phase) {
        case Phase::IntrinsicMin:
            return t.intrinsic_min();
        case Phase::ContentMin:
            return t.min.kind == BK::MinContent || t.min.kind == BK::MaxContent;
        case Phase::MaxContentMin:
            return t.min.kind == BK::MaxContent || (sizing == Sizing::MaxContent && t.min.kind == BK::Auto);
        case Phase::IntrinsicMax:
            return t.intrinsic_max();
        case Phase::MaxContentMax:
            return t.max.kind == BK::MaxContent || t.max.kind == BK::Auto;
    }
    return false;
}

float TrackSizer::item_contribution(const TrackItem& it, Phase phase, Sizing sizing) const {
    switch (phase) {
        case Phase::IntrinsicMin:
            if (sizing == Sizing::MinContent) return limited(it, it.min_content);
            if (sizing == Sizing::MaxContent) return limited(it, it.max_content);
            return it.minimum;
        case Phase::ContentMin:
        case Phase::IntrinsicMax:
            return it.min_content;
        case Phase::MaxContentMin:
        case Phase::MaxContentMax:
            return it.max_content;
    }
    return 0;
}

// Shares `extra` among the affected tracks of one item's span, into their item-incurred increase.
void TrackSizer::distribute_space(const TrackItem& it, float contribution, Phase phase, Sizing sizing,
                                  bool only_flexible) {
    std::vector<Track>& tracks = tracks_;
    bool growth_phase = phase == Phase::IntrinsicMax || phase == Phase::MaxContentMax;
    float sizes = span_gaps(it.start, it.end);
    std::vector<Track*> targets;
    for (int i = it.start; i < it.end; ++i) {
        Track& t = tracks[static_cast<std::size_t>(i)];
        sizes += growth_phase ? (std::isfinite(t.growth) ? t.growth : t.base) : t.base;
        if (t.collapsed) continue;
        if (only_flexible ? (t.flexible() && affected(t, phase, sizing)) : affected(t, phase, sizing))
            targets.push_back(&t);
    }
    float extra = contribution - sizes;
    if (targets.empty() || extra <= 0) return;
    for (Track* t : targets) {
        t->incurred = 0;
        t->frozen = false;
    }
    auto affected_size = [&](const Track& t) {
        return growth_phase ? (std::isfinite(t.growth) ? t.growth : t.base) : t.base;
    };
    auto limit = [&](const Track& t) {
        if (growth_phase) return t.infinitely_growable ? infinity : t.growth;
        return t.growth;
    };
    // Flexible tracks share in proportion to their flex factors (equally when all are zero).
    float flex_sum = 0;
    if (only_flexible)
        for (Track* t : targets)
            flex_sum += t->max.value;
    bool by_flex = only_flexible && flex_sum > 0;
    // Up to the limits.
    for (;;) {
        std::vector<Track*> open;
        float weight = 0;
        for (Track* t : targets)
            if (!t->frozen) {
                open.push_back(t);
                weight += by_flex ? t->max.value : 1.0f;
            }
        if (open.empty() || extra <= 1e-6f || weight <= 0) break;
        bool froze = false;
        for (Track* t : open) {
            float share = extra * (by_flex ? t->max.value : 1.0f) / weight;
            float room = limit(*t) - (affected_size(*t) + t->incurred);
            if (room < share) {
                float take = std::max(0.0f, room);
                t->incurred += take;
                extra -= take;
                t->frozen = true;
                froze = true;
            }
        }
        if (froze) continue;
        for (Track* t : open)
            t->incurred += extra * (by_flex ? t->max.value : 1.0f) / weight;
        extra = 0;
    }
    // Beyond the limits.
    if (extra > 1e-6f) {
        std::vector<Track*> beyond;
        for (Track* t : targets) {
            bool ok = false;
            switch (phase) {
                case Phase::IntrinsicMin:
                case Phase::ContentMin:
                    ok = t->intrinsic_max();
                    break;
                case Phase::MaxContentMin:
                    ok = t->max.kind == BK::MaxContent || t->max.kind == BK::Auto;
                    break;
                case Phase::IntrinsicMax:
                case Phase::MaxContentMax:
                    ok = true;
                    break;
            }
            if (ok) beyond.push_back(t);
        }
        if (beyond.empty()) beyond = targets;
        float weight = 0;
        for (Track* t : beyond)
            weight += by_flex ? t->max.value : 1.0f;
        if (weight > 0)
            for (Track* t : beyond)
                t->incurred += extra * (by_flex ? t->max.value : 1.0f) / weight;
    }
    for (Track* t : targets)
        t->planned = std::max(t->planned, t->incurred);
}

void TrackSizer::run_phase(const std::vector<const TrackItem*>& group, Phase phase, Sizing sizing, bool only_flexible) {
    std::vector<Track>& tracks = tracks_;
    for (Track& t : tracks)
        t.planned = 0;
    for (const TrackItem* it : group)
        distribute_space(*it, item_contribution(*it, phase, sizing), phase, sizing, only_flexible);
    bool growth_phase = phase == Phase::IntrinsicMax || phase == Phase::MaxContentMax;
    for (Track& t : tracks) {
        if (t.planned <= 0) continue;
        if (!growth_phase) {
            t.base += t.planned;
        } else if (!std::isfinite(t.growth)) {
            t.growth = t.base + t.planned;
            if (phase == Phase::IntrinsicMax) t.infinitely_growable = true;
        } else {
            t.growth += t.planned;
        }
    }
    if (phase == Phase::MaxContentMax)
        for (Track& t : tracks)
            t.infinitely_growable = false;
}

void TrackSizer::resolve_intrinsic(const std::vector<TrackItem>& items, Sizing sizing) {
    std::vector<Track>& tracks = tracks_;
    // Items spanning one track that is not flexible.
    for (const TrackItem& it : items) {
        if (it.end - it.start != 1) continue;
        Track& t = tracks[static_cast<std::size_t>(it.start)];
        if (t.flexible() || t.collapsed) continue;
        switch (t.min.kind) {
            case BK::MinContent:
                t.base = std::max(t.base, it.min_content);
                break;
            case BK::MaxContent:
                t.base = std::max(t.base, it.max_content);
                break;
            case BK::Auto:
                t.base = std::max(t.base, item_contribution(it, Phase::IntrinsicMin, sizing));
                break;
            default:
                break;
        }
        float grow_to = -1;
        if (t.max.kind == BK::MinContent)
            grow_to = it.min_content;
        else if (t.max.kind == BK::MaxContent || t.max.kind == BK::Auto)
            grow_to = it.max_content;
        if (grow_to >= 0) t.growth = std::isfinite(t.growth) ? std::max(t.growth, grow_to) : grow_to;
    }
    for (Track& t : tracks)
        if (std::isfinite(t.growth) && t.growth < t.base) t.growth = t.base;

    // Spanning items not crossing flexible tracks, by growing span.
    int max_span = 1;
    for (const TrackItem& it : items)
        max_span = std::max(max_span, it.end - it.start);
    std::vector<const TrackItem*> spanning;
    for (const TrackItem& it : items)
        if (it.end - it.start > 1 && !it.crosses_flexible) spanning.push_back(&it);
    std::stable_sort(spanning.begin(), spanning.end(),
                     [&](const TrackItem* a, const TrackItem* b) { return a->end - a->start < b->end - b->start; });
    std::size_t i = 0;
    while (i < spanning.size()) {
        int span = spanning[i]->end - spanning[i]->start;
        std::vector<const TrackItem*> group;
        while (i < spanning.size() && spanning[i]->end - spanning[i]->start == span)
            group.push_back(spanning[i++]);
        run_phase(group, Phase::IntrinsicMin, sizing, false);
        run_phase(group, Phase::ContentMin, sizing, false);
        run_phase(group, Phase::MaxContentMin, sizing, false);
        for (Track& t : tracks)
            if (std::isfinite(t.growth) && t.growth < t.base) t.growth = t.base;
        run_phase(group, Phase::IntrinsicMax, sizing, false);
        run_phase(group, Phase::MaxContentMax, sizing, false);
    }
    // Items crossing flexible tracks, all together, into the flexible tracks only.
    std::vector<const TrackItem*> flexible;
    for (const TrackItem& it : items)
        if (it.crosses_flexible) flexible.push_back(&it);
    if (!flexible.empty()) {
        run_phase(flexible, Phase::IntrinsicMin, sizing, true);
        run_phase(flexible, Phase::ContentMin, sizing, true);
        run_phase(flexible, Phase::MaxContentMin, sizing, true);
    }
    for (Track& t : tracks) {
        if (!std::isfinite(t.growth)) t.growth = t.base;
        if (t.growth < t.base) t.growth = t.base;
    }
}

void TrackSizer::maximize(std::optional<float> available, Sizing sizing) {
    std::vector<Track>& tracks = tracks_;
    if (sizing == Sizing::MinContent) return;
    if (sizing == Sizing::MaxContent || !available) {
        for (Track& t : tracks)
            t.base = t.growth;
        return;
    }
    float free = *available - total();
    if (free <= 0) return;
    for (Track& t : tracks)
        t.frozen = t.collapsed;
    for (;;) {
        std::size_t open = 0;
        for (const Track& t : tracks)
            if (!t.frozen) ++open;
        if (open == 0 || free <= 1e-6f) break;
        float share = free / static_cast<float>(open);
        bool froze = false;
        for (Track& t : tracks) {
            if (t.frozen) continue;
            float room = t.growth - t.base;
            if (room < share) {
                t.base = t.growth;
                free -= std::max(0.0f, room);
                t.frozen = true;
                froze = true;
            }
        }
        if (froze) continue;
        for (Track& t : tracks)
            if (!t.frozen) t.base += share;
        free = 0;
    }
}

// The size of one fr over a set of tracks filling `space` (gaps already taken out).
float TrackSizer::find_fr(int start, int end, float space) const {
    const std::vector<Track>& tracks = tracks_;
    std::vector<bool> inflexible(static_cast<std::size_t>(end - start), false);
    for (;;) {
        float leftover = space;
        float flex_sum = 0;
        for (int i = start; i < end; ++i) {
            const Track& t = tracks[static_cast<std::size_t>(i)];
            if (t.collapsed) continue;
            if (t.flexible() && !inflexible[static_cast<std::size_t>(i - start)])
                flex_sum += t.max.value;
            else
                leftover -= t.base;
        }
        float fr = leftover / std::max(1.0f, flex_sum);
        bool changed = false;
        for (int i = start; i < end; ++i) {
            const Track& t = tracks[static_cast<std::size_t>(i)];
            if (t.collapsed || !t.flexible() || inflexible[static_cast<std::size_t>(i - start)]) continue;
            if (fr * t.max.value < t.base) {
                inflexible[static_cast<std::size_t>(i - start)] = true;
                changed = true;
            }
        }
        if (!changed) return std::max(0.0f, fr);
    }
}

void TrackSizer::expand_flexible(const std::vector<TrackItem>& items, std::optional<float> available, Sizing sizing,
                                 float min_size, float max_size) {
    std::vector<Track>& tracks = tracks_;
    bool any = false;
    for (const Track& t : tracks)
        if (t.flexible() && !t.collapsed) any = true;
    if (!any || sizing == Sizing::MinContent) return;
    int n = static_cast<int>(tracks.size());
    float gaps = span_gaps(0, n);
    float fr;
    if (available && sizing == Sizing::Layout) {
        fr = find_fr(0, n, *available - gaps);
    } else {
        fr = 0;
        for (const Track& t : tracks)
            if (t.flexible() && !t.collapsed) fr = std::max(fr, t.max.value > 1 ? t.base / t.max.value : t.base);
        for (const TrackItem& it : items) {
            if (!it.crosses_flexible) continue;
            fr = std::max(fr, find_fr(it.start, it.end, it.max_content - span_gaps(it.start, it.end)));
        }
        // Held within the container's min and max size.
        float total = gaps;
        for (const Track& t : tracks) {
            if (t.collapsed) continue;
            total += t.flexible() ? std::max(t.base, fr * t.max.value) : t.base;
        }
        if (total < min_size)
            fr = find_fr(0, n, min_size - gaps);
        else if (total > max_size)
            fr = find_fr(0, n, max_size - gaps);
    }
    for (Track& t : tracks)
        if (t.flexible() && !t.collapsed) t.base = std::max(t.base, fr * t.max.value);
}

void TrackSizer::stretch_auto(std::optional<float> available, float min_size, Distribute content) {
    if (content != Distribute::Normal && content != Distribute::Stretch) return;
    float space = available ? *available : min_size;
    float free = space - total();
    if (free <= 0) return;
    std::vector<Track*> autos;
    for (Track& t : tracks_)
        if (t.max.kind == BK::Auto && !t.collapsed) autos.push_back(&t);
    if (autos.empty()) return;
    float share = free / static_cast<float>(autos.size());
    for (Track* t : autos)
        t->base += share;
}

}  // namespace vorlin_flexgrid::detail
