// Node styles: their ranges, the visual outset, merging style patches and the debug text.
#include "vorlin_scene/style.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vorlin_scene/node.hpp"

namespace vorlin_scene::style {
namespace {

using node::NodeKind;
using vorlin_foundation::ErrorKind;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

NodeStyle with_stroke(float weight, StrokeAlign align) {
    NodeStyle style;
    style.stroke = Stroke{0xFF00'00FFu, weight, align};
    return style;
}

NodeStyle with_shadow(float x, float y, float blur, float spread) {
    NodeStyle style;
    style.effects.drop_shadow = DropShadow{{x, y}, blur, spread, {0, 0, 0, 255}};
    return style;
}

TEST(NodeStyle, DefaultsAreThoseOfAddedParts) {
    const NodeStyle style;
    EXPECT_FALSE(style.stroke.has_value());
    EXPECT_EQ(style.corner_radius, 0.0f);
    EXPECT_FALSE(style.effects.drop_shadow.has_value());
    EXPECT_FALSE(style.effects.layer_blur.has_value());

    EXPECT_EQ(Stroke{}, (Stroke{0xFF00'0000u, 1.0f, StrokeAlign::Inside}));
    EXPECT_EQ(DropShadow{}, (DropShadow{{0.0f, 4.0f}, 4.0f, 0.0f, {0, 0, 0, 0x40}}));
    EXPECT_EQ(LayerBlur{}.radius, 4.0f);
}

TEST(NodeStyle, ValidatedChecksEveryValue) {
    struct Case {
        const char* name;
        NodeStyle style;
        std::optional<ErrorKind> error;
    };
    auto blur = [](float radius) {
        NodeStyle style;
        style.effects.layer_blur = LayerBlur{radius};
        return style;
    };
    auto corner = [](float radius) {
        NodeStyle style;
        style.corner_radius = radius;
        return style;
    };
    const float above_10k = std::nextafter(10'000.0f, inf);
    const Case cases[] = {
        {"default", NodeStyle{}, std::nullopt},
        {"stroke weight 0", with_stroke(0.0f, StrokeAlign::Center), std::nullopt},
        {"stroke weight 10000", with_stroke(10'000.0f, StrokeAlign::Outside), std::nullopt},
        {"stroke weight above 10000", with_stroke(above_10k, StrokeAlign::Inside), ErrorKind::InvalidRect},
        {"negative stroke weight", with_stroke(-1.0f, StrokeAlign::Inside), ErrorKind::InvalidRect},
        {"NaN stroke weight", with_stroke(nan, StrokeAlign::Inside), ErrorKind::NonFinite},
        {"alignment byte 3", with_stroke(1.0f, static_cast<StrokeAlign>(3)), ErrorKind::InvalidRect},
        {"negative zero corner", corner(-0.0f), std::nullopt},
        {"negative corner", corner(-0.5f), ErrorKind::InvalidRect},
        {"infinite corner", corner(inf), ErrorKind::NonFinite},
        {"corner above 10000", corner(above_10k), ErrorKind::InvalidRect},
        {"shadow at every limit", with_shadow(-1e6f, 1e6f, -10'000.0f, -10'000.0f), std::nullopt},
        {"shadow offset beyond 1e6", with_shadow(0.0f, std::nextafter(1e6f, inf), 0.0f, 0.0f), ErrorKind::InvalidRect},
        {"shadow blur NaN", with_shadow(0.0f, 0.0f, nan, 0.0f), ErrorKind::NonFinite},
        {"shadow spread beyond 10000", with_shadow(0.0f, 0.0f, 0.0f, -above_10k), ErrorKind::InvalidRect},
        {"blur radius 0", blur(0.0f), std::nullopt},
        {"negative blur radius", blur(-1.0f), ErrorKind::InvalidRect},
        {"infinite blur radius", blur(inf), ErrorKind::NonFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto checked = c.style.validated();
        if (c.error) {
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error(), *c.error);
        } else {
            ASSERT_TRUE(checked.has_value()) << checked.error().debug_string();
            EXPECT_EQ(*checked, c.style);
        }
    }
}

TEST(NodeStyle, ValidatedReportsTheFirstFieldInOrder) {
    NodeStyle style = with_stroke(-1.0f, StrokeAlign::Inside);  // InvalidRect
    style.corner_radius = nan;                                   // NonFinite, later
    EXPECT_EQ(style.validated().error(), ErrorKind::InvalidRect);
    style.stroke->weight = 1.0f;
    EXPECT_EQ(style.validated().error(), ErrorKind::NonFinite);
}

TEST(NodeStyle, BlurReachIsFourDeviations) {
    EXPECT_EQ(blur_reach(0.0), 0.0);
    EXPECT_EQ(blur_reach(-3.0), 0.0);
    EXPECT_EQ(blur_reach(std::nan("")), 0.0);
    EXPECT_DOUBLE_EQ(blur_reach(4.0), 4.0 * (4.0 * 0.4207 + 0.039));
    // Always beyond three deviations and beyond the radius itself.
    for (double r : {0.01, 1.0, 4.0, 100.0, 10'000.0}) {
        SCOPED_TRACE(r);
        EXPECT_GT(blur_reach(r), 3.0 * (r * 0.4207 + 0.039));
        EXPECT_GT(blur_reach(r), r);
    }
}

TEST(NodeStyle, VisualOutsetCoversStrokesAndEffects) {
    struct Case {
        const char* name;
        NodeStyle style;
        NodeKind kind;
        double outset;
    };
    NodeStyle stroked_and_shadowed = with_shadow(3.0f, -1.0f, 0.0f, 0.0f);
    stroked_and_shadowed.stroke = Stroke{0, 2.0f, StrokeAlign::Outside};
    NodeStyle all_three = stroked_and_shadowed;
    all_three.effects.layer_blur = LayerBlur{1.0f};
    NodeStyle only_blur;
    only_blur.effects.layer_blur = LayerBlur{4.0f};
    NodeStyle zero_blur;
    zero_blur.effects.layer_blur = LayerBlur{0.0f};

    const Case cases[] = {
        {"nothing", NodeStyle{}, NodeKind::Rectangle, 0.0},
        {"corner radius alone", [] { NodeStyle s; s.corner_radius = 30.0f; return s; }(), NodeKind::Frame, 0.0},
        {"inside stroke", with_stroke(4.0f, StrokeAlign::Inside), NodeKind::Rectangle, 0.0},
        {"centre stroke", with_stroke(4.0f, StrokeAlign::Center), NodeKind::Ellipse, 2.0},
        {"outside stroke", with_stroke(4.0f, StrokeAlign::Outside), NodeKind::Frame, 4.0},
        // Path joins may mitre out to four half widths; an open path strokes centred even when
        // asked for inside.
        {"path centre stroke", with_stroke(2.0f, StrokeAlign::Center), NodeKind::Path(1), 4.0},
        {"path inside stroke", with_stroke(2.0f, StrokeAlign::Inside), NodeKind::Path(1), 4.0},
        {"path outside stroke", with_stroke(2.0f, StrokeAlign::Outside), NodeKind::Path(1), 8.0},
        {"text centre stroke", with_stroke(2.0f, StrokeAlign::Center), NodeKind::Text(1), 4.0},
        {"sharp shadow", with_shadow(-10.0f, 3.0f, 0.0f, 2.0f), NodeKind::Rectangle, 12.0},
        {"default shadow", [] { NodeStyle s; s.effects.drop_shadow = DropShadow{}; return s; }(), NodeKind::Rectangle,
         4.0 + blur_reach(4.0)},
        {"shadow shrunk inside", with_shadow(2.0f, 0.0f, 0.0f, -20.0f), NodeKind::Rectangle, 0.0},
        {"negative shadow blur counts as none", with_shadow(1.0f, 0.0f, -5.0f, 0.0f), NodeKind::Rectangle, 1.0},
        {"shadow of the stroke", stroked_and_shadowed, NodeKind::Rectangle, 5.0},
        {"layer blur spreads everything", all_three, NodeKind::Rectangle, 5.0 + blur_reach(1.0)},
        {"layer blur alone", only_blur, NodeKind::Group, blur_reach(4.0)},
        {"layer blur of radius 0", zero_blur, NodeKind::Rectangle, 0.0},
        {"unchecked NaN weight", with_stroke(nan, StrokeAlign::Outside), NodeKind::Rectangle, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(NodeStyle::visual_outset_of(c.style, c.kind), c.outset);
    }
}

TEST(StylePatch, MergesEachPartFromItsDefaults) {
    NodeStyle styled;
    styled.stroke = Stroke{0x80FF'FFFFu, 3.0f, StrokeAlign::Center};
    styled.corner_radius = 6.0f;
    styled.effects.drop_shadow = DropShadow{{1.0f, 2.0f}, 3.0f, 4.0f, {9, 9, 9, 9}};
    styled.effects.layer_blur = LayerBlur{9.0f};

    struct Case {
        const char* name;
        StylePatch patch;
        NodeStyle start;
        void (*expect)(NodeStyle&);  // turns the start into the expected result
    };
    const Case cases[] = {
        {"empty patch", {}, styled, [](NodeStyle&) {}},
        {"stroke part on no stroke", {.stroke = StrokePatch{}}, NodeStyle{},
         [](NodeStyle& s) { s.stroke = Stroke{}; }},
        {"stroke colour keeps alpha", {.stroke = StrokePatch{.color = Rgb{1, 2, 3}}}, styled,
         [](NodeStyle& s) { s.stroke->color = 0x8003'0201u; }},
        {"stroke alpha keeps colour", {.stroke = StrokePatch{.alpha = 0x10}}, styled,
         [](NodeStyle& s) { s.stroke->color = 0x10FF'FFFFu; }},
        {"new stroke with values",
         {.stroke = StrokePatch{.enabled = true, .weight = 5.0f, .align = StrokeAlign::Outside}}, NodeStyle{},
         [](NodeStyle& s) { s.stroke = Stroke{0xFF00'0000u, 5.0f, StrokeAlign::Outside}; }},
        {"stroke disabled", {.stroke = StrokePatch{.enabled = false, .weight = 2.0f}}, styled,
         [](NodeStyle& s) { s.stroke.reset(); }},
        {"corner radius", {.corner_radius = 0.5f}, styled, [](NodeStyle& s) { s.corner_radius = 0.5f; }},
        {"shadow part on no shadow", {.shadow = ShadowPatch{}}, NodeStyle{},
         [](NodeStyle& s) { s.effects.drop_shadow = DropShadow{}; }},
        {"shadow values", {.shadow = ShadowPatch{.x = -3.0f, .spread = -1.0f, .color = Rgb{255, 0, 0}, .alpha = 128}},
         styled,
         [](NodeStyle& s) { s.effects.drop_shadow = DropShadow{{-3.0f, 2.0f}, 3.0f, -1.0f, {255, 0, 0, 128}}; }},
        {"new shadow with colour only", {.shadow = ShadowPatch{.color = Rgb{0, 0, 255}}}, NodeStyle{},
         [](NodeStyle& s) { s.effects.drop_shadow = DropShadow{{0.0f, 4.0f}, 4.0f, 0.0f, {0, 0, 255, 0x40}}; }},
        {"shadow disabled", {.shadow = ShadowPatch{.blur = 1.0f, .enabled = false}}, styled,
         [](NodeStyle& s) { s.effects.drop_shadow.reset(); }},
        {"blur part on no blur", {.blur = BlurPatch{}}, NodeStyle{},
         [](NodeStyle& s) { s.effects.layer_blur = LayerBlur{4.0f}; }},
        {"blur part keeps the radius", {.blur = BlurPatch{.enabled = true}}, styled, [](NodeStyle&) {}},
        {"blur radius", {.blur = BlurPatch{.radius = 2.0f}}, styled,
         [](NodeStyle& s) { s.effects.layer_blur = LayerBlur{2.0f}; }},
        {"blur disabled", {.blur = BlurPatch{.radius = 2.0f, .enabled = false}}, styled,
         [](NodeStyle& s) { s.effects.layer_blur.reset(); }},
        {"parts together", {.stroke = StrokePatch{.enabled = false}, .corner_radius = 1.0f,
                            .blur = BlurPatch{.enabled = false}},
         styled,
         [](NodeStyle& s) {
             s.stroke.reset();
             s.corner_radius = 1.0f;
             s.effects.layer_blur.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeStyle expected = c.start;
        c.expect(expected);
        auto merged = StylePatch::apply(c.patch, c.start);
        ASSERT_TRUE(merged.has_value()) << merged.error().debug_string();
        EXPECT_EQ(*merged, expected) << merged->debug_string() << "\n" << expected.debug_string();
    }
}

TEST(StylePatch, RefusesValuesOutOfRange) {
    struct Case {
        const char* name;
        StylePatch patch;
        ErrorKind error;
    };
    const Case cases[] = {
        {"negative weight", {.stroke = StrokePatch{.weight = -1.0f}}, ErrorKind::InvalidRect},
        {"NaN weight", {.stroke = StrokePatch{.weight = nan}}, ErrorKind::NonFinite},
        {"corner radius above 10000", {.corner_radius = 20'000.0f}, ErrorKind::InvalidRect},
        {"shadow x beyond 1e6", {.shadow = ShadowPatch{.x = 2e6f}}, ErrorKind::InvalidRect},
        {"infinite blur radius", {.blur = BlurPatch{.radius = inf}}, ErrorKind::NonFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto merged = StylePatch::apply(c.patch, NodeStyle{});
        ASSERT_FALSE(merged.has_value());
        EXPECT_EQ(merged.error(), c.error);
    }
    // A value removed by the same patch is never checked.
    EXPECT_TRUE(StylePatch::apply({.stroke = StrokePatch{.enabled = false, .weight = nan}}, NodeStyle{}).has_value());
}

TEST(NodeStyle, DebugTextNamesEveryPart) {
    EXPECT_EQ(NodeStyle{}.debug_string(),
              "NodeStyle { stroke: None, corner_radius: 0, effects: Effects { drop_shadow: None, layer_blur: None } }");
    NodeStyle style = with_stroke(1.5f, StrokeAlign::Outside);
    style.effects.drop_shadow = DropShadow{};
    style.effects.layer_blur = LayerBlur{0.1f};
    EXPECT_EQ(style.debug_string(),
              "NodeStyle { stroke: Some(Stroke { color: 4278190335, weight: 1.5, align: Outside }), corner_radius: 0, "
              "effects: Effects { drop_shadow: Some(DropShadow { offset: (0, 4), blur: 4, spread: 0, color: [0, 0, 0, "
              "64] }), layer_blur: Some(LayerBlur { radius: 0.1 }) } }");
}

}  // namespace
}  // namespace vorlin_scene::style
