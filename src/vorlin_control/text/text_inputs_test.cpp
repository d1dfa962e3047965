// Text inputs: both record forms, the words, the untagged unions and their single messages, the
// skipping records, the features map, the encoders a text style is written with, the schema
// definitions, and random round trips.
#include "vorlin_control/text/text_inputs.hpp"

#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_control/testing/record_test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/schema/schema.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::text {
namespace {

using vorlin_json::record::kinds::map;
using vorlin_json::record::kinds::rec;
using vorlin_json::value::Value;
using feature_map = map<rec<FeatureValue>>;

using test_support::compact;
using test_support::decode_as;
using test_support::decode_kind;
using test_support::encode;
using test_support::failure_of;

// One decoding failure per row, for any of the types here.
struct Row {
    std::string (*decode)(std::string_view);
    const char* input;
    const char* message;
};

TEST(TextInputs, ExactFailures) {
    const Row rows[] = {
        {failure_of<ParagraphIndentInput>, R"({"size":12,"first":null})", "invalid type: null, expected a boolean"},
        {failure_of<ParagraphIndentInput>, "[12,true,1]", "invalid length 3, expected 2 elements in sequence"},
        {failure_of<ParagraphIndentInput>, "[]", "invalid length 0, expected struct ParagraphIndentInput with 2 elements"},
        {failure_of<ParagraphIndentInput>, R"({"first":true})", "missing field `size`"},
        {failure_of<ParagraphIndentInput>, R"({"size":1,"indent":2})", "unknown field `indent`, expected `size` or `first`"},
        {failure_of<ParagraphIndentInput>, "12", "invalid type: integer `12`, expected struct ParagraphIndentInput"},
        {failure_of<ListInput>, R"({"marker":"bullet","start":1.0})", "invalid type: floating point `1.0`, expected u32"},
        {failure_of<ListInput>, R"({"marker":"bullet","start":-1})", "invalid value: integer `-1`, expected u32"},
        {failure_of<ListInput>, R"({"marker":"bullet","start":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {failure_of<ListInput>, "[]", "invalid length 0, expected struct ListInput with 4 elements"},
        {failure_of<ListInput>, R"(["none",1,1,1,1])", "invalid length 5, expected 4 elements in sequence"},
        {failure_of<ListInput>, R"({"indent":1})", "missing field `marker`"},
        {failure_of<ListInput>, R"({"marker":"x","style":1})", "unknown field `style`, expected one of `marker`, `indent`, `start`, `gap`"},
        {failure_of<ListInput>, R"({"marker":"x","marker":"y"})", "duplicate field `marker`"},
        {failure_of<ListInput>, "null", "invalid type: null, expected struct ListInput"},
        {failure_of<DropCapInput>, R"({"lines":256})", "invalid value: integer `256`, expected u8"},
        {failure_of<DropCapInput>, R"({"lines":2.5})", "invalid type: floating point `2.5`, expected u8"},
        {failure_of<DropCapInput>, R"({"lines":null})", "invalid type: null, expected u8"},
        {failure_of<DropCapInput>, R"({"lines":3,"weight":70000})", "invalid value: integer `70000`, expected u16"},
        {failure_of<DropCapInput>, R"({"lines":3,"color":"#000000"})",
         "unknown field `color`, expected one of `lines`, `family`, `weight`, `fill`, `gap`"},
        {failure_of<DropCapInput>, "[]", "invalid length 0, expected struct DropCapInput with 5 elements"},
        {failure_of<DropCapInput>, "[3,null,null,null,null,null]", "invalid length 6, expected 5 elements in sequence"},
        {failure_of<DropCapInput>, "{}", "missing field `lines`"},
        {failure_of<TextAlignInput>, R"("Center")", "unknown variant `Center`, expected one of `left`, `center`, `right`, `justified`"},
        {failure_of<TextSizingInput>, R"({"fixed":true})", "invalid type: boolean `true`, expected unit"},
        {failure_of<TextSizingInput>, R"("grow")", "unknown variant `grow`, expected one of `auto_width`, `auto_height`, `fixed`"},
        {failure_of<TextSizingInput>, R"({"fixed":null,"auto_width":null})", "invalid value: map, expected map with a single key"},
        {failure_of<VerticalAlignInput>, "1", "invalid type: integer `1`, expected string or map"},
        {failure_of<VerticalAlignInput>, R"("middle")", "unknown variant `middle`, expected one of `top`, `center`, `bottom`"},
        {failure_of<VerticalAlignInput>, R"(["top"])", "invalid type: sequence, expected string or map"},
        {failure_of<RunBackgroundInput>, R"({"fill":"#ff0","padding":[4]})", "invalid length 1, expected an array of length 2"},
        {failure_of<RunBackgroundInput>, R"({"fill":"#ff0","padding":[4,4,4]})", "invalid length 3, expected 2 elements in sequence"},
        {failure_of<RunBackgroundInput>, "[]", "invalid length 0, expected struct RunBackgroundInput with 3 elements"},
        {failure_of<RunBackgroundInput>, R"(["#ff0",0,[0,0],1])", "invalid length 4, expected 3 elements in sequence"},
        {failure_of<RunBackgroundInput>, R"({"radius":4})", "missing field `fill`"},
        {failure_of<RunBackgroundInput>, R"({"fill":"a","fill":"b"})", "duplicate field `fill`"},
        {failure_of<RunBackgroundInput>, R"({"fill":"a","radius":null})", "invalid type: null, expected f64"},
        {failure_of<RunBackgroundInput>, R"("#ff0")", "invalid type: string \"#ff0\", expected struct RunBackgroundInput"},
        {failure_of<DecorationLineInput>, R"({"thickness":null})", "invalid type: null, expected f64"},
        {failure_of<DecorationLineInput>, R"({"style":null})", "invalid type: null, expected string or map"},
        {failure_of<DecorationLineInput>, R"({"style":"Wavy"})", "unknown variant `Wavy`, expected one of `solid`, `double`, `dotted`, `dashed`, `wavy`"},
        {failure_of<DecorationLineInput>, R"(["solid",1,2,3])", "invalid length 4, expected 3 elements in sequence"},
        {failure_of<DecorationLineInput>, R"({"style":"solid","style":"solid"})", "duplicate field `style`"},
        {failure_of<DecorationLineInput>, "true", "invalid type: boolean `true`, expected struct DecorationLineInput"},
        {failure_of<TextDecorationInput>, R"("overline")", "unknown variant `overline`, expected one of `none`, `underline`, `strikethrough`"},
        {failure_of<TextCaseInput>, R"("Upper")", "unknown variant `Upper`, expected one of `original`, `upper`, `lower`, `title`"},
        {failure_of<TextToggleInput>, R"("strike")", "unknown variant `strike`, expected one of `bold`, `italic`, `underline`, `strikethrough`"},
        {failure_of<TextToggleInput>, "null", "invalid type: null, expected string or map"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }
}

TEST(TextInputs, UnionsHaveOneMessageEach) {
    const Row rows[] = {
        {failure_of<BaselineShiftInput>, R"("Super")", "data did not match any variant of untagged enum BaselineShiftInput"},
        {failure_of<BaselineShiftInput>, R"("3")", "data did not match any variant of untagged enum BaselineShiftInput"},
        {failure_of<BaselineShiftInput>, R"({"super":{}})", "data did not match any variant of untagged enum BaselineShiftInput"},
        {failure_of<BaselineShiftInput>, "null", "data did not match any variant of untagged enum BaselineShiftInput"},
        {failure_of<BaselineShiftInput>, R"({"super":null,"sub":null})", "data did not match any variant of untagged enum BaselineShiftInput"},
        {failure_of<TextStyleRef>, "-1", "data did not match any variant of untagged enum TextStyleRef"},
        {failure_of<TextStyleRef>, "7.0", "data did not match any variant of untagged enum TextStyleRef"},
        {failure_of<TextStyleRef>, "true", "data did not match any variant of untagged enum TextStyleRef"},
        {failure_of<TextStyleRef>, "18446744073709551616", "data did not match any variant of untagged enum TextStyleRef"},
        {failure_of<FeatureValue>, "1.0", "data did not match any variant of untagged enum FeatureValue"},
        {failure_of<FeatureValue>, "70000", "data did not match any variant of untagged enum FeatureValue"},
        {failure_of<FeatureValue>, "-1", "data did not match any variant of untagged enum FeatureValue"},
        {failure_of<FeatureValue>, "null", "data did not match any variant of untagged enum FeatureValue"},
        {failure_of<FeatureValue>, R"("on")", "data did not match any variant of untagged enum FeatureValue"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }

    struct Ok {
        const char* input;
        BaselineShiftInput expected;
    };
    const Ok shifts[] = {
        {"3", {3.0}},
        {"-2.5", {-2.5}},
        {"5000", {5000.0}},
        {R"("super")", {BaselineWord::Super}},
        {R"({"sub":null})", {BaselineWord::Sub}},
    };
    for (const Ok& s : shifts) {
        BaselineShiftInput b;
        ASSERT_EQ(decode_as(s.input, b), "") << s.input;
        EXPECT_EQ(b, s.expected) << s.input;
    }
    TextStyleRef ref;
    ASSERT_EQ(decode_as("7", ref), "");
    EXPECT_EQ(ref.value, (decltype(ref.value){std::in_place_index<0>, 7u}));
    ASSERT_EQ(decode_as(R"("7")", ref), "");
    EXPECT_EQ(ref.value, (decltype(ref.value){std::in_place_index<1>, "7"}));
    ASSERT_EQ(decode_as("18446744073709551615", ref), "");
    EXPECT_EQ(ref.value, (decltype(ref.value){std::in_place_index<0>, UINT64_MAX}));
    FeatureValue f;
    ASSERT_EQ(decode_as("true", f), "");
    EXPECT_EQ(f.value, (decltype(f.value){std::in_place_index<0>, true}));
    ASSERT_EQ(decode_as("0", f), "");
    EXPECT_EQ(f.value, (decltype(f.value){std::in_place_index<1>, std::uint16_t{0}}));
    ASSERT_EQ(decode_as("65535", f), "");
    EXPECT_EQ(f.value, (decltype(f.value){std::in_place_index<1>, std::uint16_t{65535}}));
}

TEST(TextInputs, RecordsAndWordsThatDecode) {
    // Readers fill a record that holds its initial values.
    for (const char* text : {R"({"size":12})", "[12]"}) {
        ParagraphIndentInput indent;
        ASSERT_EQ(decode_as(text, indent), "") << text;
        EXPECT_EQ(indent, (ParagraphIndentInput{12, false})) << text;
    }

    ListInput list;
    ASSERT_EQ(decode_as(R"(["none"])", list), "");
    EXPECT_EQ(list, (ListInput{"none"}));
    ASSERT_EQ(decode_as(R"({"marker":"→","indent":null,"start":4294967295,"gap":2})", list), "");
    EXPECT_EQ(list, (ListInput{"→", std::nullopt, 4294967295u, 2.0}));

    DropCapInput cap;
    ASSERT_EQ(decode_as(R"({"lines":12,"family":null})", cap), "");
    EXPECT_EQ(cap, (DropCapInput{12}));
    ASSERT_EQ(decode_as(R"([3,"Inter",700,"#000000",4])", cap), "");
    EXPECT_EQ(cap, (DropCapInput{3, "Inter", std::uint16_t{700}, "#000000", 4.0}));

    for (const char* text : {R"("fixed")", R"({"fixed":null})", R"({"fixed":{}})"}) {
        TextSizingInput s = TextSizingInput::AutoWidth;
        ASSERT_EQ(decode_as(text, s), "") << text;
        EXPECT_EQ(s, TextSizingInput::Fixed) << text;
    }
    TextCaseInput c{};
    ASSERT_EQ(decode_as(R"({"title":null})", c), "");
    EXPECT_EQ(c, TextCaseInput::Title);

    // The two skipping records drop unknown keys whatever their values, misspelt keys included.
    RunBackgroundInput bg;
    ASSERT_EQ(decode_as(R"({"opacity":{"a":[1,{"b":[[[]]]}]},"fill":"#ff0","radious":4,"x":[[],[{}]]})", bg), "");
    EXPECT_EQ(bg, (RunBackgroundInput{"#ff0", 0.0, {0.0, 0.0}}));
    for (const char* text : {"{}", "[]", R"({"colour":"red"})"}) {
        DecorationLineInput line;
        ASSERT_EQ(decode_as(text, line), "") << text;
        EXPECT_EQ(line, DecorationLineInput{}) << text;
        EXPECT_EQ(line.style, LineStyleInput::Solid);
    }
    DecorationLineInput line;
    ASSERT_EQ(decode_as(R"({"offset":null,"style":{"dashed":{}},"thickness":1})", line), "");
    EXPECT_EQ(line, (DecorationLineInput{LineStyleInput::Dashed, 1.0, std::nullopt}));
}

TEST(TextInputs, FeaturesKeepTheLaterRepeatInByteOrder) {
    FeatureMap features{{"x", {}}};
    ASSERT_EQ(decode_kind<feature_map>(R"({"tnum":true,"liga":false,"ss01":1,"liga":true})", features), "");
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(compact(features_to_value(features)), R"({"liga":true,"ss01":1,"tnum":true})");
    ASSERT_EQ(decode_kind<feature_map>("{}", features), "");
    EXPECT_TRUE(features.empty());
    EXPECT_EQ(compact(features_to_value(features)), "{}");
    EXPECT_EQ(compact(features_to_value(std::nullopt)), "null");
    // A shorter key sorts before its extensions.
    ASSERT_EQ(decode_kind<feature_map>(R"({"ab":0,"a":1,"":true})", features), "");
    EXPECT_EQ(compact(features_to_value(features)), R"({"":true,"a":1,"ab":0})");
    EXPECT_EQ(decode_kind<feature_map>("[]", features), "invalid type: sequence, expected a map");
    EXPECT_EQ(decode_kind<feature_map>(R"({"liga":1.0})", features), "data did not match any variant of untagged enum FeatureValue");
}

TEST(TextInputs, EncodersOfTheTextStyle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vorlin_json::value::Object style;
    to_value(style, std::nullopt);
    to_value(style, ParagraphIndentInput{nan, true});
    EXPECT_EQ(compact(style), R"({"paragraph_indent":null,"paragraph_indent":{"size":null,"first":true}})");

    EXPECT_EQ(compact(to_value(std::optional<ListInput>())), "null");
    EXPECT_EQ(compact(to_value(std::optional<ListInput>(ListInput{"bullet"}))), R"({"marker":"bullet"})");
    EXPECT_EQ(compact(to_value(std::optional<ListInput>(ListInput{"1.", 12, 0u, std::numeric_limits<double>::infinity()}))),
              R"({"marker":"1.","indent":12.0,"start":0,"gap":null})");
    EXPECT_EQ(compact(to_value(std::optional<ListInput>(ListInput{"x", std::nullopt, 3u}))), R"({"marker":"x","start":3})");

    EXPECT_EQ(compact(to_value(std::optional<DecorationLineInput>())), "null");
    EXPECT_EQ(compact(to_value(std::optional<DecorationLineInput>(DecorationLineInput{LineStyleInput::Wavy, 0.0}))),
              R"({"style":"wavy","thickness":0.0})");
    EXPECT_EQ(compact(to_value(std::optional<DecorationLineInput>(DecorationLineInput{LineStyleInput::Double, nan, -1.5}))),
              R"({"style":"double","thickness":null,"offset":-1.5})");

    EXPECT_EQ(encode(DropCapInput{3}), R"({"lines":3,"family":null,"weight":null,"fill":null,"gap":null})");
    EXPECT_EQ(encode(RunBackgroundInput{"#ff0", nan, {1, 2}}), R"({"fill":"#ff0","radius":null,"padding":[1.0,2.0]})");
    EXPECT_EQ(compact(features_to_value(FeatureMap{{"tnum", {true}}, {"liga", {false}}, {"ss01", {std::uint16_t{1}}}})),
              R"({"liga":false,"ss01":1,"tnum":true})");
}

TEST(TextInputs, SchemaDefinitions) {
    vorlin_json::schema::SchemaContext context;
    for (const auto* type : {&describe(std::type_identity<ParagraphIndentInput>{}), &describe(std::type_identity<ListInput>{}),
                             &describe(std::type_identity<DropCapInput>{}), &describe(std::type_identity<TextAlignInput>{}),
                             &describe(std::type_identity<TextSizingInput>{}), &describe(std::type_identity<VerticalAlignInput>{}),
                             &describe(std::type_identity<RunBackgroundInput>{}), &describe(std::type_identity<DecorationLineInput>{}),
                             &describe(std::type_identity<TextDecorationInput>{}), &describe(std::type_identity<TextCaseInput>{}),
                             &describe(std::type_identity<TextToggleInput>{}), &describe(std::type_identity<BaselineShiftInput>{}),
                             &describe(std::type_identity<TextStyleRef>{}), &describe(std::type_identity<FeatureValue>{})}) {
        context.reference(*type);
    }
    const auto& defs = context.definitions();
    auto def = [&](std::string_view name) {
        const Value* d = defs.find(name);
        EXPECT_NE(d, nullptr) << name;
        return d ? compact(*d) : std::string();
    };
    EXPECT_EQ(def("ParagraphIndentInput"),
              R"({"type":"object","additionalProperties":false,"properties":{"size":{"type":"number","format":"double"},)"
              R"("first":{"type":"boolean","description":"Indent the first paragraph too (books leave it alone).","default":false}},)"
              R"("required":["size"],"description":"A paragraph indent; `size: 0` removes it."})");
    EXPECT_EQ(def("ListInput"),
              R"({"type":"object","additionalProperties":false,"properties":{"marker":{"type":"string"},)"
              R"("indent":{"type":["number","null"],"format":"double","description":"Space per level; 1.5 times the text's size when absent."},)"
              R"("start":{"type":["integer","null"],"format":"uint32","minimum":0,"description":"A numbered list's first number; 1 when absent."},)"
              R"("gap":{"type":["number","null"],"format":"double","description":"Space between items, added to the paragraph spacing; none when\nabsent."}},)"
              R"("required":["marker"],"description":"A list (#724): `bullet`, `number`, `check`, any other characters as\nthe marker, or `none` to remove it."})");
    EXPECT_EQ(def("DropCapInput"),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("lines":{"type":"integer","format":"uint8","minimum":0,"maximum":255,"description":"Lines it spans, 2 to 10 (0 removes it)."},)"
              R"("family":{"type":["string","null"],"description":"Its family; the text's when absent.","default":null},)"
              R"("weight":{"type":["integer","null"],"format":"uint16","minimum":0,"maximum":65535,"description":"Its weight; the text's when absent.","default":null},)"
              R"("fill":{"type":["string","null"],"description":"Its color, `#RRGGBB` or `#RRGGBBAA`; the first character's when\nabsent.","default":null},)"
              R"("gap":{"type":["number","null"],"format":"double","description":"Space between it and its lines; a quarter of the text's size when\nabsent.","default":null}},)"
              R"("required":["lines"],"description":"A drop cap; `lines: 0` removes it."})");
    EXPECT_EQ(def("TextAlignInput"), R"({"type":"string","enum":["left","center","right","justified"]})");
    EXPECT_EQ(def("TextSizingInput"),
              R"({"oneOf":[{"type":"string","const":"auto_width","description":"Lines never wrap; the box follows the content."},)"
              R"({"type":"string","const":"auto_height","description":"Lines wrap at the box width; the height follows the content."},)"
              R"({"type":"string","const":"fixed","description":"The box keeps its size."}]})");
    EXPECT_EQ(def("VerticalAlignInput"),
              R"({"type":"string","enum":["top","center","bottom"],"description":"Where a text's lines sit in a fixed box (#452)."})");
    EXPECT_EQ(def("RunBackgroundInput"),
              R"({"type":"object","properties":{"fill":{"type":"string"},"radius":{"type":"number","format":"double","default":0.0},)"
              R"("padding":{"type":"array","items":{"type":"number","format":"double"},"minItems":2,"maxItems":2,"default":[0.0,0.0]}},)"
              R"("required":["fill"],"description":"A highlight behind characters (#357): a fill (`\"\"` or `\"none\"`\nremoves the highlight), a corner radius and `[horizontal, vertical]`\npadding in px."})");
    EXPECT_EQ(def("DecorationLineInput"),
              R"({"type":"object","properties":{"style":{"$ref":"#/$defs/LineStyleInput","default":"solid"},)"
              R"("thickness":{"type":"number","format":"double","description":"Thickness in px; 0 takes the font's.","default":0.0},)"
              R"("offset":{"type":["number","null"],"format":"double","description":"An underline's top below the baseline, px."}},)"
              R"("description":"How an underline or strikethrough is drawn (#356); fields left out\ntake a solid line of the font's thickness at the font's position."})");
    EXPECT_EQ(def("LineStyleInput"), R"({"type":"string","enum":["solid","double","dotted","dashed","wavy"]})");
    EXPECT_EQ(def("TextDecorationInput"), R"({"type":"string","enum":["none","underline","strikethrough"]})");
    EXPECT_EQ(def("TextCaseInput"), R"({"type":"string","enum":["original","upper","lower","title"]})");
    EXPECT_EQ(def("TextToggleInput"),
              R"({"type":"string","enum":["bold","italic","underline","strikethrough"],)"
              R"("description":"Bold, italic, underline or strikethrough, as Command+B, I and U switch\nthem."})");
    EXPECT_EQ(def("BaselineWord"), R"({"type":"string","enum":["super","sub"]})");
    EXPECT_EQ(def("BaselineShiftInput"),
              R"({"anyOf":[{"type":"number","format":"double"},{"$ref":"#/$defs/BaselineWord"}],)"
              R"("description":"A baseline shift in px, or a word for the usual one."})");
    EXPECT_EQ(def("TextStyleRef"),
              R"({"anyOf":[{"type":"integer","format":"uint64","minimum":0},{"type":"string"}],"description":"A text style by id or by name."})");
    EXPECT_EQ(def("FeatureValue"),
              R"({"anyOf":[{"type":"boolean"},{"type":"integer","format":"uint16","minimum":0,"maximum":65535}],)"
              R"("description":"A feature's setting: on or off, or the number of an alternate."})");
}

// Random values of every record and union here, optional members absent and present, integers at
// their edges and texts with escapes, encode and decode back equal; records also in array form.
TEST(TextInputs, RandomValuesRoundTrip) {
    const char* const texts[] = {"bullet", "", "a\"b\\c", "tab\there \u00e9 \U0001F600", "\x1f"};
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        SCOPED_TRACE(::testing::Message() << seed);
        std::mt19937_64 rng(seed.value);
        auto coin = [&] { return (rng() & 1) != 0; };
        auto text = [&] { return std::string(texts[rng() % std::size(texts)]); };
        auto number = [&]() -> double { return coin() ? 0.0 : static_cast<double>(static_cast<std::int64_t>(rng() % 4000) - 2000) / 16; };
        auto edge = [&](std::uint64_t max) -> std::uint64_t { return coin() ? (coin() ? 0 : max) : rng() % (max == UINT64_MAX ? max : max + 1); };
        auto round_trip = [&](const auto& v) {
            using T = std::remove_cvref_t<decltype(v)>;
            const std::string object_text = encode(v);
            SCOPED_TRACE(object_text);
            T back{};
            ASSERT_EQ(decode_as(object_text, back), "");
            EXPECT_EQ(back, v);
            const auto& type = describe(std::type_identity<T>{});
            if (type.shape != vorlin_json::record::Shape::record) return;
            const Value object = *vorlin_json::reader::parse(object_text);
            vorlin_json::value::Array elements;
            for (const auto& f : type.fields) {
                const Value* e = object.find(f.key);
                elements.push_back(e ? *e : Value(nullptr));
            }
            while (!elements.empty() && elements.back().is_null() && coin()) elements.pop_back();
            T from_array{};
            ASSERT_EQ(decode_as(compact(Value(std::move(elements))), from_array), "");
            EXPECT_EQ(from_array, v);
        };
        for (int i = 0; i < 200; ++i) {
            round_trip(ParagraphIndentInput{number(), coin()});
            ListInput list{text()};
            if (coin()) list.indent = number();
            if (coin()) list.start = static_cast<std::uint32_t>(edge(UINT32_MAX));
            if (coin()) list.gap = number();
            round_trip(list);
            DropCapInput cap{static_cast<std::uint8_t>(edge(255))};
            if (coin()) cap.family = text();
            if (coin()) cap.weight = static_cast<std::uint16_t>(edge(65535));
            if (coin()) cap.fill = text();
            if (coin()) cap.gap = number();
            round_trip(cap);
            round_trip(RunBackgroundInput{text(), number(), {number(), number()}});
            DecorationLineInput line{static_cast<LineStyleInput>(rng() % 5), number()};
            if (coin()) line.offset = number();
            round_trip(line);
            round_trip(static_cast<TextAlignInput>(rng() % 4));
            round_trip(static_cast<TextSizingInput>(rng() % 3));
            round_trip(static_cast<TextToggleInput>(rng() % 4));
            BaselineShiftInput shift;
            if (coin()) shift.value = number(); else shift.value = static_cast<BaselineWord>(rng() % 2);
            round_trip(shift);
            TextStyleRef ref;
            if (coin()) ref.value.emplace<0>(edge(UINT64_MAX)); else ref.value.emplace<1>(text());
            round_trip(ref);
            FeatureValue feature;
            if (coin()) feature.value.emplace<0>(coin()); else feature.value.emplace<1>(static_cast<std::uint16_t>(edge(65535)));
            round_trip(feature);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::text
