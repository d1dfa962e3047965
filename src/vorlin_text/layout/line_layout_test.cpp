// Line layout end to end with a fixed-advance shaper: geometry of lines and columns, limits and
// truncation, alignment and justification, bidirectional order, baselines, failures and the
// invariants of the result.
#include "vorlin_text/layout/line_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using runs::LineHeight;
using runs::RunStyle;
using runs::StyleSpan;
using style::TextAlign;
using testing::TestShaper;
using value::TextValue;

// Every switch reads as unset, whatever the process environment holds.
[[maybe_unused]] const bool switches_unset = [] {
    vorlin_foundation::env::set_lookup([](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    return true;
}();

constexpr std::uint16_t ellipsis_glyph = 0x2026;
constexpr std::uint16_t hyphen_glyph = '-';

style::TextStyle paragraph_style(double size = 10.0) {
    style::TextStyle s;
    s.family = "Test";
    s.size = size;
    return s;
}

TextValue make(std::string content, style::TextStyle style = paragraph_style(), std::vector<StyleSpan> spans = {}) {
    auto value = TextValue::create(std::move(content), std::move(style), std::move(spans));
    EXPECT_TRUE(value) << (value ? "" : value.error().to_string());
    return value ? *value : TextValue{};
}

TextLayout lay_out(const TestShaper& shaper, const TextValue& text, std::optional<double> width,
                   LineLimit limit = LineLimit::unlimited()) {
    auto layout = layout_text(shaper, LayoutRequest{width, limit, text});
    EXPECT_TRUE(layout) << (layout ? "" : layout.error().to_string());
    return layout ? *layout : TextLayout{};
}

// The first broken promise of the result, or an empty string.
std::string invariant_violation(const TextLayout& layout) {
    std::size_t next_cluster = 0;
    std::size_t previous_end = 0;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const LineBox& line = layout.lines[i];
        if (line.clusters.start != next_cluster) return "cluster ranges of lines are not adjacent";
        next_cluster = line.clusters.end;
        if (line.text.start > line.text.end) return "line text range reversed";
        if (i > 0 && line.text.start < previous_end) return "line text ranges overlap";
        previous_end = line.text.end;
        if (line.column >= layout.column_lefts.size()) return "line column out of range";
        if (line.baseline != std::round(line.baseline)) return "baseline not whole";
        for (std::size_t c = line.clusters.start; c < line.clusters.end; ++c) {
            if (layout.clusters[c].line != i) return "cluster names the wrong line";
        }
    }
    if (next_cluster != layout.clusters.size()) return "lines do not cover the clusters";
    for (const auto& c : layout.clusters) {
        if (c.run >= layout.runs.size()) return "cluster run out of range";
    }
    for (const auto& g : layout.glyphs) {
        if (g.run >= layout.runs.size()) return "glyph run out of range";
        if (g.cluster && *g.cluster >= layout.clusters.size()) return "glyph cluster out of range";
    }
    for (const auto& r : layout.runs) {
        if (r.link && *r.link >= layout.links.size()) return "link out of range";
    }
    for (std::size_t i = 1; i < layout.boundaries.size(); ++i) {
        if (layout.boundaries[i] <= layout.boundaries[i - 1]) return "boundaries not strictly increasing";
    }
    return {};
}

TEST(LayoutText, EmptyContentIsOneEmptyLine) {
    TestShaper shaper;
    const TextLayout layout = lay_out(shaper, make(""), 100.0);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].text, (ByteRange{0, 0}));
    EXPECT_TRUE(layout.lines[0].clusters.empty());
    EXPECT_EQ(layout.line_height, 10.0);
    EXPECT_GT(layout.lines[0].height, 0.0);
    EXPECT_TRUE(layout.glyphs.empty());
    EXPECT_EQ(layout.boundaries, std::vector<std::size_t>{0});
    EXPECT_EQ(layout.content_len, 0u);
    EXPECT_EQ(layout.family, "Test");
    EXPECT_EQ(layout.metrics.ascent, 8.0);
    EXPECT_EQ(layout.font_size, 10.0);
    EXPECT_TRUE(layout.runs.empty());
    EXPECT_EQ(invariant_violation(layout), "");
}

TEST(LayoutText, TrailingLineFeedEndsWithAnEmptyLineAtTheEnd) {
    TestShaper shaper;
    const TextLayout layout = lay_out(shaper, make("ab\n"), 100.0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[1].text, (ByteRange{3, 3}));
    EXPECT_TRUE(layout.lines[0].paragraph_end);
    EXPECT_EQ(layout.lines[1].top, 10.0);
    EXPECT_EQ(layout.boundaries, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(invariant_violation(layout), "");
}

TEST(LayoutText, WidthMustBeFiniteAndNotNegative) {
    TestShaper shaper;
    const TextValue text = make("abc");
    for (const double width : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(width);
        auto layout = layout_text(shaper, LayoutRequest{width, LineLimit::unlimited(), text});
        ASSERT_FALSE(layout);
        EXPECT_EQ(layout.error().to_string(), "Text shaping returned inconsistent clusters");
    }
    EXPECT_TRUE(layout_text(shaper, LayoutRequest{-0.0, LineLimit::unlimited(), text}));
    EXPECT_TRUE(shaper.requests().size() >= 1);
}

TEST(LayoutText, UnwrappedBoxWidthRoundsUpUnlessFractional) {
    struct Case {
        const char* name;
        double unit;  // advance of the one character, in sizes of 10
        bool fractional;
        double box_width;
    };
    const Case cases[] = {
        {"just above a whole number", 10.00004, false, 100.0},
        {"a fifth above", 10.02, false, 101.0},
        {"fractional keeps it", 10.02, true, 100.2},
        {"zero width stays zero", 0.0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShaper shaper;
        shaper.units[U'w'] = c.unit;
        style::TextStyle style = paragraph_style();
        style.fractional = c.fractional;
        const TextLayout layout = lay_out(shaper, make("w", style), std::nullopt);
        EXPECT_NEAR(layout.box_width, c.box_width, 1e-9);
        EXPECT_EQ(layout.fractional, c.fractional);
        EXPECT_EQ(layout.column_lefts, std::vector<double>{0.0});
    }
}

TEST(LayoutText, ColumnGeometryAndBalancing) {
    TestShaper shaper;
    style::TextStyle three = paragraph_style();
    three.flow.columns = 3;
    // No gap: the paragraph style's line height (10) is the gap; w = (300 - 20) / 3.
    const TextLayout layout = lay_out(shaper, make("a\nb\nc\nd\ne\nf", three), 300.0);
    const double w = (300.0 - 20.0) / 3.0;
    EXPECT_EQ(layout.column_lefts, (std::vector<double>{0.0, 10.0 + w, 2 * (10.0 + w)}));
    ASSERT_EQ(layout.lines.size(), 6u);
    const std::uint16_t columns[] = {0, 0, 1, 1, 2, 2};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(layout.lines[i].column, columns[i]) << i;
    // Every column starts at the top.
    EXPECT_EQ(layout.lines[2].top, 0.0);
    EXPECT_EQ(layout.lines[2].left, 10.0 + w);
    EXPECT_EQ(layout.content_height, 20.0);
    EXPECT_EQ(invariant_violation(layout), "");

    style::TextStyle gapped = three;
    gapped.flow.gap = 6.0;
    const TextLayout with_gap = lay_out(shaper, make("a", gapped), 300.0);
    EXPECT_EQ(with_gap.column_lefts[1], 6.0 + (300.0 - 12.0) / 3.0);
    // Without a width there is one column.
    EXPECT_EQ(lay_out(shaper, make("a\nb", three), std::nullopt).column_lefts.size(), 1u);
}

TEST(LayoutText, LineLimitsAndTruncation) {
    TestShaper shaper;
    const TextValue five = make("a\nb\nc\nd\ne");
    struct Case {
        const char* name;
        LineLimit limit;
        std::size_t shown;
        bool truncated;
        bool ellipsis;
    };
    const Case cases[] = {
        {"unlimited", LineLimit::unlimited(), 5, false, false},
        {"two lines", LineLimit::max_lines(2), 2, true, true},
        {"zero counts as one", LineLimit::max_lines(0), 1, true, true},
        {"more lines than there are", LineLimit::max_lines(9), 5, false, false},
        {"height of 25", LineLimit::up_to_height(25.0), 2, true, true},
        {"height of 29 lets the third overrun by 1", LineLimit::up_to_height(29.0), 3, true, true},
        {"height 0 shows the first line", LineLimit::up_to_height(0.0), 1, true, true},
        {"continued cuts without an ellipsis", LineLimit::continued(20.0), 2, true, false},
        {"NaN height shows the first line", LineLimit::up_to_height(std::nan("")), 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout layout = lay_out(shaper, five, 100.0, c.limit);
        EXPECT_EQ(layout.lines.size(), c.shown);
        EXPECT_EQ(layout.truncated, c.truncated);
        const bool has_ellipsis = !layout.glyphs.empty() && layout.glyphs.back().glyph == ellipsis_glyph &&
                                  !layout.glyphs.back().cluster;
        EXPECT_EQ(has_ellipsis, c.ellipsis);
        if (c.ellipsis) {
            // The ellipsis follows the last line's only cluster, on its baseline.
            const LineBox& last = layout.lines.back();
            EXPECT_EQ(layout.glyphs.back().position, (Point{5.0, last.baseline}));
        }
        EXPECT_EQ(invariant_violation(layout), "");
    }
}

TEST(LayoutText, EllipsisKeepsTheClustersThatFit) {
    TestShaper shaper;
    // Width 22: "abcd" is 20 wide; the ellipsis (5) leaves room for three clusters before it.
    const TextLayout cut = lay_out(shaper, make("abcd\nx"), 22.0, LineLimit::max_lines(1));
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].clusters.size(), 3u);
    EXPECT_EQ(cut.lines[0].text, (ByteRange{0, 3}));
    EXPECT_EQ(cut.glyphs.back().position.x, 15.0);
    // White space before the ellipsis goes too.
    const TextLayout spaced = lay_out(shaper, make("ab cd\nx"), 22.0, LineLimit::max_lines(1));
    EXPECT_EQ(spaced.lines[0].text, (ByteRange{0, 2}));
    // An ellipsis wider than the column is still placed, on a line that keeps nothing.
    const TextLayout narrow = lay_out(shaper, make("ab\nx"), 3.0, LineLimit::max_lines(1));
    EXPECT_TRUE(narrow.lines[0].clusters.empty());
    EXPECT_EQ(narrow.glyphs.back().glyph, ellipsis_glyph);
    EXPECT_EQ(narrow.glyphs.back().position.x, 0.0);
    // A second line of a piece that keeps nothing has its empty range where it began, after the
    // line before it (not at the piece's start).
    const TextLayout second = lay_out(shaper, make("ab cd\nx"), 5.0, LineLimit::max_lines(2));
    ASSERT_EQ(second.lines.size(), 2u);
    EXPECT_EQ(second.lines[0].text, (ByteRange{0, 1}));
    EXPECT_EQ(second.lines[1].text, (ByteRange{1, 1}));
    EXPECT_TRUE(second.lines[1].clusters.empty());
}

TEST(LayoutText, EmptyTruncatedLineShowsTheEllipsisInTheStyleOfTheBreakBefore) {
    TestShaper shaper;
    RunStyle big = paragraph_style().run_style();
    big.size = 30.0;
    const TextValue text = make("abc\n\nxyz", paragraph_style(), {{{3, 4}, big}});
    const TextLayout layout = lay_out(shaper, text, 100.0, LineLimit::max_lines(2));
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_TRUE(layout.lines[1].clusters.empty());
    EXPECT_EQ(layout.glyphs.back().glyph, ellipsis_glyph);
    EXPECT_EQ(layout.glyphs.back().position.x, 0.0);
    EXPECT_EQ(shaper.requests().back().text, "\u2026");
    EXPECT_EQ(shaper.requests().back().size, 30.0);
    // The ellipsis takes the run that holds the piece's start (after the line feed).
    EXPECT_EQ(layout.glyphs.back().run, 2u);
}

TEST(LayoutText, AlignmentOffsets) {
    struct Case {
        const char* name;
        TextAlign align;
        double left;
    };
    const Case cases[] = {
        {"left", TextAlign::Left, 0.0},
        {"centre", TextAlign::Center, 10.0},
        {"right", TextAlign::Right, 20.0},
        {"justified last line", TextAlign::Justified, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShaper shaper;
        style::TextStyle style = paragraph_style(8.0);
        style.align = c.align;
        // Twenty characters of 4: natural width 80 in a box of 100.
        const TextLayout layout = lay_out(shaper, make("aaaaaaaaaaaaaaaaaaaa", style), 100.0);
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_EQ(layout.lines[0].left, c.left);
        EXPECT_EQ(layout.lines[0].width, 80.0);
        EXPECT_EQ(layout.clusters[0].x, c.left);
    }
}

TEST(LayoutText, JustificationStretchesSpacesButNotTheLastLine) {
    TestShaper shaper;
    style::TextStyle style = paragraph_style(8.0);
    style.align = TextAlign::Justified;
    // Line one: 22 characters of 4 with three spaces, natural 88 in 100.
    const std::string content = "aaaaa aaaaa aaaaa aaaa bbbbbbbbbbbbbbbbbbbbbb";
    const TextLayout layout = lay_out(shaper, make(content, style), 100.0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].width, 100.0);
    EXPECT_EQ(layout.clusters[5].advance, 8.0);
    EXPECT_EQ(layout.clusters[6].x, 28.0);
    // The space after the line's last word is not stretched.
    EXPECT_EQ(layout.clusters[22].advance, 4.0);
    EXPECT_EQ(layout.lines[1].width, 88.0);
    EXPECT_EQ(layout.clusters[23].x, 0.0);
    EXPECT_EQ(invariant_violation(layout), "");
}

TEST(LayoutText, JustificationShrinksByAtMostAThirdOfTheNarrowestSpace) {
    TestShaper shaper;
    shaper.units[U' '] = 0.75;  // spaces of 6 at size 8
    style::TextStyle style = paragraph_style(8.0);
    style.align = TextAlign::Justified;
    // "aaaaa aaaaa aaaaa" is 72 wide in 69: e = max(-3 / 2, -6 / 3) = -1.5.
    const TextLayout layout = lay_out(shaper, make("aaaaa aaaaa aaaaa bbbbbbbbbbbbbbbbb", style), 69.0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.clusters[5].advance, 4.5);
    EXPECT_EQ(layout.clusters[11].advance, 4.5);
    EXPECT_EQ(layout.lines[0].width, 69.0);
}

TEST(LayoutText, RightToLeftClustersAreStoredInTextOrder) {
    TestShaper shaper;
    const TextLayout layout = lay_out(shaper, make("\u05D0\u05D1\u05D2"), 100.0);
    ASSERT_EQ(layout.clusters.size(), 3u);
    EXPECT_EQ(layout.clusters[0].text, (ByteRange{0, 2}));
    EXPECT_EQ(layout.clusters[0].x, 10.0);
    EXPECT_EQ(layout.clusters[1].x, 5.0);
    EXPECT_EQ(layout.clusters[2].x, 0.0);
    for (const auto& c : layout.clusters) EXPECT_TRUE(c.rtl);
    // Glyphs follow their clusters.
    EXPECT_EQ(layout.glyphs[0].position.x, 10.0);
    EXPECT_EQ(layout.glyphs[0].cluster, std::optional<std::uint32_t>(0));
}

TEST(LayoutText, TrailingWhiteSpaceTakesTheParagraphLevel) {
    TestShaper shaper;
    // Width 12 holds two letters and a space: line one is "אב " in a right-to-left piece.
    const TextLayout rtl = lay_out(shaper, make("\u05D0\u05D1 \u05D2\u05D3"), 12.0);
    ASSERT_EQ(rtl.lines.size(), 2u);
    // Visual order of line one: space, then ב, then א.
    EXPECT_EQ(rtl.clusters[2].x, 0.0);
    EXPECT_EQ(rtl.clusters[1].x, 5.0);
    EXPECT_EQ(rtl.clusters[0].x, 10.0);
    EXPECT_TRUE(rtl.clusters[2].rtl);
    // Between two Hebrew words of a left-to-right piece a space resolves to level 1, but ending the
    // line it takes the paragraph level: placed at the right and not right-to-left.
    const TextLayout between = lay_out(shaper, make("a \u05D0 \u05D1"), 17.0);
    ASSERT_EQ(between.lines.size(), 2u);
    EXPECT_EQ(between.clusters[3].x, 15.0);
    EXPECT_FALSE(between.clusters[3].rtl);
    // In a left-to-right piece the space stays at the right.
    const TextLayout ltr = lay_out(shaper, make("ab \u05D0\u05D1"), 12.0);
    EXPECT_EQ(ltr.clusters[2].x, 10.0);
    EXPECT_FALSE(ltr.clusters[2].rtl);
}

TEST(LayoutText, MixedDirectionsReorderWithinALine) {
    TestShaper shaper;
    const TextLayout layout = lay_out(shaper, make("ab \u05D0\u05D1 cd"), 100.0);
    ASSERT_EQ(layout.clusters.size(), 8u);
    const double xs[] = {0, 5, 10, 20, 15, 25, 30, 35};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(layout.clusters[i].x, xs[i]) << i;
}

TEST(LayoutText, BaselinesAreRoundedButTopsAreNot) {
    TestShaper shaper;
    style::TextStyle style = paragraph_style();
    // Line height 23 on a face of 8 + 2: above = 8 + 6.5 = 14.5, drawn at 15.
    style.line_height = LineHeight::pixels(23.0);
    const TextLayout layout = lay_out(shaper, make("a\nb", style), 100.0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].baseline, 15.0);
    EXPECT_EQ(layout.lines[0].top, 0.0);
    EXPECT_EQ(layout.lines[1].baseline, 38.0);  // 37.5
    EXPECT_EQ(layout.lines[1].top, 23.0);
    EXPECT_EQ(layout.glyphs[1].position.y, 38.0);
    EXPECT_EQ(layout.line_height, 23.0);
}

TEST(LayoutText, TheTallestClusterSpacesTheLine) {
    TestShaper shaper;
    style::TextStyle style = paragraph_style(12.0);
    RunStyle tall = style.run_style();
    tall.line_height = LineHeight::pixels(40.0);
    const TextLayout layout = lay_out(shaper, make("a\nbc", style, {{{3, 4}, tall}}), 100.0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[1].baseline - layout.lines[0].baseline, 40.0);
    EXPECT_EQ(layout.lines[1].height, 40.0);
}

TEST(LayoutText, LineSeparatorContinuesTheParagraph) {
    TestShaper shaper;
    style::TextStyle style = paragraph_style();
    style.paragraph_spacing = 5.0;
    style.flow.indent = style::ParagraphIndent{7.0, true};
    const TextLayout soft = lay_out(shaper, make("a\u2028b", style), 100.0);
    ASSERT_EQ(soft.lines.size(), 2u);
    EXPECT_EQ(soft.lines[0].left, 7.0);
    EXPECT_EQ(soft.lines[1].left, 0.0);
    EXPECT_EQ(soft.lines[1].top, 10.0);
    EXPECT_EQ(soft.boundaries, (std::vector<std::size_t>{0, 1, 4, 5}));
    const TextLayout hard = lay_out(shaper, make("a\nb", style), 100.0);
    EXPECT_EQ(hard.lines[1].left, 7.0);
    EXPECT_EQ(hard.lines[1].top, 15.0);
    // Without `first` the text's first paragraph is not indented; without a width nothing is.
    style.flow.indent->first = false;
    EXPECT_EQ(lay_out(shaper, make("a\nb", style), 100.0).lines[0].left, 0.0);
    EXPECT_EQ(lay_out(shaper, make("a\nb", style), std::nullopt).lines[1].left, 0.0);
}

TEST(LayoutText, WidthZeroHoldsOneClusterAndItsWhiteSpacePerLine) {
    TestShaper shaper;
    const TextLayout layout = lay_out(shaper, make("ab cd"), 0.0);
    ASSERT_EQ(layout.lines.size(), 4u);
    EXPECT_EQ(layout.lines[1].text, (ByteRange{1, 3}));
    EXPECT_EQ(layout.lines[1].width, 5.0);
}

TEST(LayoutText, RunPaintsAndLinks) {
    TestShaper shaper;
    RunStyle red = paragraph_style().run_style();
    red.fill = runs::Color{255, 0, 0, 255};
    RunStyle link_a = red;
    link_a.link = "https://a";
    RunStyle link_b = paragraph_style().run_style();
    link_b.link = "https://b";
    RunStyle link_a_plain = paragraph_style().run_style();
    link_a_plain.link = "https://a";
    const TextValue text =
        make("abcdefgh", paragraph_style(), {{{0, 2}, red}, {{2, 4}, link_a}, {{4, 6}, link_b}, {{6, 8}, link_a_plain}});
    const TextLayout layout = lay_out(shaper, text, 100.0);
    EXPECT_EQ(layout.links, (std::vector<std::string>{"https://a", "https://b"}));
    ASSERT_EQ(layout.runs.size(), 4u);
    EXPECT_EQ(layout.runs[0], (RunPaint{runs::Color{255, 0, 0, 255}, std::nullopt}));
    EXPECT_EQ(layout.runs[1].link, std::optional<std::uint16_t>(0));
    EXPECT_EQ(layout.runs[2].link, std::optional<std::uint16_t>(1));
    EXPECT_EQ(layout.runs[3], (RunPaint{std::nullopt, std::uint16_t{0}}));
    EXPECT_EQ(layout.clusters[5].run, 2u);
}

TEST(LayoutText, BaselineShiftMovesGlyphsNotTheLine) {
    TestShaper shaper;
    RunStyle raised = paragraph_style().run_style();
    raised.baseline_shift = 3.0;
    const TextLayout layout = lay_out(shaper, make("ab", paragraph_style(), {{{1, 2}, raised}}), 100.0);
    EXPECT_EQ(layout.glyphs[0].position.y, 8.0);
    EXPECT_EQ(layout.glyphs[1].position.y, 5.0);
}

TEST(LayoutText, FailuresEndTheLayout) {
    struct Case {
        const char* name;
        const char* family;
        LineHeight line_height;
        std::string message;
    };
    const Case cases[] = {
        {"shaper error", "Failing", LineHeight::automatic(), "Text shaping failed: test failure"},
        {"inconsistent result", "Broken", LineHeight::automatic(), "Text shaping returned inconsistent clusters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShaper shaper;
        style::TextStyle style = paragraph_style();
        style.family = c.family;
        auto layout = layout_text(shaper, LayoutRequest{100.0, LineLimit::unlimited(), make("ab\ncd", style)});
        ASSERT_FALSE(layout);
        EXPECT_EQ(layout.error().to_string(), c.message);
    }
    // A face whose metrics give an infinite line height.
    TestShaper huge;
    huge.ascent = 1e307;  // times the size 10: finite, but their sum is not
    huge.descent = 1e307;
    auto layout = layout_text(huge, LayoutRequest{100.0, LineLimit::unlimited(), make("ab")});
    ASSERT_FALSE(layout);
    EXPECT_EQ(layout.error().to_string(), "Line height must be Auto, a positive size or a positive percentage");
    // The ellipsis shaping fails on its own.
    TestShaper shaper;
    shaper.failing_text = "\u2026";
    auto cut = layout_text(shaper, LayoutRequest{100.0, LineLimit::max_lines(1), make("ab\ncd")});
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().to_string(), "Text shaping failed: test failure");
}

TEST(LayoutText, DropCapCapitalIsShapedOnItsOwn) {
    TestShaper shaper;
    style::TextStyle style = paragraph_style();
    style.flow.drop_cap = style::DropCap{};
    lay_out(shaper, make("Hello world", style), 100.0);
    ASSERT_GE(shaper.requests().size(), 2u);
    EXPECT_EQ(shaper.requests()[0].text, "H");
    EXPECT_EQ(shaper.requests()[1].text, "ello world");
    // A single letter, or a break before the capital's end: no split.
    TestShaper single;
    lay_out(single, make("  H", style), 100.0);
    EXPECT_EQ(single.requests()[0].text, "  H");
    // With a list there is no drop cap.
    TestShaper listed;
    style::TextStyle list_style = style;
    list_style.flow.list = style::ListStyle{};
    lay_out(listed, make("Hello", list_style), 100.0);
    EXPECT_EQ(listed.requests()[0].text, "Hello");
}

TEST(LayoutText, RandomTextsKeepTheInvariants) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20261217})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        const std::string_view pieces[] = {"a", "bc", " ", "  ", "\n", "\u2028", "\u05D0", "\u0627\u0644", "\t", "-", "x\u0301"};
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(::testing::Message() << "round " << round);
            std::string content;
            const int count = static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) content += pieces[random() % std::size(pieces)];
            style::TextStyle style = paragraph_style();
            style.align = static_cast<TextAlign>(random() % 4);
            style.flow.columns = static_cast<std::uint8_t>(1 + random() % 3);
            std::vector<StyleSpan> spans;
            if (content.size() > 2) {
                RunStyle bold = style.run_style();
                bold.weight = 700;
                bold.size = 14;
                std::size_t cut = 1;
                while (cut < content.size() && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80) ++cut;
                spans.push_back({{0, cut}, bold});
            }
            const TextValue text = make(content, style, spans);
            TestShaper shaper;
            const std::optional<double> width =
                random() % 4 == 0 ? std::nullopt : std::optional<double>(static_cast<double>(random() % 60));
            const LineLimit limits[] = {LineLimit::unlimited(), LineLimit::max_lines(2), LineLimit::up_to_height(25.0),
                                        LineLimit::continued(15.0)};
            const TextLayout layout = lay_out(shaper, text, width, limits[random() % 4]);
            EXPECT_EQ(invariant_violation(layout), "");
            EXPECT_EQ(layout.boundaries.front(), 0u);
            EXPECT_EQ(layout.boundaries.back(), content.size());
            EXPECT_FALSE(layout.lines.empty());
        }
    }
}

}  // namespace
}  // namespace vorlin_text::layout
