// The CPU rasteriser: the pixel box around the ink and the clip, colours and their byte order,
// one fill per colour, pictures, failures and images that must not be made.
#include "vorlin_text_own/raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text_own/detail/test_fonts.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {
namespace {

using vorlin_text::layout::BackgroundRect;
using vorlin_text::layout::DecorationRect;
using vorlin_text::layout::PlacedGlyph;
using vorlin_text::layout::RunPaint;
using vorlin_text::layout::TextLayout;
using vorlin_text::layout::TextRect;
using vorlin_text::runs::Color;
using vorlin_text::shaping::GlyphPicture;
using vorlin_text::shaping::OutlineCommand;
using vorlin_text::shaping::FaceId;
using vorlin_text::error::TextError;

constexpr Color red{255, 0, 0, 255};

// Glyph g of face 1 is a square g units wide standing on the baseline; face 2 has a 2x2 picture of
// red, green, blue and white over 10x10 units; face 9 fails.
class Source final : public vorlin_text::shaping::GlyphSource {
public:
    mutable std::size_t outline_calls = 0;

    vorlin_text::error::TextResult<vorlin_text::shaping::ShapedText> shape(
        const vorlin_text::shaping::ShapeRequest&) const override {
        return vorlin_text::shaping::ShapedText{};
    }
    vorlin_text::error::TextResult<std::vector<OutlineCommand>> glyph_outline(FaceId face,
                                                                              std::uint16_t glyph) const override {
        ++outline_calls;
        if (face == 9) return vorlin_text::error::fail(TextError::shaping("unknown face"));
        const double s = glyph;
        return std::vector<OutlineCommand>{OutlineCommand::move_to(0, -s), OutlineCommand::line_to(s, -s),
                                           OutlineCommand::line_to(s, 0), OutlineCommand::line_to(0, 0),
                                           OutlineCommand::close()};
    }
    vorlin_text::error::TextResult<std::optional<GlyphPicture>> glyph_picture(FaceId face, std::uint16_t) const override {
        if (face == 9) return vorlin_text::error::fail(TextError::shaping("unknown face"));
        if (face != 2) return std::optional<GlyphPicture>();
        GlyphPicture p;
        p.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        p.pixel_width = 2;
        p.pixel_height = 2;
        p.left = 0;
        p.top = -10;
        p.width = 10;
        p.height = 10;
        return std::optional<GlyphPicture>(p);
    }
};

std::array<std::uint8_t, 4> pixel(const TextRaster& raster, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y - raster.y) * raster.width + static_cast<std::size_t>(x - raster.x)) * 4;
    return {raster.pixels[i], raster.pixels[i + 1], raster.pixels[i + 2], raster.pixels[i + 3]};
}

TextRaster draw(const TextLayout& layout, Color color = red, std::array<double, 4> clip = {-1000, -1000, 1000, 1000},
                std::array<double, 6> transform = {1, 0, 0, 0, 1, 0}) {
    Source source;
    auto raster = rasterize(source, RasterRequest{layout, transform, clip, color});
    EXPECT_TRUE(raster);
    EXPECT_TRUE(raster && *raster);
    return raster && *raster ? std::move(**raster) : TextRaster{};
}

TextLayout glyphs(std::vector<PlacedGlyph> list, std::vector<RunPaint> runs = {RunPaint{}}) {
    TextLayout layout;
    layout.glyphs = std::move(list);
    layout.runs = std::move(runs);
    return layout;
}

TEST(Rasterize, ColoursComeOutStraightInBlueGreenRedAlphaOrder) {
    // A 10-unit square glyph at (0, 20): fully covered pixels inside it.
    const TextRaster opaque = draw(glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}}));
    EXPECT_EQ(opaque.x, 0);
    EXPECT_EQ(opaque.y, 10);
    EXPECT_EQ(opaque.width, 10u);
    EXPECT_EQ(opaque.height, 10u);
    EXPECT_EQ(pixel(opaque, 5, 15), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    // Red at alpha 128 is premultiplied (128, 0, 0, 128) and comes out as 0, 0, 255, 128.
    const TextRaster half = draw(glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}}), Color{255, 0, 0, 128});
    EXPECT_EQ(pixel(half, 5, 15), (std::array<std::uint8_t, 4>{0, 0, 255, 128}));
    // A run's own fill wins over the request's colour; a run beyond the list takes the request's.
    const TextRaster blue = draw(glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}}, {RunPaint{Color{0, 0, 255, 255}, {}}}));
    EXPECT_EQ(pixel(blue, 5, 15), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    const TextRaster beyond = draw(glyphs({PlacedGlyph{1, 10, {0, 20}, 7, 0}}));
    EXPECT_EQ(pixel(beyond, 5, 15), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(Rasterize, ThePixelBoxIsTheInkRoundedOutAndClipped) {
    TextLayout layout;
    layout.backgrounds.push_back(BackgroundRect{{10.2, 0, 10.5, 5}, red, {}});
    const TextRaster cut = draw(layout);
    EXPECT_EQ(cut.x, 10);
    EXPECT_EQ(cut.width, 11u);
    EXPECT_EQ(cut.height, 5u);
    // Partly covered edge pixels.
    EXPECT_GT(pixel(cut, 10, 2)[3], 0);
    EXPECT_LT(pixel(cut, 10, 2)[3], 255);
    layout.backgrounds[0].rect = {10, 0, 10, 5};
    EXPECT_EQ(draw(layout).width, 10u);
    // A clip that cuts the ink cuts the image; one that misses it gives nothing.
    const TextRaster clipped = draw(layout, red, {12, 1, 15.5, 100});
    EXPECT_EQ(clipped.x, 12);
    EXPECT_EQ(clipped.y, 1);
    EXPECT_EQ(clipped.width, 4u);
    EXPECT_EQ(clipped.height, 4u);
    Source source;
    EXPECT_FALSE(*rasterize(source, RasterRequest{layout, {1, 0, 0, 0, 1, 0}, {30, 0, 40, 10}, red}));
    // A transform scales and moves the ink.
    const TextRaster scaled = draw(layout, red, {-1000, -1000, 1000, 1000}, {2, 0, 1, 0, 2, -3});
    EXPECT_EQ(scaled.x, 21);
    EXPECT_EQ(scaled.y, -3);
    EXPECT_EQ(scaled.width, 20u);
}

TEST(Rasterize, NothingVisibleGivesNothing) {
    Source source;
    const std::array<double, 4> wide = {-1000, -1000, 1000, 1000};
    EXPECT_FALSE(*rasterize(source, RasterRequest{TextLayout{}, {1, 0, 0, 0, 1, 0}, wide, red}));
    TextLayout clear = glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}});
    clear.backgrounds.push_back(BackgroundRect{{0, 0, 5, 5}, Color{1, 2, 3, 0}, {}});
    clear.decorations.push_back(DecorationRect{{0, 0, 5, 1}, 0, std::nullopt, false});
    EXPECT_FALSE(*rasterize(source, RasterRequest{clear, {1, 0, 0, 0, 1, 0}, wide, Color{255, 0, 0, 0}}));
    EXPECT_EQ(source.outline_calls, 0u);
    // A glyph with an empty outline (a space) gives no ink.
    EXPECT_FALSE(*rasterize(source, RasterRequest{glyphs({PlacedGlyph{1, 0, {0, 20}, 0, 0}}), {1, 0, 0, 0, 1, 0}, wide, red}));
}

TEST(Rasterize, OneFillPerColour) {
    // Two squares overlapping on x 5..10 in one colour at alpha 128: the overlap is painted once.
    const Color translucent{255, 0, 0, 128};
    const TextRaster same = draw(glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}, PlacedGlyph{1, 10, {5, 20}, 0, 0}}), translucent);
    EXPECT_EQ(pixel(same, 7, 15)[3], 128);
    EXPECT_EQ(pixel(same, 2, 15)[3], 128);
    // In two colours that differ in one byte, the overlap is more opaque.
    const TextRaster two = draw(glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}, PlacedGlyph{1, 10, {5, 20}, 1, 0}},
                                       {RunPaint{translucent, {}}, RunPaint{Color{254, 0, 0, 128}, {}}}));
    EXPECT_GT(pixel(two, 7, 15)[3], 128);
    // A glyph of a background's exact colour joins that background's path.
    TextLayout joined = glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}}, {RunPaint{translucent, {}}});
    joined.backgrounds.push_back(BackgroundRect{{0, 0, 20, 30}, translucent, {}});
    EXPECT_EQ(pixel(draw(joined), 5, 15)[3], 128);
    // Decorations share the path of their colour too.
    TextLayout underlined = glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}}, {RunPaint{translucent, {}}});
    underlined.decorations.push_back(DecorationRect{{0, 15, 20, 2}, 0, std::nullopt, false});
    const TextRaster with_line = draw(underlined);
    EXPECT_EQ(pixel(with_line, 5, 15)[3], 128);
    EXPECT_EQ(pixel(with_line, 15, 15)[3], 128);
}

TEST(Rasterize, BackgroundsUnderAndPicturesOver) {
    // A glyph drawn before a background of another colour in the layout still lands on top of it.
    TextLayout layout = glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}}, {RunPaint{Color{0, 0, 255, 255}, {}}});
    layout.backgrounds.push_back(BackgroundRect{{0, 0, 20, 30}, Color{0, 255, 0, 255}, {}});
    const TextRaster stacked = draw(layout);
    EXPECT_EQ(pixel(stacked, 5, 15), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(stacked, 15, 15), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));

    // A picture glyph in a run of alpha 128, over an opaque square: half its own colours, and no
    // outline is asked for it.
    Source source;
    TextLayout picture = glyphs({PlacedGlyph{1, 10, {0, 20}, 1, 0}, PlacedGlyph{2, 1, {0, 20}, 0, 0}},
                                {RunPaint{Color{9, 9, 9, 128}, {}}, RunPaint{Color{0, 0, 0, 255}, {}}});
    auto raster = rasterize(source, RasterRequest{picture, {1, 0, 0, 0, 1, 0}, {-100, -100, 100, 100}, red});
    ASSERT_TRUE(raster && *raster);
    EXPECT_EQ(source.outline_calls, 1u);
    // The top-left quarter is the picture's red over black, half and half.
    const auto top_left = pixel(**raster, 2, 12);
    EXPECT_NEAR(top_left[2], 128, 2);
    EXPECT_EQ(top_left[1], 0);
    EXPECT_EQ(top_left[3], 255);
    // The bottom-right quarter is white over black.
    const auto bottom_right = pixel(**raster, 7, 17);
    EXPECT_NEAR(bottom_right[0], 128, 2);
    EXPECT_NEAR(bottom_right[1], 128, 2);
}

TEST(Rasterize, AnErrorOfTheSourceIsTheResult) {
    Source source;
    for (const auto& layout : {glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}, PlacedGlyph{9, 1, {0, 0}, 0, 0}}),
                               glyphs({PlacedGlyph{9, 1, {0, 0}, 0, 0}, PlacedGlyph{1, 10, {0, 20}, 0, 0}})}) {
        auto failed = rasterize(source, RasterRequest{layout, {1, 0, 0, 0, 1, 0}, {-100, -100, 100, 100}, red});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().to_string(), "Text shaping failed: unknown face");
    }
}

TEST(Rasterize, BoxesThatCannotBeMadeGiveNothing) {
    Source source;
    const TextLayout layout = glyphs({PlacedGlyph{1, 10, {0, 20}, 0, 0}});
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::array<double, 6> transform;
        std::array<double, 4> clip;
    };
    const Case cases[] = {
        {"NaN transform", {nan, 0, 0, 0, 1, 0}, {-inf, -inf, inf, inf}},
        {"infinite translation", {1, 0, inf, 0, 1, 0}, {-inf, -inf, inf, inf}},
        {"beyond 32-bit positions", {1, 0, 1e12, 0, 1, 0}, {-inf, -inf, inf, inf}},
        {"2^29 pixels wide", {6e7, 0, 0, 0, 0.1, 0}, {-inf, -inf, inf, inf}},
        {"more pixels than allowed", {1e5, 0, 0, 0, 1e5, 0}, {-inf, -inf, inf, inf}},
        {"NaN clip", {1, 0, 0, 0, 1, 0}, {nan, nan, nan, nan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = rasterize(source, RasterRequest{layout, c.transform, c.clip, red});
        ASSERT_TRUE(raster);
        EXPECT_FALSE(*raster);
    }
    // A clip of device size over the same enormous glyph is fine.
    auto clipped = rasterize(source, RasterRequest{layout, {1e5, 0, 0, 0, 1e5, 0}, {0, 1.5e6, 200, 1.5e6 + 500}, red});
    ASSERT_TRUE(clipped && *clipped);
    EXPECT_EQ(pixel(**clipped, 100, 1500100), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(Rasterize, LongWavesAndManyGlyphs) {
    // A wave too long for one outline is drawn in pieces that tile it.
    TextLayout wave;
    wave.runs = {RunPaint{}};
    wave.decorations.push_back(DecorationRect{{0, 10, 20000, 4}, 0, std::array<double, 2>{1, 4}, false});
    const TextRaster waved = draw(wave, red, {-10, 0, 30000, 30});
    EXPECT_EQ(waved.width, 20000u);
    std::size_t inked = 0;
    for (std::int32_t x = 0; x < 20000; x += 997) inked += pixel(waved, x, 12)[3] > 0 ? 1 : 0;
    EXPECT_GT(inked, 10u);
    // More glyph points in one colour than one outline holds.
    std::vector<PlacedGlyph> many;
    for (int i = 0; i < 10000; ++i) many.push_back(PlacedGlyph{1, 4, {static_cast<double>(5 * i), 10}, 0, 0});
    const TextRaster wide = draw(glyphs(many), red, {-10, -10, 60000, 20});
    EXPECT_EQ(wide.width, 49999u);
    EXPECT_EQ(pixel(wide, 49997, 8)[3], 255);
    EXPECT_EQ(pixel(wide, 2, 8)[3], 255);
    EXPECT_EQ(pixel(wide, 4, 8)[3], 0);
}

TEST(Rasterize, TextOfARealFontAndColourEmoji) {
    test_fonts::FixtureEngine engine({test_fonts::dejavu_sans, "FixtureEmoji.ttf"});
    const OwnShaper& shaper = *engine.shaper;
    vorlin_text::style::TextStyle style;
    style.family = "DejaVu Sans";
    style.size = 20.0;
    vorlin_text::runs::RunStyle emoji = style.run_style();
    emoji.family = "Apple Color Emoji";
    // The fixture's heart is a grey picture.
    auto text = vorlin_text::value::TextValue::create("Hi \xE2\x9D\xA4", style, {{{3, 6}, emoji}});
    ASSERT_TRUE(text);
    auto layout = vorlin_text::layout::layout_text(
        shaper, vorlin_text::layout::LayoutRequest{std::nullopt, vorlin_text::layout::LineLimit::unlimited(), *text});
    ASSERT_TRUE(layout);
    // Ten pixels a unit: the fixture's pictures are small.
    auto raster = rasterize(shaper, RasterRequest{*layout, {10, 0, 0, 0, 10, 0}, {-1000, -1000, 5000, 5000}, red});
    ASSERT_TRUE(raster && *raster);
    const TextRaster& image = **raster;
    // The H of DejaVu Sans has a solid left stem: fully red pixels there.
    std::size_t red_pixels = 0;
    std::size_t coloured = 0;  // pixels of the picture, which is not red
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::uint8_t b = image.pixels[i], g = image.pixels[i + 1], r = image.pixels[i + 2], a = image.pixels[i + 3];
        red_pixels += (r == 255 && g == 0 && b == 0 && a == 255) ? 1 : 0;
        coloured += (a > 0 && (g > 0 || b > 0)) ? 1 : 0;
    }
    EXPECT_GT(red_pixels, 20u);
    EXPECT_GT(coloured, 4u);
}

}  // namespace
}  // namespace vorlin_text_own
