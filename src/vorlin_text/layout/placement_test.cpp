// Placing single lines: natural widths, baseline rounding, column shifts and inserted hyphens.
#include "vorlin_text/layout/placement.hpp"

#include <gtest/gtest.h>

#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using testing::TestShaper;

Cluster letter(std::size_t at, double advance, double letter_spacing = 0.0, bool space = false) {
    Cluster c;
    c.text = {at, at + 1};
    c.advance = advance;
    c.letter_spacing = letter_spacing;
    c.whitespace = c.spaces = space;
    c.first_char = space ? U' ' : U'a';
    return c;
}

TEST(NaturalWidth, DropsTrailingWhiteSpaceAndTheLastLetterSpacing) {
    const std::vector<Cluster> clusters = {letter(0, 6, 1), letter(1, 6, 1), letter(2, 4, 1, true),
                                           letter(3, 4, 1, true)};
    struct Case {
        const char* name;
        std::size_t start, end;
        double width;
    };
    const Case cases[] = {
        {"ends in a letter: its spacing goes", 0, 2, 11.0},
        {"ends in white space: the last letter keeps its spacing", 0, 4, 12.0},
        {"only white space", 2, 4, 0.0},
        {"empty", 1, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(natural_width(clusters, c.start, c.end), c.width);
    }
}

struct Fixture {
    TestShaper shaper;
    TextValue text;
    std::vector<StyleSpan> runs;
    std::vector<Paragraph> paragraphs;
    HyphenCache hyphens;

    explicit Fixture(std::string content) {
        style::TextStyle style;
        style.family = "Test";
        style.size = 10.0;
        text = *TextValue::create(std::move(content), style, {});
        runs = text.runs();
        FirstShaping first;
        PieceContext context{shaper, text, runs, std::nullopt, first};
        paragraphs.push_back(*shape_piece(context, 0, text.content.size(), false));
    }

    PlacementContext context(style::TextAlign align, double column_width) {
        return PlacementContext{shaper, text, runs, paragraphs, align, true, column_width, hyphens};
    }

    Pending whole_line() const {
        Pending line;
        line.clusters = {0, paragraphs[0].clusters.size()};
        line.width = natural_width(paragraphs[0].clusters, 0, line.clusters.end);
        line.above = 8.0;
        line.below = 2.0;
        line.line_height = 10.0;
        line.ends_paragraph = true;
        return line;
    }
};

TEST(PlaceLine, BaselinesRoundHalvesAwayFromZeroAndTopsStayUnrounded) {
    struct Case {
        double baseline;
        double shift;
        double rounded;
    };
    const Case cases[] = {{14.5, 0.0, 15.0}, {-0.5, 0.0, -1.0}, {10.0, -2.5, 8.0}, {0.49, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseline);
        Fixture f("ab");
        PlacementContext context = f.context(style::TextAlign::Left, 100.0);
        TextLayout out;
        out.runs.resize(1);
        ASSERT_TRUE(place_line(context, f.whole_line(), LinePlace{c.baseline, 30.0, c.shift, 1, false}, out));
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_EQ(out.lines[0].baseline, c.rounded);
        EXPECT_EQ(out.lines[0].top, c.baseline + c.shift - 8.0);
        EXPECT_EQ(out.lines[0].left, 30.0);
        EXPECT_EQ(out.lines[0].column, 1);
        for (const PlacedGlyph& g : out.glyphs) EXPECT_EQ(g.position.y, c.rounded);
    }
}

TEST(PlaceLine, InsertedHyphenFollowsTheVisualRightEndWithoutACluster) {
    Fixture f("abc");
    PlacementContext context = f.context(style::TextAlign::Left, 100.0);
    Pending line = f.whole_line();
    line.hyphen = true;
    line.hyphen_run = 0;
    line.ends_paragraph = false;
    TextLayout out;
    out.runs.resize(1);
    ASSERT_TRUE(place_line(context, line, LinePlace{8.0, 0.0, 0.0, 0, false}, out));
    EXPECT_TRUE(out.lines[0].hyphenated);
    ASSERT_EQ(out.glyphs.size(), 4u);
    EXPECT_EQ(out.glyphs.back().glyph, '-');
    EXPECT_FALSE(out.glyphs.back().cluster);
    EXPECT_EQ(out.glyphs.back().position, (Point{15.0, 8.0}));
    // Shaped once per run for the whole layout.
    EXPECT_EQ(f.hyphens.size(), 1u);
    ASSERT_TRUE(place_line(context, line, LinePlace{18.0, 0.0, 0.0, 0, false}, out));
    std::size_t hyphen_requests = 0;
    for (const auto& r : f.shaper.requests()) hyphen_requests += r.text == "-" ? 1 : 0;
    EXPECT_EQ(hyphen_requests, 1u);
}

TEST(PlaceLine, SlotGivesTheStartAndTheAvailableWidth) {
    Fixture f("ab");
    PlacementContext context = f.context(style::TextAlign::Right, 100.0);
    Pending line = f.whole_line();
    line.slot = Slot{20.0, 50.0, 0.0, 0};
    TextLayout out;
    out.runs.resize(1);
    ASSERT_TRUE(place_line(context, line, LinePlace{8.0, 100.0, 0.0, 0, false}, out));
    // Right-aligned in the slot: 100 + 20 + (50 - 10).
    EXPECT_EQ(out.lines[0].left, 160.0);
}

}  // namespace
}  // namespace vorlin_text::layout
