// Grid line resolution, auto repetition counts and the placement of items.
#include "vorlin_flexgrid/detail/grid_placement.hpp"

#include <gtest/gtest.h>

namespace vorlin_flexgrid::detail {
namespace {

TEST(GridPlacement, ResolvesLinesSpansAndAutos) {
    struct Case {
        const char* name;
        GridPlacement p;
        AxisPlacement want;
    };
    using L = GridLine;
    // Three explicit tracks: lines 0..3 in explicit coordinates.
    const Case cases[] = {
        {"auto", {L::auto_(), L::auto_()}, {false, 0, 1, 1}},
        {"line", {L::line(2), L::auto_()}, {true, 1, 2, 1}},
        {"negative line", {L::line(-1), L::auto_()}, {true, 3, 4, 1}},
        {"line to line", {L::line(1), L::line(3)}, {true, 0, 2, 2}},
        {"swapped lines", {L::line(3), L::line(1)}, {true, 0, 2, 2}},
        {"equal lines", {L::line(2), L::line(2)}, {true, 1, 2, 1}},
        {"line and span", {L::line(2), L::span(2)}, {true, 1, 3, 2}},
        {"span to line", {L::span(2), L::line(-1)}, {true, 1, 3, 2}},
        {"span before the grid", {L::span(5), L::line(1)}, {true, -5, 0, 5}},
        {"auto to line", {L::auto_(), L::line(2)}, {true, 0, 1, 1}},
        {"span alone", {L::span(3), L::auto_()}, {false, 0, 1, 3}},
        {"auto and span", {L::auto_(), L::span(2)}, {false, 0, 1, 2}},
        {"huge line clamped", {L::line(50000), L::auto_()}, {true, grid_line_limit - 1, grid_line_limit, 1}},
        {"huge span clamped", {L::span(50000), L::auto_()}, {false, 0, 1, grid_line_limit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AxisPlacement r = resolve_axis_placement(c.p, 3);
        EXPECT_EQ(r.definite, c.want.definite);
        EXPECT_EQ(r.span, c.want.span);
        if (c.want.definite) {
            EXPECT_EQ(r.start, c.want.start);
            EXPECT_EQ(r.end, c.want.end);
        }
    }
}

TEST(GridPlacement, CountsAutoRepetitions) {
    TrackEntry fill{TrackEntry::Repeat::AutoFill, 1, {TrackSize::single(TrackBreadth::points(40))}};
    TrackEntry fixed = TrackEntry::single(TrackSize::single(TrackBreadth::points(40)));
    struct Case {
        const char* name;
        std::vector<TrackEntry> list;
        std::optional<float> space;
        bool fill_min;
        float gap;
        std::size_t tracks;
    };
    const Case cases[] = {
        {"fits exactly", {fill}, 120, false, 0, 3},
        {"rounds down", {fill}, 119, false, 0, 2},
        {"gaps count", {fill}, 120, false, 10, 2},
        {"at least one", {fill}, 5, false, 0, 1},
        {"no space: one", {fill}, std::nullopt, false, 0, 1},
        {"other tracks first", {fixed, fill}, 120, false, 0, 3},
        {"a minimum rounds up", {fill}, 90, true, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpandedTracks ex = expand_tracks(c.list, c.space, c.fill_min, c.gap);
        EXPECT_EQ(ex.tracks.size(), c.tracks);
    }
    TrackEntry fit = fill;
    fit.repeat = TrackEntry::Repeat::AutoFit;
    ExpandedTracks ex = expand_tracks({fixed, fit}, 200, false, 0);
    EXPECT_TRUE(ex.auto_fit);
    EXPECT_EQ(ex.auto_first, 1);
    EXPECT_EQ(ex.auto_count, 4);

    // Repetitions past the line limit are cut, and the auto-fit range with them.
    TrackEntry many{TrackEntry::Repeat::Count, 9995, {TrackSize::single(TrackBreadth::points(0))}};
    TrackEntry ten_fit{TrackEntry::Repeat::AutoFit, 1,
                       std::vector<TrackSize>(10, TrackSize::single(TrackBreadth::points(0)))};
    ExpandedTracks cut = expand_tracks({many, ten_fit}, 200, false, 0);
    EXPECT_EQ(cut.tracks.size(), static_cast<std::size_t>(grid_line_limit));
    EXPECT_EQ(cut.auto_first, 9995);
    EXPECT_EQ(cut.auto_count, grid_line_limit - 9995);
}

TEST(GridPlacement, PlacesAutoItemsAroundFixedOnes) {
    // Three columns; item 0 fixed at row 1 column 2; item 1 spans two columns; item 2 is locked to
    // column 1; the rest flow.
    std::vector<AxisPlacement> cols = {
        {true, 1, 2, 1}, {false, 0, 1, 2}, {true, 0, 1, 1}, {false, 0, 1, 1}, {false, 0, 1, 1}};
    std::vector<AxisPlacement> rows(5);
    rows[0] = {true, 0, 1, 1};
    std::vector<Area> a = place_items(cols, rows, 3, 0, GridAutoFlow::Row);
    auto at = [](int c0, int c1, int r0, int r1) { return Area{c0, c1, r0, r1}; };
    auto same = [](const Area& x, const Area& y) {
        return x.col_start == y.col_start && x.col_end == y.col_end && x.row_start == y.row_start &&
               x.row_end == y.row_end;
    };
    EXPECT_TRUE(same(a[0], at(1, 2, 0, 1)));
    EXPECT_TRUE(same(a[1], at(0, 2, 1, 2)));  // no room in row 0 for two columns
    EXPECT_TRUE(same(a[2], at(0, 1, 2, 3)));  // column locked, behind the cursor: next row
    EXPECT_TRUE(same(a[3], at(1, 2, 2, 3)));
    EXPECT_TRUE(same(a[4], at(2, 3, 2, 3)));

    // Column flow fills columns first.
    std::vector<AxisPlacement> autos(3);
    std::vector<Area> b = place_items(autos, autos, 0, 2, GridAutoFlow::Column);
    EXPECT_TRUE(same(b[0], at(0, 1, 0, 1)));
    EXPECT_TRUE(same(b[1], at(0, 1, 1, 2)));
    EXPECT_TRUE(same(b[2], at(1, 2, 0, 1)));
}

}  // namespace
}  // namespace vorlin_flexgrid::detail
