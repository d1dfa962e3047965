// Reveal distances per axis, with and without asking for the whole target, and the refusals of
// the inset rectangle.
#include "vorlin_navigation/reveal.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace vorlin_navigation::reveal {
namespace {

using vorlin_foundation::ErrorKind;

TEST(Reveal, DistancesAlongEachAxis) {
    // Visible (0, 0)-(160, 160): the inner rectangle is (10, 10)-(150, 150).
    const Rect visible{0, 0, 160, 160};
    struct Case {
        const char* name;
        Rect target;
        bool whole;
        std::optional<Point> delta;
    };
    const Case cases[] = {
        {"inside", {20, 20, 40, 40}, false, std::nullopt},
        {"on the inner edges", {10, 10, 150, 150}, false, std::nullopt},
        {"left of the view", {-30, 20, -10, 40}, false, Point{-40, 0}},
        {"right of the view", {170, 20, 190, 40}, false, Point{40, 0}},
        {"below, whole", {20, 140, 40, 170}, true, Point{0, 20}},
        {"below, overlapping", {20, 140, 40, 170}, false, Point{0, 0}},
        {"above", {20, -50, 40, -20}, false, Point{0, -60}},
        // Wider than the inner rectangle and to its right: its left edge meets the inner left edge.
        {"wide, right", {200, 20, 400, 40}, false, Point{190, 0}},
        {"wide, left", {-400, 20, -200, 40}, false, Point{-350, 0}},
        {"wide and overlapping, whole", {0, 20, 300, 40}, true, Point{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = reveal_delta(visible, c.target, c.whole);
        ASSERT_TRUE(d);
        EXPECT_EQ(*d, c.delta);
    }
}

TEST(Reveal, TheInsetRectangleIsValidated) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Rect target{0, 0, 1, 1};
    EXPECT_EQ(reveal_delta(Rect{0, 0, inf, 10}, target, false).error(), ErrorKind::NonFinite);
    EXPECT_EQ(reveal_delta(Rect{10, 0, 0, 10}, target, false).error(), ErrorKind::InvalidRect);
    EXPECT_EQ(reveal_delta(Rect{-4e12, 0, 4e12, 10}, target, false).error(), ErrorKind::CoordinateRange);
}

}  // namespace
}  // namespace vorlin_navigation::reveal
