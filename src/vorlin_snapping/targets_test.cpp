// Edge and centre lines of measured layers, and the line order the index expects.
#include "vorlin_snapping/targets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vorlin_snapping/sort.hpp"

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::geometry::Point;
using vorlin_snapping::axis::AxisLine;
using vorlin_snapping::sort::sort_axis_lines_by_guide;
using vorlin_snapping::targets::rectangle_targets;

using Quad = std::array<Point, 4>;

Quad box(double x0, double y0, double x1, double y1) { return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}; }

TEST(RectangleTargets, GivesEdgesThenCentresWithConsecutiveGuideIds) {
    const auto t = rectangle_targets(box(10, 20, 110, 70), 600, false, false);
    const std::vector<AxisLine> got(t.begin(), t.end());
    const std::vector<AxisLine> want = {
        {600, 10, 20, 70, 0, false},     // left
        {601, 110, 20, 70, 0, false},    // right
        {602, 20, -110, -10, 0, true},   // top, extent stored as -max x .. -min x
        {603, 70, -110, -10, 0, true},   // bottom
        {604, 60, 20, 70, 0, false},     // centre x spans the box
        {605, 45, -110, -10, 0, true},   // centre y
    };
    EXPECT_EQ(got, want);

    const auto edges = rectangle_targets(box(10, 20, 110, 70), 600, true, false);
    ASSERT_EQ(edges.count, 4u);
    EXPECT_EQ(std::vector<AxisLine>(edges.begin(), edges.end()),
              std::vector<AxisLine>(want.begin(), want.begin() + 4));
}

TEST(RectangleTargets, EdgeExtentsSpanOnlyTheCornersOnThatEdge) {
    // A diamond touches each side of its box at one corner: every edge line is a single point.
    const Quad diamond{{{50, 0}, {100, 50}, {50, 100}, {0, 50}}};
    const auto t = rectangle_targets(diamond, 0, false, false);
    struct Case { const char* name; std::size_t at; AxisLine want; };
    const Case cases[] = {
        {"left", 0, {0, 0, 50, 50, 0, false}},
        {"right", 1, {1, 100, 50, 50, 0, false}},
        {"top", 2, {2, 0, -50, -50, 0, true}},
        {"bottom", 3, {3, 100, -50, -50, 0, true}},
        {"centre x", 4, {4, 50, 0, 100, 0, false}},
        {"centre y", 5, {5, 50, -100, 0, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.lines[c.at], c.want);
    }
    // Corners off the extreme by at most 1e-6 still lie on the edge.
    const Quad skewed{{{0, 0}, {100, 0}, {100, 40}, {0.0000005, 60}}};
    const auto s = rectangle_targets(skewed, 0, true, false);
    EXPECT_EQ(s.lines[0].start, 0);
    EXPECT_EQ(s.lines[0].end, 60);
    EXPECT_EQ(s.lines[1].end, 40);
}

TEST(RectangleTargets, WholeUnitsRoundHalfAwayFromZero) {
    struct Case { const char* name; Quad quad; double left; double left_start; double top_start; double centre_x; };
    const Case cases[] = {
        {"10.5 rounds up to 11", box(10.5, 0.5, 20.25, 10.4), 11, 1, -20, 15},
        {"-10.5 rounds down to -11", box(-10.5, -0.5, -0.25, 10.6), -11, -1, -0, -5},
        {"whole values stay", box(3, 4, 5, 6), 3, 4, -5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = rectangle_targets(c.quad, 0, false, true);
        EXPECT_EQ(t.lines[0].coordinate, c.left);
        EXPECT_EQ(t.lines[0].start, c.left_start);
        EXPECT_EQ(t.lines[2].start, c.top_start);
        EXPECT_EQ(t.lines[4].coordinate, c.centre_x);
        for (const auto& line : t) {
            EXPECT_EQ(line.coordinate, std::round(line.coordinate));
            EXPECT_EQ(line.kind, 0u);
        }
    }
}

TEST(RectangleTargets, ACornerThatIsNotFiniteSpoilsEveryLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Point bad : {Point{nan, 0}, Point{0, inf}}) {
        Quad q = box(0, 0, 10, 10);
        q[2] = bad;
        for (const auto& line : rectangle_targets(q, 0, false, false)) {
            EXPECT_TRUE(std::isnan(line.coordinate));
            EXPECT_TRUE(std::isnan(line.start));
            EXPECT_TRUE(std::isnan(line.end));
        }
    }
}

TEST(SortAxisLines, OrdersByCoordinateThenGuideAndRefusesNonFinite) {
    std::vector<AxisLine> lines = {
        {7, 5, 0, 1, 0, false}, {3, 5, 0, 1, 0, false}, {9, -2, 0, 1, 0, false}, {1, 8, 0, 1, 0, false}};
    ASSERT_TRUE(sort_axis_lines_by_guide(lines));
    std::vector<std::uint64_t> ids;
    for (const auto& l : lines) ids.push_back(l.guide_id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{9, 3, 7, 1}));

    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<AxisLine> spoiled = {{2, 4, 0, 1, 0, false}, {1, bad, 0, 1, 0, false}};
        const auto sorted = sort_axis_lines_by_guide(spoiled);
        ASSERT_FALSE(sorted);
        EXPECT_EQ(sorted.error(), ErrorKind::NonFinite);
        EXPECT_EQ(spoiled[0].guide_id, 2u);  // left as it was
        EXPECT_EQ(spoiled[1].guide_id, 1u);
    }
}

}  // namespace
