// Camera validation order, moves, fitting, mapping and the camera policy checks.
#include "vorlin_foundation/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorlin_foundation;
using camera::Camera;
using camera::CameraPolicy;
using camera::CameraSnap;
using geometry::Point;
using geometry::Rect;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Camera make(double cx, double cy, double zoom, double w, double h) {
    auto c = Camera::create(cx, cy, zoom, w, h);
    EXPECT_TRUE(c) << "camera " << cx << " " << cy << " " << zoom << " " << w << " " << h;
    return c.value_or(Camera{});
}

TEST(Camera, CreateRefusesInTheFixedOrder) {
    struct Case { const char* name; double cx, cy, zoom, w, h; ErrorKind kind; };
    const Case cases[] = {
        {"zoom NaN beats a negative viewport", 0, 0, nan, -5, 10, ErrorKind::InvalidZoom},
        {"zoom infinite", 0, 0, inf, 10, 10, ErrorKind::InvalidZoom},
        {"zoom zero", 0, 0, 0.0, 10, 10, ErrorKind::InvalidZoom},
        {"zoom just below range", 0, 0, 0.99e-6, 10, 10, ErrorKind::InvalidZoom},
        {"zoom just above range", 0, 0, 1.0000001e6, 10, 10, ErrorKind::InvalidZoom},
        {"negative zoom", 0, 0, -1, 10, 10, ErrorKind::InvalidZoom},
        {"infinite width", 0, 0, 1, inf, 10, ErrorKind::NonFinite},
        {"NaN height beats a NaN centre", nan, 0, 1, 10, nan, ErrorKind::NonFinite},
        {"negative width beats a far centre", 2e12, 0, 1, -1, 10, ErrorKind::InvalidRect},
        {"NaN centre", nan, 0, 1, 10, 10, ErrorKind::NonFinite},
        {"infinite centre", 0, -inf, 1, 10, 10, ErrorKind::NonFinite},
        {"centre beyond 1e12", 0, 1.5e12, 1, 10, 10, ErrorKind::CoordinateRange},
        {"corner beyond 1e12 at lowest zoom", 0, 0, 1e-6, 2.1e6, 10, ErrorKind::CoordinateRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cam = Camera::create(c.cx, c.cy, c.zoom, c.w, c.h);
        ASSERT_FALSE(cam);
        EXPECT_EQ(cam.error(), c.kind);
    }
}

TEST(Camera, CreateAcceptsTheEdgesOfTheRanges) {
    for (double zoom : {1e-6, 1e6, 1.0}) {
        EXPECT_TRUE(Camera::create(0, 0, zoom, 800, 600)) << zoom;
    }
    // A zero-sized viewport is a valid camera (hosts that need room use validate_viewport).
    auto empty = Camera::create(5, 6, 2, 0, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty->bounds(), (Rect{5, 6, 5, 6}));
    // A corner exactly on 1e12 is allowed.
    EXPECT_TRUE(Camera::create(1e12 - 1000, 0, 1, 2000, 10));
    auto c = make(10, 20, 2, 800, 600);
    EXPECT_EQ(c.center, (Point{10, 20}));
    EXPECT_EQ(c.viewport.width, 800);
    EXPECT_EQ(c.viewport.height, 600);
    EXPECT_EQ(c.zoom, 2);
}

TEST(Camera, BoundsIsTheVisibleWorldRectangle) {
    auto c = make(100, -50, 4, 800, 400);
    EXPECT_EQ(*c.bounds(), (Rect{0, -100, 200, 0}));
    Camera bad = c;
    bad.zoom = 0;
    ASSERT_FALSE(bad.bounds());
    EXPECT_EQ(bad.bounds().error(), ErrorKind::InvalidZoom);
    EXPECT_EQ(bad.validate().error(), ErrorKind::InvalidZoom);
}

TEST(Camera, MappingRoundTripsAndPutsTheCentreMidView) {
    auto c = make(100, 200, 2, 800, 600);
    EXPECT_EQ(c.page_to_view({100, 200}), (Point{400, 300}));
    EXPECT_EQ(c.page_to_view({110, 190}), (Point{420, 280}));
    EXPECT_EQ(c.view_to_page({0, 0}), (Point{-100, 50}));
    for (Point v : {Point{0, 0}, Point{13, 977}, Point{-40, 2.5}}) {
        const Point back = c.page_to_view(c.view_to_page(v));
        EXPECT_DOUBLE_EQ(back.x, v.x);
        EXPECT_DOUBLE_EQ(back.y, v.y);
    }
}

TEST(Camera, PanMovesTheCentreAgainstTheDelta) {
    auto c = make(0, 0, 2, 800, 600);
    auto moved = c.pan({100, -50});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->center, (Point{-50, 25}));
    EXPECT_EQ(moved->zoom, 2);
    EXPECT_EQ(moved->viewport, c.viewport);

    struct Case { const char* name; Point delta; ErrorKind kind; };
    const Case cases[] = {
        {"NaN delta", {nan, 0}, ErrorKind::NonFinite},
        {"infinite delta", {0, inf}, ErrorKind::NonFinite},
        {"centre beyond 1e12", {-2.1e12 * 2, 0}, ErrorKind::CoordinateRange},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto r = c.pan(k.delta);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), k.kind);
    }
    // The centre may stay in range while a corner leaves it: the validation catches that.
    auto wide = make(0, 0, 1e-6, 1e6, 10);  // half width 5e11 world units
    auto far = wide.pan({-0.6e12 * 1e-6, 0});
    ASSERT_FALSE(far);
    EXPECT_EQ(far.error(), ErrorKind::CoordinateRange);
}

TEST(Camera, ZoomAtKeepsTheWorldPointUnderTheViewPoint) {
    auto c = make(10, 20, 1, 800, 600);
    const Point view{600, 100};
    const Point world = c.view_to_page(view);
    auto z = c.zoom_at(view, 4);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->zoom, 4);
    const Point again = z->view_to_page(view);
    EXPECT_DOUBLE_EQ(again.x, world.x);
    EXPECT_DOUBLE_EQ(again.y, world.y);
    // Zooming about the viewport's centre keeps the centre exactly.
    EXPECT_EQ(c.zoom_at({400, 300}, 0.5)->center, c.center);
}

TEST(Camera, ZoomAtClampsTheZoomAndRefusesBadFactors) {
    auto c = make(0, 0, 1000, 800, 600);
    EXPECT_EQ(c.zoom_at({400, 300}, 1e6)->zoom, 1e6);
    EXPECT_EQ(c.zoom_at({400, 300}, 1e-12)->zoom, 1e-6);
    struct Case { const char* name; Point p; double factor; ErrorKind kind; };
    const Case cases[] = {
        {"zero factor", {0, 0}, 0.0, ErrorKind::InvalidZoom},
        {"negative factor", {0, 0}, -2.0, ErrorKind::InvalidZoom},
        {"NaN factor beats a NaN point", {nan, 0}, nan, ErrorKind::InvalidZoom},
        {"infinite factor", {0, 0}, inf, ErrorKind::InvalidZoom},
        {"NaN point", {nan, 0}, 2.0, ErrorKind::NonFinite},
        {"world point beyond 1e12", {2e15, 0}, 2.0, ErrorKind::CoordinateRange},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto r = c.zoom_at(k.p, k.factor);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), k.kind);
    }
}

TEST(Camera, ResizeAndRecenterKeepTheRest) {
    auto c = make(10, 20, 2, 800, 600);
    auto r = c.resize(1024, 768);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, make(10, 20, 2, 1024, 768));
    EXPECT_EQ(c.resize(-1, 10).error(), ErrorKind::InvalidRect);
    EXPECT_EQ(c.resize(nan, 10).error(), ErrorKind::NonFinite);

    auto o = c.recenter({0, 0});
    ASSERT_TRUE(o);
    EXPECT_EQ(*o, make(0, 0, 2, 800, 600));
    EXPECT_EQ(c.recenter({inf, 0}).error(), ErrorKind::NonFinite);
    EXPECT_EQ(c.recenter({0, -2e12}).error(), ErrorKind::CoordinateRange);
}

TEST(Camera, FitWithinCentresTheRectangleInTheInsetArea) {
    auto c = make(0, 0, 1, 1000, 600);
    // Insets top 10, right 20, bottom 30, left 40: room 940 x 560.
    auto f = c.fit_within(Rect{100, 200, 300, 300}, 10, 20, 30, 40);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->zoom, std::min(940.0 / 200.0, 560.0 / 100.0));
    EXPECT_EQ(f->viewport, c.viewport);
    // The rectangle's centre lands on the inset area's centre: (40 + 470, 10 + 280).
    const Point v = f->page_to_view({200, 250});
    EXPECT_DOUBLE_EQ(v.x, 510);
    EXPECT_DOUBLE_EQ(v.y, 290);
}

TEST(Camera, FitWithinTreatsTinySidesAsOneAndClampsTheZoom) {
    auto c = make(0, 0, 1, 800, 600);
    auto point = c.fit_within(Rect{5, 5, 5, 5}, 0, 0, 0, 0);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->zoom, 600.0);
    EXPECT_EQ(point->center, (Point{5, 5}));
    auto huge = c.fit_within(Rect{-5e11, -5e11, 5e11, 5e11}, 0, 0, 0, 0);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->zoom, 1e-6);
}

TEST(Camera, FitWithinRefusals) {
    auto c = make(0, 0, 1, 800, 600);
    const Rect r{0, 0, 10, 10};
    struct Case { const char* name; Rect rect; double t, rt, b, l; ErrorKind kind; };
    const Case cases[] = {
        {"insets eat the width", r, 0, 400, 0, 400, ErrorKind::InvalidViewport},
        {"insets exceed the height", r, 500, 0, 200, 0, ErrorKind::InvalidViewport},
        {"NaN inset", r, nan, 0, 0, 0, ErrorKind::InvalidViewport},
        {"infinite inset", r, 0, 0, 0, -inf, ErrorKind::InvalidViewport},
        {"rectangle with a NaN corner", Rect{nan, 0, 10, 10}, 0, 0, 0, 0, ErrorKind::NonFinite},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto f = c.fit_within(k.rect, k.t, k.rt, k.b, k.l);
        ASSERT_FALSE(f);
        EXPECT_EQ(f.error(), k.kind);
    }
    // A viewport of 96 units leaves no room under insets of 48 on each side.
    auto small = make(0, 0, 1, 96, 96);
    EXPECT_EQ(small.fit_within(r, 48, 48, 48, 48).error(), ErrorKind::InvalidViewport);
}

TEST(Camera, ValueEquality) {
    auto a = make(1, 2, 3, 4, 5);
    EXPECT_EQ(a, make(1, 2, 3, 4, 5));
    EXPECT_NE(a, make(1, 2, 3, 4, 6));
    Camera b = a;
    b.center.y = 2.0000000001;
    EXPECT_NE(a, b);
}

TEST(ValidateViewport, NeedsPositiveFiniteSidesUpToAMillion) {
    EXPECT_TRUE(camera::validate_viewport(1, 1e6));
    EXPECT_TRUE(camera::validate_viewport(std::numeric_limits<double>::denorm_min(), 5));
    for (auto [w, h] : {std::pair{0.0, 10.0}, {10.0, -1.0}, {1e6 + 1, 10.0}, {nan, 10.0}, {10.0, inf}}) {
        auto r = camera::validate_viewport(w, h);
        ASSERT_FALSE(r) << w << " " << h;
        EXPECT_EQ(r.error(), ErrorKind::InvalidViewport);
    }
}

TEST(CameraPolicy, Validation) {
    EXPECT_TRUE(CameraPolicy::default_policy().validate());
    EXPECT_FALSE(CameraPolicy::default_policy().is_active());
    auto bounded = CameraPolicy::create(1.0 / 64, 256, 131072.0, CameraSnap::device(2));
    ASSERT_TRUE(bounded);
    EXPECT_TRUE(bounded->is_active());
    EXPECT_TRUE(CameraPolicy::create(1, 1, std::nullopt, CameraSnap::logical())->is_active());
    EXPECT_TRUE(CameraPolicy::create(1e-6, 1e6, 1e12, CameraSnap::device(64)));

    struct Case { const char* name; double lo, hi; std::optional<double> extent; CameraSnap snap; };
    const Case cases[] = {
        {"min above max", 2, 1, std::nullopt, CameraSnap::none()},
        {"min below the zoom range", 1e-7, 1, std::nullopt, CameraSnap::none()},
        {"max above the zoom range", 1, 2e6, std::nullopt, CameraSnap::none()},
        {"NaN min", nan, 1, std::nullopt, CameraSnap::none()},
        {"infinite max", 1, inf, std::nullopt, CameraSnap::none()},
        {"zero extent", 1, 2, 0.0, CameraSnap::none()},
        {"negative extent", 1, 2, -5.0, CameraSnap::none()},
        {"extent beyond 1e12", 1, 2, 2e12, CameraSnap::none()},
        {"NaN extent", 1, 2, nan, CameraSnap::none()},
        {"zero device scale", 1, 2, std::nullopt, CameraSnap::device(0)},
        {"device scale above 64", 1, 2, std::nullopt, CameraSnap::device(65)},
        {"NaN device scale", 1, 2, std::nullopt, CameraSnap::device(nan)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = CameraPolicy::create(c.lo, c.hi, c.extent, c.snap);
        ASSERT_FALSE(p);
        EXPECT_EQ(p.error(), ErrorKind::InvalidPolicy);
    }
}

TEST(CameraPolicy, EqualityComparesTheScaleOnlyForDevice) {
    EXPECT_EQ(CameraSnap::device(2), CameraSnap::device(2));
    EXPECT_NE(CameraSnap::device(2), CameraSnap::device(3));
    EXPECT_NE(CameraSnap::device(1), CameraSnap::logical());
    EXPECT_EQ((CameraSnap{CameraSnap::Kind::Logical, 7.0}), CameraSnap::logical());
    CameraPolicy a = CameraPolicy::default_policy();
    CameraPolicy b = a;
    EXPECT_EQ(a, b);
    b.pan_extent = 10.0;
    EXPECT_NE(a, b);
    a.pan_extent = 10.0;
    EXPECT_EQ(a, b);
}

}  // namespace
