// Resolution of variables through aliases, collections and modes, and of a node's whole bindings.
#include "vorlin_variables/resolve.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_variables/detail/sample_stores.hpp"

namespace vorlin_variables::resolve {
namespace {

using model::Alias;
using model::Collection;
using model::GradientStop;
using model::LetterSpacing;
using model::LineHeight;
using model::Mode;
using model::NamedField;
using model::PaintList;
using model::PaintStyle;
using model::StopPart;
using model::Style;
using model::StyleShadow;
using model::StyleSlot;
using model::ValueType;
using model::Variable;

constexpr model::Color red = 0xFF0000FFu;
constexpr model::Color green = 0xFF00FF00u;
constexpr model::Color blue = 0xFFFF0000u;

// Theme (Light 2, Dark 3) and Brand (A 5, B 6). a in Theme aliases b in Brand, which in mode A aliases
// c in Theme: each hop picks its own collection's mode from the same modes map.
Variables chain_store() {
    store::CollectionMap collections;
    collections[1] = Collection{"Theme", {Mode{2, "Light"}, Mode{3, "Dark"}}};
    collections[4] = Collection{"Brand", {Mode{5, "A"}, Mode{6, "B"}}};
    store::VariableMap variables;
    variables[7] = Variable{"a", 1, ValueType::Color, {{2, Alias{8}}, {3, Alias{8}}}};
    variables[8] = Variable{"b", 4, ValueType::Color, {{5, Alias{9}}, {6, Value::color(red)}}};
    variables[9] = Variable{"c", 1, ValueType::Color, {{2, Value::color(green)}, {3, Value::color(blue)}}};
    variables[10] = Variable{"label", 4, ValueType::String, {{5, Value::string("first")}, {6, Value::string("second")}}};
    auto store = Variables::from_parts(std::move(collections), std::move(variables), {}, {}, 11);
    EXPECT_TRUE(store) << store.error().to_string();
    return std::move(*store);
}

TEST(ResolveVariable, FollowsAliasesAcrossCollectionsInEachTargetsMode) {
    const Variables store = chain_store();
    struct Case {
        const char* name;
        Id variable;
        Modes modes;
        std::optional<Value> value;
    };
    const Case cases[] = {
        {"empty map: every default", 7, {}, Value::color(green)},
        {"Dark and A", 7, {{1, 3}, {4, 5}}, Value::color(blue)},
        {"Light and B stops at b", 7, {{1, 2}, {4, 6}}, Value::color(red)},
        {"mode of another collection means the default", 7, {{1, 5}, {4, 3}}, Value::color(green)},
        {"unknown mode id means the default", 9, {{1, 99}}, Value::color(green)},
        {"string in mode B", 10, {{4, 6}}, Value::string("second")},
        {"missing variable", 99, {}, std::nullopt},
        {"collection id is not a variable", 1, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve_variable(store, c.variable, c.modes), c.value);
    }
}

TEST(ResolveVariable, BrokenStoresGiveNoneInsteadOfLooping) {
    // Stores that validation refuses, built through the write access: resolution must still end.
    Variables store = chain_store();
    Variables looping = store;
    looping.variables_mut().at(9).values[2] = Alias{7};  // c aliases a in Light: a cycle
    EXPECT_EQ(resolve_variable(looping, 7, {}), std::nullopt);
    EXPECT_EQ(resolve_variable(looping, 7, {{1, 3}}), Value::color(blue));

    Variables pair;
    pair.collections_mut()[1] = Collection{"C", {Mode{2, "M"}}};
    pair.variables_mut()[3] = Variable{"x", 1, ValueType::Number, {{2, Alias{4}}}};
    pair.variables_mut()[4] = Variable{"y", 1, ValueType::Number, {{2, Alias{3}}}};
    EXPECT_EQ(resolve_variable(pair, 3, {}), std::nullopt);

    // No value for the chosen mode: no fallback to the default mode's value.
    Variables gap = store;
    gap.variables_mut().at(9).values.erase(3);
    EXPECT_EQ(resolve_variable(gap, 9, {{1, 3}}), std::nullopt);
    EXPECT_EQ(resolve_variable(gap, 9, {}), Value::color(green));

    Variables orphan = store;
    orphan.variables_mut().at(10).collection = 77;
    EXPECT_EQ(resolve_variable(orphan, 10, {}), std::nullopt);
}

TEST(ResolveVariable, AChainAsLongAsTheHopLimitStillResolves) {
    // V variables in a line have V - 1 aliases, one less than the limit.
    constexpr int count = 50;
    store::VariableMap variables;
    for (int i = 0; i < count; ++i) {
        Id id = 3 + static_cast<Id>(i);
        model::ModeValue value = i + 1 < count ? model::ModeValue(Alias{id + 1}) : model::ModeValue(Value::number(7));
        variables[id] = Variable{fmt::format("n{}", i), 1, ValueType::Number, {{2, value}}};
    }
    auto store = Variables::from_parts({{1, Collection{"C", {Mode{2, "M"}}}}}, std::move(variables), {}, {}, 3 + count);
    ASSERT_TRUE(store);
    EXPECT_EQ(resolve_variable(*store, 3, {}), Value::number(7));
}

TEST(ResolveEntry, SampleNodesResolveInTheirModes) {
    const Variables store = detail::sample_store(true);
    const auto& page = store.pages().at(1);

    // Node 10: fill through an alias into Brand, width by mode.
    Resolution first = resolve_entry(store, *page.find(10), {{1, 3}});
    EXPECT_EQ(first.fields, (std::map<Field, Value>{{NamedField::Fill, Value::color(0xFF202020u)},
                                                    {NamedField::Width, Value::number(12.5)}}));
    EXPECT_FALSE(first.text);
    EXPECT_FALSE(first.effect);
    Resolution light = resolve_entry(store, *page.find(10), {});
    EXPECT_EQ(light.fields.at(NamedField::Fill), Value::color(0xFF0000FFu));

    // Node 70: a paint style whose variable resolves, a text style and an effect style.
    Resolution styled = resolve_entry(store, *page.find(70), {});
    EXPECT_EQ(styled.fields, (std::map<Field, Value>{{NamedField::Fill, Value::color(0xFF0000FFu)}}));
    ASSERT_TRUE(styled.text);
    EXPECT_EQ(styled.text->font_family, "Inter");
    EXPECT_EQ(styled.text->font_weight, 400);
    EXPECT_EQ(styled.text->line_height, LineHeight::automatic());
    ASSERT_TRUE(styled.effect);
    EXPECT_EQ(styled.effect->layer_blur, 8.0f);
    EXPECT_EQ(styled.effect->shadow->color, 0x40000000u);

    // Node 200: strings, booleans, a number through an alias and gradient-stop fields.
    Resolution rich = resolve_entry(store, *page.find(200), {{1, 3}});
    const Field position(GradientStop{PaintList::Strokes, 1, 2, StopPart::Position});
    const Field stop_color(GradientStop{PaintList::Fills, 0, 0, StopPart::Color});
    EXPECT_EQ(rich.fields, (std::map<Field, Value>{
                               {NamedField::TextContent, Value::string("Grüß")},
                               {NamedField::Visible, Value::boolean(false)},
                               {NamedField::Opacity, Value::number(0.5)},
                               {stop_color, Value::color(0xFF0000FFu)},
                               {position, Value::number(12.5)},
                           }));
}

TEST(ResolveEntry, BindingsThatLeadNowhereContributeNothing) {
    // Built through the write access: some of these bindings are ones validation refuses.
    Variables store = detail::sample_store(true);
    auto& styles = store.styles_mut();
    styles[20] = Style{"Numbered", PaintStyle{0xFF123456u, 8}};  // its variable is a number
    styles[21] = Style{"Plain", PaintStyle{0xFF654321u, std::nullopt}};
    struct Case {
        const char* name;
        NodeBindings bindings;
        Resolution expected;
    };
    auto with_styles = [](std::map<StyleSlot, Id> styles) {
        NodeBindings b;
        b.styles = std::move(styles);
        return b;
    };
    auto with_fields = [](std::map<Field, Id> fields) {
        NodeBindings b;
        b.fields = std::move(fields);
        return b;
    };
    const Case cases[] = {
        {"paint style whose variable is a number keeps its own colour", with_styles({{StyleSlot::Fill, 20}}),
         Resolution{std::nullopt, std::nullopt, {{NamedField::Fill, Value::color(0xFF123456u)}}}},
        {"paint style on the stroke slot", with_styles({{StyleSlot::Stroke, 21}}),
         Resolution{std::nullopt, std::nullopt, {{NamedField::StrokeColor, Value::color(0xFF654321u)}}}},
        {"paint style on the text slot", with_styles({{StyleSlot::Text, 21}}), Resolution{}},
        {"text style on the fill slot", with_styles({{StyleSlot::Fill, 13}}), Resolution{}},
        {"effect style on the text slot", with_styles({{StyleSlot::Text, 15}}), Resolution{}},
        {"missing style", with_styles({{StyleSlot::Effect, 99}}), Resolution{}},
        {"visible bound to a number", with_fields({{NamedField::Visible, 8}}), Resolution{}},
        {"missing variable", with_fields({{NamedField::Width, 99}}), Resolution{}},
        {"gradient position bound to a number",
         with_fields({{Field(GradientStop{PaintList::Fills, 0, 0, StopPart::Position}), 16}}),
         Resolution{std::nullopt, std::nullopt,
                    {{Field(GradientStop{PaintList::Fills, 0, 0, StopPart::Position}), Value::number(0.5)}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve_entry(store, c.bindings, {}), c.expected);
    }

    // A variable on the field replaces the colour the paint style put there.
    NodeBindings both = with_styles({{StyleSlot::Fill, 21}});
    both.fields[NamedField::Fill] = 6;
    EXPECT_EQ(resolve_entry(store, both, {}).fields.at(NamedField::Fill), Value::color(0xFF0000FFu));
}

}  // namespace
}  // namespace vorlin_variables::resolve
