// Overlap of placed rectangles with axis-aligned boxes.
#include "vorlin_geometry/box_overlap.hpp"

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
using vorlin_geometry::box_overlap::rectangle_box_overlap;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(BoxOverlap, Cases) {
    const Rect square{-1, -1, 1, 1};
    // A diamond: the square turned 45 degrees about the origin, bounds [-1.414, 1.414]^2.
    const Affine diamond = Affine::rotate(std::numbers::pi / 4);
    struct Case { const char* name; Rect local; Affine m; Rect box; bool expected; };
    const Case cases[] = {
        {"plain overlap", square, Affine{}, {0, 0, 5, 5}, true},
        {"box inside", square, Affine{}, {-0.5, -0.5, 0.5, 0.5}, true},
        {"rectangle inside box", square, Affine{}, {-9, -9, 9, 9}, true},
        {"edges touching only", square, Affine{}, {1, -1, 3, 1}, false},
        {"corner touching only", square, Affine{}, {1, 1, 3, 3}, false},
        {"apart", square, Affine::translate(10, 0), {0, 0, 5, 5}, false},
        {"zero-area box on the rectangle", square, Affine{}, {0, -5, 0, 5}, false},
        {"zero-width rectangle", Rect{0, 0, 0, 4}, Affine{}, {-5, -5, 5, 5}, false},
        {"diamond corner region misses the box", square, diamond, {1.0, 1.0, 2, 2}, false},
        {"diamond tip reaches into the box", square, diamond, {1.3, -0.1, 2, 0.1}, true},
        {"diamond centre", square, diamond, {-0.1, -0.1, 0.1, 0.1}, true},
        {"quarter turn fills its bounds", Rect{0, 0, 4, 1}, Affine::rotate(std::numbers::pi / 2) * Affine{},
         {-0.9, 3.5, -0.1, 3.9}, true},
        {"skewed placement, bounds meet but shape misses", Rect{0, 0, 1, 1}, Affine{1, 5, 0, 0, 1, 0},
         {0, 0.6, 2, 1}, false},
        {"skewed placement overlapping", Rect{0, 0, 1, 1}, Affine{1, 5, 0, 0, 1, 0}, {4, 0.6, 6, 1}, true},
        {"collapsed rotated rectangle", square, Affine::rotate(0.3) * Affine::scale(1, 0), {-5, -5, 5, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rectangle_box_overlap(c.local, c.m, c.box);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.expected);
    }
}

TEST(BoxOverlap, AgreesWithPointSamplingOnRandomPlacements) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({77})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        // Brute force: a grid of box points mapped back into the rectangle's local space.
        std::mt19937 rng(seed.value);
        std::uniform_real_distribution<double> u(-4, 4);
        const Rect local{-1, -0.5, 1, 0.5};
        int hits = 0;
        for (int i = 0; i < 400; ++i) {
            const Affine m = Affine::translate(u(rng), u(rng)) * Affine::rotate(u(rng));
            const double x = u(rng), y = u(rng);
            const Rect box{x, y, x + 1 + std::fabs(u(rng)) / 4, y + 1 + std::fabs(u(rng)) / 4};
            auto inverse = m.inverse();
            ASSERT_TRUE(inverse);
            bool sampled = false;
            for (int gx = 1; gx < 40 && !sampled; ++gx) {
                for (int gy = 1; gy < 40 && !sampled; ++gy) {
                    const Point p{box.min_x + (box.max_x - box.min_x) * gx / 40.0,
                                  box.min_y + (box.max_y - box.min_y) * gy / 40.0};
                    const Point q = inverse->apply(p);
                    sampled = q.x > local.min_x && q.x < local.max_x && q.y > local.min_y && q.y < local.max_y;
                }
            }
            auto r = rectangle_box_overlap(local, m, box);
            ASSERT_TRUE(r);
            // Sampling can miss a sliver of overlap but never invent one.
            if (sampled) {
                ASSERT_TRUE(*r) << "sample " << i;
                ++hits;
            }
        }
        EXPECT_GT(hits, 20);
    }
}

TEST(BoxOverlap, Refusals) {
    const Rect ok{0, 0, 1, 1};
    struct Case { const char* name; Rect local; Affine m; Rect box; ErrorKind kind; };
    const Case cases[] = {
        {"NaN rectangle", Rect{nan, 0, 1, 1}, Affine{}, ok, ErrorKind::NonFinite},
        {"negative rectangle", Rect{0, 0, -1, 1}, Affine{}, ok, ErrorKind::InvalidRect},
        {"NaN box", ok, Affine{}, Rect{0, 0, 1, nan}, ErrorKind::NonFinite},
        {"negative box", ok, Affine{}, Rect{0, 2, 1, 1}, ErrorKind::InvalidRect},
        {"NaN transform", ok, Affine{1, 0, nan, 0, 1, 0}, ok, ErrorKind::NonFinite},
        {"overflowing corner", Rect{0, 0, 1e300, 1}, Affine::scale(1e10, 1), ok, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rectangle_box_overlap(c.local, c.m, c.box);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.kind);
    }
}

}  // namespace
