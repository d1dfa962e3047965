// Anchor classes and the fold of one-axis answers.
#include "vorlin_snapping/scalar.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using vorlin_foundation::geometry::Point;
using namespace vorlin_snapping::scalar;

std::vector<AnchorClass> classes(const std::vector<Point>& points, Axis axis) {
    std::vector<AnchorClass> out;
    for (const auto& a : classify_anchors(points, axis)) out.push_back(a.anchor_class);
    return out;
}

TEST(ClassifyAnchors, NamesTheExtremesAndTheMiddle) {
    using enum AnchorClass;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; std::vector<Point> points; Axis axis; std::vector<AnchorClass> want; };
    const Case cases[] = {
        {"corners and centre along x", {{0, 0}, {10, 0}, {10, 4}, {0, 4}, {5, 2}}, Axis::X,
         {Start, End, End, Start, Centre}},
        {"corners and centre along y", {{0, 0}, {10, 0}, {10, 4}, {0, 4}, {5, 2}}, Axis::Y,
         {Start, Start, End, End, Centre}},
        {"edge midpoints", {{0, 2}, {10, 2}, {5, 0}, {5, 4}}, Axis::X, {Start, End, Centre, Centre}},
        {"a point off the middle", {{0, 0}, {3, 0}, {10, 0}}, Axis::X, {Start, Other, End}},
        {"equal minimum and maximum", {{7, 0}, {7, 5}, {7, 9}}, Axis::X, {Other, Other, Other}},
        {"equal once single precision", {{100.0, 0}, {100.000001, 0}}, Axis::X, {Other, Other}},
        {"rounding noise shares a class", {{0, 0}, {1e-9, 0}, {8, 0}, {8 - 1e-12, 0}, {4 + 1e-10, 0}}, Axis::X,
         {Start, Start, End, End, Centre}},
        {"not finite is other", {{nan, 0}, {0, 0}, {2, 0}}, Axis::X, {Other, Start, End}},
        {"no points", {}, Axis::X, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classes(c.points, c.axis), c.want);
    }
    // The points come back as given.
    const auto anchors = classify_anchors(std::vector<Point>{{1, 2}, {3, 4}}, Axis::Y);
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(anchors[1].point, (Point{3, 4}));
}

ScalarAnswer found(std::vector<vorlin_snapping::GuideId> ids, double distance, double offset) {
    return {std::move(ids), distance, offset, status_line};
}

TEST(ReduceScalar, FoldsAnchorAnswers) {
    const ScalarAnswer empty5 = ScalarAnswer::empty(5);
    struct Case { const char* name; ScalarAnswer running; ScalarAnswer answer; ScalarAnswer want; };
    const Case cases[] = {
        {"an answer without guides changes nothing", found({1}, 2, -2), ScalarAnswer::empty(1),
         found({1}, 2, -2)},
        {"an empty running answer takes a nearer answer", empty5, found({4}, 3, 3), found({4}, 3, 3)},
        {"but not one at the threshold", empty5, found({4}, 5, 5), empty5},
        {"the higher status wins however far", found({1}, 0.5, 0.5), {{2}, 4, 4, 6}, {{2}, 4, 4, 6}},
        {"a lower status loses however near", {{2}, 4, 4, 6}, found({1}, 0.5, 0.5), {{2}, 4, 4, 6}},
        {"offsets within 1e-6 merge, running ids first, no repeats", found({3, 1}, 2, 2.0000004),
         found({1, 7, 5}, 1.9999999, 2), found({3, 1, 7, 5}, 1.9999999, 2.0000004)},
        {"a merge keeps the smaller distance", found({3}, 1, 1), found({8}, 3, 1 + 5e-7), found({3, 8}, 1, 1)},
        {"offsets 2e-6 apart: the nearer wins", found({3}, 2, 2), found({8}, 1.999998, 1.999998),
         found({8}, 1.999998, 1.999998)},
        {"a farther answer loses", found({3}, 1, -1), found({8}, 2, 2), found({3}, 1, -1)},
        {"a tie keeps the earlier answer", found({3}, 2, -2), found({8}, 2, 2), found({3}, 2, -2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScalarAnswer running = c.running;
        reduce_scalar(running, c.answer);
        EXPECT_EQ(running, c.want);
    }
}

TEST(ReduceScalar, MergesLongGuideListsWithoutRepeats) {
    // Thousands of layers sharing one edge coordinate answer together.
    ScalarAnswer running = found({}, 1, 1);
    ScalarAnswer other = found({}, 1, 1);
    for (vorlin_snapping::GuideId id = 0; id < 3000; ++id) running.guide_ids.push_back(id * 2);
    for (vorlin_snapping::GuideId id = 0; id < 3000; ++id) other.guide_ids.push_back(id * 3);
    reduce_scalar(running, other);
    ASSERT_EQ(running.guide_ids.size(), 3000u + 2000u);
    EXPECT_EQ(running.guide_ids[2999], 5998u);
    EXPECT_EQ(running.guide_ids[3000], 3u);
    EXPECT_EQ(running.guide_ids.back(), 8997u);
}

}  // namespace
