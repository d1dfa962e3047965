// The box-to-box correction of a re-fitted group.
#include "vorlin_geometry/correction.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vorlin_foundation;
using affine::Affine;
using geometry::Point;
using geometry::Rect;
using vorlin_geometry::bounds_correction;
using vorlin_geometry::SizedBox;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(BoundsCorrection, MapsTheOldBoxOntoTheNewOne) {
    struct Case { const char* name; Rect old_box; SizedBox new_box; Affine want; };
    const Case cases[] = {
        {"grow from the origin", {0, 0, 10, 20}, {5, 20, 10, 40}, Affine{2, 0, 5, 0, 2, 10}},
        {"shrink and move", {10, 10, 20, 30}, {0, 5, 0, 10}, Affine{0.5, 0, -5, 0, 0.5, -5}},
        {"same box", {1, 2, 3, 4}, {1, 2, 2, 2}, Affine{}},
        {"tiny old width keeps factor 1", {0, 0, 1e-4, 10}, {3, 5, 0, 20}, Affine{1, 0, 3, 0, 2, 0}},
        {"old width 2^-12 exactly is scaled", {0, 0, 0x1p-12, 10}, {0, 0x1p-11, 0, 10}, Affine{2, 0, 0, 0, 1, 0}},
        // Just below 2^-12 in double, but 2^-12 once rounded to single precision.
        {"measured in single precision", {0, 0, 0x1p-12 - 0x1p-70, 10}, {0, 0x1p-12 - 0x1p-70, 0, 10}, Affine{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = bounds_correction(c.old_box, c.new_box);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->has_value());
        EXPECT_EQ(**r, c.want);
        if (c.want.xx != 1.0 || c.old_box.width() >= 0x1p-12) {
            const Point lo = (*r)->apply(c.old_box.min());
            EXPECT_EQ(lo, (Point{c.new_box.min_x, c.new_box.min_y}));
        }
    }
}

TEST(BoundsCorrection, NoCorrectionOrAnError) {
    struct Case { const char* name; Rect old_box; SizedBox new_box; std::optional<ErrorKind> error; };
    const Case cases[] = {
        {"new width 0: no correction", {0, 0, 10, 10}, {0, 0, 0, 10}, std::nullopt},
        {"old box NaN: no correction", {0, 0, nan, 10}, {0, 5, 0, 10}, std::nullopt},
        {"old box infinite: no correction", {0, 0, inf, 10}, {0, 5, 0, 10}, std::nullopt},
        {"infinite factor times zero: no correction", {0, 0, 1e-3, 10}, {0, 1e306, 0, 0}, std::nullopt},
        {"infinite factor", {0, 0, 1e-3, 10}, {0, 1e306, 0, 10}, ErrorKind::NonFinite},
        {"NaN new value", {0, 0, 10, 10}, {nan, 1, 0, 1}, ErrorKind::NonFinite},
        {"infinite new value beats a zero size", {0, 0, 10, 10}, {0, 0, 0, inf}, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = bounds_correction(c.old_box, c.new_box);
        if (c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), *c.error);
        } else {
            ASSERT_TRUE(r);
            EXPECT_FALSE(r->has_value());
        }
    }
}

}  // namespace
