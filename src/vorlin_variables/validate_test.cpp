// Variable error messages, the name, value and style value rules, and whole-store validation.
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::store {
namespace {

using detail::SampleParts;
using model::Alias;
using model::EffectStyle;
using model::Field;
using model::LetterSpacing;
using model::LineHeight;
using model::Mode;
using model::NamedField;
using model::PaintStyle;
using model::StyleKind;
using model::StyleShadow;
using model::StyleSlot;
using model::TextStyle;
using model::ValueType;

constexpr std::string_view name_rule =
    ": names are 1 to 256 characters on one line, without braces or periods, groups separated by /";

std::string invalid_name(std::string_view quoted) { return fmt::format("Invalid name {}{}", quoted, name_rule); }

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(VariableError, EveryKindPrintsItsMessage) {
    struct Case {
        VariableError error;
        std::string message;
    };
    const Case cases[] = {
        {VariableError::unknown_collection(7), "Unknown collection 7"},
        {VariableError::unknown_mode(8), "Unknown mode 8"},
        {VariableError::unknown_variable(18446744073709551615ull), "Unknown variable 18446744073709551615"},
        {VariableError::unknown_style(3), "Unknown style 3"},
        {VariableError::invalid_name("Brand.primary"), invalid_name("\"Brand.primary\"")},
        {VariableError::duplicate_name("Theme"), "The name \"Theme\" is already used"},
        {VariableError::type_mismatch(ValueType::Color, ValueType::Number), "Expected a color value, found number"},
        {VariableError::type_mismatch(ValueType::Boolean, ValueType::String), "Expected a boolean value, found string"},
        {VariableErrorKind::AliasCycle, "A variable cannot refer to itself through aliases"},
        {VariableError::invalid_value("strings are at most 10000 characters"),
         "Invalid value: strings are at most 10000 characters"},
        {VariableErrorKind::LastMode, "A collection keeps at least one mode"},
        {VariableError::style_mismatch(StyleSlot::Fill, StyleKind::Text), "A text style cannot apply as fill"},
        {VariableError::style_mismatch(StyleSlot::Effect, StyleKind::Paint), "A paint style cannot apply as effect"},
        {VariableErrorKind::Full, "The variable store is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.error.to_string(), c.message);
    }
}

TEST(VariableError, NamesPrintAsQuotedLiterals) {
    struct Case {
        std::string name;
        std::string_view quoted;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"a\\b\"c", R"("a\\b\"c")"},
        {std::string("t\tn\nr\rz\0e", 9), R"("t\tn\nr\rz\0e")"},
        {"bell\x01" "del\x7f", R"("bell\u{1}del\u{7f}")"},
        {"c1\xC2\x9F" "zw\xE2\x80\x8B", R"("c1\u{9f}zw\u{200b}")"},
        {"Grüße 色 'quoted'", R"("Grüße 色 'quoted'")"},
        {"bad\xFF" "byte", "\"bad\xEF\xBF\xBD" "byte\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(VariableError::duplicate_name(c.name).to_string(),
                  fmt::format("The name {} is already used", c.quoted));
    }
}

TEST(ValidateName, NormalisesOrRefusesByTheRule) {
    struct Case {
        std::string name;
        bool groups;
        const char* result;   // the stored name, or null when refused
        std::string message;  // the refusal
    };
    const Case cases[] = {
        {"  Primary  ", false, "Primary", ""},
        {"\xC2\xA0Name\xE3\x80\x80\t", false, "Name", ""},
        {"   ", false, nullptr, invalid_name(R"("")")},
        {"", true, nullptr, invalid_name(R"("")")},
        {repeat("a", 256), false, "", ""},
        {repeat("a", 257), false, nullptr, invalid_name(fmt::format("\"{}\"", repeat("a", 257)))},
        {repeat("é", 256), false, "", ""},
        {repeat("é", 257), false, nullptr, invalid_name(fmt::format("\"{}\"", repeat("é", 257)))},
        {"Brand.primary", true, nullptr, invalid_name(R"("Brand.primary")")},
        {"{x}", true, nullptr, invalid_name(R"("{x}")")},
        {" line\nfeed ", true, nullptr, invalid_name(R"("line\nfeed")")},
        {"a\xC2\x85" "b", true, nullptr, invalid_name(R"("a\u{85}b")")},
        {"$value", true, nullptr, invalid_name(R"("$value")")},
        {"colors/$value", true, "colors/$value", ""},
        {"Colors/Blue", false, nullptr, invalid_name(R"("Colors/Blue")")},
        {"Colors/Blue", true, "Colors/Blue", ""},
        {"Colors /  Blue", true, "Colors/Blue", ""},
        {" Brand / Primary ", true, "Brand/Primary", ""},
        {"Colors//Blue", true, nullptr, invalid_name(R"("Colors//Blue")")},
        {"Colors/ /Blue", true, nullptr, invalid_name(R"("Colors/ /Blue")")},
        {"Colors/", true, nullptr, invalid_name(R"("Colors/")")},
        {"/a", true, nullptr, invalid_name(R"("/a")")},
        // Text that is not UTF-8 could never be read back from a saved document.
        {"a\xFF" "b", true, nullptr, invalid_name("\"a\xEF\xBF\xBD" "b\"")},
        {"\xC0\xAF", true, nullptr, invalid_name("\"\xEF\xBF\xBD\xEF\xBF\xBD\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = validate_name(c.name, c.groups);
        if (c.result) {
            ASSERT_TRUE(result) << result.error().to_string();
            EXPECT_EQ(*result, *c.result ? std::string(c.result) : c.name);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), VariableErrorKind::InvalidName);
            EXPECT_EQ(result.error().to_string(), c.message);
        }
    }
}

TEST(ValidateValue, NumbersAndStringsStayInRange) {
    constexpr std::string_view numbers = "Invalid value: numbers are finite, at most 1000000000 in magnitude";
    constexpr std::string_view strings = "Invalid value: strings are at most 10000 characters";
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Value value;
        std::optional<Value> result;
        std::string_view message;
    };
    const Case cases[] = {
        {"negative zero", Value::number(-0.0), Value::number(0.0), ""},
        {"limit", Value::number(1000000000), Value::number(1000000000), ""},
        {"negative limit", Value::number(-1000000000), Value::number(-1000000000), ""},
        {"past limit", Value::number(1000000001), std::nullopt, numbers},
        {"infinity", Value::number(-inf), std::nullopt, numbers},
        {"not a number", Value::number(std::nan("")), std::nullopt, numbers},
        {"10000 characters", Value::string(repeat("ü", 10000)), Value::string(repeat("ü", 10000)), ""},
        {"10001 characters", Value::string(repeat("a", 10001)), std::nullopt, strings},
        {"not UTF-8", Value::string("\xED\xA0\x80"), std::nullopt, "Invalid value: strings are UTF-8 text"},
        {"colour", Value::color(0x12345678u), Value::color(0x12345678u), ""},
        {"boolean", Value::boolean(false), Value::boolean(false), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = validate_value(c.value);
        if (c.result) {
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, *c.result);
            if (auto* number = result->if_number()) {
                EXPECT_FALSE(std::signbit(*number) && *number == 0.0);
            }
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().to_string(), c.message);
        }
    }
}

TEST(ValidateStyleValue, ChecksFamilySizeWeightAndEffectLengths) {
    constexpr std::string_view sizes = "Invalid value: font sizes are positive, at most 10000";
    constexpr std::string_view effects = "Invalid value: effect lengths are finite and in range";
    constexpr std::string_view weights = "Invalid value: font weights are 1 to 1000";
    constexpr std::string_view finite = "Invalid value: line heights and letter spacings are finite";
    const double nan = std::nan("");
    auto text = [](std::string family, double size, std::uint16_t weight = 400,
                   LineHeight line = LineHeight::automatic(), LetterSpacing spacing = LetterSpacing::pixels(0)) {
        return StyleValue(TextStyle{std::move(family), weight, size, line, spacing});
    };
    auto shadow = [](float x, float y, float blur, float spread) {
        return StyleValue(EffectStyle{StyleShadow{x, y, blur, spread, 0x80000000u}, std::nullopt});
    };
    auto blur = [](float radius) { return StyleValue(EffectStyle{std::nullopt, radius}); };
    struct Case {
        const char* name;
        StyleValue value;
        std::optional<StyleValue> result;
        std::string message;
    };
    const Case cases[] = {
        {"paint unchanged", PaintStyle{0x11223344u, 9}, PaintStyle{0x11223344u, 9}, ""},
        {"family trimmed", text("  Inter ", 16), text("Inter", 16), ""},
        {"empty family", text(" ", 16), std::nullopt, invalid_name(R"("")")},
        {"family with group", text("Inter/Bold", 16), std::nullopt, invalid_name(R"("Inter/Bold")")},
        {"size 0", text("Inter", 0), std::nullopt, std::string(sizes)},
        {"negative size", text("Inter", -3), std::nullopt, std::string(sizes)},
        {"size 10000.5", text("Inter", 10000.5), std::nullopt, std::string(sizes)},
        {"size not a number", text("Inter", nan), std::nullopt, std::string(sizes)},
        {"size 10000", text("Inter", 10000), text("Inter", 10000), ""},
        {"weight 1000", text("Inter", 16, 1000), text("Inter", 16, 1000), ""},
        {"weight 0", text("Inter", 16, 0), std::nullopt, std::string(weights)},
        {"weight 1001", text("Inter", 16, 1001), std::nullopt, std::string(weights)},
        {"line height not a number", text("Inter", 16, 400, LineHeight::pixels(nan)), std::nullopt, std::string(finite)},
        {"spacing infinite", text("Inter", 16, 400, LineHeight::percent(120), LetterSpacing::percent(INFINITY)),
         std::nullopt, std::string(finite)},
        {"shadow spread -5", shadow(-1, 2, 3, -5), shadow(-1, 2, 3, -5), ""},
        {"shadow zeros normalised", shadow(-0.0f, -0.0f, -0.0f, -0.0f), shadow(0, 0, 0, 0), ""},
        {"shadow blur -5", shadow(0, 0, -5, 0), std::nullopt, std::string(effects)},
        {"shadow x past range", shadow(1000001, 0, 0, 0), std::nullopt, std::string(effects)},
        {"shadow y not a number", shadow(0, NAN, 0, 0), std::nullopt, std::string(effects)},
        {"layer blur 1000000", blur(1000000), blur(1000000), ""},
        {"layer blur 1000001", blur(1000001), std::nullopt, std::string(effects)},
        {"layer blur negative", blur(-1), std::nullopt, std::string(effects)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = validate_style_value(c.value);
        if (c.result) {
            ASSERT_TRUE(result) << result.error().to_string();
            EXPECT_EQ(*result, *c.result);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().to_string(), c.message);
        }
    }
    auto zeros = validate_style_value(shadow(-0.0f, -0.0f, -0.0f, -0.0f));
    ASSERT_TRUE(zeros);
    const auto& s = *std::get<EffectStyle>(*zeros).shadow;
    EXPECT_FALSE(std::signbit(s.x) || std::signbit(s.y) || std::signbit(s.blur) || std::signbit(s.spread));
}

VariableResult<Variables> assemble(SampleParts p) {
    return Variables::from_parts(std::move(p.collections), std::move(p.variables), std::move(p.styles),
                                 std::move(p.pages), p.next_id);
}

TEST(Validate, EachBrokenRuleGivesItsError) {
    struct Case {
        const char* name;
        std::function<void(SampleParts&)> change;
        std::string message;  // empty: the store is valid
    };
    const Case cases[] = {
        {"the sample", [](SampleParts&) {}, ""},
        {"id at next id", [](SampleParts& p) { p.next_id = 16; },
         "Invalid value: identity 16 is reused or out of range"},
        {"variable id of a mode", [](SampleParts& p) { p.variables[3] = p.variables.at(10); p.variables[3].name = "x"; },
         "Invalid value: identity 3 is reused or out of range"},
        {"collection id 0", [](SampleParts& p) { p.collections[0] = model::Collection{"Zero", {Mode{20, "M"}}}; p.next_id = 21; },
         "Invalid value: identity 0 is reused or out of range"},
        {"unnormalised collection name", [](SampleParts& p) { p.collections[1].name = " Theme"; },
         invalid_name(R"(" Theme")")},
        {"collection name with a period", [](SampleParts& p) { p.collections[4].name = "Brand.primary"; },
         invalid_name(R"("Brand.primary")")},
        {"collection name with a group", [](SampleParts& p) { p.collections[4].name = "Brand/Main"; },
         invalid_name(R"("Brand/Main")")},
        {"two collections named Theme", [](SampleParts& p) { p.collections[4].name = "Theme"; },
         invalid_name(R"("Theme")")},
        {"collection without modes", [](SampleParts& p) { p.collections[4].modes.clear(); },
         "A collection keeps at least one mode"},
        {"two modes named Light", [](SampleParts& p) { p.collections[1].modes[1].name = "Light"; },
         invalid_name(R"("Light")")},
        {"variable of a missing collection", [](SampleParts& p) { p.variables[6].collection = 99; },
         "Unknown collection 99"},
        {"unnormalised variable name", [](SampleParts& p) { p.variables[8].name = "spacing / md"; },
         invalid_name(R"("spacing / md")")},
        {"two variables named bg in one collection", [](SampleParts& p) { p.variables[8].name = "bg"; },
         invalid_name(R"("bg")")},
        {"same variable name in two collections", [](SampleParts& p) { p.variables[16].name = "bg"; }, ""},
        {"a mode without value", [](SampleParts& p) { p.variables[8].values.erase(3); },
         "Invalid value: variable 8 needs one value per mode"},
        {"a value for a foreign mode", [](SampleParts& p) { p.variables[8].values[5] = Value::number(1); },
         "Invalid value: variable 8 needs one value per mode"},
        {"stored negative zero", [](SampleParts& p) { p.variables[8].values[3] = Value::number(-0.0); },
         "Invalid value: unnormalized number"},
        {"stored infinity", [](SampleParts& p) { p.variables[8].values[3] = Value::number(INFINITY); },
         "Invalid value: numbers are finite, at most 1000000000 in magnitude"},
        {"long string", [](SampleParts& p) { p.variables[9].values[2] = Value::string(repeat("x", 10001)); },
         "Invalid value: strings are at most 10000 characters"},
        {"value of another kind", [](SampleParts& p) { p.variables[8].values[2] = Value::color(1); },
         "Expected a number value, found color"},
        {"alias to a missing variable", [](SampleParts& p) { p.variables[7].values[2] = Alias{99}; },
         "Unknown variable 99"},
        {"alias to another type", [](SampleParts& p) { p.variables[7].values[2] = Alias{8}; },
         "Expected a color value, found number"},
        {"alias cycle across modes and collections", [](SampleParts& p) { p.variables[6].values[5] = Alias{7}; },
         "A variable cannot refer to itself through aliases"},
        {"alias to itself", [](SampleParts& p) { p.variables[16].values[5] = Alias{16}; },
         "A variable cannot refer to itself through aliases"},
        {"two styles named alike", [](SampleParts& p) { p.styles[15].name = "Text/Body"; },
         invalid_name(R"("Text/Body")")},
        {"unnormalised style name", [](SampleParts& p) { p.styles[15].name = "Card shadow "; },
         invalid_name(R"("Card shadow ")")},
        {"unnormalised family", [](SampleParts& p) { std::get<TextStyle>(p.styles[13].value).font_family = " Inter"; },
         "Invalid value: unnormalized style"},
        {"stored negative zero shadow", [](SampleParts& p) { std::get<EffectStyle>(p.styles[15].value).shadow->x = -0.0f; },
         "Invalid value: unnormalized style"},
        {"font size 0", [](SampleParts& p) { std::get<TextStyle>(p.styles[13].value).font_size = 0; },
         "Invalid value: font sizes are positive, at most 10000"},
        {"font weight 1001", [](SampleParts& p) { std::get<TextStyle>(p.styles[14].value).font_weight = 1001; },
         "Invalid value: font weights are 1 to 1000"},
        {"paint style of a missing variable", [](SampleParts& p) { std::get<PaintStyle>(p.styles[12].value).variable = 99; },
         "Unknown variable 99"},
        {"paint style of a number variable", [](SampleParts& p) { std::get<PaintStyle>(p.styles[12].value).variable = 8; },
         "Expected a color value, found number"},
        {"empty node entry", [](SampleParts& p) { p.pages[3][1] = NodeBindings{}; }, "Invalid value: empty node entry"},
        {"field bound to a missing variable", [](SampleParts& p) { p.pages[1][10].fields[NamedField::Fill] = 99; },
         "Unknown variable 99"},
        {"field bound to another type", [](SampleParts& p) { p.pages[1][10].fields[NamedField::Width] = 7; },
         "Expected a number value, found color"},
        {"gradient position bound to a colour", [](SampleParts& p) {
             p.pages[1][10].fields[Field(model::GradientStop{model::PaintList::Fills, 0, 0, model::StopPart::Position})] = 6; },
         "Expected a number value, found color"},
        {"slot of a missing style", [](SampleParts& p) { p.pages[1][70].styles[StyleSlot::Stroke] = 99; },
         "Unknown style 99"},
        {"paint style in the text slot", [](SampleParts& p) { p.pages[1][70].styles[StyleSlot::Text] = 12; },
         "A paint style cannot apply as text"},
        {"text style in the fill slot", [](SampleParts& p) { p.pages[1][70].styles[StyleSlot::Fill] = 13; },
         "A text style cannot apply as fill"},
        {"fill by style and variable", [](SampleParts& p) { p.pages[1][70].fields[NamedField::Fill] = 7; },
         "Invalid value: a field is driven by both a style and a variable"},
        {"font size by text style and variable", [](SampleParts& p) { p.pages[1][70].fields[NamedField::FontSize] = 8; },
         "Invalid value: a field is driven by both a style and a variable"},
        {"stroke colour beside a fill style", [](SampleParts& p) { p.pages[1][70].fields[NamedField::StrokeColor] = 7; }, ""},
        {"mode of a missing collection", [](SampleParts& p) { p.pages[9][5].modes[99] = 2; }, "Unknown collection 99"},
        {"mode of another collection", [](SampleParts& p) { p.pages[9][5].modes[1] = 5; }, "Unknown mode 5"},
        {"mode that is a variable id", [](SampleParts& p) { p.pages[9][5].modes[4] = 6; }, "Unknown mode 6"},
        {"mode past every id", [](SampleParts& p) { p.pages[9][5].modes[4] = 500; }, "Unknown mode 500"},
        {"collections come before variables", [](SampleParts& p) {
             p.variables[8].values.erase(3);
             p.collections[4].name = "Theme"; },
         invalid_name(R"("Theme")")},
        {"cycles come before styles", [](SampleParts& p) {
             p.styles[15].name = "Text/Body";
             p.variables[16].values[5] = Alias{16}; },
         "A variable cannot refer to itself through aliases"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleParts parts = detail::sample_parts(true);
        c.change(parts);
        auto store = assemble(std::move(parts));
        if (c.message.empty()) {
            EXPECT_TRUE(store) << store.error().to_string();
        } else {
            ASSERT_FALSE(store);
            EXPECT_EQ(store.error().to_string(), c.message);
        }
    }
}

TEST(Validate, AnEmptyNodeEntryFailsAssemblyEvenBesideValidPages) {
    SampleParts parts = detail::sample_parts(false);
    parts.pages[50][7] = NodeBindings{};
    parts.next_id = 1;  // would fail later checks; the empty entry is found first
    auto store = assemble(std::move(parts));
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), VariableError::invalid_value("empty node entry"));
}

// The search of the rule as written: from each alias target, look for the aliasing variable.
bool cycle_by_search(const VariableMap& variables) {
    for (const auto& [id, variable] : variables) {
        for (const auto& [mode, value] : variable.values) {
            const auto* alias = std::get_if<Alias>(&value);
            if (!alias) continue;
            std::vector<Id> stack{alias->target};
            std::set<Id> visited;
            while (!stack.empty()) {
                Id at = stack.back();
                stack.pop_back();
                if (at == id) return true;
                if (!visited.insert(at).second) continue;
                auto found = variables.find(at);
                if (found == variables.end()) continue;
                for (const auto& [m, v] : found->second.values) {
                    if (const auto* next = std::get_if<Alias>(&v)) stack.push_back(next->target);
                }
            }
        }
    }
    return false;
}

TEST(Validate, CycleCheckAgreesWithThePerAliasSearch) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        int cycles = 0;
        for (int round = 0; round < 400; ++round) {
            SCOPED_TRACE(::testing::Message() << "round " << round);
            const int mode_count = 1 + static_cast<int>(random() % 3);
            const int variable_count = 1 + static_cast<int>(random() % 10);
            model::Collection collection{"C", {}};
            for (int m = 0; m < mode_count; ++m) collection.modes.push_back(Mode{Id(2 + m), fmt::format("M{}", m)});
            VariableMap variables;
            const Id first = 2 + mode_count;
            for (int v = 0; v < variable_count; ++v) {
                Variable variable{fmt::format("v{}", v), 1, ValueType::Color, {}};
                for (const Mode& mode : collection.modes) {
                    // Mostly literal values, so that both acyclic chains and cycles are common.
                    if (random() % 3 == 0) {
                        variable.values[mode.id] = Value::color(0);
                    } else {
                        variable.values[mode.id] = Alias{first + random() % variable_count};
                    }
                }
                variables[first + v] = std::move(variable);
            }
            const bool expected = cycle_by_search(variables);
            cycles += expected ? 1 : 0;
            auto store = Variables::from_parts({{1, collection}}, variables, {}, {}, first + variable_count);
            if (expected) {
                ASSERT_FALSE(store);
                EXPECT_EQ(store.error(), VariableErrorKind::AliasCycle);
            } else {
                EXPECT_TRUE(store) << store.error().to_string();
            }
        }
        // Both outcomes must have been exercised for the comparison to mean anything.
        EXPECT_GT(cycles, 40);
        EXPECT_LT(cycles, 360);
    }
}

TEST(Validate, ALongAliasChainIsNoCycle) {
    // Deep enough that a recursive walk would be at risk; the check has no recursion.
    constexpr int length = 20000;
    VariableMap variables;
    for (int i = 0; i < length; ++i) {
        Id id = 3 + static_cast<Id>(i);
        model::ModeValue value = i + 1 < length ? model::ModeValue(Alias{id + 1}) : model::ModeValue(Value::number(1));
        variables[id] = Variable{fmt::format("n{}", i), 1, ValueType::Number, {{2, value}}};
    }
    model::Collection collection{"C", {Mode{2, "M"}}};
    auto store = Variables::from_parts({{1, collection}}, variables, {}, {}, 3 + length);
    EXPECT_TRUE(store);
    variables.rbegin()->second.values[2] = Alias{3};
    auto closed = Variables::from_parts({{1, collection}}, std::move(variables), {}, {}, 3 + length);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), VariableErrorKind::AliasCycle);
}

TEST(Validate, SizeOfExactlyTheCapacityPassesTheSizeCheckAndOneMoreIsFull) {
    // The cheapest entries are modes: one collection with capacity - 1 of them. Its name breaks the
    // next check, so an InvalidName shows that the size check passed without validating every mode.
    model::Collection collection{"C.1", {}};
    collection.modes.reserve(capacity - 1);
    for (Id mode = 2; mode <= capacity; ++mode) collection.modes.push_back(Mode{mode, std::to_string(mode)});
    CollectionMap collections;
    collections[1] = std::move(collection);
    auto at_capacity = Variables::from_parts(collections, {}, {}, {}, capacity + 1);
    ASSERT_FALSE(at_capacity);
    EXPECT_EQ(at_capacity.error(), VariableError::invalid_name("C.1"));

    NodeBindings moded;
    moded.modes[1] = 2;
    auto over = Variables::from_parts(std::move(collections), {}, {}, {{1, {{1, moded}}}}, capacity + 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().to_string(), "The variable store is full");
}

}  // namespace
}  // namespace vorlin_variables::store
