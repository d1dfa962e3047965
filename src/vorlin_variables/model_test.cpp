// Field names and parsing, field order, the chunked binding table and copy-on-write sharing of stores.
#include "vorlin_variables/model.hpp"

#include <gtest/gtest.h>

#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::model {
namespace {

using store::Variables;

TEST(Field, NamedFieldsRoundTripThroughTheirNamesWithTheirTypes) {
    struct Case {
        NamedField field;
        std::string_view name;
        ValueType type;
    };
    constexpr Case cases[] = {
        {NamedField::Fill, "fill", ValueType::Color},
        {NamedField::StrokeColor, "stroke_color", ValueType::Color},
        {NamedField::ShadowColor, "shadow_color", ValueType::Color},
        {NamedField::CornerRadius, "corner_radius", ValueType::Number},
        {NamedField::StrokeWeight, "stroke_weight", ValueType::Number},
        {NamedField::Width, "width", ValueType::Number},
        {NamedField::Height, "height", ValueType::Number},
        {NamedField::Gap, "gap", ValueType::Number},
        {NamedField::PaddingTop, "padding_top", ValueType::Number},
        {NamedField::PaddingRight, "padding_right", ValueType::Number},
        {NamedField::PaddingBottom, "padding_bottom", ValueType::Number},
        {NamedField::PaddingLeft, "padding_left", ValueType::Number},
        {NamedField::FontSize, "font_size", ValueType::Number},
        {NamedField::TextContent, "text_content", ValueType::String},
        {NamedField::FontFamily, "font_family", ValueType::String},
        {NamedField::Visible, "visible", ValueType::Boolean},
        {NamedField::Opacity, "opacity", ValueType::Number},
        {NamedField::LetterSpacing, "letter_spacing", ValueType::Number},
        {NamedField::LineGap, "line_gap", ValueType::Number},
    };
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(named_field_count));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Field(c.field).name(), c.name);
        EXPECT_EQ(Field::parse(c.name), Field(c.field));
        EXPECT_EQ(Field(c.field).value_type(), c.type);
    }
}

TEST(Field, GradientStopFieldsParseAndPrintInCanonicalForm) {
    struct Case {
        std::string_view text;
        GradientStop stop;
        std::string_view name;
        ValueType type;
    };
    const Case cases[] = {
        {"fills.0.stops.1.color", {PaintList::Fills, 0, 1, StopPart::Color}, "fills.0.stops.1.color", ValueType::Color},
        {"strokes.007.stops.0.position", {PaintList::Strokes, 7, 0, StopPart::Position}, "strokes.7.stops.0.position",
         ValueType::Number},
        {"strokes.255.stops.255.color", {PaintList::Strokes, 255, 255, StopPart::Color}, "strokes.255.stops.255.color",
         ValueType::Color},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto field = Field::parse(c.text);
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->is_gradient_stop());
        EXPECT_EQ(field->gradient_stop(), c.stop);
        EXPECT_EQ(field->name(), c.name);
        EXPECT_EQ(field->value_type(), c.type);
    }
}

TEST(Field, MalformedNamesGiveNone) {
    constexpr std::string_view texts[] = {
        "Fill", "", "fill ", "fills.256.stops.0.color", "fills.+1.stops.0.color", "fills..stops.0.color",
        "fills.0.stop.0.color", "fills.0.stops.0", "fills.0.stops.0.color.x", "fill.0.stops.0.color",
        "fills.0.stops.0.Color", "fills.-0.stops.0.color", "fills.0.stops.0x1.color", "fills.0.stops.1000.position",
        "stroke_color.", ".....",
    };
    for (auto text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Field::parse(text));
    }
}

TEST(Field, NamedFieldsComeBeforeGradientStopsWhichOrderByListPaintStopPart) {
    std::map<Field, int> ordered;
    const Field expected[] = {
        NamedField::Fill,
        NamedField::LineGap,
        Field(GradientStop{PaintList::Fills, 0, 0, StopPart::Color}),
        Field(GradientStop{PaintList::Fills, 0, 0, StopPart::Position}),
        Field(GradientStop{PaintList::Fills, 0, 1, StopPart::Color}),
        Field(GradientStop{PaintList::Fills, 1, 0, StopPart::Color}),
        Field(GradientStop{PaintList::Strokes, 0, 0, StopPart::Color}),
    };
    for (int i = std::size(expected) - 1; i >= 0; --i) ordered[expected[i]] = i;
    int at = 0;
    for (const auto& [field, index] : ordered) EXPECT_EQ(index, at++) << field.name();
}

NodeBindings bound_to(Id variable, std::optional<std::pair<Id, Id>> mode = std::nullopt) {
    NodeBindings bindings;
    bindings.fields[NamedField::Width] = variable;
    if (mode) bindings.modes[mode->first] = mode->second;
    return bindings;
}

TEST(PageBindings, InsertAndRemoveKeepTheCountersAndDropEmptyChunks) {
    PageBindings page;
    EXPECT_FALSE(page.insert(3, bound_to(1)));
    EXPECT_FALSE(page.insert(64, bound_to(1, std::pair<Id, Id>{5, 6})));
    EXPECT_EQ(page.nodes(), 2u);
    EXPECT_EQ(page.moded(), 1u);
    EXPECT_EQ(page.chunks().size(), 2u);

    // Replacing keeps the node count and moves the moded count with the modes map.
    auto previous = page.insert(64, bound_to(2));
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, bound_to(1, std::pair<Id, Id>{5, 6}));
    EXPECT_EQ(page.nodes(), 2u);
    EXPECT_EQ(page.moded(), 0u);
    EXPECT_FALSE(page.insert(65, bound_to(2, std::pair<Id, Id>{5, 6})));
    EXPECT_EQ(page.moded(), 1u);

    // Empty bindings remove the entry; for an unbound node they change nothing.
    auto removed = page.insert(65, NodeBindings{});
    ASSERT_TRUE(removed);
    EXPECT_EQ(page.moded(), 0u);
    EXPECT_FALSE(page.insert(66, NodeBindings{}));
    EXPECT_FALSE(page.remove(999));
    EXPECT_EQ(page.nodes(), 2u);

    ASSERT_NE(page.find(3), nullptr);
    EXPECT_EQ(page.find(3)->fields.at(NamedField::Width), 1u);
    EXPECT_EQ(page.find(4), nullptr);

    EXPECT_TRUE(page.remove(64));
    EXPECT_EQ(page.chunks().size(), 1u);
    EXPECT_TRUE(page.remove(3));
    EXPECT_TRUE(page.chunks().empty());
    EXPECT_TRUE(page.empty());
}

TEST(PageBindings, ACopyDuplicatesOnlyTheChunkItWrites) {
    PageBindings page;
    for (NodeId node : {10u, 64u, 100u, 127u, 128u}) page.insert(node, bound_to(1));
    PageBindings copy = page;
    copy.insert(70, bound_to(2));

    EXPECT_EQ(page.find(70), nullptr);
    EXPECT_EQ(page.nodes(), 5u);
    EXPECT_EQ(copy.nodes(), 6u);
    ASSERT_NE(copy.find(70), nullptr);
    EXPECT_FALSE(page.chunks().at(1).shares(copy.chunks().at(1)));
    EXPECT_TRUE(page.chunks().at(0).shares(copy.chunks().at(0)));
    EXPECT_TRUE(page.chunks().at(2).shares(copy.chunks().at(2)));

    // Removing a node that has no bindings, or from a chunk that is absent, duplicates nothing.
    PageBindings other = page;
    EXPECT_FALSE(other.remove(65));
    EXPECT_FALSE(other.remove(1000));
    EXPECT_TRUE(page.chunks().at(1).shares(other.chunks().at(1)));
}

TEST(Variables, DefaultIsEmptyWithNextIdOne) {
    Variables store;
    EXPECT_TRUE(store.collections().empty());
    EXPECT_TRUE(store.variables().empty());
    EXPECT_TRUE(store.styles().empty());
    EXPECT_TRUE(store.pages().empty());
    EXPECT_EQ(store.next_id(), 1u);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.validate());
}

TEST(Variables, CopiesShareMapsUntilOneIsWritten) {
    Variables original = detail::sample_store(true);
    // 2 collections, 3 modes, 7 variables, 4 styles, 4 bound nodes.
    EXPECT_EQ(original.size(), 20u);
    Variables copy = original;
    EXPECT_TRUE(copy.shares_collections(original));
    EXPECT_TRUE(copy.shares_variables(original));
    EXPECT_TRUE(copy.shares_styles(original));

    copy.variables_mut().at(8).name = "spacing/lg";
    EXPECT_FALSE(copy.shares_variables(original));
    EXPECT_TRUE(copy.shares_collections(original));
    EXPECT_EQ(original.variables().at(8).name, "spacing/md");

    copy.pages_mut().at(1).insert(71, bound_to(8));
    EXPECT_EQ(original.pages().at(1).find(71), nullptr);
    EXPECT_EQ(original.pages().at(1).find(70)->styles.size(), 3u);
    EXPECT_TRUE(original.pages().at(1).chunks().at(3).shares(copy.pages().at(1).chunks().at(3)));
    EXPECT_NE(copy, original);
}

TEST(Variables, APageWithoutBindingsCountsAsNoPage) {
    Variables a = detail::sample_store(false);
    Variables b = a;
    b.pages_mut()[42];
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace vorlin_variables::model
