// Constraint anchors: capture per constraint, rounding, resolution and the error cases.
#include "vorlin_layout/constraints.hpp"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_layout::constraints {
namespace {

using vorlin_foundation::ErrorKind;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(AxisAnchors, CaptureAndResolvePerConstraint) {
    struct Case {
        Constraint constraint;
        double extent, offset, length;
        AxisAnchors anchors;
        double new_extent;
        AxisPlacement placed;
    };
    const Case cases[] = {
        {Constraint::Start, 100, 10, 20, {10, 0, 30, 0, Constraint::Start}, 200, {10, 30, 20}},
        {Constraint::Center, 100, 10, 20, {-40, 0.5, -20, 0.5, Constraint::Center}, 200, {60, 80, 20}},
        {Constraint::End, 100, 10, 20, {-90, 1, -70, 1, Constraint::End}, 200, {110, 130, 20}},
        {Constraint::Stretch, 100, 10, 20, {10, 0, -70, 1, Constraint::Stretch}, 200, {10, 130, 120}},
        {Constraint::Scale, 100, 10, 20, {0, 0.1, 0, 0.3, Constraint::Scale}, 200, {20, 60, 40}},
        // Halves round away from zero, on capture (50.5 → 51) and on resolve (1.5 → 2).
        {Constraint::Center, 101, 10, 20, {-41, 0.5, -21, 0.5, Constraint::Center}, 3, {-39, -19, 20}},
        // A Stretch child may be squeezed past zero length; the caller clamps.
        {Constraint::Stretch, 100, 10, 20, {10, 0, -70, 1, Constraint::Stretch}, 50, {10, -20, -30}},
        // Scale against a zero extent has no ratio: the child keeps its offset and length.
        {Constraint::Scale, 0, 4, 6, {4, 0, 10, 0, Constraint::Scale}, 250, {4, 10, 6}},
        {Constraint::Scale, 0, 0, 0, {0, 0, 0, 0, Constraint::Scale}, 250, {0, 0, 0}},
        // The offset may lie before the parent's edge.
        {Constraint::End, 40, -5, 10, {-45, 1, -35, 1, Constraint::End}, 40, {-5, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << name(c.constraint) << " W=" << c.extent << " W'=" << c.new_extent);
        auto anchors = AxisAnchors::capture(c.extent, c.offset, c.length, c.constraint);
        ASSERT_TRUE(anchors) << anchors.error().debug_string();
        EXPECT_EQ(*anchors, c.anchors);
        auto placed = anchors->resolve(c.new_extent);
        ASSERT_TRUE(placed) << placed.error().debug_string();
        EXPECT_EQ(*placed, c.placed);
    }
}

TEST(AxisAnchors, ScaleIsNotRounded) {
    auto anchors = AxisAnchors::capture(3, 1, 1, Constraint::Scale);
    ASSERT_TRUE(anchors);
    auto placed = anchors->resolve(4);
    ASSERT_TRUE(placed);
    EXPECT_DOUBLE_EQ(placed->start, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(placed->end, 8.0 / 3.0);
}

TEST(AxisAnchors, CaptureErrors) {
    struct Case {
        const char* name;
        double extent, offset, length;
        Constraint constraint;
        ErrorKind error;
    };
    const Case cases[] = {
        {"negative extent", -1, 0, 10, Constraint::Start, ErrorKind::InvalidRect},
        {"negative length", 100, 0, -0.5, Constraint::Stretch, ErrorKind::InvalidRect},
        {"NaN extent", nan, 0, 10, Constraint::Start, ErrorKind::NonFinite},
        {"minus infinity extent", -inf, 0, 10, Constraint::Start, ErrorKind::NonFinite},
        {"infinite offset", 100, inf, 10, Constraint::Center, ErrorKind::NonFinite},
        {"NaN length", 100, 0, nan, Constraint::End, ErrorKind::NonFinite},
        {"end overflows", 100, 1.7e308, 1.7e308, Constraint::Start, ErrorKind::NonFinite},
        {"scale factor overflows", 1e-310, 1e300, 1, Constraint::Scale, ErrorKind::NonFinite},
        {"constraint byte out of range", 100, 0, 10, static_cast<Constraint>(5), ErrorKind::InvalidRect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto anchors = AxisAnchors::capture(c.extent, c.offset, c.length, c.constraint);
        ASSERT_FALSE(anchors);
        EXPECT_EQ(anchors.error(), c.error);
    }
}

TEST(AxisAnchors, ResolveErrors) {
    auto stretch = AxisAnchors::capture(100, 10, 20, Constraint::Stretch);
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch->resolve(nan).error(), ErrorKind::NonFinite);
    EXPECT_EQ(stretch->resolve(inf).error(), ErrorKind::NonFinite);
    EXPECT_EQ(stretch->resolve(-1).error(), ErrorKind::InvalidRect);
    EXPECT_TRUE(stretch->resolve(-0.0));
    // A finite extent whose product overflows.
    auto scale = AxisAnchors::capture(1, 1e300, 1, Constraint::Scale);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->resolve(1e300).error(), ErrorKind::NonFinite);
}

// Resolving for the extent the anchors were captured with puts the child back where it was.
TEST(AxisAnchors, ResolvingTheOldExtentKeepsThePlacement) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        std::uniform_real_distribution<double> extent(0, 5000), offset(-2000, 5000), length(0, 3000);
        std::uniform_int_distribution<int> constraint(0, 4), whole(0, 1);
        for (int i = 0; i < 2000; ++i) {
            double w = extent(random), o = offset(random), l = length(random);
            if (whole(random)) w = std::round(w), o = std::round(o), l = std::round(l);
            const auto c = static_cast<Constraint>(constraint(random));
            SCOPED_TRACE(::testing::Message() << "step " << i << " " << name(c) << " W=" << w << " o=" << o
                                              << " l=" << l);
            auto anchors = AxisAnchors::capture(w, o, l, c);
            ASSERT_TRUE(anchors);
            auto placed = anchors->resolve(w);
            ASSERT_TRUE(placed);
            EXPECT_NEAR(placed->start, o, 1e-9);
            EXPECT_NEAR(placed->end, o + l, 1e-9);
            EXPECT_EQ(placed->extent, placed->end - placed->start);
        }
    }
}

TEST(Constraint, NamesAndStoredBytes) {
    const std::pair<Constraint, std::string_view> cases[] = {
        {Constraint::Start, "Start"}, {Constraint::Center, "Center"}, {Constraint::End, "End"},
        {Constraint::Stretch, "Stretch"}, {Constraint::Scale, "Scale"}, {static_cast<Constraint>(9), "Invalid"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(name(value), text);
    EXPECT_EQ(static_cast<int>(Constraint::Scale), 4);
    static_assert(sizeof(Constraints) == 2);
    EXPECT_EQ(Constraints{}, (Constraints{Constraint::Start, Constraint::Start}));
    EXPECT_NE((Constraints{Constraint::Start, Constraint::End}), (Constraints{Constraint::End, Constraint::Start}));
}

}  // namespace
}  // namespace vorlin_layout::constraints
