// Shadow and blur changes: every field optional in both forms, the exact messages, lists of
// shadows, the JSON forms (every member always), the schema and random round trips.
#include "vorlin_control/properties/properties_inputs.hpp"

#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/testing/record_test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/kinds.hpp"
#include "vorlin_json/schema/schema.hpp"

namespace vorlin_control::properties {
namespace {

using vorlin_json::record::kinds::list;
using vorlin_json::record::kinds::rec;

using test_support::compact;
using test_support::decode_as;
using test_support::decode_kind;
using test_support::encode;
using test_support::failure_of;

std::string shadow_list_failure(std::string_view text) {
    std::vector<ShadowInput> out;
    return decode_kind<list<rec<ShadowInput>>>(text, out);
}

TEST(EffectInputs, ExactFailures) {
    struct Row {
        std::string (*decode)(std::string_view);
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {failure_of<ShadowInput>, R"({"offset":2})", "unknown field `offset`, expected one of `enabled`, `x`, `y`, `blur`, `spread`, `color`, `opacity`"},
        {failure_of<ShadowInput>, R"({"x":"4"})", "invalid type: string \"4\", expected f64"},
        {failure_of<ShadowInput>, R"({"enabled":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {failure_of<ShadowInput>, R"({"color":0})", "invalid type: integer `0`, expected a string"},
        {failure_of<ShadowInput>, R"({"x":1,"x":null})", "duplicate field `x`"},
        {failure_of<ShadowInput>, "[null,null,null,null,null,null,null,null]", "invalid length 8, expected 7 elements in sequence"},
        {failure_of<ShadowInput>, "null", "invalid type: null, expected struct ShadowInput"},
        {failure_of<BlurInput>, R"("4")", "invalid type: string \"4\", expected struct BlurInput"},
        {failure_of<BlurInput>, "[false,4,1]", "invalid length 3, expected 2 elements in sequence"},
        {failure_of<BlurInput>, R"({"size":4})", "unknown field `size`, expected `enabled` or `radius`"},
        {failure_of<BlurInput>, R"({"radius":true})", "invalid type: boolean `true`, expected f64"},
        {shadow_list_failure, R"([{"x":1},null])", "invalid type: null, expected struct ShadowInput"},
        {shadow_list_failure, R"({"x":1})", "invalid type: map, expected a sequence"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }
}

TEST(EffectInputs, Decodes) {
    struct Ok {
        const char* input;
        ShadowInput expected;
    };
    const Ok rows[] = {
        {"{}", {}},
        {"[]", {}},
        {R"({"color":"#FF0000"})", {.color = "#FF0000"}},
        {R"({"color":null})", {}},
        {"[false,3]", {.enabled = false, .x = 3.0}},
        {R"({"x":4})", {.x = 4.0}},
        {R"([true,1,2,3,4,"#000000",25.5])", {true, 1.0, 2.0, 3.0, 4.0, "#000000", 25.5}},
    };
    for (const Ok& r : rows) {
        ShadowInput shadow;
        ASSERT_EQ(decode_as(r.input, shadow), "") << r.input;
        EXPECT_EQ(shadow, r.expected) << r.input;
    }
    for (const char* text : {"{}", "[]", "[null,null]", R"({"enabled":null})"}) {
        BlurInput blur;
        ASSERT_EQ(decode_as(text, blur), "") << text;
        EXPECT_EQ(blur, BlurInput{}) << text;
    }
    BlurInput blur;
    ASSERT_EQ(decode_as(R"({"radius":4,"enabled":false})", blur), "");
    EXPECT_EQ(blur, (BlurInput{false, 4.0}));
    vorlin_json::value::Value v = *vorlin_json::reader::parse(R"([false,3])");
    EXPECT_EQ(decode_shadow_input(v), (ShadowInput{.enabled = false, .x = 3.0}));
    v = *vorlin_json::reader::parse(R"("4")");
    EXPECT_EQ(decode_blur_input(v).error().to_string(), "invalid type: string \"4\", expected struct BlurInput");
    std::vector<ShadowInput> shadows{{}};
    ASSERT_EQ(decode_kind<list<rec<ShadowInput>>>("[]", shadows), "");
    EXPECT_TRUE(shadows.empty());
}

TEST(EffectInputs, JsonForms) {
    EXPECT_EQ(encode(ShadowInput{.x = 2.0, .color = "#000000"}),
              R"({"enabled":null,"x":2.0,"y":null,"blur":null,"spread":null,"color":"#000000","opacity":null})");
    EXPECT_EQ(encode(ShadowInput{.y = std::numeric_limits<double>::infinity()}),
              R"({"enabled":null,"x":null,"y":null,"blur":null,"spread":null,"color":null,"opacity":null})");
    EXPECT_EQ(encode(BlurInput{.enabled = false}), R"({"enabled":false,"radius":null})");
    EXPECT_EQ(compact(to_value(BlurInput{true, 4.0})), R"({"enabled":true,"radius":4.0})");
    EXPECT_EQ(compact(to_value(ShadowInput{false})),
              R"({"enabled":false,"x":null,"y":null,"blur":null,"spread":null,"color":null,"opacity":null})");
}

TEST(EffectInputs, SchemaDefinitions) {
    vorlin_json::schema::SchemaContext context;
    context.reference(describe(std::type_identity<ShadowInput>{}));
    context.reference(describe(std::type_identity<BlurInput>{}));
    const auto& defs = context.definitions();
    EXPECT_EQ(compact(*defs.find("ShadowInput")),
              R"({"type":"object","additionalProperties":false,"properties":{"enabled":{"type":["boolean","null"],"default":null},)"
              R"("x":{"type":["number","null"],"format":"double","default":null},"y":{"type":["number","null"],"format":"double","default":null},)"
              R"("blur":{"type":["number","null"],"format":"double","default":null},"spread":{"type":["number","null"],"format":"double","default":null},)"
              R"("color":{"type":["string","null"],"description":"`#RRGGBB`.","default":null},)"
              R"("opacity":{"type":["number","null"],"format":"double","description":"Percentage.","default":null}},)"
              R"("description":"Drop shadow change on the wire. `enabled: false` removes the shadow;\nany other field adds one (y 4, blur 4, black 25%) where there is none."})");
    EXPECT_EQ(compact(*defs.find("BlurInput")),
              R"({"type":"object","additionalProperties":false,"properties":{"enabled":{"type":["boolean","null"],"default":null},)"
              R"("radius":{"type":["number","null"],"format":"double","default":null}},)"
              R"("description":"Layer blur change on the wire. `enabled: false` removes the blur; a\nradius adds one (radius 4) where there is none."})");
}

TEST(EffectInputs, RandomValuesRoundTrip) {
    const char* const texts[] = {"#000000", "", "a\"b", "\u00e9"};
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2})) {
        vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        auto coin = [&] { return (rng() & 1) != 0; };
        auto number = [&]() -> double { return static_cast<double>(static_cast<std::int64_t>(rng() % 10000) - 5000) / 8; };
        for (int i = 0; i < 300; ++i) {
            ShadowInput s;
            if (coin()) s.enabled = coin();
            if (coin()) s.x = number();
            if (coin()) s.y = number();
            if (coin()) s.blur = number();
            if (coin()) s.spread = number();
            if (coin()) s.color = texts[rng() % std::size(texts)];
            if (coin()) s.opacity = number();
            ShadowInput shadow_back;
            ASSERT_EQ(decode_as(encode(s), shadow_back), "") << encode(s);
            EXPECT_EQ(shadow_back, s) << encode(s);
            BlurInput b;
            if (coin()) b.enabled = coin();
            if (coin()) b.radius = number();
            BlurInput blur_back;
            ASSERT_EQ(decode_as(encode(b), blur_back), "") << encode(b);
            EXPECT_EQ(blur_back, b) << encode(b);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::properties
