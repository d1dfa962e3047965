// Queries on a laid-out text: carets, offsets under points, selection and link rectangles, shown text.
#include <gtest/gtest.h>

#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using runs::RunStyle;
using runs::StyleSpan;
using testing::TestShaper;
using value::TextValue;

// Letters of the test shaper are 5 wide at size 10 and lines 10 high.
style::TextStyle base_style() {
    style::TextStyle s;
    s.family = "Test";
    s.size = 10.0;
    return s;
}

struct Laid {
    TextValue text;
    TextLayout layout;
};

Laid lay_out(const std::string& content, std::optional<double> width, style::TextStyle style = base_style(),
             std::vector<StyleSpan> spans = {}, LineLimit limit = LineLimit::unlimited()) {
    static const TestShaper shaper;
    auto text = TextValue::create(content, std::move(style), std::move(spans));
    EXPECT_TRUE(text) << (text ? "" : text.error().to_string());
    auto layout = layout_text(shaper, LayoutRequest{width, limit, *text});
    EXPECT_TRUE(layout);
    return {*text, *layout};
}

TEST(Queries, AnEmptyLayoutAnswersDefaults) {
    TextLayout empty;
    empty.line_height = 12.0;
    EXPECT_EQ(empty.caret(3), (Caret{0, 0, 12, 0}));
    EXPECT_EQ(empty.offset_at({5, 5}), 0u);
    EXPECT_EQ(empty.offset_on_line(0, 5), 0u);
    EXPECT_TRUE(empty.selection_rects(0, 5).empty());
    EXPECT_TRUE(empty.link_rects().empty());
    EXPECT_EQ(empty.shown_text("abc", 0), "");
}

TEST(Queries, CaretsAndOffsetsOfWrappedLines) {
    // "abc " and "def": the space stays on the first line.
    const Laid soft = lay_out("abc def", 30.0);
    const TextLayout& l = soft.layout;
    ASSERT_EQ(l.lines.size(), 2u);
    struct Case {
        const char* name;
        std::size_t offset;
        Caret caret;
    };
    const Case carets[] = {
        {"start", 0, {0, 0, 10, 0}},
        {"before the space", 3, {15, 0, 10, 0}},
        {"a line's end offset goes to the next line", 4, {0, 10, 10, 1}},
        {"the end", 7, {15, 10, 10, 1}},
        {"past the end", 99, {15, 10, 10, 1}},
    };
    for (const Case& c : carets) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(l.caret(c.offset), c.caret);
    }
    // A click beyond the first line's end gives the offset of its trailing space.
    EXPECT_EQ(l.offset_at({100, 5}), 3u);
    EXPECT_EQ(l.offset_at({7, 5}), 1u);
    EXPECT_EQ(l.offset_at({-50, 15}), 4u);
    // Below every line: the last line.
    EXPECT_EQ(l.offset_at({100, 500}), 7u);
    EXPECT_EQ(l.offset_on_line(5, 0), 7u);

    // Broken inside a word, without a trailing space: the start of the line's last cluster.
    const Laid word = lay_out("abcdefgh", 20.0);
    EXPECT_EQ(word.layout.offset_at({100, 5}), 3u);
    // A text ending in a line break: the end lands on the last, empty line.
    const Laid feed = lay_out("ab\n", 100.0);
    EXPECT_EQ(feed.layout.caret(3).line, 1u);
    EXPECT_EQ(feed.layout.caret(2).line, 0u);
}

TEST(Queries, OffsetsInColumns) {
    style::TextStyle style = base_style();
    style.flow.columns = 2;
    style.flow.gap = 10.0;
    // Columns 45 wide at 0 and 55; four lines, two a column.
    const Laid laid = lay_out("ab\ncd\nef\ngh", 100.0, style);
    const TextLayout& l = laid.layout;
    ASSERT_EQ(l.column_lefts, (std::vector<double>{0, 55}));
    EXPECT_EQ(l.offset_at({60, 15}), 10u);  // second column, second line, before 'h'
    EXPECT_EQ(l.offset_at({-20, 2}), 0u);   // left of every column: column 0
    EXPECT_EQ(l.offset_at({54, 500}), 5u);  // below column 0: its last line's end
}

TEST(Queries, SelectionRectangles) {
    const Laid laid = lay_out("ab\ncd", 100.0);
    const TextLayout& l = laid.layout;
    // Across the line break: a quarter of the font size is added to the first line.
    EXPECT_EQ(l.selection_rects(1, 4), (std::vector<TextRect>{{5, 0, 7.5, 10}, {0, 10, 5, 10}}));
    // Up to the break, not including it: nothing added.
    EXPECT_EQ(l.selection_rects(1, 2), (std::vector<TextRect>{{5, 0, 5, 10}}));
    EXPECT_TRUE(l.selection_rects(3, 3).empty());
    EXPECT_TRUE(l.selection_rects(4, 2).empty());
    // An empty line shows the selected break only.
    const Laid empty_line = lay_out("a\n\nb", 100.0);
    EXPECT_EQ(empty_line.layout.selection_rects(0, 4),
              (std::vector<TextRect>{{0, 0, 7.5, 10}, {0, 10, 2.5, 10}, {0, 20, 5, 10}}));

    // Mixed directions: "ab " then two Hebrew letters shown right to left at 15-20 and 20-25.
    const Laid mixed = lay_out("ab \u05D0\u05D1", 100.0);
    ASSERT_EQ(mixed.layout.clusters[3].x, 20.0);
    // The space and the first Hebrew letter do not touch: two rectangles.
    EXPECT_EQ(mixed.layout.selection_rects(2, 5), (std::vector<TextRect>{{10, 0, 5, 10}, {20, 0, 5, 10}}));
    // With the second Hebrew letter between them: one.
    EXPECT_EQ(mixed.layout.selection_rects(2, 7), (std::vector<TextRect>{{10, 0, 15, 10}}));
    // Clicks on a right-to-left letter: its right half is before it, its left half after.
    EXPECT_EQ(mixed.layout.offset_on_line(0, 24), 3u);
    EXPECT_EQ(mixed.layout.offset_on_line(0, 21), 5u);
    EXPECT_EQ(mixed.layout.caret(3).x, 25.0);
}

TEST(Queries, LinkRectangles) {
    RunStyle link = base_style().run_style();
    link.link = "https://a";
    RunStyle link_red = link;
    link_red.fill = runs::Color{255, 0, 0, 255};
    RunStyle other = base_style().run_style();
    other.link = "https://b";
    // "ab cd ef" with "ab c" in one link over two runs and "ef" in another; wrapped after "cd ".
    const Laid laid =
        lay_out("ab cd ef", 30.0, base_style(), {{{0, 2}, link}, {{2, 4}, link_red}, {{6, 8}, other}});
    const TextLayout& l = laid.layout;
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.link_rects(), (std::vector<LinkRect>{{0, {0, 0, 20, 10}}, {1, {0, 10, 10, 10}}}));
    // A linked space hanging past the line's end adds nothing.
    const Laid hanging = lay_out("ab cd", 12.0, base_style(), {{{0, 3}, link}});
    EXPECT_EQ(hanging.layout.link_rects(), (std::vector<LinkRect>{{0, {0, 0, 10, 10}}}));
    EXPECT_TRUE(lay_out("ab", 30.0).layout.link_rects().empty());
}

TEST(Queries, ShownText) {
    const Laid soft = lay_out("abc  def", 30.0);
    EXPECT_EQ(soft.layout.shown_text(soft.text.content, 0), "abc");
    EXPECT_EQ(soft.layout.shown_text(soft.text.content, 1), "def");
    EXPECT_EQ(soft.layout.shown_text(soft.text.content, 2), "");
    // A content that does not match the layout shows nothing.
    EXPECT_EQ(soft.layout.shown_text("ab", 1), "");
    EXPECT_EQ(soft.layout.shown_text("\xE2\x82\xAC\xE2\x82\xAC\xE2", 1), "");

    const Laid spaces = lay_out("ab\n   \ncd", 100.0);
    EXPECT_EQ(spaces.layout.shown_text(spaces.text.content, 1), "");

    const Laid cut = lay_out("ab cd ef gh", 20.0, base_style(), {}, LineLimit::max_lines(2));
    ASSERT_TRUE(cut.layout.truncated);
    EXPECT_EQ(cut.layout.shown_text(cut.text.content, 1), "cd\u2026");

    style::TextStyle justified = base_style();
    justified.align = style::TextAlign::Justified;
    const Laid hyphenated = lay_out("the hyphenation of extraordinary constitutionally", 60.0, justified);
    bool found = false;
    for (std::size_t i = 0; i < hyphenated.layout.lines.size(); ++i) {
        if (!hyphenated.layout.lines[i].hyphenated) continue;
        found = true;
        EXPECT_EQ(hyphenated.layout.shown_text(hyphenated.text.content, i).back(), '-');
    }
    EXPECT_TRUE(found);

    style::TextStyle list = base_style();
    list.flow.list = style::ListStyle{};
    list.flow.list->marker = style::ListMarker::check();
    const Laid item = lay_out("[x] milk", 100.0, list);
    EXPECT_EQ(item.layout.shown_text(item.text.content, 0), "milk");
}

}  // namespace
}  // namespace vorlin_text::layout
