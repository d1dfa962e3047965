// Store repair: each kind of broken reference, and that the repaired store validates.
#include <gtest/gtest.h>

#include <functional>

#include "vorlin_variables/store.hpp"

namespace {

using namespace vorlin_variables;
using model::Alias;
using model::Collection;
using model::Id;
using model::Mode;
using model::ModeValue;
using model::NamedField;
using model::NodeBindings;
using model::PaintStyle;
using model::Style;
using model::StyleSlot;
using model::TextStyle;
using model::Value;
using model::ValueType;
using model::Variable;
using store::Variables;

// Collections 1 (modes 2, 3) and 4 (mode 5); variables 6 (colour), 7 (number) and 8 (boolean) in 1,
// 9 (number) in 4; paint style 10 following 6; text style 11.
Variables base() {
    Variables s;
    s.collections_mut()[1] = Collection{"A", {Mode{2, "Light"}, Mode{3, "Dark"}}};
    s.collections_mut()[4] = Collection{"B", {Mode{5, "Default"}}};
    s.variables_mut()[6] = Variable{"c", 1, ValueType::Color, {{2, Value::color(0xFF0000FFu)}, {3, Value::color(0xFF00FF00u)}}};
    s.variables_mut()[7] = Variable{"n", 1, ValueType::Number, {{2, Value::number(1)}, {3, Value::number(2)}}};
    s.variables_mut()[8] = Variable{"b", 1, ValueType::Boolean, {{2, Value::boolean(false)}, {3, Value::boolean(false)}}};
    s.variables_mut()[9] = Variable{"m", 4, ValueType::Number, {{5, Value::number(9)}}};
    s.styles_mut()[10] = Style{"P", PaintStyle{0xFF123456u, 6}};
    s.styles_mut()[11] = Style{"T", TextStyle{"Inter", 400, 16, {}, {}}};
    s.set_next_id(12);
    EXPECT_TRUE(s.validate());
    return s;
}

TEST(Repair, MendsEachKindOfBrokenReference) {
    struct Case {
        const char* name;
        std::function<void(Variables&)> spoil;
        std::function<void(const Variables&)> check;
    };
    const std::vector<Case> cases = {
        {"a variable whose collection is gone, with a binding and an alias to it",
         [](Variables& s) {
             s.collections_mut().erase(4);
             s.variables_mut().at(7).values.at(3) = Alias{9};
             s.pages_mut()[1].insert(1, NodeBindings{{{NamedField::Width, 9}}, {}, {}});
         },
         [](const Variables& s) {
             EXPECT_EQ(s.variable(9), nullptr);
             EXPECT_EQ(s.variable(7)->values.at(3), ModeValue(Value::number(0)));
             EXPECT_TRUE(s.pages().empty());
         }},
        {"a value for a mode the collection lacks, and modes without values",
         [](Variables& s) {
             auto& values = s.variables_mut().at(6).values;
             values.erase(3);
             values.emplace(5, Value::color(1));
             s.variables_mut().at(7).values.clear();
         },
         [](const Variables& s) {
             EXPECT_EQ(s.variable(6)->values, (std::map<Id, ModeValue>{{2, Value::color(0xFF0000FFu)}, {3, Value::color(0xFF0000FFu)}}));
             EXPECT_EQ(s.variable(7)->values, (std::map<Id, ModeValue>{{2, Value::number(0)}, {3, Value::number(0)}}));
         }},
        {"a number aliased to a colour",
         [](Variables& s) { s.variables_mut().at(7).values.at(2) = Alias{6}; },
         [](const Variables& s) { EXPECT_EQ(s.variable(7)->values.at(2), ModeValue(Value::number(0))); }},
        {"two variables aliasing each other in one mode",
         [](Variables& s) {
             s.variables_mut()[12] = Variable{"o", 1, ValueType::Number, {{2, Alias{7}}, {3, Value::number(3)}}};
             s.variables_mut().at(7).values.at(2) = Alias{12};
             s.set_next_id(13);
         },
         [](const Variables& s) {
             EXPECT_EQ(s.variable(7)->values.at(2), ModeValue(Value::number(0))) << "the lower id breaks the cycle";
             EXPECT_EQ(s.variable(12)->values.at(2), ModeValue(Alias{7}));
         }},
        {"a cycle through two modes",
         [](Variables& s) {
             s.variables_mut()[12] = Variable{"o", 1, ValueType::Number, {{2, Value::number(3)}, {3, Alias{7}}}};
             s.variables_mut().at(7).values.at(2) = Alias{12};
             s.set_next_id(13);
         },
         [](const Variables& s) {
             EXPECT_EQ(s.variable(7)->values.at(2), ModeValue(Value::number(0)));
             EXPECT_EQ(s.variable(12)->values.at(3), ModeValue(Alias{7}));
         }},
        {"an alias to itself",
         [](Variables& s) { s.variables_mut().at(7).values.at(3) = Alias{7}; },
         [](const Variables& s) { EXPECT_EQ(s.variable(7)->values.at(3), ModeValue(Value::number(0))); }},
        {"a paint style following a number",
         [](Variables& s) { std::get<PaintStyle>(s.styles_mut().at(10).value).variable = 7; },
         [](const Variables& s) { EXPECT_EQ(std::get<PaintStyle>(s.style(10)->value), (PaintStyle{0xFF123456u, std::nullopt})); }},
        {"a text style with a bound font size; a paint style in the text slot",
         [](Variables& s) {
             s.pages_mut()[1].insert(1, NodeBindings{{{NamedField::FontSize, 7}}, {{StyleSlot::Text, 11}}, {}});
             s.pages_mut()[1].insert(2, NodeBindings{{{NamedField::FontSize, 7}}, {{StyleSlot::Text, 10}}, {}});
         },
         [](const Variables& s) {
             EXPECT_EQ(*s.node(1, 1), (NodeBindings{{}, {{StyleSlot::Text, 11}}, {}}));
             EXPECT_EQ(*s.node(1, 2), (NodeBindings{{{NamedField::FontSize, 7}}, {}, {}}));
         }},
        {"a node whose only binding goes, and mode choices that lead nowhere",
         [](Variables& s) {
             s.pages_mut()[3].insert(1, NodeBindings{{}, {}, {{1, 5}}});
             s.pages_mut()[4].insert(1, NodeBindings{{{NamedField::Fill, 7}}, {}, {{1, 3}, {99, 2}}});
         },
         [](const Variables& s) {
             EXPECT_FALSE(s.pages().contains(3));
             EXPECT_EQ(*s.node(4, 1), (NodeBindings{{}, {}, {{1, 3}}}));
         }},
        {"a boolean whose alias target is gone",
         [](Variables& s) { s.variables_mut().at(8).values.at(2) = Alias{404}; },
         [](const Variables& s) { EXPECT_EQ(s.variable(8)->values.at(2), ModeValue(Value::boolean(true))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables store = base();
        c.spoil(store);
        EXPECT_FALSE(store.validate());
        store.repair();
        c.check(store);
        auto valid = store.validate();
        EXPECT_TRUE(valid) << valid.error().to_string();
    }
}

TEST(Repair, LeavesAValidStoreAsItIs) {
    Variables store = base();
    store.variables_mut().at(7).values.at(2) = Alias{9};
    store.pages_mut()[1].insert(1, NodeBindings{{{NamedField::Width, 7}}, {{StyleSlot::Fill, 10}}, {{1, 3}}});
    ASSERT_TRUE(store.validate());
    Variables repaired = store;
    repaired.repair();
    EXPECT_EQ(repaired, store);
}

TEST(Repair, NamesAndRangesAreLeftToValidation) {
    Variables store = base();
    store.variables_mut().at(7).name = "a.b";
    store.repair();
    EXPECT_FALSE(store.validate());
}

}  // namespace
