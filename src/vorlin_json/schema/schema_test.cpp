// Schemas of declared test types: built-in kinds, the nullable rule, records, words and unions,
// definition names, and the keyword order of every form.
#include "vorlin_json/schema/schema.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/record_test_types.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_json::record::testing {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_json/record/record_test_types.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_json::record::testing

namespace vorlin_json::schema {
namespace {

using namespace record::kinds;
using record::testing::Point;
using record::testing::Sample;

template <class K>
std::string embedded(SchemaContext& context) {
    return writer::to_compact(embed_schema(context, K::kind));
}

template <class K>
std::string embedded() {
    SchemaContext context;
    return embedded<K>(context);
}

Value parse_json(std::string_view text) {
    auto v = reader::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? std::move(*v) : Value();
}

TEST(Schema, BuiltInKindsAreWrittenInPlace) {
    EXPECT_EQ(embedded<string>(), R"({"type":"string"})");
    EXPECT_EQ(embedded<boolean>(), R"({"type":"boolean"})");
    EXPECT_EQ(embedded<f64>(), R"({"type":"number","format":"double"})");
    EXPECT_EQ(embedded<u8>(), R"({"type":"integer","format":"uint8","minimum":0,"maximum":255})");
    EXPECT_EQ(embedded<u16>(), R"({"type":"integer","format":"uint16","minimum":0,"maximum":65535})");
    EXPECT_EQ(embedded<u32>(), R"({"type":"integer","format":"uint32","minimum":0})");
    EXPECT_EQ(embedded<u64>(), R"({"type":"integer","format":"uint64","minimum":0})");
    EXPECT_EQ(embedded<usize>(), R"({"type":"integer","format":"uint","minimum":0})");
    EXPECT_EQ(embedded<json>(), "true");
    EXPECT_EQ(embedded<list<string>>(), R"({"type":"array","items":{"type":"string"}})");
    EXPECT_EQ(embedded<pair_f64>(),
              R"({"type":"array","items":{"type":"number","format":"double"},"minItems":2,"maxItems":2})");
    EXPECT_EQ(embedded<text_map>(), R"({"type":"object","additionalProperties":{"type":"string"}})");

    // Optional kinds keep their keywords, with null added to the type.
    EXPECT_EQ(embedded<opt<string>>(), R"({"type":["string","null"]})");
    EXPECT_EQ(embedded<opt<boolean>>(), R"({"type":["boolean","null"]})");
    EXPECT_EQ(embedded<opt<u8>>(), R"({"type":["integer","null"],"format":"uint8","minimum":0,"maximum":255})");
    EXPECT_EQ(embedded<opt<sides4>>(),
              R"({"type":["array","null"],"items":{"type":["number","null"],"format":"double"},"minItems":4,"maxItems":4})");
    EXPECT_EQ(embedded<opt<json>>(), "true");
    EXPECT_EQ(embedded<opt<value_map>>(), R"({"type":["object","null"],"additionalProperties":true})");
    EXPECT_EQ(embedded<opt<rec<Point>>>(), R"({"anyOf":[{"$ref":"#/$defs/Point"},{"type":"null"}]})");
    EXPECT_EQ(embedded<opt<list<rec<Point>>>>(), R"({"type":["array","null"],"items":{"$ref":"#/$defs/Point"}})");
}

TEST(Schema, MakeNullableRules) {
    struct Row {
        const char* before;
        const char* after;
    };
    const Row rows[] = {
        {"true", "true"},
        {"false", R"({"type":"null"})"},
        {R"({"anyOf":[{"$ref":"#/$defs/X"},{"type":"null"}]})", R"({"anyOf":[{"$ref":"#/$defs/X"},{"type":"null"}]})"},
        {R"({"anyOf":[{"type":"string"},{"type":["integer","null"]}]})",
         R"({"anyOf":[{"type":"string"},{"type":["integer","null"]}]})"},
        {R"({"anyOf":[{"type":"string"},{"type":"integer"}]})",
         R"({"anyOf":[{"anyOf":[{"type":"string"},{"type":"integer"}]},{"type":"null"}]})"},
        {R"({"$ref":"#/$defs/X"})", R"({"anyOf":[{"$ref":"#/$defs/X"},{"type":"null"}]})"},
        {R"({"oneOf":[{"const":"a"}],"description":"d"})",
         R"({"anyOf":[{"oneOf":[{"const":"a"}],"description":"d"},{"type":"null"}]})"},
        {R"({"type":"string","format":"x"})", R"({"type":["string","null"],"format":"x"})"},
        {R"({"type":["string","integer"]})", R"({"type":["string","integer","null"]})"},
        {R"({"type":["string","null"]})", R"({"type":["string","null"]})"},
        {R"({"type":"null"})", R"({"type":"null"})"},
        {R"({"type":"string","const":"a","description":"d"})", R"({"type":["string","null"],"enum":["a",null],"description":"d"})"},
        {R"({"type":"string","enum":["a","b"]})", R"({"type":["string","null"],"enum":["a","b",null]})"},
        {R"({"enum":["a",null]})", R"({"enum":["a",null]})"},
        {R"({"description":"any"})", R"({"description":"any"})"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        Value s = parse_json(r.before);
        make_nullable(s);
        EXPECT_EQ(writer::to_compact(s), r.after);
    }
}

TEST(Schema, TruthValuesBecomeObjectsBeforeKeywordsAreAdded) {
    Value t = true;
    set_description(t, "Anything.");
    EXPECT_EQ(writer::to_compact(t), R"({"description":"Anything."})");
    Value f = false;
    set_description(f, "Nothing.");
    EXPECT_EQ(writer::to_compact(f), R"({"not":{},"description":"Nothing."})");
    Value unchanged = true;
    set_description(unchanged, "");
    EXPECT_EQ(writer::to_compact(unchanged), "true");
    Value replaced = parse_json(R"({"description":"old","type":"string"})");
    set_description(replaced, "new");
    EXPECT_EQ(writer::to_compact(replaced), R"({"description":"new","type":"string"})");

    Value record = value::Object{{"type", "object"}};
    add_property(record, "a", true, parse_json(R"({"type":"string"})"));
    add_property(record, "b", false, true);
    EXPECT_EQ(writer::to_compact(record),
              R"({"type":"object","properties":{"a":{"type":"string"},"b":true},"required":["b"]})");
    EXPECT_EQ(writer::to_compact(word_const_schema("left")), R"({"type":"string","const":"left"})");
}

TEST(Schema, RecordsWordsAndUnions) {
    SchemaContext context;
    EXPECT_EQ(embedded<rec<Sample>>(context), R"({"$ref":"#/$defs/Sample"})");
    EXPECT_EQ(embedded<rec<Sample>>(context), R"({"$ref":"#/$defs/Sample"})");  // defined once

    // Definitions in first-met order, a type's name before the names of the types inside it.
    std::string names;
    for (const value::Member& m : context.definitions()) names += m.key + " ";
    EXPECT_EQ(names, "Sample Point Axis Edge Limit NoLimit ");

    const value::Object& defs = context.definitions();
    EXPECT_EQ(writer::to_compact(*defs.find("Sample")),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("id":{"type":"integer","format":"uint64","minimum":0},)"
              R"("step":{"type":["number","null"],"format":"double"},)"
              R"("name":{"type":["string","null"],"description":"The name.","default":null},)"
              R"("count":{"type":"integer","format":"uint8","minimum":0,"maximum":255,"default":3},)"
              R"("points":{"type":"array","items":{"$ref":"#/$defs/Point"},"default":[]},)"
              R"("axis":{"$ref":"#/$defs/Axis","default":"vertical"},)"
              R"("edge":{"anyOf":[{"$ref":"#/$defs/Edge"},{"type":"null"}],"description":"An edge.","default":null},)"
              R"("limit":{"anyOf":[{"$ref":"#/$defs/Limit"},{"type":"null"}],"default":null},)"
              R"("tags":{"type":"object","additionalProperties":{"type":"string"}},)"
              R"("extra":{"description":"Anything.","default":null},)"
              R"("label":{"type":"string"}},)"
              R"("required":["id","label"],"description":"Every kind of field."})");
    EXPECT_EQ(writer::to_compact(*defs.find("Point")),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("anchor":{"type":"array","items":{"type":"number","format":"double"},"minItems":2,"maxItems":2},)"
              R"("handle":{"type":["array","null"],"items":{"type":"number","format":"double"},"minItems":2,"maxItems":2},)"
              R"("mirrored":{"type":"boolean","default":false}},"required":["anchor"]})");
    EXPECT_EQ(writer::to_compact(*defs.find("Axis")), R"({"type":"string","enum":["horizontal","vertical"]})");
    EXPECT_EQ(writer::to_compact(*defs.find("Edge")),
              R"({"oneOf":[{"type":"string","enum":["left","right"]},)"
              R"({"type":"string","const":"center","description":"The middle,\nbetween both."}],)"
              R"("description":"Where a line sits."})");
    EXPECT_EQ(writer::to_compact(*defs.find("Limit")),
              R"({"anyOf":[{"type":"number","format":"double"},{"$ref":"#/$defs/NoLimit"}]})");

    SchemaContext more;
    embedded<rec<record::testing::Sizing>>(more);
    embedded<rec<record::testing::Highlight>>(more);
    embedded<rec<record::testing::Reference>>(more);
    EXPECT_EQ(writer::to_compact(*more.definitions().find("Sizing")),
              R"({"oneOf":[{"type":"string","const":"fixed","description":"Keeps its size."},)"
              R"({"type":"string","const":"hug","description":"Fits its content."}]})");
    EXPECT_EQ(writer::to_compact(*more.definitions().find("Highlight")),
              R"({"type":"object","properties":{"fill":{"type":"string"},"radius":{"type":"number","format":"double","default":0.0}},)"
              R"("required":["fill"],"description":"A highlight."})");
    EXPECT_EQ(writer::to_compact(*more.definitions().find("Reference")),
              R"({"anyOf":[{"type":"integer","format":"uint64","minimum":0},{"type":"string"}],"description":"An id or a name."})");
}

TEST(Schema, ASecondTypeOfTheSameNameIsNumbered) {
    using record::TypeDesc;
    static constexpr record::WordDesc words[] = {{"up", ""}, {"down", ""}};
    const TypeDesc first = record::words_type("Direction", "flow::Direction", "", words);
    const TypeDesc second = record::words_type("Direction", "manipulation::Direction", "An arrow key.", words);
    const TypeDesc third = record::words_type("Direction", "other::Direction", "", words);
    const TypeDesc taken = record::words_type("Direction2", "other::Direction2", "", words);
    SchemaContext context;
    EXPECT_EQ(writer::to_compact(context.reference(first)), R"({"$ref":"#/$defs/Direction"})");
    EXPECT_EQ(writer::to_compact(context.reference(taken)), R"({"$ref":"#/$defs/Direction2"})");
    EXPECT_EQ(writer::to_compact(context.reference(second)), R"({"$ref":"#/$defs/Direction3"})");
    EXPECT_EQ(writer::to_compact(context.reference(first)), R"({"$ref":"#/$defs/Direction"})");
    EXPECT_EQ(writer::to_compact(context.reference(third)), R"({"$ref":"#/$defs/Direction4"})");
    EXPECT_EQ(writer::to_compact(*context.definitions().find("Direction3")),
              R"({"type":"string","enum":["up","down"],"description":"An arrow key."})");

    SchemaContext fresh;
    fresh.reference(first);
    EXPECT_EQ(writer::to_compact(fresh.reference(second)), R"({"$ref":"#/$defs/Direction2"})");
}

TEST(Schema, DocumentFrame) {
    SchemaContext context;
    Value root = embed_schema(context, rec<Point>::kind);
    Value document = context.document(value::Object{{"properties", value::Object{{"p", std::move(root)}}}}, "Harness");
    const std::string text = writer::to_compact(document);
    EXPECT_TRUE(text.starts_with(R"({"properties":{"p":{"$ref":"#/$defs/Point"}},"title":"Harness",)"
                                 R"("$schema":"https://json-schema.org/draft/2020-12/schema","$defs":{"Point":{)"))
        << text;
    EXPECT_EQ(meta_schema.size(), 44u);
    SchemaContext empty;
    EXPECT_EQ(writer::to_compact(empty.document(value::Object{{"title", "Own"}}, "Other")),
              R"({"title":"Own","$schema":"https://json-schema.org/draft/2020-12/schema"})");
}

}  // namespace
}  // namespace vorlin_json::schema
