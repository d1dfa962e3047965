// List markers: their texts, the items read from paragraphs, numbering by level, checkboxes, the
// marker column and where markers and items are placed.
#include "vorlin_text/layout/lists.hpp"

#include <gtest/gtest.h>

#include <map>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using style::ListMarker;
using style::ListStyle;
using testing::TestShaper;
using value::TextValue;

TEST(ListMarker, Texts) {
    struct Case {
        ListMarker marker;
        std::size_t level;
        std::uint32_t number;
        bool ticked;
        std::string_view text;
    };
    const Case cases[] = {
        {ListMarker::bullet(), 0, 1, false, "\u2022"},
        {ListMarker::bullet(), 1, 1, false, "\u25E6"},
        {ListMarker::bullet(), 2, 1, false, "\u25AA"},
        {ListMarker::bullet(), 3, 1, false, "\u2022"},
        {ListMarker::number(), 0, 7, false, "7."},
        {ListMarker::number(), 3, 12, false, "12."},
        {ListMarker::number(), 1, 1, false, "a."},
        {ListMarker::number(), 1, 26, false, "z."},
        {ListMarker::number(), 1, 27, false, "aa."},
        {ListMarker::number(), 1, 28, false, "ab."},
        {ListMarker::number(), 1, 702, false, "zz."},
        {ListMarker::number(), 1, 703, false, "aaa."},
        {ListMarker::number(), 1, 0, false, "."},
        {ListMarker::number(), 2, 1, false, "i."},
        {ListMarker::number(), 2, 4, false, "iv."},
        {ListMarker::number(), 2, 14, false, "xiv."},
        {ListMarker::number(), 2, 1994, false, "mcmxciv."},
        {ListMarker::number(), 2, 3999, false, "mmmcmxcix."},
        {ListMarker::number(), 2, 4000, false, "4000."},
        {ListMarker::number(), 2, 0, false, "0."},
        {ListMarker::number(), 5, 9, false, "ix."},
        {ListMarker::check(), 0, 1, true, "\u2611"},
        {ListMarker::check(), 4, 1, false, "\u2610"},
        {ListMarker::custom("->"), 0, 1, false, "->"},
        {ListMarker::custom("->"), 7, 9, true, "->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(list_marker(c.marker, c.level, c.number, c.ticked), c.text);
    }
}

style::TextStyle list_style(ListStyle list) {
    style::TextStyle s;
    s.family = "Test";
    s.size = 10.0;
    s.flow.list = std::move(list);
    return s;
}

ListStyle listing(ListMarker marker, std::uint32_t start = 1, std::optional<double> indent = std::nullopt) {
    ListStyle l;
    l.marker = std::move(marker);
    l.start = start;
    l.indent = indent;
    return l;
}

TextLayout lay_out(const TestShaper& shaper, const std::string& content, const ListStyle& list,
                   std::optional<double> width = 500.0) {
    auto text = TextValue::create(content, list_style(list), {});
    EXPECT_TRUE(text) << (text ? "" : text.error().to_string());
    auto layout = layout_text(shaper, LayoutRequest{width, LineLimit::unlimited(), *text});
    EXPECT_TRUE(layout) << (layout ? "" : layout.error().to_string());
    return layout ? *layout : TextLayout{};
}

// Marker texts in placing order, read back from the test shaper's glyph numbers: marker glyphs have
// no cluster and a run of their own after the spans' runs.
std::vector<std::string> markers(const TextLayout& layout, std::size_t span_runs = 1) {
    std::map<std::size_t, std::string> by_run;
    for (const PlacedGlyph& g : layout.glyphs) {
        if (!g.cluster && g.run >= span_runs) vorlin_foundation::utf8::append(by_run[g.run], g.glyph);
    }
    std::vector<std::string> out;
    for (auto& [run, text] : by_run) out.push_back(text);
    return out;
}

TEST(ListItems, NumbersByLevel) {
    TestShaper shaper;
    struct Case {
        const char* name;
        std::string content;
        std::uint32_t start;
        std::vector<std::string> markers;
    };
    const Case cases[] = {
        {"start 5 with nested items", "a\nb\n\tc\nd\n\te", 5, {"5.", "6.", "a.", "7.", "a."}},
        {"start 0 begins at 1", "a\nb", 0, {"1.", "2."}},
        {"start 1 begins at 1", "a\nb", 1, {"1.", "2."}},
        {"level 2", "\t\ta\n\t\tb\n\t\tc\n\t\td", 1, {"i.", "ii.", "iii.", "iv."}},
        {"deeper levels restart", "a\n\tb\n\t\tc\n\td\n\t\te", 1, {"1.", "a.", "i.", "b.", "i."}},
        {"a line separator continues the item", "a\u2028b\nc", 1, {"1.", "2."}},
        {"an empty item", "a\n\nc", 1, {"1.", "2.", "3."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markers(lay_out(shaper, c.content, listing(ListMarker::number(), c.start))), c.markers);
    }
    std::string many;
    for (int i = 0; i < 4000; ++i) many += "\t\tx\n";
    many.pop_back();
    const auto numbered = markers(lay_out(shaper, many, listing(ListMarker::number())));
    ASSERT_EQ(numbered.size(), 4000u);
    EXPECT_EQ(numbered[3998], "mmmcmxcix.");
    EXPECT_EQ(numbered[3999], "4000.");
}

TEST(ListItems, LevelsBulletsAndCheckboxes) {
    TestShaper shaper;
    // Ten tabs: level 8, and all ten are hidden.
    const TextLayout deep = lay_out(shaper, std::string(10, '\t') + "x", listing(ListMarker::bullet()));
    EXPECT_EQ(markers(deep), std::vector<std::string>{"\u25AA"});
    EXPECT_EQ(deep.lines[0].text, (ByteRange{10, 11}));
    EXPECT_EQ(deep.lines[0].clusters, (IndexRange{0, 11}));
    EXPECT_EQ(deep.clusters[10].x, 15.0 * 9);

    const TextLayout bullets = lay_out(shaper, "a\n\tb\n\t\tc", listing(ListMarker::bullet()));
    EXPECT_EQ(markers(bullets), (std::vector<std::string>{"\u2022", "\u25E6", "\u25AA"}));

    const TextLayout checks = lay_out(shaper, "[x] Buy milk\n[ ]Buy\n[X] done\n[ ] open", listing(ListMarker::check()));
    EXPECT_EQ(markers(checks), (std::vector<std::string>{"\u2611", "\u2610", "\u2611", "\u2610"}));
    EXPECT_EQ(checks.lines[0].text, (ByteRange{4, 12}));
    EXPECT_EQ(checks.lines[1].text, (ByteRange{13, 19}));
    // The hidden prefix is white space of no width at the item's start.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(checks.clusters[k].whitespace);
        EXPECT_EQ(checks.clusters[k].advance, 0.0);
        EXPECT_EQ(checks.clusters[k].x, checks.clusters[4].x);
    }
    // A checkbox written with another marker is text.
    EXPECT_EQ(lay_out(shaper, "[x] a", listing(ListMarker::bullet())).lines[0].text, (ByteRange{0, 5}));

    const TextLayout custom = lay_out(shaper, "a\n\tb", listing(ListMarker::custom("->")));
    EXPECT_EQ(markers(custom), (std::vector<std::string>{"->", "->"}));
}

TEST(ListItems, MarkerColumnIndentsAndPlacement) {
    TestShaper shaper;
    // Markers of the test shaper are 5 a character at size 10; the gap is min(4, indent / 2).
    const TextLayout plain = lay_out(shaper, "a\nb", listing(ListMarker::number()));
    // "1." is 10 wide + gap 4 = 14, under 1.5 x 10: the column is 15.
    ASSERT_EQ(plain.lines.size(), 2u);
    EXPECT_EQ(plain.lines[0].left, 15.0);
    const PlacedGlyph& first_marker = *std::find_if(plain.glyphs.begin(), plain.glyphs.end(),
                                                    [](const PlacedGlyph& g) { return !g.cluster; });
    EXPECT_EQ(first_marker.position.x, 15.0 - 4.0 - 10.0);
    EXPECT_EQ(first_marker.position.y, plain.lines[0].baseline);
    EXPECT_EQ(plain.content_width, 15.0 + 5.0);

    // A wide marker widens the column for every item, the short ones too.
    const TextLayout wide = lay_out(shaper, "a\n\tb\nc", listing(ListMarker::custom("abcdefgh")));
    EXPECT_EQ(wide.lines[0].left, 44.0);
    EXPECT_EQ(wide.lines[1].left, 88.0);
    EXPECT_EQ(wide.lines[2].left, 44.0);
    // A set indent is the column, and the gap is at most half of it.
    const TextLayout set = lay_out(shaper, "a\n\tb", listing(ListMarker::number(), 1, 6.0));
    EXPECT_EQ(set.lines[0].left, 6.0);
    EXPECT_EQ(set.lines[1].left, 12.0);

    // A paragraph after a line separator has no marker and is indented like its item.
    const TextLayout soft = lay_out(shaper, "\ta\u2028b", listing(ListMarker::number()));
    EXPECT_EQ(markers(soft).size(), 1u);
    EXPECT_EQ(soft.lines[1].left, soft.lines[0].left);

    // Wrapped lines of an item keep its indent, and the width given to them shrinks by it.
    const TextLayout wrapped = lay_out(shaper, "aaa bbb ccc", listing(ListMarker::number()), 45.0);
    ASSERT_EQ(wrapped.lines.size(), 3u);
    for (const LineBox& line : wrapped.lines) EXPECT_EQ(line.left, 15.0);

    // Each marker's paint comes after the spans' paints, in placing order, with the marker's fill.
    EXPECT_EQ(plain.runs.size(), 3u);
}

TEST(ListItems, SpacingAndFailures) {
    TestShaper shaper;
    ListStyle spaced = listing(ListMarker::bullet());
    spaced.spacing = 6.0;
    const TextLayout layout = lay_out(shaper, "a\nb\u2028c", spaced);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[1].top - layout.lines[0].top, 16.0);
    EXPECT_EQ(layout.lines[2].top - layout.lines[1].top, 10.0);

    shaper.failing_text = "1.";
    auto text = TextValue::create("a", list_style(listing(ListMarker::number())), {});
    auto failed = layout_text(shaper, LayoutRequest{100.0, LineLimit::unlimited(), *text});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Text shaping failed: test failure");
}

}  // namespace
}  // namespace vorlin_text::layout
