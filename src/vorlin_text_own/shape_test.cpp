// Shaping: clusters and advances, metrics, reported families, runs by face and direction, emoji.
#include "vorlin_text_own/own_shaper.hpp"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>

#include <fribidi/fribidi.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/detail/test_fonts.hpp"
#include "vorlin_text_own/itemise.hpp"

namespace vorlin_text_own {
namespace {

using test_fonts::FixtureEngine;
using vorlin_text::shaping::FontFeature;
using vorlin_text::shaping::FontMetrics;
using vorlin_text::shaping::ShapedCluster;

// Fixture boxes advance 400 + (code point mod 7) x 50 units of 1000.
double fixture_advance(char32_t c, double size) { return (400 + (c % 7) * 50) * size / 1000; }

TEST(Shape, LatinTextGivesOneClusterPerLetter) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    auto shaped = engine.shaper->shape({.text = "abc", .family = "fixture sans", .size = 20});
    ASSERT_TRUE(shaped) << shaped.error().to_string();
    const std::vector<ShapedCluster> clusters = {
        {0, 1, 0, 1, fixture_advance('a', 20)},
        {1, 2, 1, 2, fixture_advance('b', 20)},
        {2, 3, 2, 3, fixture_advance('c', 20)},
    };
    EXPECT_EQ(shaped->clusters, clusters);
    for (const auto& glyph : shaped->glyphs) {
        EXPECT_EQ(glyph.x, 0.0);
        EXPECT_EQ(glyph.y, 0.0);
    }
    EXPECT_EQ(shaped->family, "Fixture Sans");  // the face's own spelling
    // hhea 900 / -250 / 30, post underline -100 / 50, OS/2 strikeout 300 / 50, cap height 700.
    const FontMetrics metrics = {18, 5, 0.6, 2, 1, 6, 1, 14};
    EXPECT_EQ(shaped->metrics, metrics);
}

TEST(Shape, TheEmptyTextStillHasMetricsAndFamily) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    auto shaped = engine.shaper->shape({.text = "", .family = "Fixture Sans", .size = 10});
    ASSERT_TRUE(shaped);
    EXPECT_TRUE(shaped->clusters.empty());
    EXPECT_TRUE(shaped->glyphs.empty());
    EXPECT_EQ(shaped->family, "Fixture Sans");
    EXPECT_EQ(shaped->metrics.ascent, 9.0);
}

TEST(Shape, MetricsFollowTheTypoFlagAndDefaultWithoutTables) {
    FixtureEngine engine({"FixtureTypo.ttf", "FixturePlain.ttf"});
    auto typo = engine.shaper->shape({.text = "a", .family = "Fixture Typo", .size = 20});
    ASSERT_TRUE(typo);
    EXPECT_EQ(typo->metrics, (FontMetrics{16, 4, 2, 2, 1, 6, 1, 14}));
    // No post and no OS/2 table: underline at size x 0.1 and 0.05, strikeout at 0.3 and 0.05.
    auto plain = engine.shaper->shape({.text = "a", .family = "Fixture Plain", .size = 20});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->metrics, (FontMetrics{18, 5, 0.6, 2, 1, 6, 1, 0}));
}

TEST(Shape, FamiliesAreReportedAsFoundOrSubstituted) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureSystem.ttf", "FixtureHelvetica.ttf"});
    struct Case {
        std::string_view requested;
        std::string_view reported;
    };
    constexpr Case cases[] = {
        {"FIXTURE SANS", "Fixture Sans"},
        {"SF Pro Text", "SF Pro Text"},  // a public name of the system font
        {"Nowhere", "Helvetica"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        auto shaped = engine.shaper->shape({.text = "ab", .family = c.requested});
        ASSERT_TRUE(shaped);
        EXPECT_EQ(shaped->family, c.reported);
    }
}

TEST(Shape, FeaturesReachTheShaper) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    const FontFeature off[] = {FontFeature::make("liga", 0)};
    const FontFeature on[] = {FontFeature::make("liga", 1)};
    auto ligated = engine.shaper->shape({.text = "fi", .features = on, .family = "Fixture Sans", .size = 10});
    ASSERT_TRUE(ligated);
    ASSERT_EQ(ligated->clusters.size(), 1u);
    EXPECT_EQ(ligated->clusters[0].text_end, 2u);
    EXPECT_EQ(ligated->clusters[0].glyph_end, 1u);
    EXPECT_DOUBLE_EQ(ligated->clusters[0].advance, 7.77);
    auto apart = engine.shaper->shape({.text = "fi", .features = off, .family = "Fixture Sans", .size = 10});
    ASSERT_TRUE(apart);
    EXPECT_EQ(apart->clusters.size(), 2u);
}

TEST(Shape, RightToLeftClustersStayInTextOrder) {
    FixtureEngine engine({test_fonts::dejavu_sans});
    const std::string alef = "\xD7\x90", bet = "\xD7\x91", gimel = "\xD7\x92";
    auto single = engine.shaper->shape({.text = alef, .family = "DejaVu Sans"});
    auto word = engine.shaper->shape({.text = alef + bet + gimel, .family = "DejaVu Sans"});
    ASSERT_TRUE(single && word);
    ASSERT_EQ(word->clusters.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(word->clusters[i].text_start, 2 * i);
    EXPECT_EQ(word->glyphs[word->clusters[0].glyph_start].glyph, single->glyphs[0].glyph);
    EXPECT_EQ(itemise::directions(alef + "a"), (std::vector<bool>{true, true, false}));
}

// The bytes of a text right to left by the bidirectional algorithm run in full, with nothing
// skipped: every paragraph (ended by a separator of its own) resolved by FriBidi from its first
// strong character, the characters that rule X9 removes taking the level before them.
std::vector<bool> full_algorithm_directions(std::string_view text) {
    std::vector<FriBidiChar> chars;
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        chars.push_back(vorlin_foundation::utf8::next_or_replacement(text, at, vorlin_foundation::utf8::Replacement::each_byte));
    }
    starts.push_back(text.size());
    std::vector<FriBidiCharType> types(chars.size());
    fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(chars.size()), types.data());
    std::vector<bool> out(text.size(), false);
    for (std::size_t first = 0; first < chars.size();) {
        std::size_t end = first;
        while (end < chars.size() && types[end] != FRIBIDI_TYPE_BS) ++end;
        if (end < chars.size()) ++end;
        const auto count = static_cast<FriBidiStrIndex>(end - first);
        std::vector<FriBidiBracketType> brackets(end - first);
        std::vector<FriBidiLevel> levels(end - first);
        fribidi_get_bracket_types(chars.data() + first, count, types.data() + first, brackets.data());
        FriBidiParType base = FRIBIDI_PAR_ON;
        EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data() + first, brackets.data(), count, &base,
                                                      levels.data()),
                  0);
        FriBidiLevel previous = FRIBIDI_DIR_TO_LEVEL(base);
        for (std::size_t i = first; i < end; ++i) {
            const FriBidiCharType t = types[i];
            const bool removed = t == FRIBIDI_TYPE_BN || t == FRIBIDI_TYPE_LRE || t == FRIBIDI_TYPE_RLE ||
                                 t == FRIBIDI_TYPE_LRO || t == FRIBIDI_TYPE_RLO || t == FRIBIDI_TYPE_PDF;
            const FriBidiLevel level = removed ? previous : levels[i - first];
            for (std::size_t b = starts[i]; b < starts[i + 1]; ++b) out[b] = (level & 1) != 0;
            previous = level;
        }
        first = end;
    }
    return out;
}

// Directions per byte agree with the bidirectional algorithm run in full, also on texts of
// right-to-left letters and neutrals only, which take a shorter way, and on texts of several
// paragraphs; random texts from fixed seeds and one fresh seed (VORLIN_TEST_SEED replays one).
TEST(Shape, DirectionsAgreeWithTheFullBidirectionalAlgorithm) {
    // Right-to-left letters and neutrals, then numbers and their separators, then the rest.
    const char* pieces[] = {"\u0627", "\u0644", "\u05D0", " ",  "\t", "\u060C", ".",      "(",      ")",
                            "[",      "%",      "+",      "-",  "!",  "\u00A0", "\u2028", ",",      ":",
                            "/",      "#",      "1",      "2",  "\u0661", "\u0662", "\u066A", "\u064E", "\u200D",
                            "a",      "\u202B", "\u2067", "\u2029", "\n"};
    const std::size_t neutrals_end = 20, numbers_end = 25;
    for (const auto seed : vorlin_foundation::test_seed::seeds({90210, 7, 20261217})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed.value));
        for (int round = 0; round < 4000; ++round) {
            std::string text;
            const int length = 1 + static_cast<int>(random() % 12);
            const auto pick = random() % 4;
            const std::size_t alphabet = pick == 0 ? neutrals_end : pick == 3 ? std::size(pieces) : numbers_end;
            for (int i = 0; i < length; ++i) text += pieces[random() % alphabet];
            SCOPED_TRACE(testing::Message() << "round " << round
                                            << " text " << text);
            ASSERT_EQ(itemise::directions(text), full_algorithm_directions(text));
        }
    }
}

TEST(Shape, CombiningMarksStayWithTheirLetterWhenItsFaceHasThem) {
    FixtureEngine engine({test_fonts::dejavu_sans, "FixtureSans-Regular.ttf", "FixtureMarks.ttf"});
    // DejaVu has U+0301 (and no precomposed x with acute): one cluster of two glyphs.
    auto together = engine.shaper->shape({.text = "x\xCC\x81", .family = "DejaVu Sans"});
    ASSERT_TRUE(together);
    ASSERT_EQ(together->clusters.size(), 1u);
    EXPECT_EQ(together->clusters[0].text_end, 3u);
    EXPECT_EQ(together->clusters[0].glyph_end, 2u);
    // The fixture lacks it: the mark goes to a fallback face, a second run and cluster.
    auto apart = engine.shaper->shape({.text = "e\xCC\x81", .family = "Fixture Sans"});
    ASSERT_TRUE(apart);
    ASSERT_EQ(apart->clusters.size(), 2u);
    EXPECT_EQ(apart->clusters[1].text_start, 1u);
    const auto mark_face = apart->glyphs[1].face;
    EXPECT_NE(mark_face, apart->glyphs[0].face);
    EXPECT_EQ(engine.shaper->face_at(mark_face)->family, "DejaVu Sans");  // the first face that covers it
}

TEST(Itemise, RunsSplitByFaceAndDirection) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", test_fonts::dejavu_sans, "FixtureMarks.ttf"});
    const auto& shaper = *engine.shaper;
    const FaceId primary = shaper.resolve_face({"Fixture Sans", 12, 400, false})->face;
    const FaceId dejavu = shaper.resolve_face({"DejaVu Sans", 12, 400, false})->face;
    auto runs_of = [&](std::string_view text, FaceId face) {
        return itemise::itemise(shaper, text, 400, 12, face, true).runs;
    };
    using Run = itemise::Run;
    // Arabic with Latin digits: the direction changes split runs of one face.
    EXPECT_EQ(runs_of("\xD8\xB3\xD9\x84 12 \xD9\x85", dejavu),
              (std::vector<Run>{{0, 5, dejavu, true}, {5, 7, dejavu, false}, {7, 10, dejavu, true}}));
    // An uncovered ideographic space stays with the primary face.
    EXPECT_EQ(runs_of("a\xE3\x80\x80" "b", primary), (std::vector<Run>{{0, 5, primary, false}}));
    // A leading mark has no run to join.
    const auto leading = runs_of("\xCC\x81" "e", primary);
    ASSERT_EQ(leading.size(), 2u);
    EXPECT_NE(leading[0].face, primary);
    EXPECT_EQ(leading[1], (Run{2, 3, primary, false}));
    // An invisible character joins the run before it.
    const auto joined = runs_of("\xD0\x96\xE2\x80\x8B" "a", primary);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].end, 5u);
    EXPECT_TRUE(runs_of("", primary).empty());
}

TEST(Shape, ColourEmojiGetTheEmojiAdvance) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureSystem.ttf", "FixtureEmoji.ttf"});
    const auto& shaper = *engine.shaper;
    const std::string grin = "\xF0\x9F\x98\x80";
    const double font_advance = fixture_advance(U'\U0001F600', 16);
    struct Case {
        const char* name;
        std::string_view family;
        double advance;  // 21 for a one-em emoji by the named-family table, 23 by the system font's rule
    };
    const Case cases[] = {
        {"named family", "Fixture Sans", 21 * font_advance / 16},
        {"substitute family", "Nowhere", 21 * font_advance / 16},
        {"system font", "SF Pro", 23 * font_advance / 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shaped = shaper.shape({.text = "a" + grin, .family = c.family, .size = 16});
        ASSERT_TRUE(shaped);
        ASSERT_EQ(shaped->clusters.size(), 2u);
        EXPECT_DOUBLE_EQ(shaped->clusters[1].advance, c.advance);
        const Face* face = shaper.face_at(shaped->glyphs[1].face);
        EXPECT_EQ(face->family, "Apple Color Emoji");
        EXPECT_EQ(face->named_family_emoji, std::string_view(c.name) != "system font");
    }
    // A presentation selector asks for the emoji font and joins its run.
    auto heart = shaper.shape({.text = "\xE2\x9D\xA4\xEF\xB8\x8F", .family = "Fixture Sans", .size = 16});
    ASSERT_TRUE(heart);
    ASSERT_EQ(heart->clusters.size(), 1u);
    EXPECT_EQ(shaper.face_at(heart->glyphs[0].face)->family, "Apple Color Emoji");
}

TEST(Shape, SizesOutsideTheUsualRangeGiveValuesOrErrors) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureOptical.ttf"});
    struct Case {
        double size;
        bool shapes;
    };
    const Case cases[] = {{std::nan(""), false}, {INFINITY, false}, {-5, false}, {0, true}, {1e300, true}, {1e-300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        for (std::string_view family : {"Fixture Sans", "Fixture Optical"}) {
            auto shaped = engine.shaper->shape({.text = "ab", .family = family, .size = c.size});
            ASSERT_EQ(shaped.has_value(), c.shapes);
            if (!shaped) {
                EXPECT_EQ(shaped.error(), vorlin_text::error::TextErrorKind::InvalidShaping);
                continue;
            }
            EXPECT_TRUE(engine.shaper->glyph_outline(shaped->glyphs[0].face, shaped->glyphs[0].glyph));
            EXPECT_TRUE(engine.shaper->face_data(shaped->glyphs[0].face));
        }
    }
}

TEST(Shape, UnknownFacesAndMissingFontsAreErrors) {
    test_fonts::TempFolder empty;
    auto shaper = OwnShaper::create_with_folders({empty.path().string()});
    auto shaped = shaper->shape({.text = "", .family = "Any"});
    ASSERT_FALSE(shaped);
    EXPECT_EQ(shaped.error().to_string(), "Text shaping failed: no font is installed");
}

}  // namespace
}  // namespace vorlin_text_own
