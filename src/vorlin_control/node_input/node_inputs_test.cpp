// New node inputs: their object and array forms, the exact failures, the adjacently tagged parent,
// the encoders that give the schema its defaults, the schema definitions, and random round trips.
#include "vorlin_control/node_input/node_inputs.hpp"

#include <cmath>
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

namespace vorlin_control::node_input {
namespace {

using session::ConstraintMode;
using vorlin_json::record::kinds::rec;
using vorlin_json::value::Value;

using test_support::compact;
using test_support::decode_as;

constexpr std::string_view minimal = R"({"kind":"rectangle","local_bounds":[0,0,100,50],"color":[255,0,0,255]})";

TEST(NewNode, MinimalEntryTakesTheDefaults) {
    NewNode n;
    n.kind = NodeType::Frame;  // overwritten: the decoder starts from what it is handed
    ASSERT_EQ(decode_as(minimal, n), "");
    EXPECT_EQ(n.parent, ParentReference::root());
    EXPECT_EQ(n.kind, NodeType::Rectangle);
    EXPECT_EQ(n.local_bounds, (std::array<double, 4>{0, 0, 100, 50}));
    EXPECT_EQ(n.local_transform, (LocalTransform{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(n.color, (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(n.options, NodeOptions{});
    EXPECT_FALSE(n.options.hidden || n.options.locked || n.options.clip_children);
    EXPECT_EQ(n.options.horizontal_constraint, ConstraintMode::Start);
    EXPECT_EQ(n.options.vertical_constraint, ConstraintMode::Start);
    EXPECT_FALSE(n.path.has_value());

    NewNode with_null_path;
    ASSERT_EQ(decode_as(R"({"kind":"rectangle","local_bounds":[0,0,100,50],"color":[255,0,0,255],"path":null})",
                        with_null_path),
              "");
    EXPECT_EQ(with_null_path, n);
}

TEST(NewNode, FiveElementArrayIsComplete) {
    NewNode n;
    ASSERT_EQ(decode_as(R"([{"kind":"root"},"frame",[1,2.5,3,4],{},[1,2,3,4]])", n), "");
    EXPECT_EQ(n.kind, NodeType::Frame);
    EXPECT_EQ(n.local_bounds, (std::array<double, 4>{1, 2.5, 3, 4}));
    EXPECT_EQ(n.options, NodeOptions{});
    EXPECT_FALSE(n.path);

    NewNode with_path;
    ASSERT_EQ(decode_as(R"([["inserted",0],"path",[0,0,1,1],[],[0,0,0,0],[],{"points":[{"anchor":[0,0]}]}])",
                        with_path),
              "");
    EXPECT_EQ(with_path.parent, ParentReference::inserted(0));
    ASSERT_TRUE(with_path.path);
    EXPECT_EQ(with_path.path->points.size(), 1u);
}

TEST(NewNode, ExactFailures) {
    struct Row {
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {R"({"kind":"rectangle","local_bounds":[0,0,100,50],"color":[255,0,0,255],"name":"x"})",
         "unknown field `name`, expected one of `parent`, `kind`, `local_bounds`, `local_transform`, `color`, `options`, `path`"},
        {R"({"id":1,"kind":"rectangle"})",
         "unknown field `id`, expected one of `parent`, `kind`, `local_bounds`, `local_transform`, `color`, `options`, `path`"},
        {R"({"kind":"rectangle","local_bounds":[0,0,100,50]})", "missing field `color`"},
        {R"({"local_bounds":[0,0,1,1]})", "missing field `kind`"},
        {"{}", "missing field `kind`"},
        {R"({"kind":"rectangle","kind":"frame"})", "duplicate field `kind`"},
        {R"({"kind":"rectangle","local_bounds":[0,0,1,1],"color":[256,0,0,0]})", "invalid value: integer `256`, expected u8"},
        {R"({"kind":"rectangle","local_bounds":[0,0,1,1],"color":[1.0,0,0,0]})", "invalid type: floating point `1.0`, expected u8"},
        {R"({"kind":"rectangle","local_bounds":[0,0,1,1],"color":[-1,0,0,0]})", "invalid value: integer `-1`, expected u8"},
        {R"({"kind":"rectangle","local_bounds":[0,0,1],"color":[0,0,0,0]})", "invalid length 3, expected an array of length 4"},
        {R"({"kind":"rectangle","local_bounds":[0,0,1,1,1],"color":[0,0,0,0]})", "invalid length 5, expected 4 elements in sequence"},
        {R"({"kind":"rectangle","local_bounds":[0,0,"10",1]})", "invalid type: string \"10\", expected f64"},
        {R"({"kind":"rectangle","local_bounds":{}})", "invalid type: map, expected an array of length 4"},
        {R"({"kind":"square"})", "unknown variant `square`, expected one of `rectangle`, `group`, `frame`, `ellipse`, `path`"},
        {R"({"parent":null,"kind":"frame"})", "invalid type: null, expected adjacently tagged enum ParentReference"},
        {R"({"parent":"root","kind":"frame"})", "invalid type: string \"root\", expected adjacently tagged enum ParentReference"},
        {R"({"kind":"frame","local_transform":null})", "invalid type: null, expected struct LocalTransform"},
        {R"({"kind":"frame","options":null})", "invalid type: null, expected struct NodeOptions"},
        {R"({"kind":"frame","local_transform":{"xz":1}})", "unknown field `xz`, expected one of `xx`, `xy`, `tx`, `yx`, `yy`, `ty`"},
        {R"({"kind":"frame","local_transform":{"tx":null}})", "invalid type: null, expected f64"},
        {R"({"kind":"frame","local_transform":[1,0,0,0,1,0,9]})", "invalid length 7, expected 6 elements in sequence"},
        {R"({"kind":"frame","options":{"hidden":1}})", "invalid type: integer `1`, expected a boolean"},
        {R"({"kind":"frame","options":{"hidden":false,"hidden":true}})", "duplicate field `hidden`"},
        {R"({"kind":"frame","options":{"vertical_constraint":"middle"}})",
         "unknown variant `middle`, expected one of `start`, `center`, `end`, `stretch`, `scale`"},
        {R"({"kind":"frame","options":[false,false,false,"start","start",1]})", "invalid length 6, expected 5 elements in sequence"},
        {R"({"kind":"frame","options":7})", "invalid type: integer `7`, expected struct NodeOptions"},
        {"[]", "invalid length 1, expected struct NewNode with 7 elements"},
        {R"([{"kind":"root"}])", "invalid length 1, expected struct NewNode with 7 elements"},
        {R"([{"kind":"root"},"frame"])", "invalid length 2, expected struct NewNode with 7 elements"},
        {R"([{"kind":"root"},"frame",[0,0,1,1],{}])", "invalid length 4, expected struct NewNode with 7 elements"},
        {R"(["rectangle",[0,0,1,1],[0,0,0,0]])", "invalid type: string \"rectangle\", expected adjacently tagged enum ParentReference"},
        {R"([["root",null],"frame",[0,0,1,1],{},[0,0,0,0],{},null,1])", "invalid length 8, expected 7 elements in sequence"},
        {"null", "invalid type: null, expected struct NewNode"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(decode_as<NewNode>(r.input), r.message);
    }
}

TEST(ParentReference, FormsThatDecode) {
    struct Row {
        const char* input;
        ParentReference expected;
    };
    const Row rows[] = {
        {R"({"kind":"root"})", ParentReference::root()},
        {R"({"kind":"root","value":null})", ParentReference::root()},
        {R"({"value":null,"kind":"root"})", ParentReference::root()},
        {R"({"kind":{"root":{}}})", ParentReference::root()},
        {R"({"kind":"inserted","value":0})", ParentReference::inserted(0)},
        {R"({"value":0,"kind":"inserted"})", ParentReference::inserted(0)},
        {R"({"kind":{"existing":null},"value":7})", ParentReference::existing(7)},
        {R"({"kind":"existing","value":18446744073709551615})", ParentReference::existing(UINT64_MAX)},
        {R"(["inserted",2])", ParentReference::inserted(2)},
        {R"(["root",null])", ParentReference::root()},
        {R"([1,9])", ParentReference::existing(9)},
        {R"([0,null])", ParentReference::root()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        ParentReference p = ParentReference::existing(99);
        ASSERT_EQ(decode_as(r.input, p), "");
        EXPECT_EQ(p, r.expected);
    }
}

TEST(ParentReference, ExactFailures) {
    struct Row {
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {R"({"kind":"existing"})", "missing field `value`"},
        {R"({"value":3})", "missing field `kind`"},
        {"{}", "missing field `kind`"},
        {R"({"kind":"root","value":3})", "invalid type: integer `3`, expected unit variant ParentReference::Root"},
        {R"({"value":{},"kind":"root"})", "invalid type: map, expected unit variant ParentReference::Root"},
        {R"({"kind":"root","id":1})", "invalid value: string \"id\", expected \"kind\" or \"value\""},
        {R"({"Kind":"root"})", "invalid value: string \"Kind\", expected \"kind\" or \"value\""},
        {R"({"kind":"root","kind":"root"})", "duplicate field `kind`"},
        {R"({"value":1,"value":2})", "duplicate field `value`"},
        {R"({"kind":"existing","value":1,"value":2})", "duplicate field `value`"},
        {R"({"kind":"existing","value":1,"kind":"root"})", "duplicate field `kind`"},
        {R"({"kind":"existing","value":1,"extra":0})", "invalid value: string \"extra\", expected \"kind\" or \"value\""},
        {R"({"kind":"parent"})", "unknown variant `parent`, expected one of `root`, `existing`, `inserted`"},
        {R"({"kind":1})", "invalid type: integer `1`, expected string or map"},
        {R"({"kind":{"existing":true},"value":1})", "invalid type: boolean `true`, expected unit"},
        {R"({"kind":"existing","value":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"kind":"existing","value":1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"kind":"inserted","value":-1})", "invalid value: integer `-1`, expected usize"},
        {R"({"kind":"inserted","value":"2"})", "invalid type: string \"2\", expected usize"},
        {"[]", "invalid length 0, expected adjacently tagged enum ParentReference"},
        {R"(["root"])", "invalid length 1, expected adjacently tagged enum ParentReference"},
        {R"(["root",null,1])", "invalid length 3, expected 2 elements in sequence"},
        {R"([3,null])", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"([-1,null])", "invalid type: integer `-1`, expected variant identifier"},
        {R"([1.0,null])", "invalid type: floating point `1.0`, expected variant identifier"},
        {R"([null,null])", "invalid type: null, expected variant identifier"},
        {R"([{"inserted":null},3])", "invalid type: map, expected variant identifier"},
        {R"(["up",null])", "unknown variant `up`, expected one of `root`, `existing`, `inserted`"},
        {R"(["root",0])", "invalid type: integer `0`, expected unit variant ParentReference::Root"},
        {R"root("root")root", "invalid type: string \"root\", expected adjacently tagged enum ParentReference"},
        {"0", "invalid type: integer `0`, expected adjacently tagged enum ParentReference"},
        {"true", "invalid type: boolean `true`, expected adjacently tagged enum ParentReference"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(decode_as<ParentReference>(r.input), r.message);
    }
}

TEST(NodeInputEncoders, WriteEveryFieldInDeclarationOrder) {
    EXPECT_EQ(compact(ParentReference::root().to_value()), R"({"kind":"root"})");
    EXPECT_EQ(compact(ParentReference::existing(UINT64_MAX).to_value()), R"({"kind":"existing","value":18446744073709551615})");
    EXPECT_EQ(compact(ParentReference::inserted(4).to_value()), R"({"kind":"inserted","value":4})");
    EXPECT_EQ(compact(to_value(LocalTransform{})), R"({"xx":1.0,"xy":0.0,"tx":0.0,"yx":0.0,"yy":1.0,"ty":0.0})");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(compact(to_value(LocalTransform{nan, inf, -inf, 2.5, 1, -3})),
              R"({"xx":null,"xy":null,"tx":null,"yx":2.5,"yy":1.0,"ty":-3.0})");
    EXPECT_EQ(compact(to_value(NodeOptions{})),
              R"({"hidden":false,"locked":false,"clip_children":false,"horizontal_constraint":"start","vertical_constraint":"start"})");
    EXPECT_EQ(compact(to_value(NodeOptions{true, false, true, ConstraintMode::Scale, ConstraintMode::Stretch})),
              R"({"hidden":true,"locked":false,"clip_children":true,"horizontal_constraint":"scale","vertical_constraint":"stretch"})");
}

TEST(NodeInputSchema, DefinitionsCarryTheEncodedDefaults) {
    vorlin_json::schema::SchemaContext context;
    EXPECT_EQ(compact(context.reference(describe(std::type_identity<NewNode>{}))), R"({"$ref":"#/$defs/NewNode"})");
    const auto& defs = context.definitions();
    auto def = [&](std::string_view name) {
        const Value* d = defs.find(name);
        EXPECT_NE(d, nullptr) << name;
        return d ? compact(*d) : std::string();
    };
    EXPECT_EQ(def("NewNode"),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("parent":{"$ref":"#/$defs/ParentReference","default":{"kind":"root"}},)"
              R"("kind":{"$ref":"#/$defs/NodeType"},)"
              R"("local_bounds":{"type":"array","items":{"type":"number","format":"double"},"minItems":4,"maxItems":4},)"
              R"("local_transform":{"$ref":"#/$defs/LocalTransform","default":{"xx":1.0,"xy":0.0,"tx":0.0,"yx":0.0,"yy":1.0,"ty":0.0}},)"
              R"("color":{"type":"array","items":{"type":"integer","format":"uint8","minimum":0,"maximum":255},"minItems":4,"maxItems":4},)"
              R"("options":{"$ref":"#/$defs/NodeOptions","default":{"hidden":false,"locked":false,"clip_children":false,"horizontal_constraint":"start","vertical_constraint":"start"}},)"
              R"("path":{"anyOf":[{"$ref":"#/$defs/PathInput"},{"type":"null"}],"description":"The points of a `path` node, mapped onto `local_bounds`."}},)"
              R"("required":["kind","local_bounds","color"]})");
    EXPECT_EQ(def("ParentReference"),
              R"({"oneOf":[)"
              R"({"type":"object","properties":{"kind":{"type":"string","const":"root"}},"required":["kind"],"additionalProperties":false},)"
              R"({"type":"object","properties":{"kind":{"type":"string","const":"existing"},"value":{"type":"integer","format":"uint64","minimum":0}},"required":["kind","value"],"additionalProperties":false},)"
              R"({"type":"object","properties":{"kind":{"type":"string","const":"inserted"},"value":{"type":"integer","format":"uint","minimum":0}},"required":["kind","value"],"additionalProperties":false}]})");
    EXPECT_EQ(def("NodeType"),
              R"({"oneOf":[{"type":"string","enum":["rectangle","group","frame","ellipse"]},)"
              R"({"type":"string","const":"path","description":"A vector path; the node's `path` holds its points."}]})");
    EXPECT_EQ(def("LocalTransform"),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("xx":{"type":"number","format":"double","default":1.0},"xy":{"type":"number","format":"double","default":0.0},)"
              R"("tx":{"type":"number","format":"double","default":0.0},"yx":{"type":"number","format":"double","default":0.0},)"
              R"("yy":{"type":"number","format":"double","default":1.0},"ty":{"type":"number","format":"double","default":0.0}}})");
    EXPECT_EQ(def("NodeOptions"),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("hidden":{"type":"boolean","default":false},"locked":{"type":"boolean","default":false},)"
              R"("clip_children":{"type":"boolean","default":false},)"
              R"("horizontal_constraint":{"$ref":"#/$defs/ConstraintMode","default":"start"},)"
              R"("vertical_constraint":{"$ref":"#/$defs/ConstraintMode","default":"start"}}})");
    EXPECT_EQ(def("ConstraintMode"), R"({"type":"string","enum":["start","center","end","stretch","scale"]})");
}

// Random entries written by the encoder, in the object form and in the array form built from it,
// decode back equal.
TEST(NewNode, RandomValuesRoundTripInBothForms) {
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2, 3, 0xfeed})) {
        SCOPED_TRACE(::testing::Message() << seed);
        std::mt19937_64 rng(seed.value);
        auto coin = [&] { return (rng() & 1) != 0; };
        auto number = [&]() -> double {
            switch (rng() % 5) {
                case 0: return 0.0;
                case 1: return -0.5;
                case 2: return std::numeric_limits<double>::max();
                case 3: return static_cast<double>(static_cast<std::int64_t>(rng() % 2000) - 1000);
                default: return std::ldexp(static_cast<double>(rng() % 100000), -static_cast<int>(rng() % 40));
            }
        };
        auto edge_u64 = [&]() -> std::uint64_t {
            switch (rng() % 3) {
                case 0: return 0;
                case 1: return UINT64_MAX;
                default: return rng();
            }
        };
        for (int i = 0; i < 200; ++i) {
            NewNode n;
            switch (rng() % 3) {
                case 0: n.parent = ParentReference::root(); break;
                case 1: n.parent = ParentReference::existing(edge_u64()); break;
                default: n.parent = ParentReference::inserted(edge_u64()); break;
            }
            n.kind = static_cast<NodeType>(rng() % 5);
            for (double& b : n.local_bounds) b = number();
            n.local_transform = {number(), number(), number(), number(), number(), number()};
            for (auto& c : n.color) c = static_cast<std::uint8_t>(coin() ? (coin() ? 0 : 255) : rng());
            n.options = {coin(), coin(), coin(), static_cast<ConstraintMode>(rng() % 5), static_cast<ConstraintMode>(rng() % 5)};
            if (coin()) {
                n.path.emplace();
                n.path->closed = coin();
                for (int p = static_cast<int>(rng() % 3); p > 0; --p) n.path->points.push_back({{number(), number()}, {}, {}, coin()});
            }
            const Value object = to_value(n);
            const std::string object_text = compact(object);
            SCOPED_TRACE(object_text);
            NewNode back;
            ASSERT_EQ(decode_as(object_text, back), "");
            EXPECT_EQ(back, n);

            vorlin_json::value::Array elements;
            for (const auto& m : *object.as_object()) elements.push_back(m.value);
            if (!n.path && coin()) elements.push_back(nullptr);  // an absent path may be cut off or given as null
            NewNode from_array;
            ASSERT_EQ(decode_as(compact(Value(std::move(elements))), from_array), "");
            EXPECT_EQ(from_array, n);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::node_input
