// Design-token import and export: the readers of token values, the import's steps, skipped tokens and
// failures, export's layout, and export followed by import.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vorlin_variables/detail/test_support.hpp"
#include "vorlin_variables/import.hpp"
#include "vorlin_variables/json.hpp"
#include "vorlin_variables/resolve.hpp"
#include "vorlin_variables/tokens.hpp"

namespace {

using namespace vorlin_variables;
using import::ImportSummary;
using model::Alias;
using model::EffectStyle;
using model::Id;
using model::LetterSpacing;
using model::LineHeight;
using model::ModeValue;
using model::PaintStyle;
using model::StyleShadow;
using model::TextStyle;
using model::Value;
using model::ValueType;
using store::Variables;
using tokens::Json;

constexpr model::Color rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return r | g << 8 | b << 16 | a << 24; }

Json read(std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed.value_or(Json());
}

ImportSummary imported(Variables& store, std::string_view text) {
    auto result = import::import(store, text);
    EXPECT_TRUE(result) << result.error().to_string();
    return result.value_or(ImportSummary{});
}

const model::Variable& variable_at(const Variables& store, std::string_view path) {
    auto id = store.variable_by_path(path);
    EXPECT_TRUE(id) << path;
    static const model::Variable none;
    return id ? *store.variable(*id) : none;
}

Value first_value(const Variables& store, std::string_view path) {
    const auto& v = variable_at(store, path);
    return v.values.empty() ? Value() : std::get<Value>(v.values.begin()->second);
}

TEST(TokenValues, Readers) {
    EXPECT_EQ(import::parse_hex_color(" #f00 "), rgba(255, 0, 0));
    EXPECT_EQ(import::parse_hex_color("#00ff0080"), rgba(0, 255, 0, 128));
    EXPECT_EQ(import::parse_hex_color("#F0F8"), rgba(255, 0, 255, 136));
    EXPECT_EQ(import::parse_hex_color("#ff00"), rgba(255, 255, 0, 0));
    EXPECT_EQ(import::parse_hex_color("#ff000"), std::nullopt);
    EXPECT_EQ(import::parse_hex_color("#gg0000"), std::nullopt);
    EXPECT_EQ(import::parse_hex_color("ff0000"), std::nullopt);

    EXPECT_EQ(import::read_color(read(R"({"colorSpace": "srgb", "components": [1, 0, 0], "alpha": 0.5})")), rgba(255, 0, 0, 128));
    EXPECT_EQ(import::read_color(read(R"({"hex": "#00ff0080"})")), rgba(0, 255, 0));
    EXPECT_EQ(import::read_color(read(R"({"components": [1, "none", 0]})")), std::nullopt);
    EXPECT_TRUE(import::read_color(read(R"({"colorSpace": "display-p3", "components": [1, "none", 0]})")));
    EXPECT_EQ(import::read_color(read(R"({"components": [1, 0], "hex": "#0000ff"})")), rgba(0, 0, 255));
    EXPECT_EQ(import::read_color(read("12")), std::nullopt);
    EXPECT_EQ(import::read_color(read("\"hsl(120 100% 50%)\"")), rgba(0, 255, 0));
    EXPECT_EQ(import::read_color(read("\"color-mix(in srgb, #ff0000, #0000ff)\"")), rgba(128, 0, 128));

    struct Number {
        const char* input;
        std::optional<double> dimension;
        std::optional<double> duration;
    };
    const Number numbers[] = {
        {"4", 4, 4},
        {R"("16px")", 16, std::nullopt},
        {R"(" 1.5rem ")", 24, std::nullopt},
        {R"({"value": 2, "unit": "em"})", 32, 2},
        {R"({"value": 3})", 3, 3},
        {R"("10%")", std::nullopt, std::nullopt},
        {R"("1e3px")", std::nullopt, std::nullopt},
        {R"("200ms")", std::nullopt, 200},
        {R"("0.2s")", std::nullopt, 200},
        {R"("200")", 200, std::nullopt},
        {R"("px")", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.input);
        EXPECT_EQ(import::read_dimension(read(n.input)), n.dimension);
        EXPECT_EQ(import::read_duration(read(n.input)), n.duration);
    }
    EXPECT_EQ(import::read_font_weight(read(R"("Semi Bold")")), 600);
    EXPECT_EQ(import::read_font_weight(read(R"("EXTRA_BOLD")")), 800);
    EXPECT_EQ(import::read_font_weight(read(R"("extra-bold")")), 800);
    EXPECT_EQ(import::read_font_weight(read(R"("boldest")")), std::nullopt);

    EXPECT_EQ(import::parse_reference(read(R"(" { Brand . primary } ")")), (std::vector<std::string>{"Brand", "primary"}));
    EXPECT_EQ(import::parse_reference(read(R"("{}")")), std::nullopt);
    EXPECT_EQ(import::parse_reference(read(R"("{a..b}")")), std::nullopt);
    EXPECT_EQ(import::parse_reference(read(R"("{a. .b}")")), std::nullopt);
}

TEST(TokenValues, NestedColorMixStopsAtTheLimit) {
    auto nest = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "color-mix(in srgb, ";
        text += "#ff0000";
        for (int i = 0; i < levels; ++i) text += ", #0000ff 0%)";
        return text;
    };
    EXPECT_EQ(import::resolve_token_color(nest(128)), rgba(255, 0, 0));
    EXPECT_EQ(import::resolve_token_color(nest(129)), std::nullopt);
    EXPECT_EQ(import::resolve_token_color(nest(10000)), std::nullopt);
    // Deep but not mix: refused without a walk per level.
    EXPECT_EQ(import::resolve_token_color(std::string(100000, '(') + std::string(100000, ')')), std::nullopt);

    Variables store;
    const std::string file = R"({"C": {"deep": {"$type": "color", "$value": ")" + nest(129) +
                             R"("}, "ok": {"$type": "color", "$value": ")" + nest(3) + R"("}}})";
    const auto summary = imported(store, file);
    EXPECT_EQ(summary.skipped, std::vector<std::string>{"C/deep: a value is not a color"});
    EXPECT_EQ(summary.variables_created, 1u);
}

TEST(TokenImport, CollectionsModesAndCounts) {
    Variables store;
    const char* brand = R"({"Colors": {"brand": {"$type": "color", "$value": "#ff0000"}}})";
    auto first = imported(store, brand);
    EXPECT_EQ(first, (ImportSummary{{}, 1, 0, 1, 0, 0}));
    EXPECT_EQ(store.collection(*store.collection_named("Colors"))->modes.front().name, "Default");
    EXPECT_EQ(first_value(store, "Colors/brand"), Value::color(rgba(255, 0, 0)));
    EXPECT_EQ(imported(store, brand), (ImportSummary{{}, 0, 0, 0, 1, 0}));

    EXPECT_EQ(imported(store, "{}"), ImportSummary{});

    Variables themed;
    const auto summary = imported(themed, R"({"Theme": {
        "$extensions": {"app.orrel.tokens": {"modes": ["Light", "Dark"]}},
        "bg": {"$type": "color", "$value": "#ffffff", "$extensions": {"app.orrel.tokens": {"modes": {"Dark": "#000000"}}}}}})");
    EXPECT_EQ(summary, (ImportSummary{{}, 1, 1, 1, 0, 0}));
    const auto& theme = *themed.collection(*themed.collection_named("Theme"));
    ASSERT_EQ(theme.modes.size(), 2u);
    EXPECT_EQ(theme.modes[0].name, "Light");
    const auto& bg = variable_at(themed, "Theme/bg");
    EXPECT_EQ(bg.values.at(theme.modes[0].id), ModeValue(Value::color(rgba(255, 255, 255))));
    EXPECT_EQ(bg.values.at(theme.modes[1].id), ModeValue(Value::color(rgba(0, 0, 0))));

    // An existing collection gains the mode it lacks; the older extension keys are read too.
    const auto more = imported(themed, R"({"Theme": {"fg": {"$type": "color", "$value": "#111111"}},
        "Other": {"$extensions": {"dev.vorlin.variables": {"modes": ["A", "B"]}}}})");
    EXPECT_EQ(more.modes_added, 2u);
    EXPECT_EQ(themed.collection(*themed.collection_named("Theme"))->modes.back().name, "Default");
    EXPECT_EQ(themed.collection(*themed.collection_named("Other"))->modes.size(), 2u);

    // A group key with spaces around it names the collection by its trimmed form.
    Variables spaced;
    imported(spaced, R"({" Spaced ": {"x": {"$type": "number", "$value": 3}}})");
    EXPECT_EQ(first_value(spaced, "Spaced/x"), Value::number(3));

    Variables top;
    imported(top, R"({"radius": {"$type": "number", "$value": 4}})");
    EXPECT_EQ(first_value(top, "Tokens/radius"), Value::number(4));
    EXPECT_EQ(top.collection(*top.collection_named("Tokens"))->modes.front().name, "Default");
}

TEST(TokenImport, TypesValuesAndSkippedTokens) {
    Variables store;
    const auto summary = imported(store, R"({"Colors": {
        "$type": "color",
        "brand": {"$value": "#ff0000"},
        "size": {"$type": "dimension", "$value": "16px"},
        "elevation": {"$type": "shadow", "$value": {}},
        "later": {"$value": "{Later.target}"},
        "bad": {"$value": 12},
        "ping": {"$type": null, "$value": 5}
      },
      "Sizes": {
        "rem": {"$type": "dimension", "$value": "1.5rem"},
        "em": {"$type": "number", "$value": {"value": 2, "unit": "em"}},
        "pct": {"$type": "number", "$value": "10%"},
        "ms": {"$type": "duration", "$value": "200ms"},
        "s": {"$type": "duration", "$value": "0.2s"},
        "plain": {"$type": "duration", "$value": "200"},
        "weight": {"$type": "fontWeight", "$value": "Semi Bold"},
        "family": {"$type": "fontFamily", "$value": ["Inter", 3, "sans-serif"]},
        "a": {"$value": "{Sizes.b}"},
        "b": {"$value": "{Sizes.a}"},
        "flag": {"$type": "boolean", "$value": "yes"}
      },
      "Later": {"target": {"$type": "color", "$value": "#00ff00"}}})");
    EXPECT_EQ(summary.skipped, (std::vector<std::string>{
                                   "Colors/elevation: a shadow token is not a variable type",
                                   "Sizes/a: no $type",
                                   "Sizes/b: no $type",
                                   "Colors/bad: a value is not a color",
                                   "Colors/ping: a value is not a color",
                                   "Sizes/pct: a value is not a number",
                                   "Sizes/plain: a value is not a number",
                                   "Sizes/flag: a value is not a boolean",
                               }));
    EXPECT_EQ(first_value(store, "Colors/size"), Value::number(16));
    EXPECT_EQ(first_value(store, "Sizes/rem"), Value::number(24));
    EXPECT_EQ(first_value(store, "Sizes/em"), Value::number(32));
    EXPECT_EQ(first_value(store, "Sizes/ms"), Value::number(200));
    EXPECT_EQ(first_value(store, "Sizes/s"), Value::number(200));
    EXPECT_EQ(first_value(store, "Sizes/weight"), Value::number(600));
    EXPECT_EQ(first_value(store, "Sizes/family"), Value::string("Inter, sans-serif"));
    // Typed from a token later in the file, and an alias to it.
    const auto& later = variable_at(store, "Colors/later");
    EXPECT_EQ(later.type, ValueType::Color);
    EXPECT_EQ(later.values.begin()->second, ModeValue(Alias{*store.variable_by_path("Later/target")}));
    EXPECT_TRUE(store.validate());

    // A token whose variable exists with another type is skipped.
    const auto again = imported(store, R"({"Colors": {"brand": {"$type": "number", "$value": 1}}})");
    EXPECT_EQ(again.skipped, std::vector<std::string>{"Colors/brand: exists as a color variable"});
}

TEST(TokenImport, TypesThroughChainsInAnyOrder) {
    // Untyped tokens that refer along a chain written backwards: each round types one more link.
    std::string file = R"({"C": {)";
    const int length = 50;
    for (int i = 0; i < length; ++i) file += "\"t" + std::to_string(i) + "\": {\"$value\": \"{C.t" + std::to_string(i + 1) + "}\"},";
    file += "\"t" + std::to_string(length) + "\": {\"$type\": \"number\", \"$value\": 7}}}";
    Variables store;
    const auto summary = imported(store, file);
    EXPECT_TRUE(summary.skipped.empty());
    EXPECT_EQ(summary.variables_created, static_cast<std::uint64_t>(length + 1));
    EXPECT_EQ(resolve::resolve_variable(store, *store.variable_by_path("C/t0"), {}), Value::number(7));

    // A reference of three names tries the collection named by the first two first (only a store
    // built raw can have a collection name with a period).
    Variables raw;
    raw.collections_mut()[1] = model::Collection{"A.B", {model::Mode{2, "M"}}};
    raw.collections_mut()[3] = model::Collection{"A", {model::Mode{4, "M"}}};
    raw.variables_mut()[5] = model::Variable{"B/c", 3, ValueType::Number, {{4, Value::number(2)}}};
    EXPECT_EQ(import::find_variable(raw, {"A", "B", "c"}), Id{5});
    raw.variables_mut()[6] = model::Variable{"c", 1, ValueType::Number, {{2, Value::number(1)}}};
    EXPECT_EQ(import::find_variable(raw, {"A", "B", "c"}), Id{6});
    EXPECT_EQ(import::find_variable(raw, {"c"}), std::nullopt);
}

TEST(TokenImport, FailuresLeaveTheStoreAsItWas) {
    Variables store;
    imported(store, R"({"Colors": {"brand": {"$type": "color", "$value": "#ff0000"}}})");
    const Variables before = store;
    struct Case {
        const char* name;
        std::string file;
        std::string message;
        import::ImportError::Kind kind;
    };
    const Case cases[] = {
        {"not JSON", "{", "expected '\"' at byte 1", import::ImportError::Kind::NotTokens},
        {"an array root", "[]", "the root is not an object", import::ImportError::Kind::NotTokens},
        {"a missing reference", R"({"Colors": {"x": {"$type": "color", "$value": "{Colors.missing}"}}})",
         "The reference {Colors.missing} names no variable", import::ImportError::Kind::Reference},
        {"a cycle", R"({"C": {"a": {"$type": "number", "$value": "{C.b}"}, "b": {"$type": "number", "$value": "{C.a}"}}})",
         "The reference {C.a} forms a cycle", import::ImportError::Kind::Reference},
        {"an alias to another type", R"({"C": {"n": {"$type": "number", "$value": "{Colors.brand}"}}})",
         "Expected a number value, found color", import::ImportError::Kind::Store},
        {"a group name with a period", R"({"A.B": {"c": {"$type": "number", "$value": 1}}})",
         "Invalid name \"A.B\": names are 1 to 256 characters on one line, without braces or periods, groups separated by /",
         import::ImportError::Kind::Store},
        {"a number out of range", R"({"C": {"n": {"$type": "number", "$value": 1e10}}})",
         "Invalid value: numbers are finite, at most 1000000000 in magnitude", import::ImportError::Kind::Store},
        {"a style changing kind", R"j({"Styles": {"s": {"$type": "color", "$value": "#fff"}}, "Styles (2)": {"s": {"$type": "shadow", "$value": {}}}})j",
         "Invalid value: a paint style stays a paint style", import::ImportError::Kind::Store},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variables copy = store;
        auto result = import::import(copy, c.file);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().to_string(), c.message);
        EXPECT_EQ(result.error().kind(), c.kind);
        EXPECT_EQ(copy, before);
    }
}

// Aliases are set in file order, each checked against the aliases already there: replacing an alias
// before setting the one that would have closed a cycle through it succeeds, the other order fails.
TEST(TokenImport, AliasCyclesFollowTheFileOrder) {
    Variables store;
    imported(store, R"({"C": {"a": {"$type": "number", "$value": "{C.b}"}, "b": {"$type": "number", "$value": 1},
                              "c": {"$type": "number", "$value": 2}}})");
    Variables replaced_first = store;
    imported(replaced_first, R"({"C": {"a": {"$type": "number", "$value": "{C.c}"}, "b": {"$type": "number", "$value": "{C.a}"}}})");
    EXPECT_EQ(resolve::resolve_variable(replaced_first, *replaced_first.variable_by_path("C/b"), {}), Value::number(2));
    Variables closing_first = store;
    auto failed = import::import(closing_first, R"({"C": {"b": {"$type": "number", "$value": "{C.a}"}, "a": {"$type": "number", "$value": "{C.c}"}}})");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "The reference {C.a} forms a cycle");
    EXPECT_EQ(closing_first, store);
    // A long chain closed by its last alias names that alias.
    std::string chain = R"({"D": {)";
    for (int i = 99; i > 0; --i) chain += "\"t" + std::to_string(i) + "\": {\"$value\": \"{D.t" + std::to_string(i - 1) + "}\"},";
    chain += R"("t0": {"$type": "number", "$value": "{D.t50}"}}})";
    auto cycle = import::import(store, chain);
    ASSERT_FALSE(cycle);
    EXPECT_EQ(cycle.error().to_string(), "The reference {D.t50} forms a cycle");
}

TEST(TokenImport, Styles) {
    Variables store;
    const auto summary = imported(store, R"j({
      "Colors": {"brand": {"$type": "color", "$value": "#ff0000"}},
      "Styles": {
        "Heading": {"$type": "typography", "$value": {"fontFamily": "Inter", "fontWeight": "bold", "fontSize": "24px", "lineHeight": 1.2}},
        "Body": {"$type": "typography", "$value": {"fontFamily": ["Inter", "sans-serif"], "fontSize": 16, "lineHeight": "20px", "letterSpacing": "1px"}},
        "Soft": {"$value": {"offsetY": 4, "blur": 8}},
        "Blur": {"$extensions": {"app.orrel.tokens": {"layerBlur": 6}}},
        "Brand": {"$type": "color", "$value": "{Colors.brand}"},
        "Plain": {"$type": "color", "$value": "#0000ff"},
        "Group": {"$type": "typography", "Child": {"$value": {"blur": 2}}},
        "Gradient": {"$type": "gradient", "$value": []},
        "Missing": {"$type": "color", "$value": "{Colors.nothing}"}
      },
      "Styles (2)": {"Odd": {"$type": "gradient", "$value": []}}})j");
    EXPECT_EQ(summary.skipped, (std::vector<std::string>{"Styles/Gradient: not a paint, text or effect style",
                                                          "Styles/Missing: not a paint, text or effect style",
                                                          "Styles/Odd: not a paint, text or effect style"}));
    EXPECT_EQ(summary.styles, 7u);
    auto style = [&](std::string_view name) { return store.style(*store.style_named(name))->value; };
    EXPECT_EQ(style("Heading"), model::StyleValue(TextStyle{"Inter", 700, 24, LineHeight::percent(120), LetterSpacing::pixels(0)}));
    EXPECT_EQ(style("Body"), model::StyleValue(TextStyle{"Inter", 400, 16, LineHeight::pixels(20), LetterSpacing::pixels(1)}));
    EXPECT_EQ(style("Soft"), model::StyleValue(EffectStyle{StyleShadow{0, 4, 8, 0, 0x40000000u}, std::nullopt}));
    EXPECT_EQ(style("Blur"), model::StyleValue(EffectStyle{std::nullopt, 6.0f}));
    EXPECT_EQ(style("Brand"), model::StyleValue(PaintStyle{rgba(255, 0, 0), *store.variable_by_path("Colors/brand")}));
    EXPECT_EQ(style("Plain"), model::StyleValue(PaintStyle{rgba(0, 0, 255), std::nullopt}));
    EXPECT_EQ(style("Group/Child"), model::StyleValue(EffectStyle{StyleShadow{0, 0, 2, 0, 0x40000000u}, std::nullopt}));

    Variables moded;
    imported(moded, R"({"Styles": {"$extensions": {"app.orrel.tokens": {"modes": ["A"]}}, "x": {"$type": "number", "$value": 1}}})");
    EXPECT_TRUE(moded.variable_by_path("Styles/x")) << "a styles group with modes is a collection";
}

// A store with two modes, aliases, the three style kinds and a collection named Styles.
Variables round_trip_store() {
    Variables store;
    auto [colors, light] = *store.create_collection("Colors");
    EXPECT_TRUE(store.rename_mode(colors, light, "Light"));
    const Id dark = *store.add_mode(colors, "Dark");
    const Id primary = *store.create_variable(colors, "brand/primary", ValueType::Color, Value::color(rgba(255, 0, 0)));
    EXPECT_TRUE(store.set_value(primary, dark, Value::color(rgba(0, 0, 0))));
    const Id accent = *store.create_variable(colors, "accent", ValueType::Color, Value::color(rgba(18, 52, 86, 64)));
    EXPECT_TRUE(store.set_value(accent, dark, Alias{primary}));
    auto [styles, styles_mode] = *store.create_collection("Styles");
    const Id gap = *store.create_variable(styles, "gap", ValueType::Number, Value::number(0.5));
    const Id label = *store.create_variable(styles, "label", ValueType::String, Value::string("Hello \"world\""));
    const Id shown = *store.create_variable(styles, "shown", ValueType::Boolean, Value::boolean(false));
    const Id ref = *store.create_variable(styles, "ref", ValueType::Number, {});
    EXPECT_TRUE(store.set_value(ref, styles_mode, Alias{gap}));
    EXPECT_TRUE(store.create_style("Fill/Brand", PaintStyle{rgba(1, 2, 3), primary}));
    EXPECT_TRUE(store.create_style("Fill/Plain", PaintStyle{rgba(128, 64, 1, 200), std::nullopt}));
    EXPECT_TRUE(store.create_style("Text/Body", TextStyle{"Inter", 400, 16, LineHeight::pixels(24), LetterSpacing::pixels(1.5)}));
    EXPECT_TRUE(store.create_style("Text/Auto", TextStyle{"Inter", 700, 20, LineHeight::automatic(), LetterSpacing::pixels(0)}));
    EXPECT_TRUE(store.create_style("Text/Pct", TextStyle{"Mono", 300, 10, LineHeight::percent(150), LetterSpacing::pixels(-0.5)}));
    EXPECT_TRUE(store.create_style("Shadow", EffectStyle{StyleShadow{0, 4, 12, -2, rgba(0, 0, 0, 64)}, 8.0f}));
    EXPECT_TRUE(store.create_style("Blur only", EffectStyle{std::nullopt, 6.0f}));
    (void)label;
    (void)shown;
    return store;
}

TEST(TokenExport, Layout) {
    EXPECT_EQ(Json::pretty(tokens::export_tokens(Variables{}, std::nullopt)), "{}\n");
    const Variables store = round_trip_store();
    const Json doc = tokens::export_tokens(store, std::nullopt);
    const Json& colors = *doc.member("Colors");
    EXPECT_EQ(*colors.member("$extensions"), read(R"({"app.orrel.tokens": {"modes": ["Light", "Dark"], "exportedMode": "Light"}})"));
    const Json& primary = *colors.member("brand")->member("primary");
    EXPECT_EQ(primary, read(R"({"$type": "color",
        "$value": {"colorSpace": "srgb", "components": [1, 0, 0], "alpha": 1, "hex": "#ff0000"},
        "$extensions": {"app.orrel.tokens": {"modes": {
          "Light": {"colorSpace": "srgb", "components": [1, 0, 0], "alpha": 1, "hex": "#ff0000"},
          "Dark": {"colorSpace": "srgb", "components": [0, 0, 0], "alpha": 1, "hex": "#000000"}}}}})"));
    EXPECT_EQ(*colors.member("accent")->member("$value"),
              read(R"({"colorSpace": "srgb", "components": [0.0706, 0.2039, 0.3373], "alpha": 0.251, "hex": "#123456"})"));
    const Json dark = tokens::export_tokens(store, "Dark");
    EXPECT_EQ(*dark.member("Colors")->member("accent")->member("$value"), Json("{Colors.brand.primary}"));
    EXPECT_EQ(*dark.member("Colors")->member("$extensions")->member("app.orrel.tokens")->member("exportedMode"), Json("Dark"));
    EXPECT_EQ(*tokens::export_tokens(store, "Nope").member("Colors")->member("$extensions"),
              *colors.member("$extensions"));
    EXPECT_EQ(*doc.member("Styles")->member("gap")->member("$value"), Json(0.5));

    // Styles go under the first name no collection has.
    const Json& styles = *doc.member("Styles (2)");
    EXPECT_EQ(*styles.member("Text")->member("Body")->member("$value"),
              read(R"({"fontFamily": "Inter", "fontWeight": 400, "fontSize": {"value": 16, "unit": "px"},
                       "lineHeight": 1.5, "letterSpacing": {"value": 1.5, "unit": "px"}})"));
    EXPECT_EQ(*styles.member("Text")->member("Auto")->member("$extensions"), read(R"({"app.orrel.tokens": {"lineHeight": "auto"}})"));
    EXPECT_EQ(styles.member("Text")->member("Auto")->member("$value")->member("lineHeight"), nullptr);
    EXPECT_EQ(*styles.member("Blur only"), read(R"({"$extensions": {"app.orrel.tokens": {"layerBlur": {"value": 6, "unit": "px"}}}})"));
    EXPECT_EQ(*styles.member("Fill")->member("Brand")->member("$value"), Json("{Colors.brand.primary}"));
    Variables pct = store;
    ASSERT_TRUE(pct.update_style(*pct.style_named("Text/Pct"), TextStyle{"Mono", 300, 16, LineHeight::percent(150), LetterSpacing::percent(5)}));
    const Json pct_doc = tokens::export_tokens(pct, std::nullopt);
    EXPECT_EQ(*pct_doc.member("Styles (2)")->member("Text")->member("Pct")->member("$value")->member("letterSpacing"),
              read(R"({"value": 0.8, "unit": "px"})"));
    Variables two = store;
    ASSERT_TRUE(two.create_collection("Styles (2)"));
    EXPECT_TRUE(tokens::export_tokens(two, std::nullopt).member("Styles (3)"));

    // A followed variable that is gone: the paint style writes its own colour.
    Variables gone = store;
    ASSERT_TRUE(gone.delete_variable(*gone.variable_by_path("Colors/brand/primary")));
    EXPECT_EQ(*tokens::export_tokens(gone, std::nullopt).member("Styles (2)")->member("Fill")->member("Brand")->member("$value"),
              read(R"({"colorSpace": "srgb", "components": [1, 0, 0], "alpha": 1, "hex": "#ff0000"})"));
}

TEST(TokenExport, NamesThatRunIntoATokensMembersAreLeftOut) {
    Variables store;
    auto [c, m] = *store.create_collection("C");
    ASSERT_TRUE(store.create_variable(c, "a", ValueType::Number, Value::number(1)));
    ASSERT_TRUE(store.create_variable(c, "a/$type/x", ValueType::Number, Value::number(2)));
    ASSERT_TRUE(store.create_variable(c, "n", ValueType::Number, Value::number(3)));
    ASSERT_TRUE(store.create_variable(c, "n/$value/y", ValueType::Number, Value::number(4)));
    ASSERT_TRUE(store.create_variable(c, "n/$extensions", ValueType::Number, Value::number(5)));
    ASSERT_TRUE(store.create_style("s/$value/y", PaintStyle{}));
    ASSERT_TRUE(store.create_style("s", PaintStyle{}));
    ASSERT_TRUE(store.create_style("t", PaintStyle{}));
    ASSERT_TRUE(store.create_style("t/$type", PaintStyle{}));
    const Json doc = tokens::export_tokens(store, std::nullopt);
    const Json& group = *doc.member("C");
    EXPECT_EQ(*group.member("a")->member("$type"), Json("number"));
    EXPECT_EQ(*group.member("n")->member("$value"), Json(3));
    EXPECT_EQ(*doc.member("Styles")->member("s")->member("$type"), Json("color"));
    EXPECT_EQ(*doc.member("Styles")->member("t")->member("$type"), Json("color"));
    std::string text;
    Json::write(doc, text, 0);
    EXPECT_TRUE(json::parse(text));
}

// Export, then import into an empty store: the same collections, modes, variables, aliases and styles,
// with a pixel line height coming back as a percentage.
TEST(TokenExport, ImportReadsBackWhatExportWrites) {
    const Variables store = round_trip_store();
    std::string text;
    Json::write(tokens::export_tokens(store, std::nullopt), text, 0);
    text += '\n';
    Variables back;
    const auto summary = imported(back, text);
    EXPECT_TRUE(summary.skipped.empty()) << ::testing::PrintToString(summary.skipped);
    EXPECT_EQ(summary.collections_created, 2u);
    EXPECT_EQ(summary.styles, 7u);
    ASSERT_TRUE(back.validate());
    for (const auto& [id, variable] : store.variables()) {
        SCOPED_TRACE(variable.name);
        const auto path = *store.variable_path(id);
        const auto other = back.variable_by_path(path);
        ASSERT_TRUE(other);
        const auto& copy = *back.variable(*other);
        EXPECT_EQ(copy.type, variable.type);
        const auto& modes = store.collection(variable.collection)->modes;
        const auto& other_modes = back.collection(copy.collection)->modes;
        ASSERT_EQ(modes.size(), other_modes.size());
        for (std::size_t k = 0; k < modes.size(); ++k) {
            EXPECT_EQ(modes[k].name, other_modes[k].name);
            const auto& a = variable.values.at(modes[k].id);
            const auto& b = copy.values.at(other_modes[k].id);
            if (const auto* alias = std::get_if<Alias>(&a)) {
                ASSERT_TRUE(std::holds_alternative<Alias>(b));
                EXPECT_EQ(back.variable_path(std::get<Alias>(b).target), store.variable_path(alias->target));
            } else {
                EXPECT_EQ(a, b);
            }
        }
    }
    ASSERT_EQ(back.styles().size(), store.styles().size());
    for (const auto& [id, style] : store.styles()) {
        SCOPED_TRACE(style.name);
        const auto other = back.style_named(style.name);
        ASSERT_TRUE(other);
        model::StyleValue expected = style.value;
        if (auto* text_style = std::get_if<TextStyle>(&expected); text_style && text_style->line_height.kind == LineHeight::Kind::Pixels) {
            text_style->line_height = LineHeight::percent(text_style->line_height.value / text_style->font_size * 100);
        }
        if (auto* paint = std::get_if<PaintStyle>(&expected); paint && paint->variable) {
            paint->variable = back.variable_by_path(*store.variable_path(*paint->variable));
            paint->color = *std::get<Value>(store.variable(*std::get<PaintStyle>(style.value).variable)->values.begin()->second).if_color();
        }
        EXPECT_EQ(back.style(*other)->value, expected);
    }
    EXPECT_EQ(back.collection(*back.collection_named("Styles"))->modes.size(), 1u);

    // Importing it again over itself changes nothing but counts updates.
    Variables again = back;
    const auto second = imported(again, text);
    EXPECT_EQ(second.variables_updated, store.variables().size());
    EXPECT_EQ(again.variables(), back.variables());
    EXPECT_EQ(again.styles(), back.styles());
}

}  // namespace
