#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using testing::model;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

void clear_flags(Model& m) { m.redraw = m.replan = false; }

TEST(Camera, FitNeedsRoomInsideTheMargins) {
    struct Case {
        double width, height;
        bool fits;
    };
    const Case cases[] = {{96, 600, false}, {1000, 96, false}, {50, 50, false}, {97, 97, true}, {1000, 600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} x {}", c.width, c.height));
        Model m = model();
        m.resize(c.width, c.height);
        const Camera before = m.camera;
        m.status = "Ready";
        m.fit();
        if (c.fits) {
            EXPECT_EQ(m.status, "Ready");
            // The content (0..500 by 0..100) sits inside the margins, centred.
            const auto left = m.camera.page_to_view({0, 0});
            const auto right = m.camera.page_to_view({500, 100});
            EXPECT_GE(left.x, 48 - 1e-9);
            EXPECT_LE(right.x, c.width - 48 + 1e-9);
            EXPECT_NEAR(m.camera.center.x, 250, 1e-9);
            EXPECT_NEAR(m.camera.center.y, 50, 1e-9);
        } else {
            EXPECT_EQ(m.status, "VORLIN_InvalidViewport");
            EXPECT_EQ(m.camera, before);
        }
    }
}

TEST(Camera, FitOnAnEmptyPageChangesNothing) {
    auto empty = Scene::from_nodes({});
    ASSERT_TRUE(empty.has_value());
    Model m = model(std::move(*empty));
    clear_flags(m);
    const Camera before = m.camera;
    m.fit();
    EXPECT_EQ(m.camera, before);
    EXPECT_EQ(m.status, "Ready");
    EXPECT_FALSE(m.redraw);
}

TEST(Camera, BadZoomFactorsLeaveTheCamera) {
    for (double factor : {0.0, -1.0, inf, nan}) {
        SCOPED_TRACE(factor);
        Model m = model();
        const Camera before = m.camera;
        m.zoom({500, 300}, factor);
        EXPECT_EQ(m.status, "VORLIN_InvalidZoom");
        EXPECT_EQ(m.camera, before);
        EXPECT_EQ(m.navigation.camera, before);
    }
}

TEST(Camera, ZoomKeepsTheAnchorAndStopsAtTheRange) {
    Model m = model();
    const Point anchor{100, 100};
    const Point under = m.camera.view_to_page(anchor);
    m.zoom(anchor, 2.0);
    EXPECT_DOUBLE_EQ(m.camera.zoom, 2.0);
    const Point after = m.camera.view_to_page(anchor);
    EXPECT_NEAR(after.x, under.x, 1e-9);
    EXPECT_NEAR(after.y, under.y, 1e-9);

    m.zoom(anchor, 1e12);  // clamps to the largest zoom
    EXPECT_DOUBLE_EQ(m.camera.zoom, 1e6);
    clear_flags(m);
    const Camera at_top = m.camera;
    m.zoom(anchor, 2.0);
    EXPECT_EQ(m.camera, at_top);
    EXPECT_FALSE(m.redraw);
    EXPECT_FALSE(m.replan);
}

TEST(Camera, WheelZoomIsBoundedPerEvent) {
    Model m = model();
    m.zoom({500, 300}, 1e-6);  // down to the smallest zoom
    ASSERT_DOUBLE_EQ(m.camera.zoom, 1e-6);
    WheelEvent event;
    event.dy = 10'000;
    event.position = {500, 300};
    event.zoom = true;
    m.wheel(event);
    EXPECT_NEAR(m.camera.zoom / 1e-6, std::exp(20.0), std::exp(20.0) * 1e-9);

    WheelEvent back = event;
    back.dy = -10'000;
    m.wheel(back);
    EXPECT_NEAR(m.camera.zoom, 1e-6, 1e-15);
}

TEST(Camera, WheelChecksAndPans) {
    struct Case {
        const char* name;
        WheelEvent event;
        std::string status;
    };
    auto ev = [](std::optional<double> scale, double dx, double dy, Point at) {
        WheelEvent e;
        e.scale = scale;
        e.dx = dx;
        e.dy = dy;
        e.position = at;
        return e;
    };
    const Case cases[] = {
        {"delta not finite", ev(std::nullopt, nan, 0, {0, 0}), "VORLIN_NonFinite"},
        {"position not finite", ev(std::nullopt, 0, 0, {inf, 0}), "VORLIN_NonFinite"},
        {"zero scale", ev(0.0, 1, 1, {0, 0}), "VORLIN_InvalidPolicy"},
        {"product overflows", ev(1e300, 1e300, 0, {0, 0}), "VORLIN_NonFinite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = model();
        const Camera before = m.camera;
        m.wheel(c.event);
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.camera, before);
    }

    Model m = model();
    m.wheel_step_bound = 101;
    m.wheel(ev(std::nullopt, 1, 1, {0, 0}));
    EXPECT_EQ(m.status, "VORLIN_InvalidPolicy");

    // No deltas and no zoom: an unchanged navigation sets no flags.
    Model still = model();
    clear_flags(still);
    still.wheel(ev(std::nullopt, 0, 0, {0, 0}));
    EXPECT_FALSE(still.redraw);

    // Scaled deltas pan; the swap flag turns the vertical wheel horizontal.
    Model moved = model();
    WheelEvent swap = ev(2.0, 0, 10, {0, 0});
    swap.swap = true;
    moved.wheel(swap);
    EXPECT_DOUBLE_EQ(moved.camera.center.x, 250 - 20);
    EXPECT_DOUBLE_EQ(moved.camera.center.y, 50);
    EXPECT_TRUE(moved.redraw);
}

TEST(Camera, MagnifyOriginCenterOn) {
    Model m = model();
    m.magnify({500, 300}, nan);
    EXPECT_EQ(m.status, "VORLIN_NonFinite");
    m.magnify({500, 300}, -1.0);
    EXPECT_EQ(m.status, "VORLIN_InvalidZoom");
    m.magnify({500, 300}, 0.5);
    EXPECT_DOUBLE_EQ(m.camera.zoom, 1.5);

    m.origin();
    EXPECT_NEAR(m.camera.center.x, 0, 1e-9);
    EXPECT_NEAR(m.camera.center.y, 0, 1e-9);
    EXPECT_DOUBLE_EQ(m.camera.zoom, 1.5);

    const Camera before = m.camera;
    m.center_on({2e12, 0});
    EXPECT_EQ(m.status, "VORLIN_CoordinateRange");
    EXPECT_EQ(m.camera, before);
    m.center_on({nan, 0});
    EXPECT_EQ(m.status, "VORLIN_NonFinite");
    m.center_on({300, -40});
    EXPECT_NEAR(m.camera.center.x, 300, 1e-9);
    EXPECT_NEAR(m.camera.center.y, -40, 1e-9);
}

TEST(Camera, Reveal) {
    Model m = model();
    auto unknown = m.reveal(42, false);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "layer 42 is not on the page showing");

    // Small against the view: the zoom stays and the layer's middle is centred.
    ASSERT_TRUE(m.reveal(3, false).has_value());
    EXPECT_DOUBLE_EQ(m.camera.zoom, 1.0);
    EXPECT_DOUBLE_EQ(m.camera.center.x, 450);
    EXPECT_DOUBLE_EQ(m.camera.center.y, 50);

    // With the fit flag the layer fills the view inside 48-unit margins.
    ASSERT_TRUE(m.reveal(3, true).has_value());
    EXPECT_DOUBLE_EQ(m.camera.zoom, (600.0 - 96.0) / 100.0);
    EXPECT_DOUBLE_EQ(m.camera.center.x, 450);

    // The fitting branch in a cramped view fails into the status; reveal itself succeeds.
    Model small = model();
    small.resize(90, 90);
    const Camera before = small.camera;
    EXPECT_TRUE(small.reveal(1, true).has_value());
    EXPECT_EQ(small.status, "VORLIN_InvalidViewport");
    EXPECT_EQ(small.camera, before);
}

TEST(Camera, Resize) {
    Model m = model();
    clear_flags(m);
    const auto generation = m.frames.generation;
    m.resize(1000, 600);  // the current size
    EXPECT_FALSE(m.redraw);
    EXPECT_EQ(m.frames.generation, generation);

    struct Case {
        double width, height;
        const char* status;
    };
    const Case bad[] = {{-1, 10, "VORLIN_InvalidRect"},
                        {nan, 10, "VORLIN_NonFinite"},
                        {10, inf, "VORLIN_NonFinite"},
                        {2e12, 10, "VORLIN_CoordinateRange"}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.status);
        Model b = model();
        const Camera before = b.camera;
        b.resize(c.width, c.height);
        EXPECT_EQ(b.status, c.status);
        EXPECT_EQ(b.camera, before);
        EXPECT_EQ(b.frames.generation, 0u);
    }

    m.recorded_pending = vorlin_paint::frames::FrameRecord{0, {1, 1}};
    m.view_pending = ViewRecord{};
    m.resize(800, 500);
    EXPECT_EQ(m.camera.viewport.width, 800);
    EXPECT_EQ(m.navigation.camera, m.camera);
    EXPECT_DOUBLE_EQ(m.camera.center.x, 250);
    EXPECT_EQ(m.frames.generation, generation + 1);
    EXPECT_TRUE(m.redraw);
    EXPECT_TRUE(m.frames.flags[2]);
    EXPECT_FALSE(m.recorded_pending.has_value());
    EXPECT_FALSE(m.view_pending.has_value());
    EXPECT_EQ(m.view_record.regions[1], (std::array<double, 4>{0, 0, 800, 500}));

    // At the largest generation the camera changes, the generation and flags stay.
    Model full = model();
    full.frames.generation = std::numeric_limits<std::uint64_t>::max();
    clear_flags(full);
    full.resize(700, 400);
    EXPECT_EQ(full.status, "VORLIN_Capacity");
    EXPECT_EQ(full.camera.viewport.width, 700);
    EXPECT_EQ(full.frames.generation, std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(full.redraw);
}

TEST(Camera, PresentCameraSetsFlagsOnce) {
    Model m = model();
    clear_flags(m);
    Camera predicted = m.camera;
    predicted.center.x += 10;
    m.present_camera(predicted);
    EXPECT_TRUE(m.redraw);
    EXPECT_EQ(m.camera, predicted);
    EXPECT_NE(m.navigation.camera, predicted);
    clear_flags(m);
    m.present_camera(predicted);
    EXPECT_FALSE(m.redraw);
    EXPECT_FALSE(m.replan);
    m.present_camera(std::nullopt);
    EXPECT_TRUE(m.redraw);
    EXPECT_EQ(m.camera, m.navigation.camera);
}

TEST(Camera, RecordedFrameMakesThePendingViewCurrent) {
    Model m = model();
    m.recorded_frame();  // nothing pending: nothing happens
    EXPECT_EQ(m.status, "Ready");

    m.frames.pending = vorlin_paint::frames::FrameRecord{0, {0, 0}};
    m.recorded_pending = m.frames.pending;
    ViewRecord next;
    next.counters = {3, 4};
    m.view_pending = next;
    m.recorded_frame();
    EXPECT_EQ(m.status, "Ready");
    EXPECT_FALSE(m.recorded_pending.has_value());
    EXPECT_EQ(m.view_record.counters, next.counters);
    EXPECT_FALSE(m.view_pending.has_value());

    // A record that is not the pending frame is refused into the status.
    m.recorded_pending = vorlin_paint::frames::FrameRecord{7, {0, 0}};
    m.view_pending = ViewRecord{};
    m.recorded_frame();
    EXPECT_EQ(m.status, "VORLIN_InvalidFrame");
    EXPECT_TRUE(m.view_pending.has_value());
}

}  // namespace
}  // namespace vorlin_shell::model
