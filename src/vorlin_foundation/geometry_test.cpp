// Rectangle and point validation: the order in which the checks refuse, and the NaN-ignoring union.
#include "vorlin_foundation/geometry.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::geometry::checked_point;
using vorlin_foundation::geometry::checked_rect;
using vorlin_foundation::geometry::Rect;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct RectCase {
    const char* name;
    double x, y, w, h;
    std::optional<ErrorKind> from_origin_size;  // none: accepted
    std::optional<ErrorKind> checked;
};

// The two builders share their checks but not their order: from_origin_size looks at the size
// before the corners, checked_rect at every value and sum before the signs.
const RectCase rect_cases[] = {
    {"plain", 1, 2, 3, 4, {}, {}},
    {"empty size", 5, 5, 0, 0, {}, {}},
    {"corners at the limit", -1e12, -1e12, 2e12, 2e12, {}, {}},
    {"width not finite", 0, 0, nan, 1, ErrorKind::NonFinite, ErrorKind::NonFinite},
    {"negative width", 0, 0, -1, 1, ErrorKind::InvalidRect, ErrorKind::InvalidRect},
    // Size not finite comes before a negative size in both.
    {"negative width, height not finite", 0, 0, -1, inf, ErrorKind::NonFinite, ErrorKind::NonFinite},
    // A bad origin: from_origin_size first refuses the negative size, checked_rect the non-finite origin.
    {"negative width, origin not finite", nan, 0, -1, 1, ErrorKind::InvalidRect, ErrorKind::NonFinite},
    {"sum overflows", 1e308, 0, 1e308, 1, ErrorKind::NonFinite, ErrorKind::NonFinite},
    {"far corner beyond the limit", 1e12, 0, 1, 1, ErrorKind::CoordinateRange, ErrorKind::CoordinateRange},
    {"origin beyond the limit", -2e12, 0, 1, 1, ErrorKind::CoordinateRange, ErrorKind::CoordinateRange},
    // The signs are looked at before the limits.
    {"beyond the limit and negative", 5e12, 0, -1, 1, ErrorKind::InvalidRect, ErrorKind::InvalidRect},
};

TEST(Rect, BuildersRefuseInTheirOwnOrder) {
    for (const RectCase& c : rect_cases) {
        SCOPED_TRACE(c.name);
        auto a = Rect::from_origin_size(c.x, c.y, c.w, c.h);
        auto b = checked_rect(c.x, c.y, c.w, c.h);
        if (c.from_origin_size) {
            ASSERT_FALSE(a);
            EXPECT_EQ(a.error(), *c.from_origin_size);
        } else {
            ASSERT_TRUE(a);
            EXPECT_EQ(*a, (Rect{c.x, c.y, c.x + c.w, c.y + c.h}));
        }
        if (c.checked) {
            ASSERT_FALSE(b);
            EXPECT_EQ(b.error(), *c.checked);
        } else {
            ASSERT_TRUE(b);
            EXPECT_EQ(*b, (Rect{c.x, c.y, c.x + c.w, c.y + c.h}));
        }
    }
}

TEST(Point, CheckedPointRefusesNonFiniteThenFar) {
    EXPECT_TRUE(checked_point(-1e12, 1e12));
    EXPECT_EQ(checked_point(nan, 2e12).error(), ErrorKind::NonFinite);
    EXPECT_EQ(checked_point(0, -inf).error(), ErrorKind::NonFinite);
    EXPECT_EQ(checked_point(std::nextafter(1e12, inf), 0).error(), ErrorKind::CoordinateRange);
}

TEST(Rect, UnionIgnoresNaNOperands) {
    const Rect a{0, 0, 10, 10};
    const Rect holes{nan, -5, nan, 20};
    EXPECT_EQ(a.united(holes), (Rect{0, -5, 10, 20}));
    EXPECT_EQ(holes.united(a), (Rect{0, -5, 10, 20}));
    EXPECT_TRUE(a.intersects(Rect{10, 10, 20, 20}));  // touching counts
    EXPECT_FALSE(a.intersects(Rect{10.5, 0, 20, 20}));
}

}  // namespace
