// Point-to-rectangle distances under plain, rotated, skewed and singular placements.
#include "vorlin_geometry/distance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "vorlin_foundation/test_seed.hpp"

namespace {

using namespace vorlin_foundation;
using affine::Affine;
using geometry::Point;
using geometry::Rect;
using vorlin_geometry::bounds_distance;
using vorlin_geometry::filled_rectangle_distance;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const Rect unit{0, 0, 10, 20};

TEST(Distance, BothAgreeOnPlainAndRotatedPlacements) {
    const Affine moved = Affine::translate(100, 50);
    const Affine turned = Affine::translate(100, 50) * Affine::rotate(std::numbers::pi / 2);  // local x -> world y
    struct Case { const char* name; Affine m; Point p; double expected; };
    const Case cases[] = {
        {"inside", moved, {105, 60}, 0.0},
        {"on the edge", moved, {110, 60}, 0.0},
        {"on a corner", moved, {100, 50}, 0.0},
        {"left of the left edge", moved, {97, 60}, 3.0},
        {"below the bottom edge", moved, {105, 75}, 5.0},
        {"diagonal from a corner", moved, {113, 74}, 5.0},
        {"scaled: distance in world units", Affine::scale(2, 2), {23, 40}, 3.0},
        {"quarter turn: beyond local x", turned, {100, 63}, 3.0},
        {"quarter turn: inside", turned, {90, 55}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = bounds_distance(unit, c.m, c.p);
        auto b = filled_rectangle_distance(unit, c.m, c.p);
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_NEAR(*a, c.expected, 1e-9);
        EXPECT_NEAR(*b, c.expected, 1e-9);
    }
}

TEST(Distance, InsideIsExactlyZeroUnderRotation) {
    const Affine m = Affine::translate(3.3, -7.1) * Affine::rotate(0.7) * Affine::scale(1.9, 0.3);
    const Rect r{-5, -5, 5, 5};
    EXPECT_EQ(*bounds_distance(r, m, m.apply({4.999, -4.999})), 0.0);
    EXPECT_EQ(*filled_rectangle_distance(r, m, m.apply({4.9, -4.9})), 0.0);
}

TEST(Distance, FilledIsTheTrueDistanceWhereClampingOverestimates) {
    // Under a strong skew the local clamp does not give the nearest world point.
    const Affine skew{1, 5, 0, 0, 1, 0};  // x' = x + 5y: corners (0,0) (1,0) (6,1) (5,1)
    const Rect r{0, 0, 1, 1};
    const Point p{4, -1};
    auto clamped = bounds_distance(r, skew, p);
    auto exact = filled_rectangle_distance(r, skew, p);
    ASSERT_TRUE(clamped);
    ASSERT_TRUE(exact);
    // Nearest world point lies inside the edge (1,0)-(6,1); the clamp lands on the corner (1,0).
    EXPECT_NEAR(*exact, 8.0 / std::sqrt(26.0), 1e-12);
    EXPECT_NEAR(*clamped, std::sqrt(10.0), 1e-12);
}

TEST(Distance, SeededPointsNeverUndercutTheTrueDistance) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({4242})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 rng(seed.value);
        std::uniform_real_distribution<double> u(-50, 50);
        for (int i = 0; i < 2000; ++i) {
            const Affine m = Affine::translate(u(rng), u(rng)) * Affine::rotate(u(rng)) *
                             Affine{1 + std::fabs(u(rng)) / 10, u(rng) / 25, 0, 0, 1 + std::fabs(u(rng)) / 10, 0};
            const Point p{u(rng), u(rng)};
            auto a = bounds_distance(unit, m, p);
            auto b = filled_rectangle_distance(unit, m, p);
            ASSERT_TRUE(a && b) << "sample " << i;
            ASSERT_GE(*a, *b - 1e-9) << "sample " << i;
            ASSERT_EQ(*a == 0.0, *b == 0.0) << "sample " << i << " " << *a << " " << *b;
        }
    }
}

TEST(Distance, SingularPlacements) {
    const Affine flat = Affine::scale(1, 0);  // the rectangle collapses onto the segment y = 0, x in [0, 10]
    auto a = bounds_distance(unit, flat, {5, 3});
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), ErrorKind::SingularTransform);
    struct Case { const char* name; Point p; double expected; };
    const Case cases[] = {
        {"above the segment", {5, 3}, 3.0},
        {"on the line beyond the segment", {13, 0}, 3.0},
        {"on the segment", {4, 0}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = filled_rectangle_distance(unit, flat, c.p);
        ASSERT_TRUE(b);
        EXPECT_NEAR(*b, c.expected, 1e-12);
    }
}

TEST(Distance, Refusals) {
    struct Case { const char* name; Rect r; Affine m; Point p; ErrorKind both; };
    const Case cases[] = {
        {"NaN point", unit, Affine{}, {nan, 0}, ErrorKind::NonFinite},
        {"infinite point", unit, Affine{}, {0, -inf}, ErrorKind::NonFinite},
        {"NaN rectangle", Rect{0, 0, nan, 1}, Affine{}, {0, 0}, ErrorKind::NonFinite},
        {"negative width", Rect{5, 0, 4, 1}, Affine{}, {0, 0}, ErrorKind::InvalidRect},
        {"NaN transform", unit, Affine{nan, 0, 0, 0, 1, 0}, {0, 0}, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = bounds_distance(c.r, c.m, c.p);
        auto b = filled_rectangle_distance(c.r, c.m, c.p);
        ASSERT_FALSE(a);
        ASSERT_FALSE(b);
        EXPECT_EQ(a.error(), c.both);
        EXPECT_EQ(b.error(), c.both);
    }
}

TEST(Distance, FarPointsDoNotOverflow) {
    const Rect r{0, 0, 1, 1};
    auto b = filled_rectangle_distance(r, Affine{}, {1e200, 1e200});
    ASSERT_TRUE(b);
    EXPECT_NEAR(*b / 1e200, std::sqrt(2.0), 1e-12);
    auto a = bounds_distance(r, Affine{}, {1e200, 1e200});
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, *b);
}

}  // namespace
