// Checked affine arithmetic: inverse, composition order, transforms about a point, post-rotation and
// post-translation, and checked point mapping.
#include "vorlin_foundation/affine.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::affine::compose;
using vorlin_foundation::affine::map_point;
using vorlin_foundation::geometry::Point;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

void expect_near(const Affine& a, const Affine& b) {
    const auto x = a.values();
    const auto y = b.values();
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(x[i], y[i], 1e-12) << "component " << i;
}

TEST(Affine, MapsRowByRowAndComposesRightFirst) {
    const Affine m{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(m.apply({1, 1}), (Point{6, 15}));
    EXPECT_EQ(m.values(), (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    // scale · translate moves first, then scales the moved point.
    EXPECT_EQ((Affine::scale(2, 3) * Affine::translate(1, 1)).apply({0, 0}), (Point{2, 3}));
    EXPECT_EQ((Affine::translate(1, 1) * Affine::scale(2, 3)).apply({0, 0}), (Point{1, 1}));
    EXPECT_EQ(compose(Affine::scale(1e200, 1), Affine::scale(1e200, 1)).error(), ErrorKind::NonFinite);
    EXPECT_EQ(compose(Affine{nan, 0, 0, 0, 1, 0}, Affine{}).error(), ErrorKind::NonFinite);
}

TEST(Affine, InverseRefusesSingularThenOverflow) {
    struct Case {
        const char* name;
        Affine m;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"rotation and shift", Affine{0, -2, 5, 2, 0, -3}, {}},
        {"mirrored", Affine{-1, 0, 0, 0, 1, 0}, {}},
        {"zero determinant", Affine{1, 2, 0, 2, 4, 0}, ErrorKind::SingularTransform},
        {"all zero", Affine{0, 0, 7, 0, 0, 7}, ErrorKind::SingularTransform},
        {"component not finite", Affine{1, 0, inf, 0, 1, 0}, ErrorKind::NonFinite},
        {"NaN", Affine{nan, 0, 0, 0, 1, 0}, ErrorKind::NonFinite},
        {"determinant overflows", Affine{1e200, 0, 0, 0, 1e200, 0}, ErrorKind::NonFinite},
        {"inverse overflows", Affine{1e-160, 0, 1e200, 0, 1e-160, 0}, ErrorKind::NonFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inv = c.m.inverse();
        if (c.error) {
            ASSERT_FALSE(inv);
            EXPECT_EQ(inv.error(), *c.error);
            continue;
        }
        ASSERT_TRUE(inv);
        expect_near(*inv * c.m, Affine{});
        expect_near(c.m * *inv, Affine{});
    }
}

TEST(Affine, AboutKeepsThePointInPlace) {
    const Point p{3, -4};
    auto m = Affine::about(Affine::scale(2, 5), p);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->apply(p), p);
    EXPECT_EQ(m->apply({4, -4}), (Point{5, -4}));
    EXPECT_EQ(m->apply({3, -3}), (Point{3, 1}));
    EXPECT_EQ(Affine::about(Affine{}, {nan, 0}).error(), ErrorKind::NonFinite);
}

TEST(Affine, PostRotateAndPostTranslateActFirst) {
    const Affine m{2, 0, 10, 0, 3, 20};
    // theta 0 gives M back bit for bit.
    EXPECT_EQ(m.post_rotate(0.0), m);
    auto r = m.post_rotate(std::numbers::pi / 2);
    ASSERT_TRUE(r);
    // The quarter turn takes (1, 0) to (0, 1) first; M then scales and shifts it.
    const Point q = r->apply({1, 0});
    EXPECT_NEAR(q.x, 10, 1e-12);
    EXPECT_NEAR(q.y, 23, 1e-12);
    EXPECT_EQ(m.post_translate({1, 1})->apply({0, 0}), (Point{12, 23}));

    EXPECT_EQ(m.post_rotate(nan).error(), ErrorKind::NonFinite);
    EXPECT_EQ(m.post_rotate(inf).error(), ErrorKind::NonFinite);
    EXPECT_EQ((Affine{nan, 0, 0, 0, 1, 0}).post_rotate(0.0).error(), ErrorKind::NonFinite);
    EXPECT_EQ(m.post_translate({inf, 0}).error(), ErrorKind::NonFinite);
}

TEST(Affine, MapPointChecksInputThenResult) {
    EXPECT_EQ(*map_point(Affine::translate(1, 2), {3, 4}), (Point{4, 6}));
    EXPECT_EQ(map_point(Affine{}, {nan, 0}).error(), ErrorKind::NonFinite);
    EXPECT_EQ(map_point(Affine::scale(1e300, 1), {1e10, 0}).error(), ErrorKind::NonFinite);
    EXPECT_EQ(map_point(Affine::scale(2, 1), {6e11, 0}).error(), ErrorKind::CoordinateRange);
    EXPECT_TRUE(map_point(Affine::scale(2, 1), {5e11, 0}));
}

}  // namespace
