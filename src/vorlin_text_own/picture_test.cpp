// Colour glyph pictures: strike choice, the emoji placement rules, PNG decoding and whole lookups.
#include "vorlin_text_own/picture.hpp"

#include <png.h>

#include <csetjmp>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "vorlin_text_own/detail/test_fonts.hpp"

namespace vorlin_text_own::picture {
namespace {

using test_fonts::FixtureEngine;

TEST(Picture, StrikeChoiceTakesTheSmallestAtLeast160) {
    struct Case {
        std::vector<std::uint32_t> ppems;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {
        {{64, 96, 160, 320}, 2}, {{64, 96}, 1},  {{320, 200}, 1},
        {{96, 96}, 0},           {{200, 200}, 0}, {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_strike(c.ppems), c.index);
}

TEST(Picture, EmojiPlacementRules) {
    struct Case {
        double s;
        bool named;
        double advance, left, top, width;
    };
    // p = 160, ox = oy = 0, W = H = 160.
    const Case cases[] = {
        {12, false, 17, 0.6385, -12, 15},   {16, false, 23, 1.118, -16, 20},  {20, false, 25, 1.1098, -18.5, 22},
        {50, false, 54, 1.495, -43.75, 50}, {12, true, 16, 0.41, -12, 15},    {16, true, 21, 0.41, -16, 20},
        {20, true, 23, 0.41, -18.5, 22},    {50, true, 50, -0.09, -43.75, 50}, {25.75, true, 26, NAN, NAN, NAN},
        {0.2, true, 1, 0.285, NAN, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "s " << c.s << (c.named ? " named" : " system"));
        EXPECT_EQ(emoji_advance(c.s, c.named), c.advance);
        const auto placed = place(c.s, 160, 0, 0, 160, 160, true, c.named);
        if (!std::isnan(c.left)) {
            EXPECT_NEAR(placed.left, c.left, 1e-3);
        }
        if (!std::isnan(c.top)) {
            EXPECT_NEAR(placed.top, c.top, 1e-9);
        }
        if (!std::isnan(c.width)) {
            EXPECT_NEAR(placed.width, c.width, 1e-9);
            EXPECT_EQ(placed.height, placed.width);
        }
    }
    EXPECT_EQ(emoji_advance(NAN, true), 0.0);
    EXPECT_EQ(emoji_advance(NAN, false), 0.0);
    EXPECT_EQ(emoji_advance(-5, false), 0.0);
}

TEST(Picture, BitmapTablePlacementScalesByTheStrike) {
    const auto placed = place(10, 109, 2, -10, 100, 120, false, false);
    EXPECT_DOUBLE_EQ(placed.left, 20.0 / 109);
    EXPECT_NEAR(placed.top, -10.0917, 1e-4);
    EXPECT_DOUBLE_EQ(placed.width, 1000.0 / 109);
    EXPECT_DOUBLE_EQ(placed.height, 1200.0 / 109);
    const auto zero = place(10, 0, 0, 0, 2, 2, false, false);  // 0 pixels per em counts as 1
    EXPECT_EQ(zero.width, 20.0);
}

// A PNG made by the same library that reads them.
struct PngRecipe {
    std::uint32_t width = 2, height = 2;
    int colour = PNG_COLOR_TYPE_RGBA;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows{};  // packed rows as the format wants them
    std::vector<png_color> palette{};
    std::vector<std::uint8_t> alphas{};  // tRNS of a palette
};

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool write_png(const PngRecipe& recipe, std::vector<std::uint8_t>& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.depth, recipe.colour,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!recipe.palette.empty()) png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
    if (!recipe.alphas.empty()) png_set_tRNS(png, info, recipe.alphas.data(), static_cast<int>(recipe.alphas.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> encode(PngRecipe recipe) {
    std::vector<std::uint8_t> out;
    const std::size_t row_bytes = recipe.rows.size() / recipe.height;
    std::vector<png_bytep> rows(recipe.height);
    for (std::uint32_t y = 0; y < recipe.height; ++y) rows[y] = recipe.rows.data() + row_bytes * y;
    EXPECT_TRUE(write_png(recipe, out, rows));
    return out;
}

TEST(Picture, DecodingGivesStraightRgba) {
    struct Case {
        const char* name;
        PngRecipe recipe;
        std::vector<std::uint8_t> rgba;
    };
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Case cases[] = {
        {"rgba", {.rows = rgba}, rgba},
        {"interlaced", {.interlaced = true, .rows = rgba}, rgba},
        {"grey and alpha", {.colour = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = {200, 128, 0, 0, 255, 255, 7, 9}},
         {200, 200, 200, 128, 0, 0, 0, 0, 255, 255, 255, 255, 7, 7, 7, 9}},
        {"16-bit rgb", {.width = 1, .height = 1, .colour = PNG_COLOR_TYPE_RGB, .depth = 16, .rows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}},
         {0x12, 0xAB, 0xFF, 255}},
        {"palette with transparency",
         {.width = 2, .height = 1, .colour = PNG_COLOR_TYPE_PALETTE, .rows = {0, 1}, .palette = {{10, 20, 30}, {40, 50, 60}},
          .alphas = {77}},
         {10, 20, 30, 77, 40, 50, 60, 255}},
        {"1-bit grey", {.width = 2, .height = 1, .colour = PNG_COLOR_TYPE_GRAY, .depth = 1, .rows = {0x80}},
         {255, 255, 255, 255, 0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto png = encode(c.recipe);
        auto decoded = decode_png(png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.recipe.width);
        EXPECT_EQ(decoded->rgba, c.rgba);
    }
}

TEST(Picture, DamagedOrHugeDataGivesNothing) {
    const auto good = encode({.rows = std::vector<std::uint8_t>(16, 9)});
    ASSERT_TRUE(decode_png(good));
    auto truncated = good;
    truncated.resize(good.size() - 20);
    EXPECT_FALSE(decode_png(truncated));
    auto damaged = good;
    damaged[good.size() / 2] ^= 0xFF;
    EXPECT_FALSE(decode_png(damaged));
    EXPECT_FALSE(decode_png(std::vector<std::uint8_t>{'n', 'o', 't'}));
    EXPECT_FALSE(decode_png({}));
    // 4100 x 4100 pixels are more than 64 MiB as RGBA: refused before anything is allocated for them.
    PngRecipe huge{.width = 4100, .height = 4100, .colour = PNG_COLOR_TYPE_GRAY, .depth = 1};
    huge.rows.assign(std::size_t(4100 / 8 + 1) * 4100, 0);
    EXPECT_FALSE(decode_png(encode(huge)));
}

TEST(GlyphPicture, SbixStrikesDupesAndGreyPictures) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureEmoji.ttf"});
    const auto& shaper = *engine.shaper;
    auto shaped = shaper.shape({.text = "\xF0\x9F\x98\x80\xE2\x9C\x85\xE2\x9D\xA4", .family = "Apple Color Emoji", .size = 16});
    ASSERT_TRUE(shaped);
    ASSERT_EQ(shaped->glyphs.size(), 3u);
    const FaceId face = shaped->glyphs[0].face;
    const Face* instance = shaper.face_at(face);
    ASSERT_TRUE(instance->has_sbix && instance->named_family_emoji);

    auto grin = shaper.glyph_picture(face, shaped->glyphs[0].glyph);
    ASSERT_TRUE(grin && *grin);
    // The 160 strike holds a 10 x 10 red square.
    EXPECT_EQ((*grin)->pixel_width, 10u);
    EXPECT_EQ((*grin)->rgba.size(), 400u);
    EXPECT_EQ(std::vector<std::uint8_t>((*grin)->rgba.begin(), (*grin)->rgba.begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    const auto placed = place(16, 160, 0, 0, 10, 10, true, true);
    EXPECT_EQ((*grin)->left, placed.left);
    EXPECT_EQ((*grin)->top, placed.top);
    EXPECT_EQ((*grin)->width, 1.25);

    auto check = shaper.glyph_picture(face, shaped->glyphs[1].glyph);  // a "dupe" of the grin
    ASSERT_TRUE(check && *check);
    EXPECT_EQ(**check, **grin);

    auto heart = shaper.glyph_picture(face, shaped->glyphs[2].glyph);
    ASSERT_TRUE(heart && *heart);
    EXPECT_EQ((*heart)->rgba, (std::vector<std::uint8_t>{200, 200, 200, 128, 200, 200, 200, 128, 200, 200, 200, 128,
                                                         200, 200, 200, 128}));

    auto letter = shaper.shape({.text = "a", .family = "Fixture Sans"});
    ASSERT_TRUE(letter);
    auto none = shaper.glyph_picture(letter->glyphs[0].face, letter->glyphs[0].glyph);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    auto notdef = shaper.glyph_picture(face, 0);
    ASSERT_TRUE(notdef);
    EXPECT_FALSE(*notdef);

    FaceId handed_out = 0;
    while (shaper.face_at(handed_out)) ++handed_out;
    auto unknown = shaper.glyph_picture(handed_out, 0);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().to_string(), "Text shaping failed: unknown face");
}

TEST(GlyphPicture, ColourBitmapTablePictures) {
    const char* noto = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    if (!std::filesystem::exists(noto)) GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    FixtureEngine engine({"FixtureSans-Regular.ttf", noto});
    auto shaped = engine.shaper->shape({.text = "a\xF0\x9F\x98\x80", .family = "Fixture Sans", .size = 10});
    ASSERT_TRUE(shaped);
    ASSERT_EQ(shaped->glyphs.size(), 2u);
    const auto& glyph = shaped->glyphs[1];
    EXPECT_EQ(engine.shaper->face_at(glyph.face)->family, "Noto Color Emoji");
    auto picture = engine.shaper->glyph_picture(glyph.face, glyph.glyph);
    ASSERT_TRUE(picture && *picture);
    // Format 17 at 109 pixels per em: 136 x 128 pixels, bearings (0, 101).
    EXPECT_EQ((*picture)->pixel_width, 136u);
    EXPECT_EQ((*picture)->pixel_height, 128u);
    EXPECT_EQ((*picture)->left, 0.0);
    EXPECT_DOUBLE_EQ((*picture)->top, -(10.0 / 109 * -27 + 10.0 / 109 * 128));
    EXPECT_DOUBLE_EQ((*picture)->width, 10.0 / 109 * 136);
    EXPECT_EQ((*picture)->rgba.size(), 136u * 128u * 4u);
}

}  // namespace
}  // namespace vorlin_text_own::picture
