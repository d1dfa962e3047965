// Building the axis index and its point and one-axis queries.
#include "vorlin_snapping/index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_snapping/sort.hpp"

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_snapping::GuideId;
using vorlin_snapping::PointAnswer;
using vorlin_snapping::status_crossing;
using vorlin_snapping::axis::AxisLine;
using namespace vorlin_snapping::index;
using namespace vorlin_snapping::scalar;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const Rect everywhere{-1e6, -1e6, 1e6, 1e6};

// A vertical line x = c spanning y in [y0, y1].
AxisLine v(GuideId id, double c, double y0 = -1000, double y1 = 1000, std::uint32_t kind = 0) {
    return {id, c, y0, y1, kind, false};
}
// A horizontal line y = c spanning x in [x0, x1], stored negated.
AxisLine h(GuideId id, double c, double x0 = -1000, double x1 = 1000, std::uint32_t kind = 0) {
    return {id, c, -x1, -x0, kind, true};
}

AxisIndex build(std::vector<AxisLine> horizontal, std::vector<AxisLine> vertical) {
    auto index = AxisIndex::from_sorted(std::move(horizontal), std::move(vertical));
    EXPECT_TRUE(index) << "index refused";
    return index ? std::move(*index) : AxisIndex{};
}

TEST(AxisIndexFromSorted, RefusesBadLinesAndRepeatedIds) {
    struct Case { const char* name; std::vector<AxisLine> horizontal; std::vector<AxisLine> vertical; ErrorKind want; };
    const Case cases[] = {
        {"vertical line in the horizontal list", {h(1, 0), v(2, 5)}, {}, ErrorKind::InvalidPolicy},
        {"horizontal line in the vertical list", {}, {h(1, 0)}, ErrorKind::InvalidPolicy},
        {"NaN coordinate", {}, {v(1, nan)}, ErrorKind::InvalidPolicy},
        {"infinite coordinate", {h(1, inf)}, {}, ErrorKind::InvalidPolicy},
        {"start after end", {}, {v(1, 0, 5, 4)}, ErrorKind::InvalidPolicy},
        {"NaN extent", {}, {v(1, 0, nan, 4)}, ErrorKind::InvalidPolicy},
        {"coordinates out of order", {}, {v(1, 5), v(2, 4)}, ErrorKind::InvalidPolicy},
        {"ids out of order at one coordinate", {h(2, 5), h(1, 5)}, {}, ErrorKind::InvalidPolicy},
        {"id twice in one list", {}, {v(1, 4), v(1, 5)}, ErrorKind::DuplicateId},
        {"id twice at one coordinate", {}, {v(1, 4), v(1, 4)}, ErrorKind::DuplicateId},
        {"id in both lists", {h(3, 0)}, {v(3, 0)}, ErrorKind::DuplicateId},
        {"id twice among sparse ids", {h(1'000'000, 0)}, {v(5'000'000, 1), v(1'000'000, 2)}, ErrorKind::DuplicateId},
        {"a bad line outranks a repeated id", {h(1, 0)}, {v(1, 0, 3, 2)}, ErrorKind::InvalidPolicy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto index = AxisIndex::from_sorted(c.horizontal, c.vertical);
        ASSERT_FALSE(index);
        EXPECT_EQ(index.error(), c.want);
    }
}

TEST(AxisIndexFromSorted, FindsLinesByGuideIdInDenseAndSparseLookups) {
    struct Case { const char* name; GuideId stride; };
    // Ids up to 2 x lines + 63 use the slot table; larger ones the ordered pairs.
    const Case cases[] = {{"dense", 1}, {"dense at the limit", 11}, {"sparse", 12}, {"huge ids", GuideId{1} << 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AxisLine> horizontal = {h(0, -3), h(2 * c.stride, 4), h(4 * c.stride, 4)};
        std::vector<AxisLine> vertical = {v(5 * c.stride, 1), v(c.stride, 9)};
        const AxisIndex index = build(horizontal, vertical);
        EXPECT_EQ(index.size(), 5u);
        for (const auto& l : horizontal) {
            ASSERT_NE(index.line(l.guide_id), nullptr);
            EXPECT_EQ(*index.line(l.guide_id), l);
        }
        for (const auto& l : vertical) {
            ASSERT_NE(index.line(l.guide_id), nullptr);
            EXPECT_EQ(*index.line(l.guide_id), l);
        }
        EXPECT_EQ(index.line(3 * c.stride), nullptr);
        EXPECT_EQ(index.line(6 * c.stride), nullptr);
        EXPECT_EQ(index.line(~GuideId{0}), nullptr);
    }
    const AxisIndex none = build({}, {});
    EXPECT_EQ(none.line(0), nullptr);
    const AxisIndex largest = build({}, {v(~GuideId{0}, 0)});
    ASSERT_NE(largest.line(~GuideId{0}), nullptr);
}

ScalarQuery along_x(std::vector<Anchor> anchors, double threshold = 5, bool strict_sides = false) {
    return {std::move(anchors), {1, 0}, threshold, everywhere, strict_sides};
}

Anchor at_x(double x, AnchorClass c = AnchorClass::Other) { return {{x, 0}, c}; }

// One anchor of class Other, threshold 5, no window to speak of.
ScalarQuery toward(Point direction, Point anchor) {
    return {{{anchor, AnchorClass::Other}}, direction, 5, everywhere, false};
}

TEST(AxisIndexQueryScalar, FindsTheNearestAgreeingLine) {
    using enum AnchorClass;
    const AxisIndex index = build(
        {h(20, 40), h(21, 52), h(22, 60, -1000, 1000, 2)},
        {v(1, 90), v(2, 97), v(3, 103), v(4, 110), v(5, 110.0000005), v(6, 120, -1000, 1000, 2),
         v(7, 130, -1000, 1000, 1), v(8, 300, 50, 60)});
    struct Case { const char* name; ScalarQuery query; std::vector<GuideId> guides; double offset; double distance; };
    const Case cases[] = {
        {"anchor 100 between 97 and 103: the lower wins", along_x({at_x(100)}), {2}, -3, 3},
        {"nearest line", along_x({at_x(102)}), {3}, 1, 1},
        {"lines within 1e-6 answer together", along_x({at_x(111)}), {4, 5}, -1, 0.9999995},
        {"only kind 2 answers a centre anchor", along_x({at_x(118, Centre)}), {6}, 2, 2},
        {"a centre anchor ignores other kinds", along_x({at_x(101, Centre)}), {}, 0, 5},
        {"kind 2 answers no other anchor", along_x({at_x(121, End)}), {}, 0, 5},
        {"kind 1 answers any side without strict sides", along_x({at_x(129, End)}), {7}, 1, 1},
        {"with strict sides kind 1 answers only start anchors", along_x({at_x(129, End)}, 5, true), {}, 0, 5},
        {"with strict sides a start anchor takes kind 1", along_x({at_x(127, Start)}, 5, true), {7}, 3, 3},
        {"with strict sides a start anchor ignores kind 0", along_x({at_x(104, Start)}, 5, true), {}, 0, 5},
        {"a line at the threshold does not answer", along_x({at_x(85)}), {}, 0, 5},
        {"two anchors agreeing give both guide lists", along_x({at_x(92), at_x(112)}), {1, 4, 5}, -2, 1.9999995},
        {"the nearer anchor wins", along_x({at_x(93), at_x(108.5)}), {4, 5}, 1.5, 1.5},
        {"equal distances keep the earlier anchor", along_x({at_x(92), at_x(95)}), {1}, -2, 2},
        {"horizontal lines along y", toward({0, 1}, {0, 50}), {21}, 2, 2},
        {"a negated direction", toward({0, -1}, {0, 50}), {21}, 2, 2},
        {"a negated x direction", toward({-1, 0}, {96, 0}), {2}, 1, 1},
        {"a direction off by 1e-7", toward({1, 1e-7}, {96, 0}), {2}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = index.query_scalar(c.query);
        EXPECT_EQ(answer.guide_ids, c.guides);
        EXPECT_NEAR(answer.offset, c.offset, 1e-12);
        EXPECT_NEAR(answer.distance, c.distance, 1e-12);
        EXPECT_EQ(answer.status, c.guides.empty() ? status_nothing : status_line);
    }
}

TEST(AxisIndexQueryScalar, UnusableQueriesAnswerNothing) {
    const AxisIndex index = build({h(20, 40)}, {v(1, 100)});
    struct Case { const char* name; ScalarQuery query; };
    const Case cases[] = {
        {"threshold 0", along_x({at_x(100)}, 0)},
        {"negative threshold", along_x({at_x(100)}, -1)},
        {"NaN threshold", along_x({at_x(100)}, nan)},
        {"diagonal direction", toward({1, 1}, {100, 0})},
        {"direction 2e-6 off", toward({1, 2e-6}, {100, 0})},
        {"zero direction", toward({0, 0}, {100, 0})},
        {"NaN direction", toward({nan, 0}, {100, 0})},
        {"NaN anchor", along_x({at_x(nan)})},
        {"no anchors", along_x({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = index.query_scalar(c.query);
        EXPECT_TRUE(answer.guide_ids.empty());
        EXPECT_EQ(answer.status, status_nothing);
        EXPECT_EQ(answer.offset, 0.0);
    }
}

TEST(AxisIndexQueryScalar, OnlyLinesInsideTheWindowAnswer) {
    // Vertical line x = 100 spanning y 0..50; horizontal line y = 100 spanning x 0..50.
    const AxisIndex index = build({h(2, 100, 0, 50)}, {v(1, 100, 0, 50)});
    struct Case { const char* name; Rect window; bool vertical_answers; bool horizontal_answers; };
    const Case cases[] = {
        {"window around both", {-10, -10, 200, 200}, true, true},
        {"coordinate on the window's edge", {0, 0, 100, 100}, true, true},
        {"coordinate outside the window", {0, 0, 99, 99}, false, false},
        {"extent only touching the window", {50, 50, 200, 200}, false, false},
        {"extent overlapping the window", {49, 49, 200, 200}, true, true},
        {"window past the vertical extent", {-10, 60, 200, 200}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto vertical = index.query_scalar({{at_x(98)}, {1, 0}, 5, c.window, false});
        EXPECT_EQ(!vertical.guide_ids.empty(), c.vertical_answers);
        const auto horizontal = index.query_scalar({{{{0, 98}, AnchorClass::Other}}, {0, 1}, 5, c.window, false});
        EXPECT_EQ(!horizontal.guide_ids.empty(), c.horizontal_answers);
    }
}

PointQuery at(double x, double y, double threshold = 5, QueryAxes axes = QueryAxes::Both) {
    return {{x, y}, threshold, everywhere, axes};
}

TEST(AxisIndexQuery, PrefersCrossingsAndFoldsLines) {
    const AxisIndex index = build({h(10, 50), h(11, 80), h(12, 80)}, {v(1, 100), v(2, 130), v(3, 130)});
    struct Case { const char* name; PointQuery query; PointAnswer want; };
    const Case cases[] = {
        {"a crossing within the threshold", at(102, 53), {{1, 10}, std::hypot(-2, -3), {-2, -3}, status_crossing}},
        {"a crossing beats a nearer line", at(100.5, 54), {{1, 10}, std::hypot(-0.5, -4), {-0.5, -4}, status_crossing}},
        {"crossing beyond the threshold: the nearer line", at(104, 46.5), {{10}, 3.5, {0, 3.5}, 5}},
        {"vertical lines only", at(102, 53, 5, QueryAxes::Vertical), {{1}, 2, {-2, 0}, 5}},
        {"horizontal lines only", at(102, 53, 5, QueryAxes::Horizontal), {{10}, 3, {0, -3}, 5}},
        {"lines at one coordinate merge", at(131, 20), {{2, 3}, 1, {-1, 0}, 5}},
        {"crossings at one point merge", at(131, 79), {{2, 11, 12, 3}, std::hypot(1, 1), {-1, 1}, status_crossing}},
        {"nothing near", at(115, 65), PointAnswer::empty(5)},
        {"a line at the threshold does not answer", at(105, 65), PointAnswer::empty(5)},
        {"threshold 0", at(100, 50, 0), PointAnswer::empty(0)},
        {"NaN point", at(nan, 50), PointAnswer::empty(5)},
        {"axes outside the three", at(100, 50, 5, static_cast<QueryAxes>(3)), PointAnswer::empty(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = index.query(c.query);
        EXPECT_EQ(answer.guide_ids, c.want.guide_ids);
        EXPECT_DOUBLE_EQ(answer.distance, c.want.distance);
        EXPECT_DOUBLE_EQ(answer.offset.x, c.want.offset.x);
        EXPECT_DOUBLE_EQ(answer.offset.y, c.want.offset.y);
        EXPECT_EQ(answer.status, c.want.status);
    }
}

TEST(AxisIndexQuery, LinesWhoseExtentMissesTheWindowDoNotAnswer) {
    const AxisIndex index = build({h(10, 50, 0, 40)}, {v(1, 100, 0, 40)});
    EXPECT_EQ(index.query({{101, 51}, 5, {0, 0, 200, 200}, QueryAxes::Both}).status, status_crossing);
    EXPECT_EQ(index.query({{101, 51}, 5, {0, 45, 200, 200}, QueryAxes::Both}).guide_ids,
              std::vector<GuideId>{10});  // the vertical extent ends above the window
    EXPECT_EQ(index.query({{101, 51}, 5, {40, 40, 200, 200}, QueryAxes::Both}).status, status_nothing);
}

TEST(AxisIndexQuery, PairsTheNearestLinesOfEachAxisWhenManyAreNear) {
    // 1,000 vertical lines near the point and one horizontal line: the nearest vertical line and
    // the horizontal one still make the answer's crossing.
    std::vector<AxisLine> vertical;
    for (GuideId i = 0; i < 1000; ++i) vertical.push_back(v(i, 0.01 * static_cast<double>(i)));
    const AxisIndex few_horizontal = build({h(5000, 3)}, vertical);
    const auto answer = few_horizontal.query({{7.004, 0}, 20, everywhere, QueryAxes::Both});
    EXPECT_EQ(answer.status, status_crossing);
    EXPECT_EQ(answer.guide_ids, (std::vector<GuideId>{700, 5000}));

    // As many near lines on both axes: the nearest of each still meet.
    std::vector<AxisLine> horizontal;
    for (GuideId i = 0; i < 1000; ++i) horizontal.push_back(h(2000 + i, 0.01 * static_cast<double>(i)));
    const AxisIndex many = build(horizontal, vertical);
    const auto both = many.query({{2.003, 9.996}, 20, everywhere, QueryAxes::Both});
    EXPECT_EQ(both.guide_ids, (std::vector<GuideId>{200, 2999}));
}

// A brute-force reading of both queries over every line, for random indexes: the range walks of
// the index must find exactly what a full scan finds.
ScalarAnswer scan_scalar(const std::vector<AxisLine>& lines, const ScalarQuery& q, bool along_y) {
    ScalarAnswer running = ScalarAnswer::empty(q.threshold);
    for (const auto& anchor : q.anchors) {
        ScalarAnswer best = ScalarAnswer::empty(q.threshold);
        const double c = along_y ? anchor.point.y : anchor.point.x;
        for (const auto& l : lines) {
            const double low = along_y ? q.window.min_y : q.window.min_x;
            const double high = along_y ? q.window.max_y : q.window.max_x;
            const bool meets = along_y ? l.start < -q.window.min_x && l.end > -q.window.max_x
                                       : l.end > q.window.min_y && l.start < q.window.max_y;
            const bool centre = anchor.anchor_class == AnchorClass::Centre;
            if (!(l.coordinate >= c - q.threshold && l.coordinate < c + q.threshold)) continue;
            if (l.coordinate < low || l.coordinate > high || !meets || (l.kind == 2) != centre) continue;
            const double offset = l.coordinate - c;
            if (!best.guide_ids.empty() && std::fabs(best.offset - offset) < 1e-6) {
                best.guide_ids.push_back(l.guide_id);
                best.distance = std::min(best.distance, std::fabs(offset));
            } else if (std::fabs(offset) < best.distance) {
                best = {{l.guide_id}, std::fabs(offset), offset, status_line};
            }
        }
        reduce_scalar(running, best);
    }
    return running;
}

TEST(AxisIndexQueries, AgreeWithAScanOfEveryLine) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 2, 3, 20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        const auto coordinate = [&] { return static_cast<double>(rng() % 200) * 0.5; };  // many ties
        std::vector<AxisLine> horizontal;
        std::vector<AxisLine> vertical;
        for (GuideId id = 0; id < 150; ++id) {
            const double c = coordinate();
            const double a = coordinate() - 50;
            const double b = a + coordinate();
            const auto kind = static_cast<std::uint32_t>(rng() % 3);
            (rng() % 2 ? horizontal : vertical).push_back(rng() % 2 ? h(id, c, a, b, kind) : v(id, c, a, b, kind));
        }
        // Flags follow the list a line went into.
        for (auto& l : horizontal) l = l.horizontal ? l : h(l.guide_id, l.coordinate, l.start, l.end, l.kind);
        for (auto& l : vertical) l = l.horizontal ? v(l.guide_id, l.coordinate, -l.end, -l.start, l.kind) : l;
        ASSERT_TRUE(vorlin_snapping::sort::sort_axis_lines_by_guide(horizontal));
        ASSERT_TRUE(vorlin_snapping::sort::sort_axis_lines_by_guide(vertical));
        const AxisIndex index = build(horizontal, vertical);

        for (int round = 0; round < 200; ++round) {
            const double threshold = 0.25 + static_cast<double>(rng() % 40) * 0.25;
            const Rect window{coordinate() - 60, coordinate() - 60, coordinate() + 40, coordinate() + 40};
            std::vector<Anchor> anchors;
            const std::size_t count = rng() % 5;
            for (std::size_t i = 0; i < count; ++i) {
                anchors.push_back({{coordinate(), coordinate()}, static_cast<AnchorClass>(rng() % 4)});
            }
            const bool along_y = rng() % 2;
            const ScalarQuery q{anchors, along_y ? Point{0, 1} : Point{1, 0}, threshold, window, false};
            EXPECT_EQ(index.query_scalar(q), scan_scalar(along_y ? horizontal : vertical, q, along_y));

            // Point query: fewer than 400 candidates, so every pair takes part.
            const Point p{coordinate(), coordinate()};
            PointAnswer want = PointAnswer::empty(threshold);
            std::vector<std::pair<GuideId, double>> vs;
            std::vector<std::pair<GuideId, double>> hs;
            for (const auto& l : vertical) {
                if (std::fabs(l.coordinate - p.x) < threshold && l.end > window.min_y && l.start < window.max_y) {
                    vs.emplace_back(l.guide_id, l.coordinate - p.x);
                }
            }
            for (const auto& l : horizontal) {
                if (std::fabs(l.coordinate - p.y) < threshold && l.start < -window.min_x && l.end > -window.max_x) {
                    hs.emplace_back(l.guide_id, l.coordinate - p.y);
                }
            }
            for (const auto& [id, off] : vs) reduce(want, {{id}, std::fabs(off), {off, 0}, status_line});
            for (const auto& [id, off] : hs) reduce(want, {{id}, std::fabs(off), {0, off}, status_line});
            for (const auto& [vid, voff] : vs) {
                for (const auto& [hid, hoff] : hs) {
                    const double d = std::hypot(voff, hoff);
                    if (d < threshold) reduce(want, {{vid, hid}, d, {voff, hoff}, status_crossing});
                }
            }
            EXPECT_EQ(index.query({p, threshold, window, QueryAxes::Both}), want);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
