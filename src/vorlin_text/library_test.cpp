// Named text styles: names, validation, ids, name order and re-applying definitions to texts.
#include "vorlin_text/library.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace vorlin_text::library {
namespace {

using error::TextErrorKind;
using runs::Color;
using runs::RunStyle;
using runs::StyleSpan;

TextStyleDefinition definition(std::string name, double size = 24.0) {
    TextStyleDefinition d;
    d.name = std::move(name);
    d.family = "Inter";
    d.size = size;
    return d;
}

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(TextStyleLibraryInsert, RefusesBadDefinitions) {
    struct Case {
        const char* name;
        TextStyleDefinition definition;
        std::optional<TextErrorKind> error;
    };
    TextStyleDefinition zero_weight = definition("Body");
    zero_weight.weight = 0;
    TextStyleDefinition thirteen_columns = definition("Body");
    thirteen_columns.flow = style::TextFlow{};
    thirteen_columns.flow->columns = 13;
    TextStyleDefinition bad_name_and_weight = zero_weight;
    bad_name_and_weight.name = "";
    const Case cases[] = {
        {"leading space", definition(" Body"), TextErrorKind::InvalidStyleName},
        {"trailing no-break space", definition("Body\u00A0"), TextErrorKind::InvalidStyleName},
        {"129 characters", definition(repeat("ü", 129)), TextErrorKind::InvalidStyleName},
        {"empty", definition(""), TextErrorKind::InvalidStyleName},
        {"control character", definition("Bo\x01" "dy"), TextErrorKind::InvalidStyleName},
        {"128 characters with inner spaces", definition(repeat("a b ", 31) + "abcd"), std::nullopt},
        {"weight 0", zero_weight, TextErrorKind::InvalidWeight},
        {"13 columns", thirteen_columns, TextErrorKind::InvalidFlow},
        {"name checked first", bad_name_and_weight, TextErrorKind::InvalidStyleName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyleLibrary library;
        auto id = library.insert(c.definition);
        if (c.error) {
            ASSERT_FALSE(id);
            EXPECT_EQ(id.error(), *c.error);
            EXPECT_TRUE(library.styles.empty());
            EXPECT_EQ(library.next, 1u);
        } else {
            EXPECT_TRUE(id) << id.error().to_string();
        }
    }
}

TEST(TextStyleLibraryInsert, IdsOnlyGrow) {
    TextStyleLibrary library;
    EXPECT_EQ(library.insert(definition("A")).value(), 1u);
    EXPECT_EQ(library.insert(definition("B")).value(), 2u);
    ASSERT_TRUE(library.remove(1));
    EXPECT_EQ(library.insert(definition("C")).value(), 3u);
    EXPECT_EQ(library.next, 4u);
}

TEST(TextStyleLibraryInsert, FullLibraryRefusesAndKeepsNext) {
    TextStyleLibrary library;
    for (std::uint64_t id = 1; id <= 4096; ++id) library.styles.emplace(id, definition("S"));
    library.next = 4097;
    auto refused = library.insert(definition("One more"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), TextErrorKind::InvalidRuns);
    EXPECT_EQ(library.next, 4097u);
    EXPECT_EQ(library.styles.size(), 4096u);
}

// A stale `next` from a damaged document must not replace a user's style.
TEST(TextStyleLibraryInsert, StaleNextNeverOverwrites) {
    TextStyleLibrary library;
    library.styles.emplace(5, definition("Mine"));
    library.styles.emplace(6, definition("Also mine"));
    library.next = 5;
    EXPECT_EQ(library.insert(definition("New")).value(), 7u);
    EXPECT_EQ(library.get(5)->name, "Mine");
    EXPECT_EQ(library.get(6)->name, "Also mine");
    EXPECT_EQ(library.next, 8u);

    // The largest id means no id is left: never handed out, never wrapped.
    constexpr auto last = std::numeric_limits<std::uint64_t>::max();
    TextStyleLibrary exhausted;
    exhausted.next = last - 1;
    EXPECT_EQ(exhausted.insert(definition("Last")).value(), last - 1);
    EXPECT_EQ(exhausted.next, last);
    auto refused = exhausted.insert(definition("Past"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), TextErrorKind::InvalidRuns);
    EXPECT_EQ(exhausted.styles.size(), 1u);
}

TEST(TextStyleLibraryRemove, UnknownIdNamesItInDecimal) {
    TextStyleLibrary library;
    ASSERT_EQ(library.insert(definition("A")).value(), 1u);
    auto missing = library.remove(12);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), TextError::unknown_style(12));
    EXPECT_EQ(missing.error().to_string(), "No text style has id 12");
    auto removed = library.remove(1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->name, "A");
    EXPECT_TRUE(library.styles.empty());
    EXPECT_EQ(library.next, 2u);
}

TEST(TextStyleLibraryOrder, ByNameBytesThenId) {
    TextStyleLibrary library;
    library.styles.emplace(7, definition("Body"));
    library.styles.emplace(3, definition("Body"));
    library.styles.emplace(1, definition("body"));
    library.styles.emplace(9, definition("Bod"));
    const auto listed = library.iter();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].first, 9u);
    EXPECT_EQ(listed[1].first, 3u);
    EXPECT_EQ(listed[2].first, 7u);
    EXPECT_EQ(listed[3].first, 1u);
    EXPECT_EQ(listed[3].second, library.get(1));
    EXPECT_EQ(library.find("Body"), 3u);
    EXPECT_EQ(library.find("body"), 1u);
    EXPECT_EQ(library.find("BODY"), std::nullopt);
    EXPECT_EQ(library.find(" Body"), std::nullopt);
    EXPECT_EQ(library.get(4), nullptr);
}

TEST(TextStyleDefinitionEdit, SetsTheEightNamedFieldsAndTheId) {
    TextStyleDefinition d = definition("Title", 30.0);
    d.italic = true;
    RunStyle run = style::TextStyle{}.run_style();
    run.family = "Other";
    run.fill = Color{1, 2, 3, 4};
    run.baseline_shift = 2.0;
    const RunStyle out = d.edit(8).apply(run);
    EXPECT_EQ(out.family, "Inter");
    EXPECT_EQ(out.size, 30.0);
    EXPECT_TRUE(out.italic);
    EXPECT_EQ(out.style_id, 8u);
    EXPECT_EQ(out.fill, (Color{1, 2, 3, 4}));
    EXPECT_EQ(out.baseline_shift, 2.0);
}

class ApplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        heading_id = library.insert(definition("Heading", 24.0)).value();
        TextStyleDefinition with_flow = definition("Columns", 12.0);
        with_flow.paragraph_spacing = 8.0;
        with_flow.flow = style::TextFlow{};
        columns_id = library.insert(with_flow).value();
    }

    // A paragraph that claims to follow `id` but still says size 12 and two columns.
    style::TextStyle paragraph_following(std::uint64_t id) const {
        style::TextStyle p;
        p.family = "Inter";
        p.size = 12.0;
        p.style_id = id;
        p.flow.columns = 2;
        p.align = style::TextAlign::Right;
        return p;
    }

    TextStyleLibrary library;
    std::uint64_t heading_id = 0;
    std::uint64_t columns_id = 0;
};

TEST_F(ApplyTest, BringsParagraphAndSpansUpToDate) {
    RunStyle span_style = paragraph_following(heading_id).run_style();
    span_style.fill = Color{255, 0, 0, 255};
    span_style.size = 13.0;
    auto value = TextValue::create("abcd", paragraph_following(heading_id), {StyleSpan{{0, 2}, span_style}});
    ASSERT_TRUE(value);

    auto applied = library.apply(*value);
    ASSERT_TRUE(applied) << applied.error().to_string();
    EXPECT_EQ(applied->style.size, 24.0);
    EXPECT_EQ(applied->style.flow.columns, 2);  // the definition has no flow
    EXPECT_EQ(applied->style.align, style::TextAlign::Right);
    ASSERT_EQ(applied->spans.size(), 1u);
    EXPECT_EQ(applied->spans[0].style.size, 24.0);
    EXPECT_EQ(applied->spans[0].style.fill, (Color{255, 0, 0, 255}));
    EXPECT_EQ(applied->spans[0].style.style_id, heading_id);

    // Up to date already: an equal value comes back.
    auto again = library.apply(*applied);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *applied);
}

TEST_F(ApplyTest, DefinitionWithAFlowReplacesTheParagraphFlow) {
    auto value = TextValue::create("ab", paragraph_following(columns_id), {});
    ASSERT_TRUE(value);
    auto applied = library.apply(*value);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->style.flow.columns, 1);
    EXPECT_EQ(applied->style.paragraph_spacing, 8.0);
}

TEST_F(ApplyTest, RemovedDefinitionDetachesRunsAndDropsSpansEqualToTheBase) {
    style::TextStyle paragraph = paragraph_following(heading_id);
    paragraph.size = 24.0;
    // [0, 2) differs from the paragraph only by following the columns style at the same size;
    // [2, 4) follows it at size 12.
    RunStyle same_size = paragraph.run_style();
    same_size.style_id = columns_id;
    RunStyle smaller = same_size;
    smaller.size = 12.0;
    auto value = TextValue::create("abcd", paragraph, {StyleSpan{{0, 2}, same_size}, StyleSpan{{2, 4}, smaller}});
    ASSERT_TRUE(value);
    ASSERT_EQ(value->spans.size(), 2u);

    ASSERT_TRUE(library.remove(heading_id));
    ASSERT_TRUE(library.remove(columns_id));
    auto applied = library.apply(*value);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->style.style_id, std::nullopt);
    EXPECT_EQ(applied->style.size, 24.0);
    EXPECT_EQ(applied->style.flow.columns, 2);
    ASSERT_EQ(applied->spans.size(), 1u);
    EXPECT_EQ(applied->spans[0].range, (runs::ByteRange{2, 4}));
    EXPECT_EQ(applied->spans[0].style.style_id, std::nullopt);
    EXPECT_EQ(applied->spans[0].style.size, 12.0);
}

TEST_F(ApplyTest, ErrorsOfTheRebuiltValueAreReturned) {
    // A definition stored directly, bypassing insert's validation (as a decoder might).
    TextStyleDefinition broken = definition("Broken");
    broken.paragraph_spacing = -5.0;
    library.styles.emplace(99, broken);
    auto value = TextValue::create("ab", paragraph_following(99), {});
    ASSERT_TRUE(value);
    auto applied = library.apply(*value);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), TextErrorKind::InvalidParagraphSpacing);
}

}  // namespace
}  // namespace vorlin_text::library
