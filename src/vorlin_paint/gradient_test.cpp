// Gradient kinds, validation of stops and transforms, handles, equality and debug text.
#include "vorlin_paint/gradient.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorlin_paint::gradient {
namespace {

using vorlin_foundation::ErrorKind;

constexpr Rgba8 red{255, 0, 0, 255};
constexpr Rgba8 green{0, 255, 0, 255};
constexpr Rgba8 blue{0, 0, 255, 255};

Gradient with_stops(std::vector<float> positions) {
    Gradient g;
    g.kind = GradientKind::Linear;
    for (float p : positions) g.stops.push_back(GradientStop{p, red});
    return g;
}

TEST(GradientKind, CodesNamesAndParse) {
    struct Case {
        std::string_view text;
        std::optional<GradientKind> kind;
    };
    const Case cases[] = {
        {"Angular ", GradientKind::Angular},
        {"DIAMOND", GradientKind::Diamond},
        {"\u2003linear", GradientKind::Linear},
        {"radial", GradientKind::Radial},
        {"conic", std::nullopt},
        {"linear-gradient", std::nullopt},
        {"lin ear", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GradientKind::parse(c.text), c.kind);
    }
    for (std::uint8_t code = 0; code < GradientKind::count; ++code) {
        auto kind = GradientKind::from_code(code);
        ASSERT_TRUE(kind);
        EXPECT_EQ(GradientKind::parse(kind->name()), kind);
    }
    EXPECT_EQ(GradientKind::from_code(4), std::nullopt);
    EXPECT_EQ(GradientKind(GradientKind::Diamond).code(), 3);
}

TEST(GradientValidated, StopCountAndPositions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> positions;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"one stop", {0.5f}, ErrorKind::UnsupportedBehavior},
        {"two stops", {0.0f, 1.0f}, std::nullopt},
        {"64 stops", std::vector<float>(64, 0.5f), std::nullopt},
        {"65 stops", std::vector<float>(65, 0.5f), ErrorKind::UnsupportedBehavior},
        {"above 1", {0.0f, 1.0000001f}, ErrorKind::UnsupportedBehavior},
        {"below 0", {-0.001f, 1.0f}, ErrorKind::UnsupportedBehavior},
        {"NaN before out of range", {nan, 2.0f}, ErrorKind::NonFinite},
        {"out of range before NaN", {2.0f, nan}, ErrorKind::UnsupportedBehavior},
        {"infinite", {0.0f, std::numeric_limits<float>::infinity()}, ErrorKind::NonFinite},
        {"count before positions", {nan}, ErrorKind::UnsupportedBehavior},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = with_stops(c.positions).validated();
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        } else {
            EXPECT_TRUE(result);
        }
    }
}

TEST(GradientValidated, SortsStablyAndClearsNegativeZeros) {
    Gradient g;
    g.stops = {{1.0f, red}, {0.5f, green}, {-0.0f, blue}, {0.5f, red}};
    g.transform = {-0.0, 0.0, -0.0, 0.0, 1.0, -0.0};
    g.transform.xx = 1.0;
    g.transform.xy = -0.0;
    auto v = std::move(g).validated();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->stops.size(), 4u);
    EXPECT_EQ(v->stops[0].color, blue);
    EXPECT_FALSE(std::signbit(v->stops[0].position));
    EXPECT_EQ(v->stops[1], (GradientStop{0.5f, green}));
    EXPECT_EQ(v->stops[2], (GradientStop{0.5f, red}));
    EXPECT_EQ(v->stops[3].position, 1.0f);
    EXPECT_FALSE(std::signbit(v->transform.xy));
    EXPECT_FALSE(std::signbit(v->transform.tx));
    EXPECT_FALSE(std::signbit(v->transform.ty));
}

TEST(GradientValidated, TransformChecksInOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Affine transform;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"identity", Affine{}, std::nullopt},
        {"component 2,000,000", Affine{1, 0, 2e6, 0, 1, 0}, ErrorKind::CoordinateRange},
        {"component 1,000,000", Affine{1, 0, -1e6, 0, 1, 0}, std::nullopt},
        {"determinant 1e-13", Affine{1e-13, 0, 0, 0, 1, 0}, ErrorKind::UnsupportedBehavior},
        {"determinant 1e-12", Affine{1e-12, 0, 0, 0, 1, 0}, std::nullopt},
        {"singular", Affine{1, 2, 0, 2, 4, 0}, ErrorKind::UnsupportedBehavior},
        {"infinite after a large one", Affine{2e6, 0, 0, 0, inf, 0}, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gradient g = with_stops({0.0f, 1.0f});
        g.transform = c.transform;
        auto result = g.validated();
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        } else {
            EXPECT_TRUE(result);
        }
    }
}

void expect_near(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(GradientHandles, RoundTripForEveryKind) {
    const GradientHandles wanted{{0.1, 0.2}, {0.9, 0.3}, {0.2, 0.8}};
    for (std::uint8_t code = 0; code < GradientKind::count; ++code) {
        const GradientKind kind = *GradientKind::from_code(code);
        SCOPED_TRACE(kind.name());
        auto transform = Gradient::from_handles(kind, wanted.start, wanted.end, wanted.width);
        ASSERT_TRUE(transform);
        Gradient g{kind, {}, *transform};
        auto handles = g.handles();
        ASSERT_TRUE(handles);
        expect_near(handles->start, wanted.start);
        expect_near(handles->end, wanted.end);
        expect_near(handles->width, wanted.width);
    }
}

TEST(GradientHandles, IdentityHandlesAndDegenerateInput) {
    Gradient linear{GradientKind::Linear, {}, Affine{}};
    auto h = linear.handles();
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, (GradientHandles{{0.0, 0.5}, {1.0, 0.5}, {0.0, 1.0}}));
    Gradient radial{GradientKind::Radial, {}, Affine{}};
    EXPECT_EQ(*radial.handles(), (GradientHandles{{0.5, 0.5}, {1.0, 0.5}, {0.5, 1.0}}));

    // The width handle on the line through start and end.
    EXPECT_EQ(Gradient::from_handles(GradientKind::Linear, {0, 0}, {1, 1}, {2, 2}), std::nullopt);
    EXPECT_EQ(Gradient::from_handles(GradientKind::Radial, {0, 0}, {1, 0}, {std::nan(""), 1}), std::nullopt);
    Gradient singular{GradientKind::Linear, {}, Affine{0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(singular.handles(), std::nullopt);
}

TEST(Gradient, EqualityAndDebugText) {
    Gradient a{GradientKind::Radial, {{0.0f, red}, {1.0f, blue}}, Affine{}};
    Gradient b = a;
    EXPECT_EQ(a, b);
    b.stops[1].position = std::nextafter(1.0f, 0.0f);
    EXPECT_NE(a, b);
    EXPECT_NE(a.debug_string(), b.debug_string());
    b = a;
    b.kind = GradientKind::Diamond;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.debug_string(),
              "Gradient { kind: Radial, stops: [0 #ff0000ff, 1 #0000ffff], transform: [1, 0, 0, 0, 1, 0] }");
}

}  // namespace
}  // namespace vorlin_paint::gradient
