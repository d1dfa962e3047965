// Paint inputs: both record forms, the exact failures, the two untagged unions, the schema
// definitions, and random round trips.
#include "vorlin_control/paints/paints_inputs.hpp"

#include <limits>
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

namespace vorlin_control::paints {
namespace {

using vorlin_json::record::kinds::list;
using vorlin_json::record::kinds::rec;
using vorlin_json::value::Value;

using test_support::compact;
using test_support::decode_as;
using test_support::decode_kind;
using test_support::encode;

TEST(PaintInput, OnlyTypeIsNeededInEitherForm) {
    PaintInput solid;
    ASSERT_EQ(decode_as(R"({"type":"solid"})", solid), "");
    EXPECT_EQ(solid, PaintInput{"solid"});

    PaintInput linear;
    ASSERT_EQ(decode_as(R"(["linear","#FF0000"])", linear), "");
    EXPECT_EQ(linear.type, "linear");
    EXPECT_EQ(linear.color, "#FF0000");
    EXPECT_FALSE(linear.stops || linear.angle || linear.handles || linear.transform || linear.opacity || linear.visible ||
                 linear.blend);

    PaintInput image;
    ASSERT_EQ(decode_as(R"(["image"])", image), "");
    EXPECT_EQ(image, PaintInput{"image"});

    // Form only: the handler judges the words.
    for (const char* text : {R"({"type":"gradient"})", R"({"type":"Solid"})", R"({"type":" Linear "})"}) {
        EXPECT_EQ(decode_as<PaintInput>(text), "") << text;
    }

    PaintInput full;
    ASSERT_EQ(decode_as(R"({"blend":"multiply","visible":null,"type":"linear","stops":[[0,"#000000"],{"position":1,"color":"#FFFFFF80","opacity":50}],)"
                        R"("handles":[[0,0.5],[1,0.5],[0,1]],"transform":[1,0,0,1,0,0],"angle":90,"opacity":75})",
                        full),
              "");
    ASSERT_TRUE(full.stops);
    ASSERT_EQ(full.stops->size(), 2u);
    EXPECT_EQ((*full.stops)[0], (StopInput{0, "#000000", std::nullopt}));
    EXPECT_EQ((*full.stops)[1], (StopInput{1, "#FFFFFF80", 50.0}));
    EXPECT_EQ(full.handles, (std::array<std::array<double, 2>, 3>{{{0, 0.5}, {1, 0.5}, {0, 1}}}));
    EXPECT_EQ(full.transform, (std::array<double, 6>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(full.angle, 90.0);
    EXPECT_EQ(full.opacity, 75.0);
    EXPECT_FALSE(full.visible);
    EXPECT_EQ(full.blend, "multiply");
}

TEST(PaintInput, ExactFailures) {
    struct Row {
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {"[]", "invalid length 0, expected struct PaintInput with 9 elements"},
        {R"(["solid",null,null,null,null,null,null,null,null,null])", "invalid length 10, expected 9 elements in sequence"},
        {R"({"Type":"solid"})",
         "unknown field `Type`, expected one of `type`, `color`, `stops`, `angle`, `handles`, `transform`, `opacity`, `visible`, `blend`"},
        {R"({"color":"#000000"})", "missing field `type`"},
        {R"({"type":"solid","type":"image"})", "duplicate field `type`"},
        {R"({"type":null})", "invalid type: null, expected a string"},
        {R"({"type":"solid","color":1})", "invalid type: integer `1`, expected a string"},
        {R"({"type":"solid","blend":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"type":"solid","visible":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"({"type":"solid","angle":"90"})", "invalid type: string \"90\", expected f64"},
        {R"({"type":"solid","opacity":[]})", "invalid type: sequence, expected f64"},
        {R"({"type":"linear","handles":[[0,0],[1,1]]})", "invalid length 2, expected an array of length 3"},
        {R"({"type":"linear","handles":[[0,0],[1,1],[0,1],[1,0]]})", "invalid length 4, expected 3 elements in sequence"},
        {R"({"type":"linear","handles":{}})", "invalid type: map, expected an array of length 3"},
        {R"({"type":"linear","handles":[[0,0,1],[1,1],[0,1]]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"type":"linear","handles":[[0],[1,1],[0,1]]})", "invalid length 1, expected an array of length 2"},
        {R"({"type":"linear","handles":[0,[1,1],[0,1]]})", "invalid type: integer `0`, expected an array of length 2"},
        {R"({"type":"linear","transform":[1,0,0,1,0]})", "invalid length 5, expected an array of length 6"},
        {R"({"type":"linear","transform":[1,0,0,1,0,0,0]})", "invalid length 7, expected 6 elements in sequence"},
        {R"({"type":"linear","transform":[1,0,0,1,0,"0"]})", "invalid type: string \"0\", expected f64"},
        {R"({"type":"linear","transform":"identity"})", "invalid type: string \"identity\", expected an array of length 6"},
        {R"({"type":"linear","stops":{}})", "invalid type: map, expected a sequence"},
        {R"({"type":"linear","stops":[0.5]})", "invalid type: floating point `0.5`, expected struct StopInput"},
        {R"({"type":"linear","stops":[[0.5]]})", "invalid length 1, expected struct StopInput with 3 elements"},
        {"7", "invalid type: integer `7`, expected struct PaintInput"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(decode_as<PaintInput>(r.input), r.message);
    }
}

TEST(PaintInput, ListsOfPaints) {
    std::vector<PaintInput> paints{PaintInput{"x"}};
    ASSERT_EQ(decode_kind<list<rec<PaintInput>>>("[]", paints), "");
    EXPECT_TRUE(paints.empty());
    EXPECT_EQ(decode_kind<list<rec<PaintInput>>>(R"({"type":"solid"})", paints), "invalid type: map, expected a sequence");
    EXPECT_EQ(decode_kind<list<rec<PaintInput>>>(R"([{"type":"solid"},"solid"])", paints),
              "invalid type: string \"solid\", expected struct PaintInput");
}

TEST(StopInput, ExactFailures) {
    StopInput stop;
    ASSERT_EQ(decode_as(R"([0.5,"#000000"])", stop), "");
    EXPECT_EQ(stop, (StopInput{0.5, "#000000", std::nullopt}));
    ASSERT_EQ(decode_as(R"({"color":"#000000","position":1,"opacity":null})", stop), "");
    EXPECT_EQ(stop, (StopInput{1, "#000000", std::nullopt}));

    struct Row {
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {"[]", "invalid length 0, expected struct StopInput with 3 elements"},
        {"[0.5]", "invalid length 1, expected struct StopInput with 3 elements"},
        {R"([0.5,"#000000",1,2])", "invalid length 4, expected 3 elements in sequence"},
        {R"({"position":0.5})", "missing field `color`"},
        {R"({"color":"#000000"})", "missing field `position`"},
        {"{}", "missing field `position`"},
        {R"({"position":0,"color":"#000000","offset":1})", "unknown field `offset`, expected one of `position`, `color`, `opacity`"},
        {R"({"position":null,"color":"#000000"})", "invalid type: null, expected f64"},
        {R"({"position":0,"color":null})", "invalid type: null, expected a string"},
        {R"({"position":0,"position":1})", "duplicate field `position`"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(decode_as<StopInput>(r.input), r.message);
    }
}

TEST(StrokeUnions, FirstMatchWinsAndFailuresNameTheUnion) {
    SidesInput sides;
    ASSERT_EQ(decode_as(R"({"left":4,"top":1,"right":2,"bottom":3})", sides), "");
    EXPECT_EQ(sides.value, (decltype(sides.value){Sides{1, 2, 3, 4}}));
    ASSERT_EQ(decode_as("[1,2,1,2]", sides), "");
    EXPECT_EQ(sides.value, (decltype(sides.value){Sides{1, 2, 1, 2}}));
    for (const char* word : {"none", "all", ""}) {
        ASSERT_EQ(decode_as(compact(Value(word)), sides), "");
        EXPECT_EQ(sides.value, (decltype(sides.value){std::in_place_index<1>, word}));
    }

    DashInput dash;
    ASSERT_EQ(decode_as("[4,2]", dash), "");
    EXPECT_EQ(dash.value, (decltype(dash.value){std::array<double, 2>{4, 2}}));
    ASSERT_EQ(decode_as(R"("none")", dash), "");
    EXPECT_EQ(dash.value, (decltype(dash.value){std::in_place_index<1>, "none"}));

    for (const char* text : {R"({"top":1})", R"({"top":1,"right":1,"bottom":1,"left":1,"extra":1})", "[1,2,1]", "[1,2,1,2,1]",
                             R"({"top":1,"top":1,"right":1,"bottom":1,"left":1})", "1", "null"}) {
        EXPECT_EQ(decode_as<SidesInput>(text), "data did not match any variant of untagged enum SidesInput") << text;
    }
    for (const char* text : {"[4]", "[4,2,1]", "4", R"(["4","2"])", "{}", "null"}) {
        EXPECT_EQ(decode_as<DashInput>(text), "data did not match any variant of untagged enum DashInput") << text;
    }
}

TEST(PaintSchema, Definitions) {
    vorlin_json::schema::SchemaContext context;
    context.reference(describe(std::type_identity<PaintInput>{}));
    context.reference(describe(std::type_identity<SidesInput>{}));
    context.reference(describe(std::type_identity<DashInput>{}));
    const auto& defs = context.definitions();
    auto def = [&](std::string_view name) {
        const Value* d = defs.find(name);
        EXPECT_NE(d, nullptr) << name;
        return d ? compact(*d) : std::string();
    };
    EXPECT_EQ(def("PaintInput"),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("type":{"type":"string","description":"`solid`, `linear`, `radial`, `angular`, `diamond` or `image`."},)"
              R"("color":{"type":["string","null"],"description":"Solid color, `#RRGGBB`."},)"
              R"("stops":{"type":["array","null"],"items":{"$ref":"#/$defs/StopInput"}},)"
              R"("angle":{"type":["number","null"],"format":"double","description":"Linear placement: degrees clockwise on screen from left-to-right."},)"
              R"("handles":{"type":["array","null"],"items":{"type":"array","items":{"type":"number","format":"double"},"minItems":2,"maxItems":2},"minItems":3,"maxItems":3,)"
              R"("description":"Start, end and width handles as fractions of the layer's box."},)"
              R"("transform":{"type":["array","null"],"items":{"type":"number","format":"double"},"minItems":6,"maxItems":6,)"
              R"("description":"Unit square to gradient space, row-major `[a, b, c, d, e, f]`."},)"
              R"("opacity":{"type":["number","null"],"format":"double","description":"Percentage (default 100)."},)"
              R"("visible":{"type":["boolean","null"]},)"
              R"("blend":{"type":["string","null"],"description":"Blend mode name (default `normal`)."}},)"
              R"("required":["type"],"description":"One paint on the wire."})");
    EXPECT_EQ(def("StopInput"),
              R"({"type":"object","additionalProperties":false,"properties":{"position":{"type":"number","format":"double"},)"
              R"("color":{"type":"string","description":"`#RRGGBB` or `#RRGGBBAA`."},)"
              R"("opacity":{"type":["number","null"],"format":"double","description":"Percentage; multiplies the color's own alpha."}},)"
              R"("required":["position","color"],"description":"One gradient stop on the wire."})");
    EXPECT_EQ(def("Sides"),
              R"({"type":"object","additionalProperties":false,"properties":{"top":{"type":"number","format":"double"},)"
              R"("right":{"type":"number","format":"double"},"bottom":{"type":"number","format":"double"},"left":{"type":"number","format":"double"}},)"
              R"("required":["top","right","bottom","left"],"description":"Per-side stroke weights."})");
    EXPECT_EQ(def("SidesInput"),
              R"({"anyOf":[{"$ref":"#/$defs/Sides"},{"type":"string"}],"description":"Per-side weights, or `\"none\"` for one weight."})");
    EXPECT_EQ(def("DashInput"),
              R"({"anyOf":[{"type":"array","items":{"type":"number","format":"double"},"minItems":2,"maxItems":2},{"type":"string"}],)"
              R"("description":"Dash and gap lengths, or `\"none\"`."})");
}

// Random paints, with every optional field absent or present and texts with escapes, encode and
// decode back equal in the object form and in the array form built from it.
TEST(PaintInput, RandomValuesRoundTripInBothForms) {
    const char* const texts[] = {"solid", "", "a\"b\\c", "line\nfeed \u00e9 \U0001F600", "\x01"};
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        SCOPED_TRACE(::testing::Message() << seed);
        std::mt19937_64 rng(seed.value);
        auto coin = [&] { return (rng() & 1) != 0; };
        auto text = [&] { return std::string(texts[rng() % std::size(texts)]); };
        auto number = [&]() -> double {
            switch (rng() % 4) {
                case 0: return 0.0;
                case 1: return std::numeric_limits<double>::lowest();
                case 2: return static_cast<double>(static_cast<std::int64_t>(rng() % 200) - 100) / 8;
                default: return std::numeric_limits<double>::min();
            }
        };
        for (int i = 0; i < 300; ++i) {
            PaintInput p;
            p.type = text();
            if (coin()) p.color = text();
            if (coin()) {
                p.stops.emplace();
                for (int s = static_cast<int>(rng() % 3); s > 0; --s) {
                    p.stops->push_back({number(), text(), coin() ? std::optional<double>(number()) : std::nullopt});
                }
            }
            if (coin()) p.angle = number();
            if (coin()) p.handles = {{{number(), number()}, {number(), number()}, {number(), number()}}};
            if (coin()) p.transform = {number(), number(), number(), number(), number(), number()};
            if (coin()) p.opacity = number();
            if (coin()) p.visible = coin();
            if (coin()) p.blend = text();
            const std::string object_text = encode(p);
            SCOPED_TRACE(object_text);
            PaintInput back;
            ASSERT_EQ(decode_as(object_text, back), "");
            EXPECT_EQ(back, p);

            // The array form by position, with absent fields as null and trailing ones cut off.
            vorlin_json::value::Array elements;
            const Value object = *vorlin_json::reader::parse(object_text);
            for (const auto& f : describe(std::type_identity<PaintInput>{}).fields) {
                const Value* v = object.find(f.key);
                elements.push_back(v ? *v : Value(nullptr));
            }
            while (elements.size() > 1 && elements.back().is_null() && coin()) elements.pop_back();
            PaintInput from_array;
            ASSERT_EQ(decode_as(compact(Value(std::move(elements))), from_array), "");
            EXPECT_EQ(from_array, p);

            SidesInput sides;
            if (coin()) {
                sides.value = Sides{number(), number(), number(), number()};
            } else {
                sides.value.emplace<1>(text());
            }
            SidesInput sides_back;
            ASSERT_EQ(decode_as(encode(sides), sides_back), "");
            EXPECT_EQ(sides_back, sides);
            DashInput dash;
            if (coin()) {
                dash.value = std::array<double, 2>{number(), number()};
            } else {
                dash.value.emplace<1>(text());
            }
            DashInput dash_back;
            ASSERT_EQ(decode_as(encode(dash), dash_back), "");
            EXPECT_EQ(dash_back, dash);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::paints
