// Variables and their values: creating, renaming, deleting, setting values and aliases.
#include <gtest/gtest.h>

#include <functional>

#include "vorlin_variables/detail/test_support.hpp"
#include "vorlin_variables/store.hpp"

namespace {

using namespace vorlin_variables;
using detail::done;
using detail::message;
using model::Alias;
using model::Id;
using model::ModeValue;
using model::NamedField;
using model::PaintStyle;
using model::Value;
using model::ValueType;
using store::Variables;

// Theme (1) with Light (2), Dark (3) and Dim (4); Other (5) with Default (6); a number variable
// "size" (7) and a colour "brand" (8) in Theme.
struct Fixture {
    Variables store;
    Id theme = 0, light = 0, dark = 0, dim = 0, other = 0, other_mode = 0, size = 0, brand = 0;
    Fixture() {
        std::tie(theme, light) = *store.create_collection("Theme");
        dark = *store.add_mode(theme, "Dark");
        dim = *store.add_mode(theme, "Dim");
        std::tie(other, other_mode) = *store.create_collection("Other");
        size = *store.create_variable(theme, "size", ValueType::Number, Value::number(4));
        brand = *store.create_variable(theme, "brand", ValueType::Color, Value::color(0xFF0000FFu));
    }
};

TEST(Variables, CreateFillsEveryModeWithTheValueOrTheTypesDefault) {
    Fixture f;
    struct Case {
        ValueType type;
        Value expected;
    };
    const Case cases[] = {
        {ValueType::Color, Value::color(0xFF000000u)},
        {ValueType::Number, Value::number(0)},
        {ValueType::String, Value::string("")},
        {ValueType::Boolean, Value::boolean(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(model::type_name(c.type));
        auto id = f.store.create_variable(f.theme, std::string("d/") + std::string(model::type_name(c.type)), c.type, {});
        ASSERT_TRUE(id);
        const auto& values = f.store.variable(*id)->values;
        ASSERT_EQ(values.size(), 3u);
        for (const auto& [mode, value] : values) EXPECT_EQ(value, ModeValue(c.expected));
    }
    auto spaced = f.store.create_variable(f.theme, " Brand / Primary ", ValueType::Number, Value::number(-0.0));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(f.store.variable(*spaced)->name, "Brand/Primary");
    EXPECT_TRUE(std::signbit(*std::get<Value>(f.store.variable(*spaced)->values.at(f.light)).if_number()) == false);
    EXPECT_TRUE(f.store.create_variable(f.other, "Brand/Primary", ValueType::Number, {})) << "another collection";
    EXPECT_TRUE(f.store.validate());
}

TEST(Variables, RefusalsInTheirOrder) {
    Fixture f;
    // "size" aliases nothing; "b" aliases "a" in Dark, so a in any mode may not alias b.
    const Id a = *f.store.create_variable(f.theme, "a", ValueType::Number, {});
    const Id b = *f.store.create_variable(f.theme, "b", ValueType::Number, {});
    ASSERT_TRUE(f.store.set_value(b, f.dark, Alias{a}));
    const Id t = *f.store.create_variable(f.other, "t", ValueType::String, {});
    const std::string long_text(10001, 'x');
    struct Case {
        const char* name;
        std::function<store::VariableResult<void>(Variables&)> op;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"duplicate name", [&](Variables& s) { return done(s.create_variable(f.theme, " size", ValueType::Number, {})); },
         "The name \"size\" is already used"},
        {"bad name before a missing collection", [&](Variables& s) { return done(s.create_variable(99, "a.b", ValueType::Number, {})); },
         "Invalid name \"a.b\": names are 1 to 256 characters on one line, without braces or periods, groups separated by /"},
        {"missing collection", [&](Variables& s) { return done(s.create_variable(99, "x", ValueType::Number, {})); },
         "Unknown collection 99"},
        {"value of another type", [&](Variables& s) { return done(s.create_variable(f.theme, "x", ValueType::Number, Value::string("4"))); },
         "Expected a number value, found string"},
        {"number out of range", [&](Variables& s) { return done(s.create_variable(f.theme, "x", ValueType::Number, Value::number(1e9 + 1))); },
         "Invalid value: numbers are finite, at most 1000000000 in magnitude"},
        {"rename to its own name", [&](Variables& s) { return s.rename_variable(f.size, "size"); }, "ok"},
        {"rename to a taken name", [&](Variables& s) { return s.rename_variable(f.size, "brand"); },
         "The name \"brand\" is already used"},
        {"rename a missing variable to a bad name", [&](Variables& s) { return s.rename_variable(999, "{x}"); },
         "Invalid name \"{x}\": names are 1 to 256 characters on one line, without braces or periods, groups separated by /"},
        {"rename a missing variable", [&](Variables& s) { return s.rename_variable(999, "x"); }, "Unknown variable 999"},
        {"delete a missing variable", [&](Variables& s) { return s.delete_variable(999); }, "Unknown variable 999"},
        {"set on a missing variable and mode", [&](Variables& s) { return s.set_value(999, 999, Value::number(1)); },
         "Unknown variable 999"},
        {"set a mode the variable lacks", [&](Variables& s) { return s.set_value(f.size, f.other_mode, Value::number(1)); },
         "Unknown mode 6"},
        {"alias to itself", [&](Variables& s) { return s.set_value(a, f.light, Alias{a}); },
         "A variable cannot refer to itself through aliases"},
        {"alias that closes a cycle through another mode", [&](Variables& s) { return s.set_value(a, f.dim, Alias{b}); },
         "A variable cannot refer to itself through aliases"},
        {"alias to a number from a colour", [&](Variables& s) { return s.set_value(f.brand, f.light, Alias{f.size}); },
         "Expected a color value, found number"},
        {"alias to a missing variable", [&](Variables& s) { return s.set_value(f.size, f.light, Alias{777}); },
         "Unknown variable 777"},
        {"alias across collections", [&](Variables& s) { return s.set_value(t, f.other_mode, Alias{t}); },
         "A variable cannot refer to itself through aliases"},
        {"literal of another type", [&](Variables& s) { return s.set_value(f.size, f.light, Value::boolean(true)); },
         "Expected a number value, found boolean"},
        {"a string too long", [&](Variables& s) { return s.set_value(t, f.other_mode, Value::string(long_text)); },
         "Invalid value: strings are at most 10000 characters"},
        {"a string that is not UTF-8", [&](Variables& s) { return s.set_value(t, f.other_mode, Value::string("\xC3")); },
         "Invalid value: strings are UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables copy = f.store;
        auto result = c.op(copy);
        EXPECT_EQ(message(result), c.message);
        if (!result) EXPECT_EQ(copy, f.store);
    }
}

TEST(Variables, SetValueNormalisesAndAliasesAcrossCollections) {
    Fixture f;
    ASSERT_TRUE(f.store.set_value(f.size, f.dark, Value::number(-0.0)));
    const auto* zero = std::get<Value>(f.store.variable(f.size)->values.at(f.dark)).if_number();
    EXPECT_FALSE(std::signbit(*zero));
    const Id other_size = *f.store.create_variable(f.other, "size", ValueType::Number, {});
    ASSERT_TRUE(f.store.set_value(f.size, f.light, Alias{other_size}));
    EXPECT_EQ(f.store.variable(f.size)->values.at(f.light), ModeValue(Alias{other_size}));
    EXPECT_TRUE(f.store.validate());
}

TEST(Variables, DeletingTurnsAliasesIntoTheDefaultModeValue) {
    Fixture f;
    ASSERT_TRUE(f.store.set_value(f.brand, f.dark, Value::color(0xFF00FF00u)));
    const Id user = *f.store.create_variable(f.other, "user", ValueType::Color, {});
    ASSERT_TRUE(f.store.set_value(user, f.other_mode, Alias{f.brand}));
    const Id dark_user = *f.store.create_variable(f.theme, "dark user", ValueType::Color, {});
    ASSERT_TRUE(f.store.set_value(dark_user, f.dark, Alias{f.brand}));
    const Id style = *f.store.create_style("Brand", PaintStyle{0, f.brand});
    ASSERT_TRUE(f.store.bind(1, 1, NamedField::Fill, f.brand));
    ASSERT_TRUE(f.store.bind(1, 2, NamedField::Fill, f.brand));
    ASSERT_TRUE(f.store.bind(1, 2, NamedField::Width, f.size));

    ASSERT_TRUE(f.store.delete_variable(f.brand));
    EXPECT_EQ(f.store.variable(f.brand), nullptr);
    EXPECT_EQ(f.store.variable(user)->values.at(f.other_mode), ModeValue(Value::color(0xFF0000FFu)));
    EXPECT_EQ(f.store.variable(dark_user)->values.at(f.dark), ModeValue(Value::color(0xFF0000FFu)))
        << "the Dark alias takes the default-mode value";
    EXPECT_EQ(std::get<PaintStyle>(f.store.style(style)->value), (PaintStyle{0xFF0000FFu, std::nullopt}));
    EXPECT_EQ(f.store.node(1, 1), nullptr);
    EXPECT_EQ(f.store.node(1, 2)->fields.size(), 1u);
    EXPECT_TRUE(f.store.validate());

    // A later variable gets a new id, not the deleted one.
    const Id next = *f.store.create_variable(f.theme, "brand", ValueType::Color, {});
    EXPECT_GT(next, dark_user);
}

}  // namespace
