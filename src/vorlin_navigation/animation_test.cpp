// Camera travel: the easing weights, zoom travelling in inverse space, the ends of a travel, and
// how a track starts, retargets, jumps or refuses a new target.
#include "vorlin_navigation/animation.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorlin_navigation::animation {
namespace {

using vorlin_foundation::ErrorKind;

Camera camera(double cx, double cy, double zoom, double w = 800, double h = 600) {
    return Camera{{cx, cy}, {w, h}, zoom};
}

TEST(Animation, ZoomTravelsInInverseSpace) {
    struct Case {
        const char* name;
        Easing easing;
        double from_zoom;
        double to_zoom;
        double zoom_at_half;
    };
    const Case cases[] = {
        // Zooming in, the zoom weight is x^6 = 1/64 halfway.
        {"scale-aware in", Easing::ScaleAware, 1, 4, 1.0 / (1.0 + (1.0 / 64) * (0.25 - 1.0))},
        // Zooming out it is 1 - (1 - x)^6 = 63/64.
        {"scale-aware out", Easing::ScaleAware, 4, 1, 1.0 / (0.25 + (63.0 / 64) * (1.0 - 0.25))},
        // Halfway in inverse space, not 1.5.
        {"smooth", Easing::Smooth, 1, 2, 4.0 / 3.0},
        {"cubic", Easing::Cubic, 1, 2, 1.0 / (1.0 + 0.875 * (0.5 - 1.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Animation a{camera(0, 0, c.from_zoom), camera(0, 0, c.to_zoom), 10.0, 2.0, c.easing};
        const auto s = a.sample(11.0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->state, Sample::State::Running);
        EXPECT_NEAR(s->camera.zoom, c.zoom_at_half, 1e-12);
    }
    const Animation in{camera(0, 0, 1), camera(0, 0, 4), 0, 1, Easing::ScaleAware};
    EXPECT_NEAR(in.sample(0.5)->camera.zoom, 1.0119, 1e-4);
}

TEST(Animation, EasingWeights) {
    // Every easing starts at 0; all but the spring end at 1, which falls just short.
    for (const Easing e : {Easing::ScaleAware, Easing::Smooth, Easing::Cubic, Easing::Damped}) {
        SCOPED_TRACE(label(e));
        EXPECT_NEAR(weights(e, 0, true).center, 0.0, 1e-15);
        EXPECT_NEAR(weights(e, 0, true).zoom, 0.0, 1e-15);
        double last = -1;
        for (int i = 0; i <= 100; ++i) {
            const double w = weights(e, i / 100.0, false).center;
            EXPECT_GE(w, last);
            last = w;
        }
    }
    EXPECT_EQ(weights(Easing::Smooth, 1, true).center, 1.0);
    EXPECT_EQ(weights(Easing::Cubic, 0.5, true).zoom, 0.875);
    EXPECT_NEAR(weights(Easing::Damped, 1, true).zoom, 0.9982, 1e-4);
    EXPECT_EQ(easing_named("scale-aware"), Easing::ScaleAware);
    EXPECT_EQ(easing_named("Cubic"), std::nullopt);
    EXPECT_EQ(label(Easing::Damped), "Damped travel");
}

TEST(Animation, TheEndsOfATravel) {
    const Animation a{camera(0, 0, 1), camera(100, 50, 2), 3.0, 0.5, Easing::Damped};
    const auto at_start = a.sample(3.0);
    ASSERT_TRUE(at_start);
    EXPECT_EQ(*at_start, (Sample{Sample::State::Running, a.from}));
    const auto before = a.sample(-100.0);
    EXPECT_EQ(before->camera, a.from);
    // The spring ends short of 1, so the finished sample moves the last part at once.
    const auto at_end = a.sample(3.5);
    ASSERT_TRUE(at_end);
    EXPECT_EQ(*at_end, (Sample{Sample::State::Finished, a.to}));
    EXPECT_EQ(a.sample(std::numeric_limits<double>::quiet_NaN()).error(), ErrorKind::InvalidTime);
    EXPECT_EQ(a.sample(std::numeric_limits<double>::infinity()).error(), ErrorKind::InvalidTime);
}

TEST(Animation, TheCentreMovesByTheCentreWeight) {
    const Animation a{camera(0, 0, 1), camera(100, -40, 1), 0, 1, Easing::Smooth};
    const auto s = a.sample(0.25);
    ASSERT_TRUE(s);
    const double e = static_cast<float>(0.25 * 0.25 * (3 - 0.5));
    EXPECT_NEAR(s->camera.center.x, 100 * e, 1e-9);
    EXPECT_NEAR(s->camera.center.y, -40 * e, 1e-9);
    EXPECT_EQ(s->camera.viewport, a.from.viewport);
}

TEST(AnimationTrack, StartRetargetJumpOrNothing) {
    AnimationTrack track;
    const Camera here = camera(0, 0, 1);
    const auto started = track.set_target({here, camera(100, 0, 1), 0, 1, Easing::Smooth, false, false});
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, TargetOutcome::Started);

    // Within 0.001 world units and 1e-6 of zoom: nothing changes.
    const AnimationTrack before = track;
    EXPECT_EQ(*track.set_target({here, camera(100.0005, 0, 1), 5, 1, Easing::Cubic, true, false}),
              TargetOutcome::Unchanged);
    EXPECT_EQ(track, before);

    // 0.002 away while a travel runs: retargeted, the clock and the start kept.
    EXPECT_EQ(*track.set_target({camera(7, 7, 1), camera(100.002, 0, 1), 5, 1, Easing::Cubic, false, false}),
              TargetOutcome::Retargeted);
    ASSERT_TRUE(track.animation);
    EXPECT_EQ(track.animation->from, here);
    EXPECT_EQ(track.animation->start, 0.0);
    EXPECT_EQ(track.animation->easing, Easing::Smooth);
    EXPECT_EQ(track.animation->to.center.x, 100.002);
    EXPECT_EQ(track.target, camera(100.002, 0, 1));
    // Samples continue at the progress already reached, towards the new target.
    const double e = static_cast<float>(0.5 * 0.5 * 2);
    EXPECT_NEAR(track.animation->sample(0.5)->camera.center.x, 100.002 * e, 1e-9);

    // With restart a fresh travel begins.
    EXPECT_EQ(*track.set_target({camera(50, 0, 1), camera(0, 0, 1), 2, 1, Easing::Cubic, true, false}),
              TargetOutcome::Started);
    EXPECT_EQ(track.animation->start, 2.0);
    EXPECT_EQ(track.animation->from, camera(50, 0, 1));

    // Immediate (without a travel in flight) jumps.
    track.animation.reset();
    EXPECT_EQ(*track.set_target({here, camera(9, 9, 2), 0, 1, Easing::Cubic, false, true}), TargetOutcome::Jumped);
    EXPECT_FALSE(track.animation);
    EXPECT_EQ(track.target, camera(9, 9, 2));
}

TEST(AnimationTrack, RefusalsLeaveTheTrackAsItWas) {
    AnimationTrack empty;
    EXPECT_EQ(empty.set_target({camera(0, 0, 1, 800, 600), camera(5, 0, 1, 640, 480), 0, 1, Easing::Smooth, false,
                                false})
                  .error(),
              ErrorKind::InvalidViewport);
    for (const double duration : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(empty.set_target({camera(0, 0, 1), camera(5, 0, 1), 0, duration, Easing::Smooth, false, false})
                      .error(),
                  ErrorKind::InvalidTime);
    }
    // A start so large that adding the duration does not move the end.
    EXPECT_EQ(empty.set_target({camera(0, 0, 1), camera(5, 0, 1), 1e300, 1, Easing::Smooth, false, false}).error(),
              ErrorKind::InvalidTime);
    EXPECT_EQ(empty, AnimationTrack{});

    AnimationTrack running;
    ASSERT_TRUE(running.set_target({camera(0, 0, 1), camera(5, 0, 1), 0, 1, Easing::Smooth, false, false}));
    const AnimationTrack before = running;
    // A retarget whose viewport differs from the running travel's target.
    EXPECT_EQ(running
                  .set_target({camera(0, 0, 1, 640, 480), camera(50, 0, 1, 640, 480), 0, 1, Easing::Smooth, false,
                               false})
                  .error(),
              ErrorKind::InvalidViewport);
    EXPECT_EQ(running, before);
}

}  // namespace
}  // namespace vorlin_navigation::animation
