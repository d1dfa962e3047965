// Path inputs: their object and array forms, the exact failures, and their schema definitions.
#include "vorlin_control/path/path_inputs.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/schema/schema.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::path {
namespace {

using vorlin_json::record::kinds::rec;
using vorlin_json::value::Value;

std::string decode(std::string_view text, PathInput& out) {
    auto v = vorlin_json::reader::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    auto s = vorlin_json::record::read(rec<PathInput>::kind, *v, &out);
    return s ? std::string() : s.error().to_string();
}

std::string decode(std::string_view text) {
    PathInput ignored;
    return decode(text, ignored);
}

TEST(PathInput, ExactFailures) {
    struct Row {
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {R"({"closed":true})", "missing field `points`"},
        {R"({"points":[{"handle_in":[0,0]}]})", "missing field `anchor`"},
        {R"({"points":[],"more":[{"closed":true}]})", "missing field `points`"},
        {R"({"points":[],"fill":1})", "unknown field `fill`, expected one of `points`, `closed`, `more`"},
        {R"({"points":[],"more":[{"points":[],"open":1}]})", "unknown field `open`, expected `points` or `closed`"},
        {R"({"points":[{"anchor":[0,0],"handleIn":[1,1]}]})",
         "unknown field `handleIn`, expected one of `anchor`, `handle_in`, `handle_out`, `mirrored`"},
        {R"({"points":[{"Anchor":[0,0]}]})",
         "unknown field `Anchor`, expected one of `anchor`, `handle_in`, `handle_out`, `mirrored`"},
        {R"({"points":[],"points":[]})", "duplicate field `points`"},
        {R"({"points":[{"anchor":[0,0],"mirrored":false,"mirrored":true}]})", "duplicate field `mirrored`"},
        {"[]", "invalid length 0, expected struct PathInput with 3 elements"},
        {"[[],false,[[]]]", "invalid length 0, expected struct ContourInput with 2 elements"},
        {"[[[]]]", "invalid length 0, expected struct PathPointInput with 4 elements"},
        {"[[],false,[],1]", "invalid length 4, expected 3 elements in sequence"},
        {"[[],false,[[[],false,1]]]", "invalid length 3, expected 2 elements in sequence"},
        {"[[[[0,0],null,null,false,1]]]", "invalid length 5, expected 4 elements in sequence"},
        {R"({"points":[],"more":null})", "invalid type: null, expected a sequence"},
        {R"({"points":null})", "invalid type: null, expected a sequence"},
        {R"({"points":{}})", "invalid type: map, expected a sequence"},
        {R"({"points":[5]})", "invalid type: integer `5`, expected struct PathPointInput"},
        {R"({"points":[],"more":["x"]})", "invalid type: string \"x\", expected struct ContourInput"},
        {R"({"points":[{"anchor":[0,0,1]}]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"points":[{"anchor":[0]}]})", "invalid length 1, expected an array of length 2"},
        {R"({"points":[],"closed":null})", "invalid type: null, expected a boolean"},
        {R"({"points":[{"anchor":[0,0],"mirrored":null}]})", "invalid type: null, expected a boolean"},
        {"null", "invalid type: null, expected struct PathInput"},
        {"\"M0 0\"", "invalid type: string \"M0 0\", expected struct PathInput"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(decode(r.input), r.message);
    }
}

TEST(PathInput, DecodesBothFormsAndTheirMixtures) {
    PathInput p;
    ASSERT_EQ(decode(R"({"points":[{"anchor":[1,2]}]})", p), "");
    EXPECT_FALSE(p.closed);
    EXPECT_TRUE(p.more.empty());
    ASSERT_EQ(p.points.size(), 1u);
    EXPECT_EQ(p.points[0].anchor, (std::array<double, 2>{1, 2}));
    EXPECT_FALSE(p.points[0].handle_in || p.points[0].handle_out || p.points[0].mirrored);

    // Empty and one-point paths decode: their point count is judged when the path is applied.
    EXPECT_EQ(decode(R"({"points":[]})"), "");
    EXPECT_EQ(decode(R"({"points":[[[0,0]]]})"), "");

    PathInput with_null;
    ASSERT_EQ(decode(R"({"points":[{"anchor":[1,2],"handle_in":null}],"more":[]})", with_null), "");
    EXPECT_TRUE(with_null == p);
    PathInput as_arrays;
    ASSERT_EQ(decode(R"([[[[1,2]]]])", as_arrays), "");
    EXPECT_TRUE(as_arrays == p);

    PathInput full;
    ASSERT_EQ(decode(R"({"points":[{"anchor":[0,0],"handle_out":[1,0],"mirrored":true},[[5,5],[4,5]]],"closed":true,)"
                     R"("more":[[[[[1,1],null,null,true]]],{"points":[],"closed":true}]})",
                     full),
              "");
    ASSERT_EQ(full.points.size(), 2u);
    EXPECT_TRUE(full.points[0].mirrored);
    EXPECT_EQ(full.points[0].handle_out, (std::array<double, 2>{1, 0}));
    EXPECT_EQ(full.points[1].handle_in, (std::array<double, 2>{4, 5}));
    EXPECT_TRUE(full.closed);
    ASSERT_EQ(full.more.size(), 2u);
    EXPECT_TRUE(full.more[0].points[0].mirrored);
    EXPECT_TRUE(full.more[1].closed);
}

TEST(PathInput, ThroughTheOperationsOnBothRoads) {
    using session::Command;
    for (std::string_view text : {R"({"op":"add_path","path":{"points":[[[1,2]]]},"fill":"#FF0000"})",
                                  R"(["add_path",[[[[1,2]]]],"#FF0000"])"}) {
        SCOPED_TRACE(text);
        auto from_text = session::decode_command_text(text);
        ASSERT_TRUE(from_text) << from_text.error().to_string();
        const Command::AddPath* add = from_text->get_if<Command::AddPath>();
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->fill, "#FF0000");
        ASSERT_EQ(add->path.points.size(), 1u);
        auto from_value = session::decode_command(*vorlin_json::reader::parse(text));
        ASSERT_TRUE(from_value);
        EXPECT_TRUE(*from_value == *from_text);
    }
    auto failed = session::decode_command_text(R"({"op":"path_points","path":{"points":[],"more":null}})");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "invalid type: null, expected a sequence");
    failed = session::decode_command_text(R"(["path_points",null,[]])");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "invalid length 0, expected struct PathInput with 3 elements");
}

TEST(PathInput, SchemaDefinitionsAreExact) {
    vorlin_json::schema::SchemaContext context;
    EXPECT_EQ(vorlin_json::writer::to_compact(vorlin_json::schema::embed_schema(context, rec<PathInput>::kind)),
              R"({"$ref":"#/$defs/PathInput"})");
    std::string all;
    for (const auto& m : context.definitions()) all += "\"" + m.key + "\":" + vorlin_json::writer::to_compact(m.value) + "\n";
    EXPECT_EQ(all,
              R"("PathInput":{"type":"object","additionalProperties":false,"properties":{)"
              R"("points":{"type":"array","items":{"$ref":"#/$defs/PathPointInput"}},)"
              R"("closed":{"type":"boolean","default":false},)"
              R"("more":{"type":"array","items":{"$ref":"#/$defs/ContourInput"}}},)"
              R"("required":["points"],)"
              R"("description":"A path: two or more points, optionally closed, and the further\ncontours of a compound path )"
              R"((filled with the first by the nonzero rule,\nso a hole winds the other way)."})"
              "\n"
              R"("PathPointInput":{"type":"object","additionalProperties":false,"properties":{)"
              R"("anchor":{"type":"array","items":{"type":"number","format":"double"},"minItems":2,"maxItems":2},)"
              R"("handle_in":{"type":["array","null"],"items":{"type":"number","format":"double"},"minItems":2,"maxItems":2},)"
              R"("handle_out":{"type":["array","null"],"items":{"type":"number","format":"double"},"minItems":2,"maxItems":2},)"
              R"("mirrored":{"type":"boolean","default":false}},"required":["anchor"]})"
              "\n"
              R"("ContourInput":{"type":"object","additionalProperties":false,"properties":{)"
              R"("points":{"type":"array","items":{"$ref":"#/$defs/PathPointInput"}},)"
              R"("closed":{"type":"boolean","default":false}},"required":["points"],)"
              R"("description":"A further contour of a compound path."})"
              "\n");
}

}  // namespace
}  // namespace vorlin_control::path
