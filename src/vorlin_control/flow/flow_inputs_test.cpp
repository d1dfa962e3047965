// Auto layout inputs: the words, the three untagged unions with their single messages, the
// schema definitions, and random round trips.
#include "vorlin_control/flow/flow_inputs.hpp"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/testing/record_test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/schema/schema.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::flow {
namespace {

using vorlin_json::record::kinds::list;
using vorlin_json::record::kinds::rec;
using vorlin_json::value::Value;

using test_support::compact;
using test_support::decode_as;
using test_support::decode_kind;
using test_support::encode;
using test_support::failure_of;

TEST(FlowInputs, ExactFailures) {
    struct Row {
        std::string (*decode)(std::string_view);
        const char* input;
        const char* message;
    };
    constexpr const char* padding = "data did not match any variant of untagged enum PaddingInput";
    constexpr const char* limit = "data did not match any variant of untagged enum LimitInput";
    constexpr const char* track = "data did not match any variant of untagged enum TrackInput";
    const Row rows[] = {
        {failure_of<DirectionInput>, R"("row")", "unknown variant `row`, expected `horizontal` or `vertical`"},
        {failure_of<DirectionInput>, "2", "invalid type: integer `2`, expected string or map"},
        {failure_of<AlignInput>, R"("stretch")",
         "unknown variant `stretch`, expected one of `start`, `center`, `end`, `space_between`, `space_around`, `space_evenly`"},
        {failure_of<AlignInput>, R"(" start")",
         "unknown variant ` start`, expected one of `start`, `center`, `end`, `space_between`, `space_around`, `space_evenly`"},
        {failure_of<CrossAlignInput>, R"("space_between")",
         "unknown variant `space_between`, expected one of `start`, `center`, `end`, `stretch`, `baseline`"},
        {failure_of<SizingInput>, R"("Fill")", "unknown variant `Fill`, expected one of `fixed`, `hug`, `fill`"},
        {failure_of<SizingInput>, R"({"fixed":true})", "invalid type: boolean `true`, expected unit"},
        {failure_of<PaddingInput>, R"("12")", padding},
        {failure_of<PaddingInput>, R"({"start":1})", padding},
        {failure_of<PaddingInput>, R"({"top":1,"top":2})", padding},
        {failure_of<PaddingInput>, R"({"top":"1"})", padding},
        {failure_of<PaddingInput>, "[1,2,3,4,5,6,7]", padding},
        {failure_of<PaddingInput>, "null", padding},
        {failure_of<PaddingInput>, "true", padding},
        {failure_of<LimitInput>, R"("None")", limit},
        {failure_of<LimitInput>, R"("0")", limit},
        {failure_of<LimitInput>, R"("")", limit},
        {failure_of<LimitInput>, R"({"none":{}})", limit},
        {failure_of<LimitInput>, "null", limit},
        {failure_of<LimitInput>, "[]", limit},
        {failure_of<TrackInput>, "true", track},
        {failure_of<TrackInput>, "null", track},
        {failure_of<TrackInput>, "[80]", track},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }
    std::vector<TrackInput> tracks;
    EXPECT_EQ(decode_kind<list<rec<TrackInput>>>("[80,true]", tracks), track);
    EXPECT_EQ(decode_kind<list<rec<TrackInput>>>(R"("1fr")", tracks), "invalid type: string \"1fr\", expected a sequence");
}

TEST(FlowInputs, FirstMatchingAlternativeWins) {
    struct PaddingRow {
        const char* input;
        PaddingInput expected;
    };
    const PaddingRow paddings[] = {
        {"12", {12.0}},
        {"12.5", {12.5}},
        {R"({"left":4,"vertical":8})", {PaddingSides{4.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 8.0}}},
        {"{}", {PaddingSides{}}},
        {"[]", {PaddingSides{}}},
        {R"({"top":null})", {PaddingSides{}}},
        {"[1,2,3,4]", {PaddingSides{1.0, 2.0, 3.0, 4.0}}},
        {"[null,null,null,null,5,6]", {PaddingSides{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5.0, 6.0}}},
    };
    for (const PaddingRow& r : paddings) {
        PaddingInput p;
        ASSERT_EQ(decode_as(r.input, p), "") << r.input;
        EXPECT_EQ(p, r.expected) << r.input;
    }
    struct LimitRow {
        const char* input;
        LimitInput expected;
    };
    const LimitRow limits[] = {
        {"200", {200.0}},
        {"0", {0.0}},
        {R"("none")", {NoLimit::None}},
        {R"({"none":null})", {NoLimit::None}},
    };
    for (const LimitRow& r : limits) {
        LimitInput l;
        ASSERT_EQ(decode_as(r.input, l), "") << r.input;
        EXPECT_EQ(l, r.expected) << r.input;
    }
    std::vector<TrackInput> tracks;
    ASSERT_EQ(decode_kind<list<rec<TrackInput>>>(R"([80,"1fr","fill","hug","anything at all",0.5])", tracks), "");
    const std::vector<TrackInput> expected{{80.0}, {"1fr"}, {"fill"}, {"hug"}, {"anything at all"}, {0.5}};
    EXPECT_EQ(tracks, expected);

    for (const char* text : {R"("vertical")", R"({"vertical":null})", R"({"vertical":{}})"}) {
        DirectionInput d = DirectionInput::Horizontal;
        ASSERT_EQ(decode_as(text, d), "") << text;
        EXPECT_EQ(d, DirectionInput::Vertical) << text;
    }
    CrossAlignInput c{};
    ASSERT_EQ(decode_as(R"("baseline")", c), "");
    EXPECT_EQ(c, CrossAlignInput::Baseline);
}

TEST(FlowInputs, SchemaDefinitions) {
    vorlin_json::schema::SchemaContext context;
    for (const auto* type : {&describe(std::type_identity<DirectionInput>{}), &describe(std::type_identity<AlignInput>{}),
                             &describe(std::type_identity<CrossAlignInput>{}), &describe(std::type_identity<SizingInput>{}),
                             &describe(std::type_identity<PaddingInput>{}), &describe(std::type_identity<LimitInput>{}),
                             &describe(std::type_identity<TrackInput>{})}) {
        context.reference(*type);
    }
    const auto& defs = context.definitions();
    auto def = [&](std::string_view name) {
        const Value* d = defs.find(name);
        EXPECT_NE(d, nullptr) << name;
        return d ? compact(*d) : std::string();
    };
    EXPECT_EQ(def("DirectionInput"), R"({"type":"string","enum":["horizontal","vertical"]})");
    EXPECT_EQ(def("AlignInput"),
              R"({"type":"string","enum":["start","center","end","space_between","space_around","space_evenly"]})");
    EXPECT_EQ(def("CrossAlignInput"),
              R"({"oneOf":[{"type":"string","enum":["start","center","end"]},)"
              R"({"type":"string","const":"stretch","description":"Children that hug across take the line's size, the tallest setting it\n(CSS `align-items: stretch`)."},)"
              R"({"type":"string","const":"baseline","description":"In a row, the children's first baselines line up (CSS\n`align-items: baseline`); in a column or grid, as `start`."}]})");
    EXPECT_EQ(def("SizingInput"), R"({"type":"string","enum":["fixed","hug","fill"]})");
    EXPECT_EQ(def("PaddingInput"),
              R"({"anyOf":[{"type":"number","format":"double"},{"$ref":"#/$defs/PaddingSides"}],)"
              R"("description":"Padding: one number for every side, or any of `left`, `right`, `top`,\n`bottom`, `horizontal` (left and right) and `vertical` (top and bottom)."})");
    EXPECT_EQ(def("PaddingSides"),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("left":{"type":["number","null"],"format":"double"},"right":{"type":["number","null"],"format":"double"},)"
              R"("top":{"type":["number","null"],"format":"double"},"bottom":{"type":["number","null"],"format":"double"},)"
              R"("horizontal":{"type":["number","null"],"format":"double"},"vertical":{"type":["number","null"],"format":"double"}}})");
    EXPECT_EQ(def("LimitInput"),
              R"({"anyOf":[{"type":"number","format":"double"},{"$ref":"#/$defs/NoLimit"}],)"
              R"("description":"A size limit: a length, or `\"none\"` to remove it."})");
    EXPECT_EQ(def("NoLimit"), R"({"type":"string","enum":["none"]})");
    EXPECT_EQ(def("TrackInput"),
              R"({"anyOf":[{"type":"number","format":"double"},{"type":"string"}],)"
              R"("description":"One grid column: a width (`80`), a share of the free width\n(`\"1fr\"`; `\"fill\"` is `\"1fr\"`) or `\"hug\"`, the width of its widest cell."})");
}

TEST(FlowInputs, RandomValuesRoundTrip) {
    const char* const texts[] = {"1fr", "", "q\"\\", "\u00e9\U0001F600", "\n"};
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        SCOPED_TRACE(::testing::Message() << seed);
        std::mt19937_64 rng(seed.value);
        auto coin = [&] { return (rng() & 1) != 0; };
        auto number = [&]() -> double { return static_cast<double>(static_cast<std::int64_t>(rng() % 4000) - 2000) / 8; };
        auto maybe = [&]() -> std::optional<double> { return coin() ? std::optional<double>(number()) : std::nullopt; };
        auto round_trip = [&](const auto& v) {
            using T = std::remove_cvref_t<decltype(v)>;
            const std::string text = encode(v);
            T back{};
            ASSERT_EQ(decode_as(text, back), "") << text;
            EXPECT_EQ(back, v) << text;
        };
        for (int i = 0; i < 300; ++i) {
            PaddingInput padding;
            if (coin()) {
                padding.value = number();
            } else {
                padding.value = PaddingSides{maybe(), maybe(), maybe(), maybe(), maybe(), maybe()};
            }
            round_trip(padding);
            LimitInput limit;
            if (coin()) limit.value = number(); else limit.value = NoLimit::None;
            round_trip(limit);
            TrackInput track;
            if (coin()) track.value = number(); else track.value.emplace<1>(texts[rng() % std::size(texts)]);
            round_trip(track);
            round_trip(static_cast<AlignInput>(rng() % 6));
            round_trip(static_cast<CrossAlignInput>(rng() % 5));
            round_trip(static_cast<SizingInput>(rng() % 3));
            round_trip(static_cast<DirectionInput>(rng() % 2));
        }
    }
}

}  // namespace
}  // namespace vorlin_control::flow
