// Resize transforms, quantum snapping and anchor restoration.
#include "vorlin_geometry/publication.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "vorlin_foundation/test_seed.hpp"

namespace {

using namespace vorlin_foundation;
using affine::Affine;
using geometry::Point;
using geometry::Rect;
using namespace vorlin_geometry::publication;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

void expect_point_near(Point a, Point b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// ---- quantize_rectangle

TEST(QuantizeRectangle, SnapsAxisAlignedPlacements) {
    struct Case { const char* name; Affine world; Rect bounds; double quantum; Affine want_world; Rect want_bounds; };
    const Case cases[] = {
        {"plain", Affine::translate(10.3, 20.6), {0, 0, 5.4, 3.2}, 1.0, Affine::translate(10, 21), {0, 0, 6, 3}},
        {"flipped x keeps the local minimum on the world maximum", Affine{-1, 0, 100.2, 0, 1, 0}, {0, 0, 10.5, 5},
         1.0, Affine{-1, 0, 100, 0, 1, 0}, {0, 0, 10, 5}},
        {"quarter turn snaps each local axis on the world axis it lands on", Affine{0, -1, 50.4, 1, 0, 10.2},
         {0, 0, 4.7, 2.2}, 1.0, Affine{0, -1, 50, 1, 0, 10}, {0, 0, 5, 2}},
        {"scaled placement keeps scale and local minimum", Affine{2, 0, 1, 0, 2, 1}, {1, 1, 3.3, 2}, 1.0,
         Affine{2, 0, 1, 0, 2, 1}, {1, 1, 3.5, 2}},
        {"quarter quantum", Affine::translate(0.1, 0), {0, 0, 1.3, 1}, 0.25, Affine::translate(0, 0), {0, 0, 1.5, 1}},
        {"halves round away from zero", Affine::translate(-2.5, 0), {0, 0, 3, 1}, 1.0, Affine::translate(-3, 0),
         {0, 0, 4, 1}},
        {"a collapsing side keeps one quantum", Affine::translate(10.1, 0), {0, 0, 0.3, 1}, 1.0,
         Affine::translate(10, 0), {0, 0, 1, 1}},
        {"a line stays a line", Affine::translate(10.4, 0), {0, 0, 0, 5}, 1.0, Affine::translate(10, 0),
         {0, 0, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = quantize_rectangle(c.world, c.bounds, c.quantum);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->has_value());
        EXPECT_EQ((*r)->world, c.want_world);
        EXPECT_EQ((*r)->bounds, c.want_bounds);
    }
}

TEST(QuantizeRectangle, LeavesOtherPlacementsUnchanged) {
    struct Case { const char* name; Affine world; Rect bounds; };
    const Case cases[] = {
        {"already on the grid", Affine::translate(3, 4), {0, 0, 7, 2}},
        {"rotated", Affine::translate(0.3, 0.3) * Affine::rotate(0.5), {0, 0, 7.2, 2}},
        {"skewed", Affine{1, 0.5, 0.3, 0, 1, 0}, {0, 0, 7.2, 2}},
        {"collapsed axis", Affine{1, 0, 0.3, 0, 0, 0.2}, {0, 0, 7.2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = quantize_rectangle(c.world, c.bounds, 1.0);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->has_value());
    }
}

TEST(QuantizeRectangle, SeededPlacementsLandOnTheGrid) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({515})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 rng(seed.value);
        std::uniform_real_distribution<double> u(-500, 500);
        std::uniform_real_distribution<double> s(0.2, 4);
        for (int i = 0; i < 1000; ++i) {
            const double sx = (i & 1 ? -1 : 1) * s(rng);
            const double sy = (i & 2 ? -1 : 1) * s(rng);
            const Affine world{sx, 0, u(rng), 0, sy, u(rng)};
            const double x0 = u(rng) / 10, y0 = u(rng) / 10;
            const Rect bounds{x0, y0, x0 + s(rng) * 10, y0 + s(rng) * 10};
            auto r = quantize_rectangle(world, bounds, 0.5);
            ASSERT_TRUE(r) << "sample " << i;
            if (!r->has_value()) continue;
            const auto& q = **r;
            EXPECT_EQ(q.world.xx, world.xx);
            EXPECT_EQ(q.world.yy, world.yy);
            EXPECT_EQ(q.bounds.min(), bounds.min());
            for (Point corner : {q.bounds.min(), q.bounds.max()}) {
                const Point w = q.world.apply(corner);
                ASSERT_NEAR(w.x * 2, std::round(w.x * 2), 1e-9) << "sample " << i;
                ASSERT_NEAR(w.y * 2, std::round(w.y * 2), 1e-9) << "sample " << i;
            }
        }
    }
}

TEST(QuantizeRectangle, Refusals) {
    const Rect ok{0, 0, 1, 1};
    struct Case { const char* name; Affine world; Rect bounds; double quantum; ErrorKind kind; };
    const Case cases[] = {
        {"zero quantum", Affine{}, ok, 0.0, ErrorKind::InvalidPolicy},
        {"negative quantum", Affine{}, ok, -1.0, ErrorKind::InvalidPolicy},
        {"NaN quantum beats NaN geometry", Affine{nan, 0, 0, 0, 1, 0}, ok, nan, ErrorKind::InvalidPolicy},
        {"infinite quantum", Affine{}, ok, inf, ErrorKind::InvalidPolicy},
        {"NaN transform", Affine{1, 0, nan, 0, 1, 0}, ok, 1.0, ErrorKind::NonFinite},
        {"NaN bounds", Affine{}, Rect{0, 0, nan, 1}, 1.0, ErrorKind::NonFinite},
        {"negative size", Affine{}, Rect{0, 0, -1, 1}, 1.0, ErrorKind::InvalidRect},
        {"bounds beyond 1e12", Affine{}, Rect{0, 0, 2e12, 1}, 1.0, ErrorKind::CoordinateRange},
        {"world edge beyond 1e12", Affine::translate(0.9e12, 0.5), Rect{0, 0, 0.2e12, 1}, 1.0,
         ErrorKind::CoordinateRange},
        {"a quantum that throws an edge out of range", Affine::translate(0.5, 0), ok, 3e12,
         ErrorKind::CoordinateRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = quantize_rectangle(c.world, c.bounds, c.quantum);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.kind);
    }
}

// ---- resize_transform

TEST(ResizeTransform, ScalesAboutTheAnchorInTheFramesOwnAxes) {
    const Rect frame{0, 0, 10, 20};
    EXPECT_EQ(*resize_transform(frame, Affine{}, {0, 0}, {2, 3}), Affine::scale(2, 3));
    auto max_fixed = resize_transform(frame, Affine{}, {1, 1}, {2, 3});
    ASSERT_TRUE(max_fixed);
    EXPECT_EQ(max_fixed->apply({10, 20}), (Point{10, 20}));
    EXPECT_EQ(max_fixed->apply({0, 0}), (Point{-10, -40}));

    // Under a rotated, scaled, moved frame: every frame corner goes where scaling in frame space sends it.
    const Affine m = Affine::translate(40, -7) * Affine::rotate(0.6) * Affine{1.5, 0.2, 0, 0, 0.8, 0};
    struct Case { Point anchor; Point scale; };
    const Case cases[] = {{{0, 0}, {2, 0.5}}, {{1, 0}, {-1, 1}}, {{0.5, 0.5}, {3, 3}}, {{0.25, 1}, {0.1, 7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "anchor " << c.anchor.x << "," << c.anchor.y);
        auto r = resize_transform(frame, m, c.anchor, c.scale);
        ASSERT_TRUE(r);
        const Point f{frame.min_x + frame.width() * c.anchor.x, frame.min_y + frame.height() * c.anchor.y};
        for (Point p : {Point{0, 0}, Point{10, 0}, Point{10, 20}, Point{0, 20}}) {
            const Point scaled{f.x + (p.x - f.x) * c.scale.x, f.y + (p.y - f.y) * c.scale.y};
            expect_point_near(r->apply(m.apply(p)), m.apply(scaled));
        }
    }
}

TEST(ResizeTransform, ExactLinearPartWhereItIsDiagonal) {
    const Rect frame{0, 0, 10, 20};
    auto uniform = resize_transform(frame, Affine::rotate(0.9), {0.5, 0.5}, {1.25, 1.25});
    ASSERT_TRUE(uniform);
    EXPECT_EQ(uniform->xx, 1.25);
    EXPECT_EQ(uniform->xy, 0.0);
    EXPECT_EQ(uniform->yx, 0.0);
    EXPECT_EQ(uniform->yy, 1.25);
    auto quarter = resize_transform(frame, Affine{0, -1, 5, 1, 0, 5}, {0, 0}, {2, 3});
    ASSERT_TRUE(quarter);
    EXPECT_EQ(quarter->xx, 3.0);  // the frame's second axis runs along world x
    EXPECT_EQ(quarter->yy, 2.0);
    auto same = resize_transform(frame, Affine::translate(7, 7), {0, 0}, {1, 1});
    EXPECT_EQ(*same, Affine{});
}

TEST(ResizeTransform, Refusals) {
    const Rect frame{0, 0, 10, 20};
    struct Case { const char* name; Rect frame; Affine m; Point anchor; Point scale; ErrorKind kind; };
    const Case cases[] = {
        {"anchor above 1", frame, Affine{}, {1.5, 0}, {1, 1}, ErrorKind::InvalidPolicy},
        {"anchor below 0", frame, Affine{}, {0, -0.1}, {1, 1}, ErrorKind::InvalidPolicy},
        {"NaN anchor", frame, Affine{}, {nan, 0}, {1, 1}, ErrorKind::InvalidPolicy},
        {"NaN scale", frame, Affine{}, {0, 0}, {nan, 1}, ErrorKind::NonFinite},
        {"NaN frame", Rect{0, 0, nan, 1}, Affine{}, {0, 0}, {1, 1}, ErrorKind::NonFinite},
        {"singular frame transform", frame, Affine::scale(1, 0), {0, 0}, {2, 2}, ErrorKind::SingularTransform},
        {"overflow", Rect{1e10, 0, 2e10, 1}, Affine{}, {0, 0}, {1e300, 1}, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = resize_transform(c.frame, c.m, c.anchor, c.scale);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.kind);
    }
}

// ---- restore_anchor

TEST(RestoreAnchor, Corrections) {
    const Affine quarter{0, -1, 5, 1, 0, 5};  // frame x runs along world y
    struct Case { const char* name; AnchorMode mode; Point anchor; Rect measured; Point origin; Affine m; Point want; };
    const Case cases[] = {
        {"none", AnchorMode::none(), {0, 0}, {2, 3, 12, 23}, {0, 0}, Affine{}, {0, 0}},
        {"minimum corner", AnchorMode::both(), {0, 0}, {2, 3, 12, 23}, {0, 0}, Affine{}, {-2, -3}},
        {"maximum corner", AnchorMode::both(), {1, 1}, {0, 0, 12, 23}, {10, 20}, Affine{}, {-2, -3}},
        {"centre", AnchorMode::both(), {0.5, 0.5}, {0, 0, 12, 20}, {5, 10}, Affine{}, {-1, 0}},
        {"carried to the world by the frame's linear part", AnchorMode::both(), {0, 0}, {1, 0, 5, 5}, {0, 0},
         quarter, {0, -1}},
        {"scaled frame", AnchorMode::both(), {0, 0}, {1, 2, 5, 5}, {0, 0}, Affine::scale(2, 3), {-2, -6}},
        {"keep: unchanged width is left alone", AnchorMode::keep_unchanged(10, 20, 10.0005, 30), {0, 0},
         {2, 3, 12, 23}, {0, 0}, Affine{}, {0, -3}},
        {"keep: both changed", AnchorMode::keep_unchanged(10, 20, 11, 30), {0, 0}, {2, 3, 12, 23}, {0, 0}, Affine{},
         {-2, -3}},
        {"keep: equal zero sizes count as unchanged", AnchorMode::keep_unchanged(0, 20, 0, 30), {0, 0},
         {2, 3, 12, 23}, {0, 0}, Affine{}, {0, -3}},
        {"negligible correction", AnchorMode::both(), {0, 0}, {5e-7, 5e-7, 1, 1}, {0, 0}, Affine{}, {0, 0}},
        {"just above negligible", AnchorMode::both(), {0, 0}, {2e-6, 0, 1, 1}, {0, 0}, Affine{}, {-2e-6, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = restore_anchor(c.mode, c.anchor, c.measured, c.origin, c.m);
        ASSERT_TRUE(r);
        expect_point_near(*r, c.want, 1e-15);
    }
}

TEST(RestoreAnchor, Refusals) {
    const Rect ok{0, 0, 1, 1};
    struct Case { const char* name; AnchorMode mode; Point anchor; Rect measured; Point origin; Affine m; ErrorKind kind; };
    const Case cases[] = {
        {"fraction outside, even in mode none", AnchorMode::none(), {1.01, 0}, ok, {0, 0}, Affine{},
         ErrorKind::InvalidPolicy},
        {"NaN fraction", AnchorMode::both(), {0, nan}, ok, {0, 0}, Affine{}, ErrorKind::InvalidPolicy},
        {"NaN measured", AnchorMode::both(), {0, 0}, Rect{nan, 0, 1, 1}, {0, 0}, Affine{}, ErrorKind::NonFinite},
        {"infinite origin", AnchorMode::both(), {0, 0}, ok, {inf, 0}, Affine{}, ErrorKind::NonFinite},
        {"NaN transform", AnchorMode::both(), {0, 0}, ok, {0, 0}, Affine{nan, 0, 0, 0, 1, 0}, ErrorKind::NonFinite},
        {"NaN keep size", AnchorMode::keep_unchanged(nan, 1, 1, 1), {0, 0}, ok, {0, 0}, Affine{},
         ErrorKind::NonFinite},
        {"measured beyond 1e12", AnchorMode::both(), {0, 0}, Rect{0, 0, 2e12, 1}, {0, 0}, Affine{},
         ErrorKind::CoordinateRange},
        {"correction beyond 1e12", AnchorMode::both(), {0, 0}, Rect{-9e11, 0, 1, 1}, {9e11, 0}, Affine{},
         ErrorKind::CoordinateRange},
        {"correction overflows", AnchorMode::both(), {0, 0}, Rect{-1, 0, 1, 1}, {1, 0}, Affine::scale(1e308, 1),
         ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = restore_anchor(c.mode, c.anchor, c.measured, c.origin, c.m);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.kind);
    }
}

}  // namespace
