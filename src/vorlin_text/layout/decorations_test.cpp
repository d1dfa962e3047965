// Underline, strike-through and background pieces of laid-out lines, and the outlines of both.
#include "vorlin_text/layout/decorations.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using runs::DecorationLine;
using runs::LineStyle;
using runs::RunBackground;
using runs::RunStyle;
using runs::StyleSpan;
using runs::TextDecoration;
using testing::TestShaper;
using value::TextValue;

// The test shaper at size 10: letters 5 wide, ascent 8, descent 2, underline 1 below the baseline
// and 0.5 thick, strike-out 3 above it and 0.5 thick. The first baseline is at 8.
style::TextStyle base_style() {
    style::TextStyle s;
    s.family = "Test";
    s.size = 10.0;
    return s;
}

RunStyle underlined(LineStyle line_style = LineStyle::Solid, double thickness = 0.0,
                    std::optional<double> offset = std::nullopt) {
    RunStyle r = base_style().run_style();
    r.decoration = TextDecoration::Underline;
    r.decoration_line = DecorationLine{line_style, thickness, offset};
    return r;
}

TextLayout lay_out(const std::string& content, std::vector<StyleSpan> spans, std::optional<double> width = 1000.0,
                   style::TextStyle style = base_style()) {
    static const TestShaper shaper;
    auto text = TextValue::create(content, std::move(style), std::move(spans));
    EXPECT_TRUE(text) << (text ? "" : text.error().to_string());
    auto layout = layout_text(shaper, LayoutRequest{width, LineLimit::unlimited(), *text});
    EXPECT_TRUE(layout);
    return *layout;
}

std::vector<TextRect> rects(const TextLayout& layout) {
    std::vector<TextRect> out;
    for (const auto& d : layout.decorations) out.push_back(d.rect);
    return out;
}

TEST(Decorations, BandsByLineStyle) {
    struct Case {
        const char* name;
        RunStyle style;
        std::vector<TextRect> bands;
    };
    const Case cases[] = {
        {"solid with the font's thickness", underlined(), {{0, 9, 10, 0.5}}},
        {"offset 0 puts the band's top on the baseline", underlined(LineStyle::Solid, 2, 0.0), {{0, 8, 10, 2}}},
        {"double of thickness 1", underlined(LineStyle::Double, 1), {{0, 9, 10, 1}, {0, 11, 10, 1}}},
        // Dots of width 4 every 8 over 10: a whole dot, then one cut to the 2 that remain.
        {"dotted ends with a cut dot", underlined(LineStyle::Dotted, 4), {{0, 9, 4, 4}, {8, 9, 2, 4}}},
        // Dashes of 3 and gaps of 2.
        {"dashed", underlined(LineStyle::Dashed, 0.5), {{0, 9, 3, 0.5}, {5, 9, 3, 0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout layout = lay_out("ab", {{{0, 2}, c.style}});
        EXPECT_EQ(rects(layout), c.bands);
        for (const auto& d : layout.decorations) {
            EXPECT_FALSE(d.over);
            EXPECT_FALSE(d.wave);
            EXPECT_EQ(d.run, 0u);
        }
    }
    RunStyle struck = base_style().run_style();
    struck.decoration = TextDecoration::Strikethrough;
    struck.decoration_line.thickness = 1.5;
    const TextLayout strike = lay_out("ab", {{{0, 2}, struck}});
    ASSERT_EQ(strike.decorations.size(), 1u);
    // Centred on the font's stroke: 8 - 3 + (0.5 - 1.5) / 2.
    EXPECT_EQ(strike.decorations[0].rect, (TextRect{0, 4.5, 10, 1.5}));
    EXPECT_TRUE(strike.decorations[0].over);

    const TextLayout wavy = lay_out("ab", {{{0, 2}, underlined(LineStyle::Wavy, 1)}});
    ASSERT_EQ(wavy.decorations.size(), 1u);
    EXPECT_EQ(wavy.decorations[0].rect, (TextRect{0, 9, 10, 1 + 2 * 1.5}));
    EXPECT_EQ(wavy.decorations[0].wave, (std::array<double, 2>{1, 6}));
}

TEST(Decorations, RunsAndLines) {
    // Two runs that differ only in colour give two bands that touch.
    RunStyle red = underlined();
    red.fill = runs::Color{255, 0, 0, 255};
    const TextLayout two_runs = lay_out("abcd", {{{0, 2}, underlined()}, {{2, 4}, red}});
    EXPECT_EQ(rects(two_runs), (std::vector<TextRect>{{0, 9, 10, 0.5}, {10, 9, 10, 0.5}}));
    // A decoration never spans two lines.
    const TextLayout wrapped = lay_out("ab cd", {{{0, 5}, underlined()}}, 12.0);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(rects(wrapped), (std::vector<TextRect>{{0, 9, 15, 0.5}, {0, 19, 10, 0.5}}));
    // Nothing for a width of nothing.
    EXPECT_TRUE(lay_out("a", {{{0, 1}, underlined()}}, 1000.0).decorations.size() == 1);
}

TEST(Decorations, TheInsertedHyphenIsUnderlinedWithItsWord) {
    style::TextStyle style = base_style();
    style.align = style::TextAlign::Justified;
    const std::string content = "the hyphenation of extraordinary constitutionally";
    const TextLayout layout = lay_out(content, {{{0, content.size()}, underlined()}}, 60.0, style);
    bool found = false;
    for (const LineBox& line : layout.lines) {
        if (!line.hyphenated) continue;
        found = true;
        // The line's band reaches past its last cluster, under the hyphen.
        const PlacedCluster& last = layout.clusters[line.clusters.end - 1];
        bool covered = false;
        for (const auto& d : layout.decorations) {
            if (d.rect.y == line.baseline + 1 && std::abs(d.rect.x + d.rect.width - (last.x + last.advance + 5)) < 1e-9) {
                covered = true;
            }
        }
        EXPECT_TRUE(covered);
    }
    EXPECT_TRUE(found);
}

TEST(Decorations, AbsurdWidthsBecomeOneSolidBand) {
    // An unwrapped line 20,000 characters long with letter spacing 1,000: some 10 million dots.
    for (const LineStyle line_style : {LineStyle::Dotted, LineStyle::Dashed, LineStyle::Wavy}) {
        RunStyle style = underlined(line_style, 0.5);
        style.letter_spacing = runs::LetterSpacing::pixels(1000);
        const std::string content(20000, 'a');
        const TextLayout layout = lay_out(content, {{{0, content.size()}, style}}, std::nullopt);
        ASSERT_EQ(layout.decorations.size(), 1u);
        EXPECT_FALSE(layout.decorations[0].wave);
        EXPECT_GT(layout.decorations[0].rect.width, 1e7);
    }
    // A wave record that large outlines as its box.
    const DecorationRect huge{{0, 0, 1e9, 4}, 0, std::array<double, 2>{1, 6}, false};
    EXPECT_EQ(huge.points().size(), 4u);
}

TEST(Backgrounds, BoxesAcrossRunsAndLines) {
    RunStyle marked = base_style().run_style();
    marked.background = RunBackground{{255, 255, 0, 255}, 3.0, {0.0, 1.0}};
    RunStyle marked_red = marked;
    marked_red.fill = runs::Color{255, 0, 0, 255};
    // Two runs with equal backgrounds on one line: one box, rounded at both outer ends only.
    const TextLayout one = lay_out("abcd", {{{0, 2}, marked}, {{2, 4}, marked_red}});
    ASSERT_EQ(one.backgrounds.size(), 1u);
    EXPECT_EQ(one.backgrounds[0].rect, (TextRect{0, -1, 20, 12}));
    EXPECT_EQ(one.backgrounds[0].radii, (std::array<double, 4>{3, 3, 3, 3}));
    EXPECT_EQ(one.backgrounds[0].fill, (runs::Color{255, 255, 0, 255}));
    // Split over two lines: two boxes, square at the break.
    const TextLayout split = lay_out("ab cd", {{{0, 5}, marked}}, 12.0);
    ASSERT_EQ(split.backgrounds.size(), 2u);
    EXPECT_EQ(split.backgrounds[0].radii, (std::array<double, 4>{3, 0, 0, 3}));
    EXPECT_EQ(split.backgrounds[1].radii, (std::array<double, 4>{0, 3, 3, 0}));
    // Horizontal padding widens the text on both sides of the background.
    RunStyle padded = marked;
    padded.background->padding = {4.0, 0.0};
    const TextLayout wide = lay_out("xaby", {{{1, 3}, padded}});
    ASSERT_EQ(wide.backgrounds.size(), 1u);
    EXPECT_EQ(wide.backgrounds[0].rect.x, 5.0);
    EXPECT_EQ(wide.backgrounds[0].rect.width, 18.0);
    EXPECT_EQ(wide.clusters[3].x, 23.0);
    // A background with zero padding is drawn too.
    RunStyle flat = marked;
    flat.background->padding = {0.0, 0.0};
    EXPECT_EQ(lay_out("ab", {{{0, 2}, flat}}).backgrounds.size(), 1u);
}

TEST(Outlines, DecorationAndBackgroundPoints) {
    const DecorationRect straight{{1, 2, 10, 3}, 0, std::nullopt, false};
    EXPECT_EQ(straight.points(), (std::vector<Point>{{1, 2}, {11, 2}, {11, 5}, {1, 5}}));
    // A wave much shorter than its wavelength still has one step: four points.
    const DecorationRect short_wave{{0, 0, 0.1, 4}, 0, std::array<double, 2>{1, 6}, false};
    EXPECT_EQ(short_wave.points().size(), 4u);
    const DecorationRect wave{{0, 0, 12, 4}, 0, std::array<double, 2>{1, 6}, false};
    const auto wave_points = wave.points();
    ASSERT_EQ(wave_points.size(), 2u * 32u + 2u);
    EXPECT_NEAR(wave_points[0].y, 2 - 0.5, 1e-12);
    EXPECT_NEAR(wave_points[4].y, 2 - 1.5 - 0.5, 1e-12);  // a quarter wave on: the crest
    EXPECT_NEAR(wave_points[33].x, 12, 1e-12);

    const BackgroundRect square{{0, 0, 10, 4}, {}, {0, 0, 0, 0}};
    EXPECT_EQ(square.points(), (std::vector<Point>{{0, 0}, {10, 0}, {10, 4}, {0, 4}}));
    const BackgroundRect empty{{5, 5, 0, 0}, {}, {3, 3, 3, 3}};
    EXPECT_EQ(empty.points(), (std::vector<Point>{{5, 5}, {5, 5}, {5, 5}, {5, 5}}));
    // A radius over half the height is drawn with half the height.
    const BackgroundRect round{{0, 0, 20, 4}, {}, {10, 10, 10, 10}};
    const auto points = round.points();
    ASSERT_EQ(points.size(), 36u);
    EXPECT_NEAR(points[0].x, 0, 1e-12);
    EXPECT_NEAR(points[0].y, 2, 1e-12);
    EXPECT_NEAR(points[8].x, 2, 1e-12);
    EXPECT_NEAR(points[8].y, 0, 1e-12);
    EXPECT_NEAR(points[9].x, 18, 1e-12);
    EXPECT_NEAR(points[27].y, 4, 1e-12);
}

}  // namespace
}  // namespace vorlin_text::layout
