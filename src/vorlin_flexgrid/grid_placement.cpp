// Grid line resolution, track list expansion (repeat and auto repeat) and the auto-placement of items.
#include "vorlin_flexgrid/detail/grid_placement.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace vorlin_flexgrid::detail {
namespace {

int clamp_line(int n) { return std::clamp(n, -grid_line_limit, grid_line_limit); }
int clamp_span(int n) { return std::clamp(n, 1, grid_line_limit); }

// Line number (1-based, negative from the end) to a line index in explicit coordinates.
int line_index(int n, int explicit_tracks) {
    n = clamp_line(n);
    return n > 0 ? n - 1 : explicit_tracks + 1 + n;
}

}  // namespace

AxisPlacement resolve_axis_placement(const GridPlacement& p, int explicit_tracks) {
    using K = GridLine::Kind;
    AxisPlacement r;
    const GridLine& s = p.start;
    const GridLine& e = p.end;
    if (s.kind == K::Line && e.kind == K::Line) {
        int a = line_index(s.value, explicit_tracks), b = line_index(e.value, explicit_tracks);
        if (a > b) std::swap(a, b);
        if (a == b) b = a + 1;
        r = {true, a, b, b - a};
    } else if (s.kind == K::Line) {
        int a = line_index(s.value, explicit_tracks);
        int span = e.kind == K::Span ? clamp_span(e.value) : 1;
        r = {true, a, a + span, span};
    } else if (e.kind == K::Line) {
        int b = line_index(e.value, explicit_tracks);
        int span = s.kind == K::Span ? clamp_span(s.value) : 1;
        r = {true, b - span, b, span};
    } else {
        int span = s.kind == K::Span ? s.value : (e.kind == K::Span ? e.value : 1);
        r.definite = false;
        r.span = clamp_span(span);
    }
    return r;
}

ExpandedTracks expand_tracks(const std::vector<TrackEntry>& list, std::optional<float> space, bool fill_min,
                             float gap) {
    ExpandedTracks out;
    // A track's size for counting auto repetitions: its max if fixed, else its min if fixed.
    auto fixed_size = [&](const TrackSize& t) -> float {
        auto fixed = [&](const TrackBreadth& b) -> std::optional<float> {
            if (b.kind == TrackBreadth::Kind::Points) return b.value;
            if (b.kind == TrackBreadth::Kind::Percent && space) return b.value * *space;
            return std::nullopt;
        };
        if (auto v = fixed(t.max)) {
            auto lo = fixed(t.min);
            return lo ? std::max(*v, *lo) : *v;
        }
        if (auto v = fixed(t.min)) return *v;
        return 0.0f;
    };
    int repetitions = 1;
    const TrackEntry* auto_entry = nullptr;
    float other_sum = 0;
    int other_count = 0;
    for (const TrackEntry& e : list) {
        if (e.repeat == TrackEntry::Repeat::AutoFill || e.repeat == TrackEntry::Repeat::AutoFit) {
            auto_entry = &e;
            continue;
        }
        int count = e.repeat == TrackEntry::Repeat::Count ? static_cast<int>(e.count) : 1;
        for (const TrackSize& t : e.tracks)
            other_sum += fixed_size(t) * static_cast<float>(count);
        other_count += count * static_cast<int>(e.tracks.size());
    }
    if (auto_entry && space) {
        float repeat_sum = 0;
        for (const TrackSize& t : auto_entry->tracks)
            repeat_sum += fixed_size(t);
        float k = static_cast<float>(auto_entry->tracks.size());
        float step = repeat_sum + gap * k;
        // The total of r repetitions: other + r * step + gaps between all tracks.
        float fixed_part = other_sum + gap * static_cast<float>(other_count) - gap;
        if (step > 0) {
            float room = *space - fixed_part;
            double r = fill_min ? std::ceil(room / step) : std::floor(room / step + 1e-6);
            if (!std::isfinite(r)) r = r > 0 ? grid_line_limit : 1.0;
            repetitions = static_cast<int>(std::clamp(r, 1.0, static_cast<double>(grid_line_limit)));
        }
    }
    for (const TrackEntry& e : list) {
        switch (e.repeat) {
            case TrackEntry::Repeat::None:
                out.tracks.push_back(e.tracks.front());
                break;
            case TrackEntry::Repeat::Count:
                for (std::uint32_t i = 0; i < e.count && out.tracks.size() < grid_line_limit; ++i)
                    out.tracks.insert(out.tracks.end(), e.tracks.begin(), e.tracks.end());
                break;
            case TrackEntry::Repeat::AutoFill:
            case TrackEntry::Repeat::AutoFit:
                out.auto_first = static_cast<int>(out.tracks.size());
                for (int i = 0; i < repetitions && out.tracks.size() < grid_line_limit; ++i)
                    out.tracks.insert(out.tracks.end(), e.tracks.begin(), e.tracks.end());
                out.auto_count = static_cast<int>(out.tracks.size()) - out.auto_first;
                out.auto_fit = e.repeat == TrackEntry::Repeat::AutoFit;
                break;
        }
    }
    if (out.tracks.size() > static_cast<std::size_t>(grid_line_limit)) {
        out.tracks.resize(grid_line_limit);
        out.auto_first = std::min(out.auto_first, grid_line_limit);
        out.auto_count = std::min(out.auto_count, grid_line_limit - out.auto_first);
    }
    return out;
}

namespace {

// Areas in flow-relative terms: `across` is the axis the cursor walks first (columns for row flow).
struct FlowArea {
    int a0, a1, d0, d1;
};

class Occupancy {
public:
    bool overlaps(int a0, int a1, int d0, int d1) const {
        for (const FlowArea& f : placed_)
            if (a0 < f.a1 && f.a0 < a1 && d0 < f.d1 && f.d0 < d1) return true;
        return false;
    }
    void add(const FlowArea& f) { placed_.push_back(f); }

private:
    std::vector<FlowArea> placed_;
};

}  // namespace

std::vector<Area> place_items(const std::vector<AxisPlacement>& cols, const std::vector<AxisPlacement>& rows,
                              int explicit_cols, int explicit_rows, GridAutoFlow flow) {
    bool row_flow = flow == GridAutoFlow::Row;
    const std::vector<AxisPlacement>& across = row_flow ? cols : rows;
    const std::vector<AxisPlacement>& down = row_flow ? rows : cols;
    int explicit_across = row_flow ? explicit_cols : explicit_rows;
    std::size_t n = cols.size();
    std::vector<FlowArea> areas(n);
    std::vector<bool> placed(n, false);
    Occupancy occupancy;

    int across_min = 0, across_max = explicit_across, down_min = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (across[i].definite) {
            across_min = std::min(across_min, across[i].start);
            across_max = std::max(across_max, across[i].end);
        }
        if (down[i].definite) down_min = std::min(down_min, down[i].start);
    }

    // 1. Items placed in both axes.
    for (std::size_t i = 0; i < n; ++i) {
        if (across[i].definite && down[i].definite) {
            areas[i] = {across[i].start, across[i].end, down[i].start, down[i].end};
            occupancy.add(areas[i]);
            placed[i] = true;
        }
    }
    // 2. Items locked to a row (for row flow): the first free columns past earlier ones of that row.
    std::map<int, int> row_cursor;
    for (std::size_t i = 0; i < n; ++i) {
        if (placed[i] || !down[i].definite) continue;
        int d0 = down[i].start, d1 = down[i].end, span = across[i].span;
        auto it = row_cursor.find(d0);
        int a = it == row_cursor.end() ? across_min : it->second;
        while (occupancy.overlaps(a, a + span, d0, d1))
            ++a;
        areas[i] = {a, a + span, d0, d1};
        occupancy.add(areas[i]);
        placed[i] = true;
        row_cursor[d0] = a + span;
        across_max = std::max(across_max, a + span);
    }
    // 3. The implicit grid is wide enough for the widest auto item.
    for (std::size_t i = 0; i < n; ++i)
        if (!placed[i] && !across[i].definite) across_max = std::max(across_max, across_min + across[i].span);

    // 4. The rest, by the cursor.
    int cursor_a = across_min, cursor_d = down_min;
    for (std::size_t i = 0; i < n; ++i) {
        if (placed[i]) continue;
        int span_d = down[i].span;
        if (across[i].definite) {
            int a0 = across[i].start, a1 = across[i].end;
            if (a0 < cursor_a) ++cursor_d;
            cursor_a = a0;
            while (occupancy.overlaps(a0, a1, cursor_d, cursor_d + span_d))
                ++cursor_d;
            areas[i] = {a0, a1, cursor_d, cursor_d + span_d};
        } else {
            int span_a = across[i].span;
            for (;;) {
                bool found = false;
                while (cursor_a + span_a <= across_max) {
                    if (!occupancy.overlaps(cursor_a, cursor_a + span_a, cursor_d, cursor_d + span_d)) {
                        found = true;
                        break;
                    }
                    ++cursor_a;
                }
                if (found) break;
                ++cursor_d;
                cursor_a = across_min;
            }
            areas[i] = {cursor_a, cursor_a + span_a, cursor_d, cursor_d + span_d};
        }
        occupancy.add(areas[i]);
        placed[i] = true;
    }

    std::vector<Area> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const FlowArea& f = areas[i];
        out[i] = row_flow ? Area{f.a0, f.a1, f.d0, f.d1} : Area{f.d0, f.d1, f.a0, f.a1};
    }
    return out;
}

}  // namespace vorlin_flexgrid::detail
