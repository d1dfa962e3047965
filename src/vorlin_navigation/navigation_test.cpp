// Navigation: the zoom range clamp, the pan extent and snapping of the policy step, zooming about
// a view point and centring, with and without an active policy, and their refusals.
#include "vorlin_navigation/navigation.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorlin_navigation::navigation {
namespace {

using vorlin_foundation::ErrorKind;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Camera camera(double cx, double cy, double zoom, double w = 800, double h = 600) {
    return Camera{{cx, cy}, {w, h}, zoom};
}

CameraPolicy range(double lo, double hi) { return CameraPolicy{lo, hi, std::nullopt, CameraSnap::none()}; }

CameraPolicy bounded(double extent, CameraSnap snap = CameraSnap::none()) {
    return CameraPolicy{1e-6, 1e6, extent, snap};
}

// The world point drawn at `view` under a navigation.
Point world_under(const Navigation& n, Point view) {
    return {(view.x - n.offset.x) / n.camera.zoom, (view.y - n.offset.y) / n.camera.zoom};
}

TEST(Navigation, ACameraOutsideThePolicyRangeIsClampedNotRefused) {
    for (const CameraPolicy& policy : {range(0.5, 4), CameraPolicy{0.5, 4, 1e6, CameraSnap::none()}}) {
        SCOPED_TRACE(policy.is_active() ? "active" : "inactive");
        const auto n = Navigation::create(camera(10, 20, 10), policy);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->camera.zoom, 4.0);
        EXPECT_EQ(n->offset, (Point{400 - 10 * 4.0, 300 - 20 * 4.0}));
        EXPECT_EQ(n->camera.center, (Point{10, 20}));
    }
    const auto low = Navigation::create(camera(0, 0, 0.1), range(0.5, 4));
    ASSERT_TRUE(low);
    EXPECT_EQ(low->camera.zoom, 0.5);
}

TEST(Navigation, CreateRefusesWhatTheCameraCheckRefuses) {
    struct Case {
        const char* name;
        Camera camera;
        ErrorKind error;
    };
    const Case cases[] = {
        {"NaN zoom", camera(0, 0, nan), ErrorKind::InvalidZoom},
        {"negative viewport", camera(0, 0, 1, -10, 10), ErrorKind::InvalidRect},
        {"centre beyond 1e12", camera(2e12, 0, 1), ErrorKind::CoordinateRange},
        {"infinite centre", camera(inf, 0, 1), ErrorKind::NonFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = Navigation::create(c.camera, range(1e-6, 1e6));
        ASSERT_FALSE(n);
        EXPECT_EQ(n.error(), c.error);
    }
}

TEST(Navigation, PanExtentBoundsTheOffset) {
    struct Case {
        double width;
        double offset;
        double expected;
    };
    // Extent 100 at zoom 1: offsets lie in [width - 100, 100]; a viewport wider than the square
    // puts its far edge on +100.
    const Case cases[] = {
        {50, 150, 100}, {50, 100, 100}, {50, -80, -50}, {50, -50, -50}, {50, 20, 20},
        {300, 150, 200}, {300, -500, 200}, {300, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " offset " << c.offset);
        const auto n = apply(bounded(100), {c.offset, c.offset}, 1.0, c.width, c.width);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->offset, (Point{c.expected, c.expected}));
        EXPECT_EQ(n->camera.center.x, (c.width / 2 - c.expected) / 1.0);
    }
}

TEST(Navigation, SnapRoundsTheOffsetHalfAwayFromZero) {
    const CameraPolicy logical{1e-6, 1e6, std::nullopt, CameraSnap::logical()};
    const auto a = apply(logical, {10.5, -10.5}, 2.0, 100, 100);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->offset, (Point{11, -11}));
    // The centre follows the stored, snapped offset.
    EXPECT_EQ(a->camera.center, (Point{(50 - 11) / 2.0, (50 + 11) / 2.0}));

    const CameraPolicy device{1e-6, 1e6, std::nullopt, CameraSnap::device(2)};
    const auto b = apply(device, {10.3, -10.3}, 1.0, 100, 100);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->offset, (Point{10.5, -10.5}));
}

TEST(Navigation, PolicyStepRefusals) {
    const CameraPolicy logical{1e-6, 1e6, std::nullopt, CameraSnap::logical()};
    EXPECT_EQ(apply(logical, {nan, 0}, 1, 100, 100).error(), ErrorKind::NonFinite);
    EXPECT_EQ(apply(logical, {0, inf}, 1, 100, 100).error(), ErrorKind::NonFinite);
    // A centre beyond 1e12 world units.
    EXPECT_EQ(apply(logical, {-1e10, 0}, 1e-3, 100, 100).error(), ErrorKind::CoordinateRange);
    // The zoom itself is the camera check's: a zoom of 0 gives an infinite centre first.
    EXPECT_EQ(apply(logical, {1, 1}, 0, 100, 100).error(), ErrorKind::NonFinite);
    EXPECT_EQ(apply(logical, {0, 0}, 1e7, 100, 100).error(), ErrorKind::InvalidZoom);
}

TEST(Navigation, ZoomToRefusesABadZoomBeforeTheRangeApplies) {
    const auto n = Navigation::create(camera(0, 0, 1), range(0.5, 4));
    ASSERT_TRUE(n);
    for (const double z : {0.0, -2.0, nan, inf, -inf}) {
        SCOPED_TRACE(z);
        EXPECT_EQ(n->zoom_to({10, 10}, z).error(), ErrorKind::InvalidZoom);
    }
    EXPECT_EQ(n->zoom_to({nan, 10}, 2).error(), ErrorKind::NonFinite);
}

TEST(Navigation, ZoomToAZoomThatClampsToTheCurrentOneChangesNothing) {
    const CameraPolicy policy{0.5, 4, 1000, CameraSnap::logical()};
    auto n = Navigation::create(camera(3, 7, 4), policy);
    ASSERT_TRUE(n);
    // Hand-move the offset off the rounding grid: an unchanged answer keeps it as it is.
    n->offset.x += 0.25;
    const auto same = n->zoom_to({123, 45}, 40);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, *n);
}

TEST(Navigation, ZoomToKeepsTheWorldPointUnderTheViewPoint) {
    const Point view{200, 150};
    struct Case {
        const char* name;
        CameraPolicy policy;
        double slack;  // view pixels the policy's rounding may move the point
    };
    const Case cases[] = {
        {"inactive", range(1e-6, 1e6), 1e-9},
        {"bounded", bounded(1e6), 1e-9},
        {"logical", CameraPolicy{1e-6, 1e6, std::nullopt, CameraSnap::logical()}, 0.5},
        {"device 3", CameraPolicy{1e-6, 1e6, std::nullopt, CameraSnap::device(3)}, 0.5 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = Navigation::create(camera(37.5, -12.25, 1.5), c.policy);
        ASSERT_TRUE(n);
        const Point before = world_under(*n, view);
        const auto zoomed = n->zoom_to(view, 6);
        ASSERT_TRUE(zoomed);
        EXPECT_EQ(zoomed->camera.zoom, 6.0);
        const Point after = world_under(*zoomed, view);
        EXPECT_NEAR(after.x, before.x, c.slack / 6 + 1e-9);
        EXPECT_NEAR(after.y, before.y, c.slack / 6 + 1e-9);
        // The invariant between offset and centre holds after the step.
        EXPECT_NEAR(zoomed->camera.center.x, (400 - zoomed->offset.x) / 6, 1e-9);
    }
}

TEST(Navigation, CenterOnPutsThePointInTheMiddle) {
    for (const CameraPolicy& policy : {range(1e-6, 1e6), bounded(1e6)}) {
        SCOPED_TRACE(policy.is_active() ? "active" : "inactive");
        const auto n = Navigation::create(camera(10, 10, 2.5), policy);
        ASSERT_TRUE(n);
        const auto centred = n->center_on(-321.5, 77.25);
        ASSERT_TRUE(centred);
        EXPECT_NEAR(centred->camera.center.x, -321.5, 1e-9);
        EXPECT_NEAR(centred->camera.center.y, 77.25, 1e-9);
        EXPECT_EQ(centred->camera.zoom, 2.5);
    }
    const auto n = Navigation::create(camera(0, 0, 1), range(1e-6, 1e6));
    EXPECT_EQ(n->center_on(2e12, 0).error(), ErrorKind::CoordinateRange);
}

TEST(NavigationDeathTest, AnEmptyZoomRangeIsABrokenInvariant) {
    EXPECT_DEATH((void)Navigation::create(camera(0, 0, 1), range(4, 0.5)), "camera policy zoom range");
    EXPECT_DEATH((void)apply(range(nan, 1), {0, 0}, 1, 10, 10), "camera policy zoom range");
}

}  // namespace
}  // namespace vorlin_navigation::navigation
