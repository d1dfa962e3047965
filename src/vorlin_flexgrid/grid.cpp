// The grid algorithm: the implicit grid, track sizing (intrinsic contributions, maximizing, flexible
// tracks, stretching), content alignment, item alignment, and absolutely positioned children.
#include <algorithm>
#include <cmath>
#include <vector>

#include "vorlin_flexgrid/detail/alignment.hpp"
#include "vorlin_flexgrid/detail/engine.hpp"
#include "vorlin_flexgrid/detail/grid_placement.hpp"
#include "vorlin_flexgrid/detail/grid_tracks.hpp"

namespace vorlin_flexgrid::detail {
namespace {

using BK = TrackBreadth::Kind;

struct GridItem {
    std::uint32_t node = 0;
    const Style* style = nullptr;
    int start[2] = {0, 0};  // track indices in the implicit grid, per axis (0: columns, 1: rows)
    int end[2] = {1, 1};
    Edges<float> margin{};
    bool auto_margin[4] = {false, false, false, false};  // left, right, top, bottom
    Align justify = Align::Stretch;
    Align align = Align::Stretch;
    bool crosses_flexible[2] = {false, false};
    bool crosses_auto_min[2] = {false, false};
    // Contributions per axis (outer sizes), filled when the axis is sized.
    float min_content[2] = {0, 0};
    float max_content[2] = {0, 0};
    float minimum[2] = {0, 0};
    std::optional<float> baseline;
    float row_height = 0;  // the border-box height measured for row sizing

    float margins(int axis) const { return axis == 0 ? margin.left + margin.right : margin.top + margin.bottom; }
};

class GridAlgorithm {
public:
    GridAlgorithm(Engine& engine, std::uint32_t index) : engine_(engine), index_(index), s_(engine.style(index)) {}

    // Sets up the grid for a container of the given content width (nullopt while sizing intrinsically)
    // and height.
    void setup(std::optional<float> inner_w, std::optional<float> inner_h, const Edges<float>& pb, float min_w,
               float max_w, float min_h, float max_h) {
        inner_w_ = inner_w;
        inner_h_ = inner_h;
        pb_ = pb;
        gap_[0] = std::max(0.0f, resolve_or(s_.gap.width, inner_w, 0));
        gap_[1] = std::max(0.0f, resolve_or(s_.gap.height, inner_h, 0));

        // Auto repetitions count against the definite size, else the max size, else the min size.
        auto repeat_space = [](std::optional<float> inner, float pb_sum, float mn, float mx,
                               bool& fill_min) -> std::optional<float> {
            fill_min = false;
            if (inner) return inner;
            if (std::isfinite(mx)) return std::max(0.0f, mx - pb_sum);
            if (mn > 0) {
                fill_min = true;
                return std::max(0.0f, mn - pb_sum);
            }
            return std::nullopt;
        };
        bool fill_min_w = false, fill_min_h = false;
        auto space_w = repeat_space(inner_w, horizontal(pb), min_w, max_w, fill_min_w);
        auto space_h = repeat_space(inner_h, vertical(pb), min_h, max_h, fill_min_h);
        explicit_[0] = expand_tracks(s_.grid_template_columns, space_w, fill_min_w, gap_[0]);
        explicit_[1] = expand_tracks(s_.grid_template_rows, space_h, fill_min_h, gap_[1]);
        int ncols = static_cast<int>(explicit_[0].tracks.size());
        int nrows = static_cast<int>(explicit_[1].tracks.size());

        std::vector<AxisPlacement> cols, rows;
        for (NodeId c : engine_.children(index_)) {
            const Style& cs = engine_.style(c.index);
            if (set_aside(c.index, cs, hidden_, absolutes_)) continue;
            GridItem it;
            it.node = c.index;
            it.style = &cs;
            it.margin = resolve_margins(cs.margin, inner_w_);
            it.auto_margin[0] = cs.margin.left.is_auto();
            it.auto_margin[1] = cs.margin.right.is_auto();
            it.auto_margin[2] = cs.margin.top.is_auto();
            it.auto_margin[3] = cs.margin.bottom.is_auto();
            it.justify = cs.justify_self == Align::Normal ? s_.justify_items : cs.justify_self;
            it.align = cs.align_self == Align::Normal ? s_.align_items : cs.align_self;
            if (it.justify == Align::Normal) it.justify = Align::Stretch;
            if (it.align == Align::Normal) it.align = Align::Stretch;
            items_.push_back(it);
            cols.push_back(resolve_axis_placement(cs.grid_column, ncols));
            rows.push_back(resolve_axis_placement(cs.grid_row, nrows));
        }
        std::vector<Area> areas = place_items(cols, rows, ncols, nrows, s_.grid_auto_flow);

        // The implicit grid spans the explicit one and every placed item.
        int lo[2] = {0, 0}, hi[2] = {ncols, nrows};
        for (const Area& a : areas) {
            lo[0] = std::min(lo[0], a.col_start);
            hi[0] = std::max(hi[0], a.col_end);
            lo[1] = std::min(lo[1], a.row_start);
            hi[1] = std::max(hi[1], a.row_end);
        }
        for (int axis = 0; axis < 2; ++axis) {
            offset_[axis] = -lo[axis];
            const std::vector<TrackSize>& autos = axis == 0 ? s_.grid_auto_columns : s_.grid_auto_rows;
            const ExpandedTracks& ex = explicit_[axis];
            int n_explicit = static_cast<int>(ex.tracks.size());
            tracks_[axis].clear();
            tracks_[axis].reserve(static_cast<std::size_t>(hi[axis] - lo[axis]));
            for (int j = lo[axis]; j < hi[axis]; ++j) {
                TrackSize ts{TrackBreadth::auto_(), TrackBreadth::auto_()};
                if (j >= 0 && j < n_explicit) {
                    ts = ex.tracks[static_cast<std::size_t>(j)];
                } else if (!autos.empty()) {
                    int m = static_cast<int>(autos.size());
                    int k = j < 0 ? ((j % m) + m) % m : (j - n_explicit) % m;
                    ts = autos[static_cast<std::size_t>(k)];
                }
                Track t;
                t.given = ts;
                t.min = ts.min;
                t.max = ts.max;
                tracks_[axis].push_back(t);
            }
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            GridItem& it = items_[i];
            it.start[0] = areas[i].col_start + offset_[0];
            it.end[0] = areas[i].col_end + offset_[0];
            it.start[1] = areas[i].row_start + offset_[1];
            it.end[1] = areas[i].row_end + offset_[1];
        }
        // auto-fit: repeated tracks that hold no item collapse.
        for (int axis = 0; axis < 2; ++axis) {
            const ExpandedTracks& ex = explicit_[axis];
            if (!ex.auto_fit) continue;
            for (int j = ex.auto_first; j < ex.auto_first + ex.auto_count; ++j) {
                int t = j + offset_[axis];
                bool used = false;
                for (const GridItem& it : items_)
                    if (it.start[axis] <= t && t < it.end[axis]) used = true;
                if (!used) tracks_[axis][static_cast<std::size_t>(t)].collapsed = true;
            }
        }
        for (GridItem& it : items_) {
            for (int axis = 0; axis < 2; ++axis) {
                for (int t = it.start[axis]; t < it.end[axis]; ++t) {
                    const Track& tr = tracks_[axis][static_cast<std::size_t>(t)];
                    if (tr.flexible()) it.crosses_flexible[axis] = true;
                    if (tr.min.kind == BK::Auto) it.crosses_auto_min[axis] = true;
                }
            }
        }
    }

    // Sizes the tracks of one axis. `available`: the content size when definite; `sizing`: whether
    // the container is being sized under a content constraint.
    void size_tracks(int axis, std::optional<float> available, Sizing sizing, float min_size, float max_size) {
        TrackSizer sizer(tracks_[axis], gap_[axis]);
        sizer.reset(available);
        compute_contributions(axis);
        if (axis == 1) add_baseline_shims();
        std::vector<TrackItem> spans;
        spans.reserve(items_.size());
        for (const GridItem& it : items_)
            spans.push_back({it.start[axis], it.end[axis], it.crosses_flexible[axis], it.min_content[axis],
                             it.max_content[axis], it.minimum[axis]});
        sizer.size(spans, available, sizing, min_size, max_size, axis == 0 ? s_.justify_content : s_.align_content);
    }

    float tracks_total(int axis) { return TrackSizer(tracks_[axis], gap_[axis]).total(); }

    LayoutOutput layout(const ContainerSize& cs, bool perform) {
        float inner_w = *inner_w_;
        float pb_v = vertical(pb_);
        size_tracks(0, inner_w, Sizing::Layout, 0, infinity);
        float min_h = std::max(0.0f, cs.min_height - pb_v);
        float max_h = std::max(0.0f, cs.max_height - pb_v);
        size_tracks(1, inner_h_, Sizing::Layout, inner_h_ ? 0.0f : min_h, inner_h_ ? infinity : max_h);
        float height = finish_height(cs, tracks_total(1));
        float inner_h = height - pb_v;
        // An auto height comes from the rows; the rows are then sized again against it, which
        // resolves percentages and fr against the height the grid took.
        if (!inner_h_) size_tracks(1, inner_h, Sizing::Layout, 0, infinity);
        // Percent row gaps against an auto height resolve once the height is known.
        if (!inner_h_ && s_.gap.height.kind == Dimension::Kind::Percent)
            gap_[1] = std::max(0.0f, s_.gap.height.value * inner_h);
        position_tracks(0, inner_w, pb_.left, s_.justify_content);
        position_tracks(1, inner_h, pb_.top, s_.align_content);

        LayoutOutput out;
        out.width = cs.width;
        out.height = height;
        place(perform, out);
        if (perform) place_absolutes(cs, height);
        return out;
    }

    IntrinsicWidths intrinsic(const Edges<float>& pb) {
        IntrinsicWidths iw;
        size_tracks(0, std::nullopt, Sizing::MinContent, 0, infinity);
        iw.min_content = tracks_total(0) + horizontal(pb);
        size_tracks(0, std::nullopt, Sizing::MaxContent, 0, infinity);
        iw.max_content = tracks_total(0) + horizontal(pb);
        iw.max_content = std::max(iw.max_content, iw.min_content);
        return iw;
    }

private:
    float span_size(int axis, int start, int end) {
        return TrackSizer(tracks_[axis], gap_[axis]).span_size(start, end);
    }

    // The item's layout input for its area (width known when stretched, else fit-content).
    LayoutInput item_input(const GridItem& it, float area_w, std::optional<float> area_h, bool perform,
                           bool stretch_height) const {
        const Style& cs = *it.style;
        LayoutInput in;
        in.pct_width = area_w;
        in.pct_height = area_h;
        in.avail_width = AvailableSpace::definite(std::max(0.0f, area_w - it.margins(0)));
        in.avail_height =
            area_h ? AvailableSpace::definite(std::max(0.0f, *area_h - it.margins(1))) : AvailableSpace::max_content();
        Edges<float> pb = resolve_edges(cs.padding, area_w) + resolve_edges(cs.border, area_w);
        if (it.justify == Align::Stretch && cs.size.width.is_auto() && !it.auto_margin[0] && !it.auto_margin[1]) {
            MinMax mw = resolve_min_max(cs.min_size.width, cs.max_size.width, area_w);
            in.known_width = std::max(horizontal(pb), clamp_size(area_w - it.margins(0), mw.min, mw.max));
        }
        if (stretch_height && area_h && it.align == Align::Stretch && cs.size.height.is_auto() && !it.auto_margin[2] &&
            !it.auto_margin[3]) {
            MinMax mh = resolve_min_max(cs.min_size.height, cs.max_size.height, area_h);
            in.known_height = std::max(vertical(pb), clamp_size(*area_h - it.margins(1), mh.min, mh.max));
        }
        in.perform_layout = perform;
        return in;
    }

    void compute_contributions(int axis) {
        for (GridItem& it : items_) {
            const Style& cs = *it.style;
            float margins = it.margins(axis);
            Edges<float> pb = resolve_edges(cs.padding, std::nullopt) + resolve_edges(cs.border, std::nullopt);
            float pb_axis = axis == 0 ? horizontal(pb) : vertical(pb);
            Dimension size = axis == 0 ? cs.size.width : cs.size.height;
            Dimension min_size = axis == 0 ? cs.min_size.width : cs.min_size.height;
            Dimension max_size = axis == 0 ? cs.max_size.width : cs.max_size.height;
            float max_px = resolve_or(max_size, std::nullopt, infinity);
            float content_min = 0;  // border box, own size unapplied
            if (axis == 0) {
                IntrinsicWidths c = engine_.width_contribution(it.node);
                it.min_content[0] = c.min_content;
                it.max_content[0] = c.max_content;
                content_min = engine_.intrinsic_widths(it.node).min_content;
            } else {
                float area_w = span_size(0, it.start[0], it.end[0]);
                LayoutOutput out = engine_.compute(it.node, item_input(it, area_w, std::nullopt, false, false));
                it.row_height = out.height;
                it.baseline = out.first_baseline;
                it.min_content[1] = it.max_content[1] = out.height + margins;
                LayoutInput content = item_input(it, area_w, std::nullopt, false, false);
                content.content_height = true;
                content_min = engine_.compute(it.node, content).height;
            }
            // The minimum contribution: the outer size at the item's used minimum size when its size
            // is auto, else its min-content contribution.
            if (resolve(size, std::nullopt)) {
                it.minimum[axis] = it.min_content[axis];
            } else if (auto mn = resolve(min_size, std::nullopt); mn && !min_size.is_auto()) {
                it.minimum[axis] = std::max(pb_axis, std::min(*mn, std::max(*mn, max_px))) + margins;
            } else if (min_size.is_auto() && it.crosses_auto_min[axis] &&
                       (it.end[axis] - it.start[axis] == 1 || !it.crosses_flexible[axis])) {
                it.minimum[axis] = std::max(pb_axis, std::min(content_min, max_px)) + margins;
            } else {
                it.minimum[axis] = pb_axis + margins;
            }
        }
    }

    // Baseline-aligned items of a row contribute their height plus the shim that aligns them.
    void add_baseline_shims() {
        std::vector<float> ascent(tracks_[1].size(), 0.0f);
        auto aligned = [](const GridItem& it) {
            return it.align == Align::Baseline && !it.auto_margin[2] && !it.auto_margin[3];
        };
        auto item_ascent = [](const GridItem& it) {
            return it.margin.top + (it.baseline ? *it.baseline : it.row_height);
        };
        for (const GridItem& it : items_)
            if (aligned(it)) {
                float& a = ascent[static_cast<std::size_t>(it.start[1])];
                a = std::max(a, item_ascent(it));
            }
        for (GridItem& it : items_) {
            if (!aligned(it)) continue;
            float shim = ascent[static_cast<std::size_t>(it.start[1])] - item_ascent(it);
            it.min_content[1] += shim;
            it.max_content[1] += shim;
            it.minimum[1] += shim;
        }
    }

    // Track start positions in the container's border-box space, after content alignment.
    void position_tracks(int axis, float inner, float origin, Distribute d) {
        std::vector<Track>& tracks = tracks_[axis];
        std::size_t visible = 0;
        for (const Track& t : tracks)
            if (!t.collapsed) ++visible;
        float free = inner - tracks_total(axis);
        Distribution dist = distribute(d, free, visible, false);
        positions_[axis].assign(tracks.size() + 1, 0.0f);
        float pos = origin + dist.leading;
        bool first = true;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const Track& t = tracks[i];
            if (t.collapsed) {
                positions_[axis][i] = pos;
                continue;
            }
            if (!first) pos += gap_[axis] + dist.between;
            first = false;
            positions_[axis][i] = pos;
            pos += t.base;
        }
        positions_[axis][tracks.size()] = pos;
    }

    float track_end(int axis, int t) const {
        return positions_[axis][static_cast<std::size_t>(t)] + tracks_[axis][static_cast<std::size_t>(t)].base;
    }

    // The box of an item's grid area: its top-left corner and its size, never negative.
    struct AreaBox {
        float x, y, width, height;
    };
    AreaBox area_box(const GridItem& it) const {
        float x0 = positions_[0][static_cast<std::size_t>(it.start[0])];
        float y0 = positions_[1][static_cast<std::size_t>(it.start[1])];
        return {x0, y0, std::max(0.0f, track_end(0, it.end[0] - 1) - x0),
                std::max(0.0f, track_end(1, it.end[1] - 1) - y0)};
    }

    static float align_offset(Align a, float free) {
        switch (a) {
            case Align::End:
            case Align::FlexEnd:
                return free;
            case Align::Center:
                return free / 2;
            default:
                return 0;
        }
    }

    void place(bool perform, LayoutOutput& out) {
        // Baselines of baseline-aligned items, shared per row.
        std::vector<float> row_ascent(tracks_[1].size(), 0.0f);
        struct Placed {
            float x, y, w, h;
            std::optional<float> baseline;
        };
        std::vector<Placed> placed(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            GridItem& it = items_[i];
            const auto [x0, y0, area_w, area_h] = area_box(it);
            LayoutOutput o = engine_.compute(it.node, item_input(it, area_w, area_h, false, true));
            placed[i] = {x0, y0, o.width, o.height, o.first_baseline};
            float free_x = area_w - o.width - it.margins(0);
            float free_y = area_h - o.height - it.margins(1);
            float dx = 0, dy = 0;
            if (it.auto_margin[0] || it.auto_margin[1]) {
                if (free_x > 0)
                    dx = it.auto_margin[0] && it.auto_margin[1] ? free_x / 2 : (it.auto_margin[0] ? free_x : 0);
            } else {
                dx = align_offset(it.justify, free_x);
            }
            if (it.auto_margin[2] || it.auto_margin[3]) {
                if (free_y > 0)
                    dy = it.auto_margin[2] && it.auto_margin[3] ? free_y / 2 : (it.auto_margin[2] ? free_y : 0);
            } else {
                dy = align_offset(it.align, free_y);
            }
            placed[i].x = x0 + dx + it.margin.left;
            placed[i].y = y0 + dy + it.margin.top;
            if (it.align == Align::Baseline && !it.auto_margin[2] && !it.auto_margin[3]) {
                float b = it.margin.top + (o.first_baseline ? *o.first_baseline : o.height);
                auto& a = row_ascent[static_cast<std::size_t>(it.start[1])];
                a = std::max(a, b);
            }
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const GridItem& it = items_[i];
            if (it.align != Align::Baseline || it.auto_margin[2] || it.auto_margin[3]) continue;
            float b = it.margin.top + (placed[i].baseline ? *placed[i].baseline : placed[i].h);
            placed[i].y = positions_[1][static_cast<std::size_t>(it.start[1])] +
                          row_ascent[static_cast<std::size_t>(it.start[1])] - b + it.margin.top;
        }
        // The container's baseline: the first row's first baseline-aligned item, else its first item.
        int first_row = -1;
        for (const GridItem& it : items_)
            if (first_row < 0 || it.start[1] < first_row) first_row = it.start[1];
        const GridItem* pick = nullptr;
        std::size_t pick_index = 0;
        for (int pass = 0; pass < 2 && !pick; ++pass)
            for (std::size_t i = 0; i < items_.size(); ++i) {
                const GridItem& it = items_[i];
                bool aligned = it.align == Align::Baseline && !it.auto_margin[2] && !it.auto_margin[3];
                if (it.start[1] != first_row || (pass == 0 && !aligned)) continue;
                if (!pick || it.start[0] < pick->start[0]) {
                    pick = &it;
                    pick_index = i;
                }
            }
        if (pick) {
            const Placed& p = placed[pick_index];
            out.first_baseline = p.y + (p.baseline ? *p.baseline : p.h);
        }
        if (!perform) return;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const GridItem& it = items_[i];
            const AreaBox area = area_box(it);
            LayoutOutput o = engine_.compute(it.node, item_input(it, area.width, area.height, true, true));
            float x = placed[i].x, y = placed[i].y;
            offset_relative(it.style->inset, area.width, area.height, x, y);
            engine_.set_layout(it.node, x, y, o.width, o.height);
        }
        for (std::uint32_t h : hidden_)
            engine_.hide_subtree(h);
    }

    // An edge of an absolutely positioned child's containing block along one axis: a grid line when
    // it exists, else the padding edge.
    std::pair<float, float> absolute_span(int axis, const GridPlacement& p, float pad_start, float pad_end) const {
        int n_explicit = static_cast<int>(explicit_[axis].tracks.size());
        AxisPlacement r = resolve_axis_placement(p, n_explicit);
        float a = pad_start, b = pad_end;
        if (!r.definite) return {a, b};
        int count = static_cast<int>(tracks_[axis].size());
        using K = GridLine::Kind;
        // An auto side (or a span against an auto side) is the padding edge.
        bool start_auto = p.start.kind == K::Auto || (p.start.kind == K::Span && p.end.kind != K::Line);
        bool end_auto = p.end.kind == K::Auto || (p.end.kind == K::Span && p.start.kind != K::Line);
        int s = r.start + offset_[axis], e = r.end + offset_[axis];
        // positions_ holds count + 1 entries: the last is the end of the last track.
        if (!start_auto && s >= 0 && s <= count) a = positions_[axis][static_cast<std::size_t>(s)];
        if (!end_auto && e >= 0 && e <= count) b = e > 0 ? track_end(axis, e - 1) : positions_[axis][0];
        return {a, b};
    }

    void place_absolutes(const ContainerSize& cs, float height) {
        const Edges<float>& border = cs.border;
        for (std::uint32_t child : absolutes_) {
            const Style& st = engine_.style(child);
            auto [x0, x1] = absolute_span(0, st.grid_column, border.left, cs.width - border.right);
            auto [y0, y1] = absolute_span(1, st.grid_row, border.top, height - border.bottom);
            float cb_w = std::max(0.0f, x1 - x0), cb_h = std::max(0.0f, y1 - y0);
            Align justify = st.justify_self == Align::Normal ? s_.justify_items : st.justify_self;
            Align align = st.align_self == Align::Normal ? s_.align_items : st.align_self;
            auto static_x = [&](const AbsoluteResult& r) {
                float free = cb_w - r.width - r.margin.left - r.margin.right;
                return x0 + align_offset(justify, free) + r.margin.left;
            };
            auto static_y = [&](const AbsoluteResult& r) {
                float free = cb_h - r.height - r.margin.top - r.margin.bottom;
                return y0 + align_offset(align, free) + r.margin.top;
            };
            engine_.place_absolute(child, x0, y0, cb_w, cb_h, static_x, static_y);
        }
    }

    Engine& engine_;
    std::uint32_t index_;
    const Style& s_;
    std::optional<float> inner_w_, inner_h_;
    Edges<float> pb_{};
    float gap_[2] = {0, 0};
    ExpandedTracks explicit_[2];
    int offset_[2] = {0, 0};
    std::vector<Track> tracks_[2];
    std::vector<float> positions_[2];
    std::vector<GridItem> items_;
    std::vector<std::uint32_t> absolutes_;
    std::vector<std::uint32_t> hidden_;
};

}  // namespace

LayoutOutput grid_layout(Engine& engine, std::uint32_t index, const ContainerSize& size, bool perform_layout) {
    GridAlgorithm grid(engine, index);
    Edges<float> pb = size.padding + size.border;
    float inner_w = std::max(0.0f, size.width - horizontal(pb));
    std::optional<float> inner_h;
    if (size.height) inner_h = std::max(0.0f, *size.height - vertical(pb));
    grid.setup(inner_w, inner_h, pb, 0, infinity, size.min_height, size.max_height);
    return grid.layout(size, perform_layout);
}

IntrinsicWidths grid_intrinsic_widths(Engine& engine, std::uint32_t index) {
    const Style& s = engine.style(index);
    Edges<float> pb = resolve_edges(s.padding, std::nullopt) + resolve_edges(s.border, std::nullopt);
    MinMax mw = resolve_min_max(s.min_size.width, s.max_size.width, std::nullopt);
    MinMax mh = resolve_min_max(s.min_size.height, s.max_size.height, std::nullopt);
    std::optional<float> inner_h;
    if (auto h = resolve(s.size.height, std::nullopt))
        inner_h = std::max(0.0f, clamp_size(*h, mh.min, mh.max) - vertical(pb));
    GridAlgorithm grid(engine, index);
    std::optional<float> inner_w;
    if (auto w = resolve(s.size.width, std::nullopt))
        inner_w = std::max(0.0f, clamp_size(*w, mw.min, mw.max) - horizontal(pb));
    grid.setup(inner_w, inner_h, pb, mw.min, mw.max, mh.min, mh.max);
    return grid.intrinsic(pb);
}

}  // namespace vorlin_flexgrid::detail
