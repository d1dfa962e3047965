// Node bindings and styles: binding fields, choosing modes, copying nodes, applying and detaching styles.
#include <gtest/gtest.h>

#include <functional>

#include "vorlin_variables/detail/test_support.hpp"
#include "vorlin_variables/store.hpp"

namespace {

using namespace vorlin_variables;
using detail::done;
using detail::message;
using model::EffectStyle;
using model::Field;
using model::GradientStop;
using model::Id;
using model::LetterSpacing;
using model::LineHeight;
using model::NamedField;
using model::NodeBindings;
using model::PaintList;
using model::PaintStyle;
using model::StopPart;
using model::StyleShadow;
using model::StyleSlot;
using model::TextStyle;
using model::Value;
using model::ValueType;
using store::Variables;

TextStyle body() { return TextStyle{"Inter", 400, 16, LineHeight::automatic(), LetterSpacing::pixels(0)}; }

// Collection C (1, mode 2, and mode 8 added later in some tests), variables of each type, and one
// style of each kind.
struct Fixture {
    Variables store;
    Id c = 0, mode = 0, color = 0, number = 0, text = 0, flag = 0, paint = 0, type = 0, effect = 0, other = 0, other_mode = 0;
    Fixture() {
        std::tie(c, mode) = *store.create_collection("C");
        color = *store.create_variable(c, "color", ValueType::Color, {});
        number = *store.create_variable(c, "number", ValueType::Number, {});
        text = *store.create_variable(c, "text", ValueType::String, {});
        flag = *store.create_variable(c, "flag", ValueType::Boolean, {});
        paint = *store.create_style("Paint", PaintStyle{0xFF00FF00u, color});
        type = *store.create_style("Type/Body", body());
        effect = *store.create_style("Shadow", EffectStyle{StyleShadow{0, 4, 8, 0, 0x40000000u}, std::nullopt});
        std::tie(other, other_mode) = *store.create_collection("Other");
    }
};

TEST(Bindings, RefusalsInTheirOrder) {
    Fixture f;
    const Field stop_position(GradientStop{PaintList::Fills, 0, 0, StopPart::Position});
    struct Case {
        const char* name;
        std::function<store::VariableResult<void>(Variables&)> op;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a missing variable", [&](Variables& s) { return s.bind(1, 1, NamedField::Fill, 99); }, "Unknown variable 99"},
        {"visible to a number", [&](Variables& s) { return s.bind(1, 1, NamedField::Visible, f.number); },
         "Expected a boolean value, found number"},
        {"a stop position to a colour", [&](Variables& s) { return s.bind(1, 1, stop_position, f.color); },
         "Expected a number value, found color"},
        {"a stop position to a number", [&](Variables& s) { return s.bind(1, 1, stop_position, f.number); }, "ok"},
        {"a mode of a missing collection", [&](Variables& s) { return s.set_node_mode(1, 1, 99, f.mode); },
         "Unknown collection 99"},
        {"clearing a mode of a missing collection", [&](Variables& s) { return s.set_node_mode(1, 1, 99, std::nullopt); },
         "Unknown collection 99"},
        {"clearing a mode never set", [&](Variables& s) { return s.set_node_mode(1, 1, f.c, std::nullopt); }, "ok"},
        {"a mode of another collection", [&](Variables& s) { return s.set_node_mode(1, 1, f.c, f.other_mode); },
         "Unknown mode 11"},
        {"a missing style", [&](Variables& s) { return s.apply_style(1, 1, StyleSlot::Fill, 99); }, "Unknown style 99"},
        {"a paint style as text", [&](Variables& s) { return s.apply_style(1, 1, StyleSlot::Text, f.paint); },
         "A paint style cannot apply as text"},
        {"a text style as fill", [&](Variables& s) { return s.apply_style(1, 1, StyleSlot::Fill, f.type); },
         "A text style cannot apply as fill"},
        {"a style with a name in use", [&](Variables& s) { return done(s.create_style(" Paint ", PaintStyle{})); },
         "The name \"Paint\" is already used"},
        {"a paint style following a number", [&](Variables& s) { return done(s.create_style("P2", PaintStyle{0, f.number})); },
         "Expected a color value, found number"},
        {"a paint style following a missing variable", [&](Variables& s) { return done(s.create_style("P2", PaintStyle{0, 99})); },
         "Unknown variable 99"},
        {"a text style of size 0", [&](Variables& s) { TextStyle t = body(); t.font_size = 0; return done(s.create_style("T", t)); },
         "Invalid value: font sizes are positive, at most 10000"},
        {"an effect with a negative blur", [&](Variables& s) { return done(s.create_style("E", EffectStyle{StyleShadow{0, 0, -5, 0, 0}, {}})); },
         "Invalid value: effect lengths are finite and in range"},
        {"a paint style updated with an effect", [&](Variables& s) { return s.update_style(f.paint, EffectStyle{}); },
         "Invalid value: a paint style stays a paint style"},
        {"a missing style updated", [&](Variables& s) { return s.update_style(99, EffectStyle{}); }, "Unknown style 99"},
        {"a style renamed to a taken name", [&](Variables& s) { return s.rename_style(f.paint, "Shadow"); },
         "The name \"Shadow\" is already used"},
        {"a style renamed to its own name", [&](Variables& s) { return s.rename_style(f.paint, "Paint"); }, "ok"},
        {"a missing style renamed", [&](Variables& s) { return s.rename_style(99, "New"); }, "Unknown style 99"},
        {"a missing style deleted", [&](Variables& s) { return s.delete_style(99); }, "Unknown style 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables copy = f.store;
        auto result = c.op(copy);
        EXPECT_EQ(message(result), c.message);
        if (!result) EXPECT_EQ(copy, f.store);
        EXPECT_TRUE(copy.validate());
    }
}

TEST(Bindings, FieldsAndStylesOfOneSlotExcludeEachOther) {
    Fixture f;
    ASSERT_TRUE(f.store.apply_style(1, 1, StyleSlot::Fill, f.paint));
    ASSERT_TRUE(f.store.apply_style(1, 1, StyleSlot::Effect, f.effect));
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::LineGap, f.number));
    EXPECT_EQ(f.store.node(1, 1)->styles.size(), 2u) << "line_gap drives no slot";
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::Fill, f.color));
    EXPECT_FALSE(f.store.node(1, 1)->styles.contains(StyleSlot::Fill));
    EXPECT_TRUE(f.store.node(1, 1)->styles.contains(StyleSlot::Effect));

    ASSERT_TRUE(f.store.bind(1, 2, NamedField::FontSize, f.number));
    ASSERT_TRUE(f.store.bind(1, 2, NamedField::Fill, f.color));
    ASSERT_TRUE(f.store.apply_style(1, 2, StyleSlot::Text, f.type));
    EXPECT_FALSE(f.store.node(1, 2)->fields.contains(NamedField::FontSize));
    EXPECT_TRUE(f.store.node(1, 2)->fields.contains(NamedField::Fill));
    EXPECT_TRUE(f.store.detach_style(1, 2, StyleSlot::Text));
    EXPECT_FALSE(f.store.node(1, 2)->fields.contains(NamedField::FontSize)) << "detaching restores nothing";
    EXPECT_FALSE(f.store.detach_style(1, 2, StyleSlot::Text));
    EXPECT_FALSE(f.store.detach_style(1, 99, StyleSlot::Text));
    EXPECT_TRUE(f.store.validate());
}

TEST(Bindings, UnchangedBindingsCopyNothing) {
    Fixture f;
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::Fill, f.color));
    ASSERT_TRUE(f.store.apply_style(1, 2, StyleSlot::Text, f.type));
    const Variables copy = f.store;
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::Fill, f.color));
    ASSERT_TRUE(f.store.apply_style(1, 2, StyleSlot::Text, f.type));
    ASSERT_TRUE(f.store.set_node_mode(1, 1, f.c, std::nullopt));
    EXPECT_EQ(f.store.pages().at(1).stamp(), copy.pages().at(1).stamp());
    EXPECT_TRUE(f.store.pages().at(1).chunks().at(0).shares(copy.pages().at(1).chunks().at(0)));
}

TEST(Bindings, UnbindingTheLastBindingRemovesTheNodeAndThePage) {
    Fixture f;
    ASSERT_TRUE(f.store.bind(7, 1, NamedField::Visible, f.flag));
    EXPECT_FALSE(f.store.unbind(7, 1, NamedField::Fill));
    EXPECT_FALSE(f.store.unbind(7, 2, NamedField::Visible));
    EXPECT_TRUE(f.store.unbind(7, 1, NamedField::Visible));
    EXPECT_EQ(f.store.node(7, 1), nullptr);
    EXPECT_FALSE(f.store.pages().contains(7));
}

TEST(Bindings, CopiesReplaceTheTargetWhole) {
    Fixture f;
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::Fill, f.color));
    ASSERT_TRUE(f.store.apply_style(1, 1, StyleSlot::Effect, f.effect));
    ASSERT_TRUE(f.store.set_node_mode(1, 1, f.c, f.mode));
    ASSERT_TRUE(f.store.bind(1, 2, NamedField::TextContent, f.text));
    const NodeBindings target = *f.store.node(1, 2);
    ASSERT_TRUE(f.store.copy_node(1, 5, 2));
    EXPECT_EQ(*f.store.node(1, 2), target) << "an unbound source changes nothing";
    ASSERT_TRUE(f.store.copy_node(1, 1, 2));
    EXPECT_EQ(*f.store.node(1, 2), *f.store.node(1, 1));
    ASSERT_TRUE(f.store.copy_node_between(1, 3, 1));
    EXPECT_EQ(*f.store.node(3, 1), *f.store.node(1, 1));
    ASSERT_TRUE(f.store.copy_node_across(3, 4, 1, 9));
    EXPECT_EQ(*f.store.node(4, 9), *f.store.node(1, 1));
    EXPECT_EQ(f.store.node_anywhere(2, 9), f.store.node(4, 9));
    EXPECT_EQ(f.store.node_anywhere(1, 1), f.store.node(1, 1));
    EXPECT_EQ(f.store.node_anywhere(1, 77), nullptr);
    EXPECT_TRUE(f.store.validate());
}

TEST(Bindings, UsersCountNodesOnce) {
    Fixture f;
    // Node 1: two fields bound to colour and a paint style that follows it; node 2 on another page.
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::StrokeColor, f.color));
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::ShadowColor, f.color));
    ASSERT_TRUE(f.store.apply_style(1, 1, StyleSlot::Fill, f.paint));
    ASSERT_TRUE(f.store.apply_style(2, 1, StyleSlot::Fill, f.paint));
    ASSERT_TRUE(f.store.apply_style(2, 1, StyleSlot::Stroke, f.paint));
    EXPECT_EQ(f.store.users_of_variable(f.color), 2u);
    EXPECT_EQ(f.store.users_of_style(f.paint), 2u);
    EXPECT_EQ(f.store.users_of_variable(f.number), 0u);
}

TEST(Styles, NamesUpdatesAndDeletion) {
    Fixture f;
    EXPECT_EQ(f.store.style_named("  Type/Body "), f.type);
    EXPECT_EQ(f.store.style_named("Type / Body"), std::nullopt);
    TextStyle bigger = body();
    bigger.font_size = 24;
    bigger.font_family = " Inter ";
    ASSERT_TRUE(f.store.update_style(f.type, bigger));
    EXPECT_EQ(std::get<TextStyle>(f.store.style(f.type)->value).font_family, "Inter");
    ASSERT_TRUE(f.store.rename_style(f.type, " Type / Large "));
    EXPECT_EQ(f.store.style(f.type)->name, "Type/Large");

    ASSERT_TRUE(f.store.apply_style(1, 1, StyleSlot::Fill, f.paint));
    ASSERT_TRUE(f.store.apply_style(1, 1, StyleSlot::Stroke, f.paint));
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::Width, f.number));
    ASSERT_TRUE(f.store.set_node_mode(1, 1, f.c, f.mode));
    ASSERT_TRUE(f.store.apply_style(1, 2, StyleSlot::Fill, f.paint));
    const Variables unused_before = f.store;
    ASSERT_TRUE(f.store.delete_style(f.effect));
    EXPECT_EQ(f.store.pages(), unused_before.pages()) << "an unused style touches no page";
    ASSERT_TRUE(f.store.delete_style(f.paint));
    EXPECT_TRUE(f.store.node(1, 1)->styles.empty());
    EXPECT_EQ(f.store.node(1, 1)->fields.size(), 1u);
    EXPECT_EQ(f.store.node(1, 1)->modes.size(), 1u);
    EXPECT_EQ(f.store.node(1, 2), nullptr);
    EXPECT_TRUE(f.store.validate());
}

}  // namespace
