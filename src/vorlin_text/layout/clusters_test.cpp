// Shaped clusters of a paragraph piece: shaping items, tabs, case, letter spacing, background
// padding, line heights, flags and the style of empty pieces.
#include "vorlin_text/layout/clusters.hpp"

#include <gtest/gtest.h>

#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using testing::TestShaper;

style::TextStyle paragraph_style(double size = 10.0) {
    style::TextStyle s;
    s.family = "Test";
    s.size = size;
    return s;
}

TextValue make(std::string content, std::vector<StyleSpan> spans = {}, style::TextStyle style = paragraph_style()) {
    auto value = TextValue::create(std::move(content), std::move(style), std::move(spans));
    EXPECT_TRUE(value) << (value ? "" : value.error().to_string());
    return value ? *value : TextValue{};
}

RunStyle base_run() { return paragraph_style().run_style(); }

struct Shaped {
    Paragraph paragraph;
    FirstShaping first;
    std::vector<StyleSpan> runs;
};

Shaped shape_whole(const TestShaper& shaper, const TextValue& text, std::size_t start, std::size_t end) {
    Shaped out;
    out.runs = text.runs();
    PieceContext context{shaper, text, out.runs, std::nullopt, out.first};
    auto paragraph = shape_piece(context, start, end, false);
    EXPECT_TRUE(paragraph);
    if (paragraph) out.paragraph = std::move(*paragraph);
    return out;
}

TEST(LineMetrics, AutoRoundsAndTheBaselineCentresTheFace) {
    const FontMetrics face{8.0, 2.0, 0.5, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        LineHeight line_height;
        double height;
        double above;
    };
    const Case cases[] = {
        {"auto rounds 10.5 away from zero", LineHeight::automatic(), 11.0, 8.5},
        {"pixels", LineHeight::pixels(20.0), 20.0, 13.0},
        {"percent of the size", LineHeight::percent(150.0), 15.0, 10.5},
        {"pixels smaller than the face", LineHeight::pixels(6.0), 6.0, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineMetrics m = line_metrics(c.line_height, 10.0, face);
        EXPECT_EQ(m.line_height, c.height);
        EXPECT_EQ(m.above, c.above);
        EXPECT_EQ(m.below, c.height - c.above);
    }
}

TEST(ShapePiece, TabIsShapedAsASpaceAndIsFourSpacesWide) {
    TestShaper shaper;
    const TextValue text = make("a\tb");
    const Shaped s = shape_whole(shaper, text, 0, 3);
    ASSERT_EQ(s.paragraph.clusters.size(), 3u);
    EXPECT_EQ(shaper.requests().back().text, "a b");
    const Cluster& tab = s.paragraph.clusters[1];
    EXPECT_EQ(tab.advance, 4 * 5.0);
    EXPECT_TRUE(tab.whitespace);
    EXPECT_FALSE(tab.spaces);
    EXPECT_EQ(tab.text, (ByteRange{1, 2}));
}

TEST(ShapePiece, FlagsOfWhiteSpaceNoBreakSpaceAndHyphens) {
    TestShaper shaper;
    const TextValue text = make(" \u00A0-\u2010\u3000x");
    const Shaped s = shape_whole(shaper, text, 0, text.content.size());
    ASSERT_EQ(s.paragraph.clusters.size(), 6u);
    struct Expect {
        bool whitespace, spaces, hyphen;
        char32_t first;
    };
    const Expect expected[] = {
        {true, true, false, U' '},   {false, false, false, 0xA0}, {false, false, true, U'-'},
        {false, false, true, 0x2010}, {true, false, false, 0x3000}, {false, false, false, U'x'},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Cluster& c = s.paragraph.clusters[i];
        EXPECT_EQ(c.whitespace, expected[i].whitespace);
        EXPECT_EQ(c.spaces, expected[i].spaces);
        EXPECT_EQ(c.hyphen, expected[i].hyphen);
        EXPECT_EQ(c.first_char, expected[i].first);
    }
}

TEST(ShapePiece, LetterSpacingSkipsJoiningScripts) {
    TestShaper shaper;
    RunStyle spaced = base_run();
    spaced.letter_spacing = runs::LetterSpacing::pixels(2.0);
    const std::string content = "a b\u0627\u0644";
    const TextValue text = make(content, {{{0, content.size()}, spaced}});
    const Shaped s = shape_whole(shaper, text, 0, content.size());
    ASSERT_EQ(s.paragraph.clusters.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.paragraph.clusters[i].letter_spacing, 2.0);
        EXPECT_EQ(s.paragraph.clusters[i].advance, 5.0 + 2.0);
    }
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_EQ(s.paragraph.clusters[i].letter_spacing, 0.0);
        EXPECT_EQ(s.paragraph.clusters[i].advance, 5.0);
    }
    // Percent of the size.
    RunStyle percent = base_run();
    percent.letter_spacing = runs::LetterSpacing::percent(50.0);
    const TextValue p = make("ab", {{{0, 2}, percent}});
    EXPECT_EQ(shape_whole(shaper, p, 0, 2).paragraph.clusters[0].letter_spacing, 5.0);
}

TEST(ShapePiece, SpansThatShapeAlikeShareOneCall) {
    RunStyle red = base_run();
    red.fill = runs::Color{255, 0, 0, 255};
    red.letter_spacing = runs::LetterSpacing::pixels(1.0);
    RunStyle bold = base_run();
    bold.weight = 700;
    struct Case {
        const char* name;
        RunStyle second;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"fill and spacing only", red, {"word"}},
        {"weight differs", bold, {"wo", "rd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShaper shaper;
        const TextValue text = make("word", {{{2, 4}, c.second}});
        const Shaped s = shape_whole(shaper, text, 0, 4);
        std::vector<std::string> calls;
        for (const auto& r : shaper.requests()) calls.push_back(r.text);
        EXPECT_EQ(calls, c.calls);
        // Every cluster knows the span holding its first byte.
        ASSERT_EQ(s.paragraph.clusters.size(), 4u);
        EXPECT_EQ(s.paragraph.clusters[1].run, 0u);
        EXPECT_EQ(s.paragraph.clusters[2].run, 1u);
    }
}

TEST(ShapePiece, CaseIsAppliedToTheShapedTextButRangesStayInTheContent) {
    TestShaper shaper;
    RunStyle upper = base_run();
    upper.case_ = runs::TextCase::Upper;
    // U+0131 (dotless i, two bytes) upper-cases to I (one byte): ranges still point at the content.
    const std::string content = "a\u0131b";
    const TextValue text = make(content, {{{0, content.size()}, upper}});
    const Shaped s = shape_whole(shaper, text, 0, content.size());
    EXPECT_EQ(shaper.requests().back().text, "AIB");
    ASSERT_EQ(s.paragraph.clusters.size(), 3u);
    EXPECT_EQ(s.paragraph.clusters[1].text, (ByteRange{1, 3}));
    EXPECT_EQ(s.paragraph.clusters[2].text, (ByteRange{3, 4}));
    // Title case sees the character before it across items, not across pieces.
    RunStyle title = base_run();
    title.case_ = runs::TextCase::Title;
    RunStyle title_bold = title;
    title_bold.weight = 700;
    TestShaper titles;
    const TextValue words = make("ab cd", {{{0, 1}, title}, {{1, 5}, title_bold}});
    shape_whole(titles, words, 0, 5);
    const auto requests = titles.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, "A");
    EXPECT_EQ(requests[1].text, "b Cd");
}

TEST(ShapePiece, BackgroundPaddingOpensAndClosesOnlyAtTheOuterEnds) {
    TestShaper shaper;
    RunStyle boxed = base_run();
    boxed.background = runs::RunBackground{{0, 0, 255, 255}, 2.0, {3.0, 1.0}};
    RunStyle boxed_red = boxed;
    boxed_red.fill = runs::Color{255, 0, 0, 255};
    // Two touching runs with equal backgrounds form one background: padding only outside.
    const TextValue text = make("abcd", {{{0, 2}, boxed}, {{2, 4}, boxed_red}});
    const Shaped s = shape_whole(shaper, text, 0, 4);
    ASSERT_EQ(s.paragraph.clusters.size(), 4u);
    const double expected_advance[] = {5.0 + 3.0, 5.0, 5.0, 5.0 + 3.0};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s.paragraph.clusters[i].advance, expected_advance[i]) << i;
    // The opening cluster's glyphs move right by the padding.
    EXPECT_EQ(s.paragraph.glyphs[s.paragraph.clusters[0].glyphs.start].x, 3.0);
    EXPECT_EQ(s.paragraph.glyphs[s.paragraph.clusters[3].glyphs.start].x, 0.0);
}

TEST(ShapePiece, LineHeightsComeFromEachRunWithTheItemMetrics) {
    TestShaper shaper;
    RunStyle tall = base_run();
    tall.line_height = LineHeight::pixels(40.0);
    const TextValue text = make("ab", {{{1, 2}, tall}});
    const Shaped s = shape_whole(shaper, text, 0, 2);
    EXPECT_EQ(s.paragraph.clusters[0].line_height, 10.0);
    EXPECT_EQ(s.paragraph.clusters[0].above, 8.0);
    EXPECT_EQ(s.paragraph.clusters[1].line_height, 40.0);
    EXPECT_EQ(s.paragraph.clusters[1].above, 8.0 + 15.0);
    EXPECT_EQ(s.paragraph.metrics_of(s.paragraph.clusters[1]).ascent, 8.0);
}

TEST(ShapePiece, EmptyPiecesShapeTheEmptyTextInTheSeparatorsStyle) {
    TestShaper shaper;
    RunStyle big = base_run();
    big.size = 30.0;
    // "ab\n" with a large line feed: the empty last piece takes the line feed's style.
    const TextValue text = make("ab\n", {{{2, 3}, big}});
    const Shaped s = shape_whole(shaper, text, 3, 3);
    EXPECT_TRUE(s.paragraph.clusters.empty());
    EXPECT_EQ(shaper.requests().back().text, "");
    EXPECT_EQ(shaper.requests().back().size, 30.0);
    EXPECT_EQ(s.paragraph.line_height, 30.0);
    EXPECT_EQ(s.first.family, "Test");
    // A piece ended by a separator takes the separator's style too.
    TestShaper middle;
    const TextValue two = make("a\n\nb", {{{2, 3}, big}});
    shape_whole(middle, two, 2, 2);
    EXPECT_EQ(middle.requests().back().size, 30.0);
}

TEST(ShapePiece, ShaperErrorsAndBrokenResults) {
    TestShaper shaper;
    struct Case {
        const char* name;
        const char* family;
        std::string message;
    };
    const Case cases[] = {
        {"shaper error returned unchanged", "Failing", "Text shaping failed: test failure"},
        {"negative descent", "Broken", "Text shaping returned inconsistent clusters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        style::TextStyle style = paragraph_style();
        style.family = c.family;
        for (const std::string content : {"abc", ""}) {
            const TextValue text = make(content, {}, style);
            std::vector<StyleSpan> runs = text.runs();
            FirstShaping first;
            PieceContext context{shaper, text, runs, std::nullopt, first};
            auto paragraph = shape_piece(context, 0, content.size(), false);
            ASSERT_FALSE(paragraph);
            EXPECT_EQ(paragraph.error().to_string(), c.message);
            EXPECT_FALSE(first.metrics);
        }
    }
}

TEST(ShapePiece, LevelsOnlyForPiecesWithRightToLeftText) {
    TestShaper shaper;
    const std::string content = "ab \u05D0\u05D1";
    const TextValue text = make(content);
    const Shaped s = shape_whole(shaper, text, 0, content.size());
    ASSERT_TRUE(s.paragraph.levels);
    EXPECT_EQ(s.paragraph.base_level, 0);
    EXPECT_EQ(s.paragraph.level_at(0), 0);
    EXPECT_EQ(s.paragraph.level_at(3), 1);
    const TextValue latin = make("caf\u00E9");
    EXPECT_FALSE(shape_whole(shaper, latin, 0, latin.content.size()).paragraph.levels);
}

}  // namespace
}  // namespace vorlin_text::layout
