// Glyph outlines: units, orientation, curve kinds, variations and the faces without outlines.
#include "vorlin_text_own/own_shaper.hpp"

#include <gtest/gtest.h>

#include "vorlin_text_own/detail/test_fonts.hpp"

namespace vorlin_text_own {
namespace {

using test_fonts::FixtureEngine;
using Kind = OutlineCommand::Kind;

// The glyph that draws `text`'s first character in `family`.
std::pair<FaceId, std::uint16_t> glyph_of(const OwnShaper& shaper, std::string_view family, std::string_view text,
                                          double size, std::uint16_t weight = 400) {
    auto shaped = shaper.shape({.text = text, .family = family, .size = size, .weight = weight});
    EXPECT_TRUE(shaped);
    if (!shaped || shaped->glyphs.empty()) return {0, 0};
    return {shaped->glyphs[0].face, shaped->glyphs[0].glyph};
}

std::size_t count(const std::vector<OutlineCommand>& commands, Kind kind) {
    return std::count_if(commands.begin(), commands.end(), [&](const auto& c) { return c.kind == kind; });
}

TEST(GlyphOutline, BoxInTextUnitsWithYDown) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    auto [face, glyph] = glyph_of(*engine.shaper, "Fixture Sans", "a", 20);
    auto outline = engine.shaper->glyph_outline(face, glyph);
    ASSERT_TRUE(outline);
    // The box (50, 0)-(650, 700) of 1000 units per em at size 20; the scaler closes with a line home.
    const std::vector<OutlineCommand> expected = {
        OutlineCommand::move_to(1, 0),    OutlineCommand::line_to(1, -14), OutlineCommand::line_to(13, -14),
        OutlineCommand::line_to(13, 0),   OutlineCommand::line_to(1, 0),   OutlineCommand::close(),
    };
    EXPECT_EQ(*outline, expected);
}

TEST(GlyphOutline, CurveKindsFollowTheOutlineFormat) {
    FixtureEngine engine({test_fonts::dejavu_sans, "FixtureCubic.otf"});
    auto [dejavu, o] = glyph_of(*engine.shaper, "DejaVu Sans", "o", 12);
    auto quadratic = engine.shaper->glyph_outline(dejavu, o);
    ASSERT_TRUE(quadratic);
    EXPECT_GT(count(*quadratic, Kind::QuadTo), 0u);
    EXPECT_EQ(count(*quadratic, Kind::CurveTo), 0u);
    EXPECT_EQ(count(*quadratic, Kind::MoveTo), count(*quadratic, Kind::Close));  // two contours

    auto [cubic_face, a] = glyph_of(*engine.shaper, "Fixture Cubic", "a", 12);
    auto cubic = engine.shaper->glyph_outline(cubic_face, a);
    ASSERT_TRUE(cubic);
    EXPECT_GT(count(*cubic, Kind::CurveTo), 0u);
    EXPECT_EQ(count(*cubic, Kind::QuadTo), 0u);

    auto [h_face, h] = glyph_of(*engine.shaper, "DejaVu Sans", "H", 12);
    auto letter = engine.shaper->glyph_outline(h_face, h);
    ASSERT_TRUE(letter);
    ASSERT_FALSE(letter->empty());
    for (const auto& command : *letter) {
        for (std::size_t i = 0; i < command.point_count(); ++i) EXPECT_LE(command.points[i].y, 0.0);
    }
}

TEST(GlyphOutline, WeightAxisMovesTheOutline) {
    FixtureEngine engine({"FixtureVar.ttf"});
    struct Case {
        std::uint16_t weight;
        double right_edge;  // the box's right side grows 100 units from 400 to 900
    };
    constexpr Case cases[] = {{400, 13}, {650, 14}, {900, 15}, {1000, 15}, {100, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        auto [face, glyph] = glyph_of(*engine.shaper, "Fixture Var", "a", 20, c.weight);
        auto outline = engine.shaper->glyph_outline(face, glyph);
        ASSERT_TRUE(outline);
        ASSERT_GE(outline->size(), 3u);
        EXPECT_NEAR((*outline)[2].points[0].x, c.right_edge, 1e-6);
    }
}

TEST(GlyphOutline, EmptyAndFailingCases) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureEmoji.ttf"});
    auto& shaper = *engine.shaper;
    auto [face, space] = glyph_of(shaper, "Fixture Sans", " ", 12);
    auto blank = shaper.glyph_outline(face, space);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->empty());
    auto beyond = shaper.glyph_outline(face, 60000);
    ASSERT_TRUE(beyond);
    EXPECT_TRUE(beyond->empty());

    // Every glyph of a colour bitmap face is drawn from its picture, although this one has outlines.
    auto [emoji, grin] = glyph_of(shaper, "Apple Color Emoji", "\xF0\x9F\x98\x80", 12);
    auto none = shaper.glyph_outline(emoji, grin);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    FaceId handed_out = 0;
    while (shaper.face_at(handed_out)) ++handed_out;
    auto unknown = shaper.glyph_outline(handed_out, 1);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().to_string(), "Text shaping failed: unknown face");
    EXPECT_TRUE(shaper.glyph_outline(handed_out - 1, 1));
}

}  // namespace
}  // namespace vorlin_text_own
