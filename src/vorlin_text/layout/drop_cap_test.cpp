// The drop cap: which grapheme becomes the capital, its size and place, and the lines beside it.
#include "vorlin_text/layout/drop_cap.hpp"

#include <gtest/gtest.h>

#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using testing::TestShaper;
using value::TextValue;

TEST(DropCap, TheCapitalIsTheFirstGraphemeAfterLeadingWhiteSpace) {
    struct Case {
        const char* text;
        std::optional<std::size_t> end;
    };
    const Case cases[] = {
        {"Word", 1},      {"  Word", 3}, {"\u00A0Word", 3}, {"e\u0301xy", 3}, {"A", std::nullopt},
        {"  A", std::nullopt}, {"   ", std::nullopt}, {"", std::nullopt}, {"\nAbc", std::nullopt},
        {"A\nbc", 1},     {"\u2028Ab", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(capital_end(c.text), c.end);
    }
}

style::TextStyle capped(std::uint8_t lines = 3, std::uint8_t columns = 1) {
    style::TextStyle s;
    s.family = "Test";
    s.size = 10.0;
    s.flow.drop_cap = style::DropCap{};
    s.flow.drop_cap->lines = lines;
    s.flow.columns = columns;
    s.flow.gap = 0.0;
    return s;
}

TextLayout lay_out(const TestShaper& shaper, const std::string& content, const style::TextStyle& style,
                   std::optional<double> width = 30.0, LineLimit limit = LineLimit::unlimited()) {
    auto text = TextValue::create(content, style, {});
    EXPECT_TRUE(text) << (text ? "" : text.error().to_string());
    auto layout = layout_text(shaper, LayoutRequest{width, limit, *text});
    EXPECT_TRUE(layout) << (layout ? "" : layout.error().to_string());
    return layout ? *layout : TextLayout{};
}

TEST(DropCap, SizePlaceAndTheLinesBeside) {
    TestShaper shaper;
    // Cap height 7 on lines 10 high: (7 + 10 x 2) / 0.7 = 38.57 units for three lines.
    const TextLayout layout = lay_out(shaper, "Tab cd ef gh ij kl", capped());
    ASSERT_TRUE(layout.drop_cap);
    const PlacedCap& cap = *layout.drop_cap;
    EXPECT_NEAR(cap.size, 27.0 / 0.7, 1e-9);
    EXPECT_EQ(cap.text, (ByteRange{0, 1}));
    EXPECT_EQ(cap.family, "Test");
    EXPECT_EQ(cap.weight, 400);
    // Its baseline is the third line's, its x the column's.
    EXPECT_EQ(cap.origin, (Point{0, layout.lines[2].baseline}));
    // The capital is the first cluster, as wide as its advance and the gap of a quarter size.
    const double width = 0.5 * cap.size + 2.5;
    EXPECT_EQ(layout.clusters[0].text, cap.text);
    EXPECT_EQ(layout.clusters[0].advance, width);
    EXPECT_EQ(layout.clusters[0].run, cap.run);
    EXPECT_EQ(layout.lines[0].clusters.start, 0u);
    EXPECT_EQ(layout.lines[0].text.start, 0u);
    EXPECT_EQ(layout.glyphs[0].cluster, std::optional<std::uint32_t>(0));
    EXPECT_EQ(layout.glyphs[0].run, cap.run);
    EXPECT_EQ(cap.run, layout.runs.size() - 1);
    // Three lines start beside the capital; the fourth at the column's edge.
    ASSERT_GE(layout.lines.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(layout.lines[i].left, width) << i;
    EXPECT_EQ(layout.lines[3].left, 0.0);
}

TEST(DropCap, ShortTextsAndWhiteSpace) {
    TestShaper shaper;
    // Two lines under a three-line drop cap: the capital sits on the second.
    const TextLayout two = lay_out(shaper, "Tab cd", capped(), 40.0);
    ASSERT_EQ(two.lines.size(), 2u);
    ASSERT_TRUE(two.drop_cap);
    EXPECT_EQ(two.drop_cap->origin.y, two.lines[1].baseline);
    // A letter, a line feed and two letters: the first line holds only the capital.
    const TextLayout alone = lay_out(shaper, "A\nbc", capped());
    ASSERT_TRUE(alone.drop_cap);
    EXPECT_EQ(alone.lines[0].text, (ByteRange{0, 1}));
    EXPECT_EQ(alone.lines[0].clusters, (IndexRange{0, 1}));
    // Leading spaces: the first cluster is white space, so there is no drop cap.
    const TextLayout spaced = lay_out(shaper, "  Word", capped());
    EXPECT_FALSE(spaced.drop_cap);
    EXPECT_EQ(spaced.lines[0].left, 0.0);
    for (const char* text : {"A", "\nAbc"}) EXPECT_FALSE(lay_out(shaper, text, capped()).drop_cap) << text;
    // Without a width the capital is shaped on its own but not set large.
    const TextLayout unwrapped = lay_out(shaper, "Tab", capped(), std::nullopt);
    EXPECT_FALSE(unwrapped.drop_cap);
    EXPECT_EQ(unwrapped.clusters.size(), 3u);
    bool capital_alone = false;
    for (const auto& r : shaper.requests()) capital_alone = capital_alone || (r.text == "T" && r.size == 10.0);
    EXPECT_TRUE(capital_alone);
}

TEST(DropCap, CapHeightAndFailures) {
    TestShaper shaper;
    // A face without a cap height measures at 0.7 of its ascent: (5.6 + 20) / 0.56.
    shaper.cap_height = 0.0;
    const TextLayout measured = lay_out(shaper, "Tab cd ef", capped());
    ASSERT_TRUE(measured.drop_cap);
    EXPECT_NEAR(measured.drop_cap->size, 25.6 / 0.56, 1e-9);
    // No usable cap height: no drop cap, the text laid out as usual.
    shaper.ascent = 0.0;
    const TextLayout none = lay_out(shaper, "Tab cd ef", capped());
    EXPECT_FALSE(none.drop_cap);
    EXPECT_EQ(none.clusters[0].advance, 5.0);

    TestShaper failing;
    style::TextStyle style = capped();
    style.flow.drop_cap->family = "Failing";
    auto text = TextValue::create("Tab cd", style, {});
    auto failed = layout_text(failing, LayoutRequest{30.0, LineLimit::unlimited(), *text});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Text shaping failed: test failure");
}

TEST(DropCap, LinesBesideTheCapitalShareTheFirstColumn) {
    TestShaper shaper;
    // Four lines of one word in two columns: balanced they would split [0, 2], but the three lines
    // beside the capital stay together.
    const TextLayout layout = lay_out(shaper, "Tabcdefg hijklmn opqrstu vwxyzab", capped(3, 2), 120.0);
    ASSERT_EQ(layout.lines.size(), 4u);
    EXPECT_EQ(layout.lines[2].column, 0);
    EXPECT_EQ(layout.lines[3].column, 1);
}

TEST(DropCap, BesideExclusions) {
    // A rectangle on the left of the first rows: the capital stands at the first row's slot and the
    // lines beside it start after the capital.
    TestShaper shaper;
    auto text = TextValue::create("Tab cd ef gh ij kl mn op", capped(), {});
    const std::vector<Exclusion> exclusions = {{{-5, -5, 20, 15}, nullptr, ExclusionSide::Auto}};
    auto layout = layout_text(shaper, LayoutRequest{60.0, LineLimit::unlimited(), *text, exclusions});
    ASSERT_TRUE(layout);
    ASSERT_TRUE(layout->drop_cap);
    ASSERT_GE(layout->lines.size(), 3u);
    EXPECT_EQ(layout->drop_cap->origin.x, 20.0);
    const double width = layout->clusters[0].advance;
    EXPECT_EQ(layout->lines[0].left, 20.0 + width);
    EXPECT_EQ(layout->lines[1].left, 20.0 + width);
    EXPECT_EQ(layout->lines[2].left, 20.0 + width);
}

}  // namespace
}  // namespace vorlin_text::layout
