// The text style and its segments: both forms with their exact messages, the 28-key JSON form,
// the named readers, the schema definitions and random round trips.
#include "vorlin_control/text/text_style_inputs.hpp"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_control/testing/record_test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/kinds.hpp"
#include "vorlin_json/schema/schema.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::text {
namespace {

using vorlin_json::record::kinds::list;
using vorlin_json::record::kinds::rec;
using vorlin_json::value::Value;

using test_support::compact;
using test_support::decode_as;
using test_support::decode_kind;
using test_support::encode;
using test_support::failure_of;

const std::string all_keys =
    "one of `family`, `weight`, `italic`, `size`, `line_height`, `letter_spacing`, `decoration`, `case`, `fill`, "
    "`align`, `sizing`, `paragraph_spacing`, `truncate`, `max_lines`, `fractional`, `columns`, `column_gap`, "
    "`drop_cap`, `paragraph_indent`, `list`, `hyphenate`, `vertical_align`, `language`, `features`, "
    "`baseline_shift`, `link`, `decoration_line`, `background`";

std::string nulls(std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += i ? ",null" : "null";
    return out + "]";
}

// The all-absent style as written: 28 keys, each null.
const std::string empty_style =
    R"({"family":null,"weight":null,"italic":null,"size":null,"line_height":null,"letter_spacing":null,)"
    R"("decoration":null,"case":null,"fill":null,"align":null,"sizing":null,"paragraph_spacing":null,"truncate":null,)"
    R"("max_lines":null,"fractional":null,"columns":null,"column_gap":null,"drop_cap":null,"paragraph_indent":null,)"
    R"("list":null,"hyphenate":null,"vertical_align":null,"language":null,"features":null,"baseline_shift":null,)"
    R"("link":null,"decoration_line":null,"background":null})";

std::string segments_failure(std::string_view text) {
    std::vector<TextSegmentInput> out;
    return decode_kind<list<rec<TextSegmentInput>>>(text, out);
}

struct Row {
    std::string (*decode)(std::string_view);
    std::string input;
    std::string message;
};

TEST(TextStyleInputs, ExactFailures) {
    const Row rows[] = {
        {failure_of<TextStyleInput>, R"({"italic":null,"italic":true})", "duplicate field `italic`"},
        {failure_of<TextStyleInput>, R"({"weight":700.0})", "invalid type: floating point `700.0`, expected u16"},
        {failure_of<TextStyleInput>, R"({"weight":70000})", "invalid value: integer `70000`, expected u16"},
        {failure_of<TextStyleInput>, R"({"weight":-1})", "invalid value: integer `-1`, expected u16"},
        {failure_of<TextStyleInput>, R"({"columns":300})", "invalid value: integer `300`, expected u8"},
        {failure_of<TextStyleInput>, R"({"max_lines":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {failure_of<TextStyleInput>, R"({"max_lines":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {failure_of<TextStyleInput>, R"({"line_height":1.5})", "invalid type: floating point `1.5`, expected a string"},
        {failure_of<TextStyleInput>, R"({"letter_spacing":2})", "invalid type: integer `2`, expected a string"},
        {failure_of<TextStyleInput>, R"({"size":"24"})", "invalid type: string \"24\", expected f64"},
        {failure_of<TextStyleInput>, R"({"italic":1})", "invalid type: integer `1`, expected a boolean"},
        {failure_of<TextStyleInput>, R"({"features":[]})", "invalid type: sequence, expected a map"},
        {failure_of<TextStyleInput>, R"({"features":{"liga":"on"}})", "data did not match any variant of untagged enum FeatureValue"},
        {failure_of<TextStyleInput>, R"({"features":{"liga":65536}})", "data did not match any variant of untagged enum FeatureValue"},
        {failure_of<TextStyleInput>, R"({"baseline_shift":"3"})", "data did not match any variant of untagged enum BaselineShiftInput"},
        {failure_of<TextStyleInput>, R"({"align":"Center"})", "unknown variant `Center`, expected one of `left`, `center`, `right`, `justified`"},
        {failure_of<TextStyleInput>, R"({"drop_cap":{}})", "missing field `lines`"},
        {failure_of<TextStyleInput>, R"({"Family":"Inter"})", "unknown field `Family`, expected " + all_keys},
        {failure_of<TextStyleInput>, R"({"text_style":"Body"})", "unknown field `text_style`, expected " + all_keys},
        // The unknown key is met before the bad value after it, and ends the decoding.
        {failure_of<TextStyleInput>, R"({"colour":1,"weight":1.5})", "unknown field `colour`, expected " + all_keys},
        {failure_of<TextStyleInput>, "null", "invalid type: null, expected struct TextStyleInput"},
        {failure_of<TextStyleInput>, R"("Inter")", "invalid type: string \"Inter\", expected struct TextStyleInput"},
        {failure_of<TextStyleInput>, nulls(29), "invalid length 29, expected 28 elements in sequence"},
        {failure_of<TextStyleInput>, R"(["Inter","700"])", "invalid type: string \"700\", expected u16"},
        {failure_of<TextSegmentInput>, "null", "invalid type: null, expected struct TextSegmentInput"},
        {failure_of<TextSegmentInput>, R"("Hi")", "invalid type: string \"Hi\", expected struct TextSegmentInput"},
        {failure_of<TextSegmentInput>, "[]", "invalid length 0, expected struct TextSegmentInput with 2 elements"},
        {failure_of<TextSegmentInput>, R"(["Hi",{},1])", "invalid length 3, expected 2 elements in sequence"},
        {failure_of<TextSegmentInput>, R"({"style":{}})", "missing field `text`"},
        {failure_of<TextSegmentInput>, R"({"text":"Hi","color":"#000000"})", "unknown field `color`, expected `text` or `style`"},
        {failure_of<TextSegmentInput>, R"({"text":"Hi","style":null})", "invalid type: null, expected struct TextStyleInput"},
        {failure_of<TextSegmentInput>, R"({"text":"Hi","style":{"size":1,"size":2}})", "duplicate field `size`"},
        {segments_failure, R"({"text":"Hi"})", "invalid type: map, expected a sequence"},
        {segments_failure, "null", "invalid type: null, expected a sequence"},
        {segments_failure, R"([{"text":"a"},7])", "invalid type: integer `7`, expected struct TextSegmentInput"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }
}

TEST(TextStyleInputs, Decodes) {
    struct Ok {
        std::string input;
        TextStyleInput expected;
    };
    const Ok rows[] = {
        {"{}", {}},
        {"[]", {}},
        {nulls(28), {}},
        {R"({"family":null,"weight":null,"features":null,"background":null})", {}},
        {R"(["Inter",700])", {.family = "Inter", .weight = std::uint16_t{700}}},
        {R"({"size":24})", {.size = 24.0}},
        {R"({"weight":0,"columns":0,"max_lines":0})", {.weight = std::uint16_t{0}, .max_lines = 0u, .columns = std::uint8_t{0}}},
        {R"({"columns":200})", {.columns = std::uint8_t{200}}},
        {R"({"line_height":"150%"})", {.line_height = "150%"}},
        {R"({"case":{"upper":{}},"vertical_align":{"bottom":null},"sizing":"fixed"})",
         {.case_ = TextCaseInput::Upper, .sizing = TextSizingInput::Fixed, .vertical_align = VerticalAlignInput::Bottom}},
        {R"({"features":{}})", {.features = FeatureMap{}}},
        {R"({"features":{"tnum":true,"liga":false,"ss01":1,"liga":true}})",
         {.features = FeatureMap{{"liga", {true}}, {"ss01", {std::uint16_t{1}}}, {"tnum", {true}}}}},
        {R"({"baseline_shift":{"super":null},"link":""})",
         {.baseline_shift = BaselineShiftInput{BaselineWord::Super}, .link = ""}},
        {R"({"drop_cap":[3],"list":["bullet"],"paragraph_indent":{"size":0}})",
         {.drop_cap = DropCapInput{3}, .paragraph_indent = ParagraphIndentInput{0.0, false}, .list = ListInput{"bullet"}}},
    };
    for (const Ok& r : rows) {
        SCOPED_TRACE(r.input);
        TextStyleInput style;
        ASSERT_EQ(decode_as(r.input, style), "");
        EXPECT_EQ(style, r.expected);
    }
    // The last field by position.
    std::string last = nulls(27);
    last.pop_back();
    last += R"(,{"fill":"#ff0"}])";
    TextStyleInput style;
    ASSERT_EQ(decode_as(last, style), "");
    EXPECT_EQ(style, (TextStyleInput{.background = RunBackgroundInput{"#ff0", 0.0, {0.0, 0.0}}}));

    for (const char* text : {R"({"text":"Hi"})", R"(["Hi"])", R"(["Hi",{}])", R"({"style":[],"text":"Hi"})"}) {
        TextSegmentInput segment;
        ASSERT_EQ(decode_as(text, segment), "") << text;
        EXPECT_EQ(segment, (TextSegmentInput{"Hi", {}})) << text;
    }
    std::vector<TextSegmentInput> segments{{"x", {}}};
    ASSERT_EQ(decode_kind<list<rec<TextSegmentInput>>>("[]", segments), "");
    EXPECT_TRUE(segments.empty());
    ASSERT_EQ(decode_kind<list<rec<TextSegmentInput>>>(R"([["a"],{"text":"b","style":{"italic":true}}])", segments), "");
    EXPECT_EQ(segments, (std::vector<TextSegmentInput>{{"a", {}}, {"b", {.italic = true}}}));
}

TEST(TextStyleInputs, JsonForms) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(compact(to_value(TextStyleInput{})), empty_style);
    const std::string sized = compact(to_value(TextStyleInput{.size = 24.0}));
    EXPECT_EQ(sized, R"({"family":null,"weight":null,"italic":null,"size":24.0,)" + empty_style.substr(std::string_view(
                         R"({"family":null,"weight":null,"italic":null,"size":null,)").size()));
    const Value parsed = *vorlin_json::reader::parse(sized);
    ASSERT_EQ(parsed.as_object()->size(), 28u);
    // Not finite: null, which decodes back to no size.
    EXPECT_EQ(compact(to_value(TextStyleInput{.size = nan})), empty_style);
    TextStyleInput back;
    ASSERT_EQ(decode_as(compact(to_value(TextStyleInput{.size = std::numeric_limits<double>::infinity()})), back), "");
    EXPECT_EQ(back, TextStyleInput{});

    const std::string italic = compact(to_value(TextSegmentInput{"Hi", {.italic = true}}));
    EXPECT_EQ(italic, R"({"text":"Hi","style":{"family":null,"weight":null,"italic":true,)" +
                          empty_style.substr(std::string_view(R"({"family":null,"weight":null,"italic":null,)").size()) + "}");

    const TextStyleInput full{
        .family = "Inter",
        .weight = std::uint16_t{700},
        .decoration = TextDecorationInput::Strikethrough,
        .case_ = TextCaseInput::Title,
        .align = TextAlignInput::Justified,
        .sizing = TextSizingInput::AutoHeight,
        .max_lines = 0u,
        .columns = std::uint8_t{12},
        .drop_cap = DropCapInput{3},
        .paragraph_indent = ParagraphIndentInput{11.0, true},
        .list = ListInput{"bullet"},
        .vertical_align = VerticalAlignInput::Center,
        .features = FeatureMap{{"tnum", {true}}, {"liga", {false}}, {"ss01", {std::uint16_t{1}}}},
        .baseline_shift = BaselineShiftInput{3.0},
        .decoration_line = DecorationLineInput{LineStyleInput::Wavy, 0.0},
        .background = RunBackgroundInput{"#F59E0B", 2.0, {4.0, 1.0}},
    };
    EXPECT_EQ(compact(to_value(full)),
              R"({"family":"Inter","weight":700,"italic":null,"size":null,"line_height":null,"letter_spacing":null,)"
              R"("decoration":"strikethrough","case":"title","fill":null,"align":"justified","sizing":"auto_height",)"
              R"("paragraph_spacing":null,"truncate":null,"max_lines":0,"fractional":null,"columns":12,"column_gap":null,)"
              R"("drop_cap":{"lines":3,"family":null,"weight":null,"fill":null,"gap":null},)"
              R"("paragraph_indent":{"size":11.0,"first":true},"list":{"marker":"bullet"},"hyphenate":null,)"
              R"("vertical_align":"center","language":null,"features":{"liga":false,"ss01":1,"tnum":true},)"
              R"("baseline_shift":3.0,"link":null,"decoration_line":{"style":"wavy","thickness":0.0},)"
              R"("background":{"fill":"#F59E0B","radius":2.0,"padding":[4.0,1.0]}})");
    EXPECT_EQ(compact(to_value(TextStyleInput{.baseline_shift = BaselineShiftInput{BaselineWord::Super}})).find(R"("baseline_shift":"super")") !=
                  std::string::npos,
              true);
    EXPECT_EQ(compact(to_value(DropCapInput{2, "Inter", std::uint16_t{700}, "#000000", nan})),
              R"({"lines":2,"family":"Inter","weight":700,"fill":"#000000","gap":null})");
    EXPECT_EQ(compact(to_value(RunBackgroundInput{"none", nan, {nan, 1.0}})), R"({"fill":"none","radius":null,"padding":[null,1.0]})");
}

TEST(TextStyleInputs, NamedReaders) {
    auto parse = [](std::string_view text) { return *vorlin_json::reader::parse(text); };
    Value v = parse(R"("underline")");
    EXPECT_EQ(decode_text_decoration_input(v), TextDecorationInput::Underline);
    v = parse(R"({"lower":{}})");
    EXPECT_EQ(decode_text_case_input(v), TextCaseInput::Lower);
    v = parse(R"({"right":null})");
    EXPECT_EQ(decode_text_align_input(v), TextAlignInput::Right);
    v = parse(R"("auto_width")");
    EXPECT_EQ(decode_text_sizing_input(v), TextSizingInput::AutoWidth);
    v = parse(R"("top")");
    EXPECT_EQ(decode_vertical_align_input(v), VerticalAlignInput::Top);
    v = parse(R"("middle")");
    EXPECT_EQ(decode_vertical_align_input(v).error().to_string(), "unknown variant `middle`, expected one of `top`, `center`, `bottom`");
    v = parse(R"({"top":1})");
    EXPECT_EQ(decode_vertical_align_input(v).error().to_string(), "invalid type: integer `1`, expected unit");
    v = parse("1");
    EXPECT_EQ(decode_text_case_input(v).error().to_string(), "invalid type: integer `1`, expected string or map");

    v = parse(R"({"tnum":1,"liga":true,"tnum":false})");
    auto features = decode_feature_map(v);
    ASSERT_TRUE(features);
    EXPECT_EQ(*features, (FeatureMap{{"liga", {true}}, {"tnum", {false}}}));
    v = parse(R"({"any text":0})");
    ASSERT_TRUE(decode_feature_map(v));
    v = parse("[]");
    EXPECT_EQ(decode_feature_map(v).error().to_string(), "invalid type: sequence, expected a map");
    v = parse(R"({"liga":-1})");
    EXPECT_EQ(decode_feature_map(v).error().to_string(), "data did not match any variant of untagged enum FeatureValue");

    using vorlin_json::record::kinds::string;
    using vorlin_json::record::kinds::u8;
    Value elements = parse(R"(["Inter",null,300,{"lines":2}])");
    ElementCursor cursor{elements.as_array()};
    auto family = next_optional_element<string>(cursor);
    ASSERT_TRUE(family);
    EXPECT_EQ(*family, NextElement<std::string>(std::optional<std::string>("Inter")));
    auto absent = next_optional_element<u8>(cursor);
    ASSERT_TRUE(absent);
    EXPECT_EQ(*absent, NextElement<std::uint8_t>(std::optional<std::uint8_t>()));
    auto wide = next_optional_element<u8>(cursor);
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().to_string(), "invalid value: integer `300`, expected u8");
    EXPECT_EQ(cursor.taken, 3u);
    auto cap = next_optional_element<rec<DropCapInput>>(cursor);
    ASSERT_TRUE(cap);
    EXPECT_EQ(*cap, NextElement<DropCapInput>(std::optional<DropCapInput>(DropCapInput{2})));
    auto none_left = next_optional_element<rec<DropCapInput>>(cursor);
    ASSERT_TRUE(none_left);
    EXPECT_FALSE(none_left->has_value());
    EXPECT_EQ(cursor.taken, 4u);
}

TEST(TextStyleInputs, SchemaDefinitions) {
    vorlin_json::schema::SchemaContext context;
    context.reference(describe(std::type_identity<TextSegmentInput>{}));
    const auto& defs = context.definitions();
    const Value* style = defs.find("TextStyleInput");
    ASSERT_NE(style, nullptr);
    const Value& properties = *style->find("properties");
    ASSERT_EQ(properties.as_object()->size(), 28u);
    EXPECT_EQ(compact(*properties.find("weight")),
              R"({"type":["integer","null"],"format":"uint16","minimum":0,"maximum":65535,"default":null})");
    EXPECT_EQ(compact(*properties.find("max_lines")),
              R"({"type":["integer","null"],"format":"uint32","minimum":0,"description":"Line limit of a truncating box with automatic height; 0 removes it.","default":null})");
    EXPECT_EQ(compact(*properties.find("drop_cap")),
              R"({"anyOf":[{"$ref":"#/$defs/DropCapInput"},{"type":"null"}],"description":"The first character set large across the first lines.","default":null})");
    EXPECT_EQ(compact(*properties.find("features")),
              R"({"type":["object","null"],"additionalProperties":{"$ref":"#/$defs/FeatureValue"},"description":"OpenType features by tag (#381): `{\"tnum\": true, \"smcp\": true,\n\"ss01\": 1, \"liga\": false}`; `{}` returns to the font's defaults.","default":null})");
    EXPECT_EQ(compact(*properties.find("line_height")),
              R"({"type":["string","null"],"description":"`\"auto\"`, `\"24\"`, `\"24px\"` or `\"150%\"`.","default":null})");
    EXPECT_EQ(style->find("required"), nullptr);
    EXPECT_EQ(compact(*style->find("additionalProperties")), "false");
    EXPECT_EQ(compact(*style->find("description")),
              R"("Style fields of `add_text` and its segments; omitted fields keep the\ndefault (or, in a segment, the layer's) value.")");

    const Value* segment = defs.find("TextSegmentInput");
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(compact(*segment),
              R"({"type":"object","additionalProperties":false,"properties":{"text":{"type":"string"},)"
              R"("style":{"$ref":"#/$defs/TextStyleInput","default":)" + empty_style + R"(}},"required":["text"],)"
              R"("description":"One run of `add_text`'s `segments`: text and the character properties\nthat differ from the layer's."})");
}

// Random styles with every field absent or present, integers at their edges, encode and decode
// back equal, in the object form and in the array form.
TEST(TextStyleInputs, RandomStylesRoundTrip) {
    const char* const texts[] = {"Inter", "", "a\"b\\c", "\u00e9 \U0001F600", "150%"};
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        auto coin = [&] { return (rng() & 1) != 0; };
        auto text = [&] { return std::string(texts[rng() % std::size(texts)]); };
        auto number = [&]() -> double { return static_cast<double>(static_cast<std::int64_t>(rng() % 4000) - 2000) / 8; };
        auto edge = [&](std::uint64_t max) -> std::uint64_t { return coin() ? (coin() ? 0 : max) : rng() % (max + 1); };
        for (int i = 0; i < 200; ++i) {
            TextStyleInput s;
            if (coin()) s.family = text();
            if (coin()) s.weight = static_cast<std::uint16_t>(edge(65535));
            if (coin()) s.italic = coin();
            if (coin()) s.size = number();
            if (coin()) s.line_height = text();
            if (coin()) s.letter_spacing = text();
            if (coin()) s.decoration = static_cast<TextDecorationInput>(rng() % 3);
            if (coin()) s.case_ = static_cast<TextCaseInput>(rng() % 4);
            if (coin()) s.fill = text();
            if (coin()) s.align = static_cast<TextAlignInput>(rng() % 4);
            if (coin()) s.sizing = static_cast<TextSizingInput>(rng() % 3);
            if (coin()) s.paragraph_spacing = number();
            if (coin()) s.truncate = coin();
            if (coin()) s.max_lines = static_cast<std::uint32_t>(edge(UINT32_MAX));
            if (coin()) s.fractional = coin();
            if (coin()) s.columns = static_cast<std::uint8_t>(edge(255));
            if (coin()) s.column_gap = number();
            if (coin()) {
                DropCapInput cap{static_cast<std::uint8_t>(edge(255))};
                if (coin()) cap.family = text();
                if (coin()) cap.weight = static_cast<std::uint16_t>(edge(65535));
                if (coin()) cap.fill = text();
                if (coin()) cap.gap = number();
                s.drop_cap = cap;
            }
            if (coin()) s.paragraph_indent = ParagraphIndentInput{number(), coin()};
            if (coin()) {
                ListInput l{text()};
                if (coin()) l.indent = number();
                if (coin()) l.start = static_cast<std::uint32_t>(edge(UINT32_MAX));
                if (coin()) l.gap = number();
                s.list = l;
            }
            if (coin()) s.hyphenate = coin();
            if (coin()) s.vertical_align = static_cast<VerticalAlignInput>(rng() % 3);
            if (coin()) s.language = text();
            if (coin()) {
                FeatureMap features;
                const std::size_t n = rng() % 4;
                for (std::size_t k = 0; k < n; ++k) {
                    FeatureValue& v = features.append(text() + std::to_string(k));
                    if (coin()) v.value.emplace<0>(coin()); else v.value.emplace<1>(static_cast<std::uint16_t>(edge(65535)));
                }
                features.settle();
                s.features = std::move(features);
            }
            if (coin()) {
                BaselineShiftInput shift;
                if (coin()) shift.value = number(); else shift.value = static_cast<BaselineWord>(rng() % 2);
                s.baseline_shift = shift;
            }
            if (coin()) s.link = text();
            if (coin()) {
                DecorationLineInput line{static_cast<LineStyleInput>(rng() % 5), number()};
                if (coin()) line.offset = number();
                s.decoration_line = line;
            }
            if (coin()) s.background = RunBackgroundInput{text(), number(), {number(), number()}};

            const std::string object_text = compact(to_value(s));
            SCOPED_TRACE(object_text);
            TextStyleInput back;
            ASSERT_EQ(decode_as(object_text, back), "");
            EXPECT_EQ(back, s);
            // The array form: the values by position, trailing nulls cut off at random.
            const Value object = *vorlin_json::reader::parse(object_text);
            vorlin_json::value::Array elements;
            for (const auto& member : *object.as_object()) elements.push_back(member.value);
            while (!elements.empty() && elements.back().is_null() && coin()) elements.pop_back();
            TextStyleInput from_array;
            ASSERT_EQ(decode_as(compact(Value(std::move(elements))), from_array), "");
            EXPECT_EQ(from_array, s);

            const TextSegmentInput segment{text(), s};
            TextSegmentInput segment_back;
            ASSERT_EQ(decode_as(encode(segment), segment_back), "");
            EXPECT_EQ(segment_back, segment);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::text
