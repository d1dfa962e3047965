// The decoding engine on declared test types: every kind, both record forms, words, untagged
// unions, keys of every form, and the exact message of each failure.
#include "vorlin_json/record/decode.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/kinds.hpp"
#include "vorlin_json/record/record_test_types.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_json::record::testing {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_json/record/record_test_types.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_json::record::testing

namespace vorlin_json::record {
namespace {

using namespace testing;
using value::Value;

Value parse_json(std::string_view text) {
    auto v = reader::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? std::move(*v) : Value();
}

// Decodes `text` as a value of kind K: "" on success (the value in `out`), else the message.
template <class K>
std::string decode_as(std::string_view text, kind_t<K>& out) {
    Value v = parse_json(text);
    Status s = read(K::kind, v, &out);
    return s ? std::string() : s.error().to_string();
}

template <class K>
std::string decode_as(std::string_view text) {
    kind_t<K> out{};
    return decode_as<K>(text, out);
}

struct Case {
    const char* input;
    const char* message;  // "" when the input decodes
};

template <class K>
void expect_cases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(decode_as<K>(c.input), c.message);
    }
}

TEST(ScalarKinds, IntegersCheckKindThenWidth) {
    using namespace kinds;
    expect_cases<u8>({
        {"0", ""},
        {"255", ""},
        {"256", "invalid value: integer `256`, expected u8"},
        {"-1", "invalid value: integer `-1`, expected u8"},
        {"1.0", "invalid type: floating point `1.0`, expected u8"},
        {"-0", "invalid type: floating point `-0.0`, expected u8"},
        {"1e3", "invalid type: floating point `1000.0`, expected u8"},
        {"\"7\"", "invalid type: string \"7\", expected u8"},
        {"null", "invalid type: null, expected u8"},
        {"true", "invalid type: boolean `true`, expected u8"},
        {"[]", "invalid type: sequence, expected u8"},
        {"{}", "invalid type: map, expected u8"},
    });
    expect_cases<u16>({{"65535", ""}, {"65536", "invalid value: integer `65536`, expected u16"}});
    expect_cases<u32>({{"4294967295", ""}, {"4294967296", "invalid value: integer `4294967296`, expected u32"}});
    expect_cases<u64>({
        {"18446744073709551615", ""},
        {"18446744073709551616", "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64"},
    });
    expect_cases<usize>({{"-1", "invalid value: integer `-1`, expected usize"},
                         {"1.5", "invalid type: floating point `1.5`, expected usize"}});

    kind_t<u64> big = 0;
    EXPECT_EQ(decode_as<u64>("18446744073709551615", big), "");
    EXPECT_EQ(big, 18446744073709551615u);
    kind_t<u16> mid = 0;
    EXPECT_EQ(decode_as<u16>("65535", mid), "");
    EXPECT_EQ(mid, 65535);
}

TEST(ScalarKinds, OtherScalars) {
    using namespace kinds;
    expect_cases<f64>({{"5", ""}, {"-0", ""}, {"1e300", ""}, {"\"5\"", "invalid type: string \"5\", expected f64"},
                       {"null", "invalid type: null, expected f64"}});
    expect_cases<boolean>({{"false", ""}, {"null", "invalid type: null, expected a boolean"},
                           {"1", "invalid type: integer `1`, expected a boolean"}});
    expect_cases<string>({{"\"\"", ""}, {"5", "invalid type: integer `5`, expected a string"}});
    expect_cases<path_text>({{"\"/tmp/a\"", ""}, {"5", "invalid type: integer `5`, expected path string"}});
    expect_cases<json>({{"null", ""}, {"[1,{\"a\":[]}]", ""}});

    kind_t<f64> x = 0;
    EXPECT_EQ(decode_as<f64>("5", x), "");
    EXPECT_EQ(x, 5.0);
    kind_t<string> s;
    EXPECT_EQ(decode_as<string>("\" a\\tb \"", s), "");
    EXPECT_EQ(s, " a\tb ");  // kept exactly
    kind_t<json> any;
    EXPECT_EQ(decode_as<json>("null", any), "");
    EXPECT_TRUE(any.is_null());
}

TEST(ContainerKinds, FixedLengthListsReadElementsThenLength) {
    using namespace kinds;
    expect_cases<pair_f64>({
        {"[1,2]", ""},
        {"[1]", "invalid length 1, expected an array of length 2"},
        {"[]", "invalid length 0, expected an array of length 2"},
        {"[1,2,3]", "invalid length 3, expected 2 elements in sequence"},
        {"[\"x\",2,3]", "invalid type: string \"x\", expected f64"},
        {"[1,2,\"x\"]", "invalid length 3, expected 2 elements in sequence"},
        {"{\"x\":1,\"y\":2}", "invalid type: map, expected an array of length 2"},
        {"\"10,20\"", "invalid type: string \"10,20\", expected an array of length 2"},
    });
    expect_cases<quad_f64>({{"[0,0,1]", "invalid length 3, expected an array of length 4"},
                            {"[0,0,1,1,1]", "invalid length 5, expected 4 elements in sequence"}});
    expect_cases<usize_pair>({{"[1,-1]", "invalid value: integer `-1`, expected usize"},
                              {"[1]", "invalid length 1, expected an array of length 2"}});
    expect_cases<sides4>({{"[0,null,0,null]", ""}, {"[0,null,0]", "invalid length 3, expected an array of length 4"}});

    kind_t<sides4> sides{};
    EXPECT_EQ(decode_as<sides4>("[1,null,2.5,null]", sides), "");
    EXPECT_EQ(sides[0], 1.0);
    EXPECT_FALSE(sides[1].has_value());
    EXPECT_EQ(sides[2], 2.5);
}

TEST(ContainerKinds, ListsOptionalsAndMaps) {
    using namespace kinds;
    expect_cases<list<u64>>({{"[]", ""}, {"[1,2]", ""}, {"null", "invalid type: null, expected a sequence"},
                             {"{}", "invalid type: map, expected a sequence"},
                             {"[1,-2,\"x\"]", "invalid value: integer `-2`, expected u64"}});
    expect_cases<opt<list<u64>>>({{"null", ""}, {"3", "invalid type: integer `3`, expected a sequence"}});
    expect_cases<text_map>({{"{}", ""}, {"{\"size\":1}", "invalid type: integer `1`, expected a string"},
                            {"null", "invalid type: null, expected a map"},
                            {"[]", "invalid type: sequence, expected a map"}});

    kind_t<opt<u8>> none_given = 5;
    EXPECT_EQ(decode_as<opt<u8>>("null", none_given), "");
    EXPECT_FALSE(none_given.has_value());

    // Maps keep keys in byte order, a shorter key before its extensions, and a repeated key's last
    // value (checked on the value that keeps repeats).
    kind_t<value_map> values;
    EXPECT_EQ(decode_as<value_map>(R"({"b":1,"ab":2,"a":3,"é":4,"Z":5,"ab":6,"x":null})", values), "");
    std::string order;
    for (const auto& e : values) order += e.key + "=" + writer::to_compact(e.value) + " ";
    EXPECT_EQ(order, "Z=5 a=3 ab=6 b=1 x=null é=4 ");
    ASSERT_NE(values.find("ab"), nullptr);
    EXPECT_EQ(*values.find("ab"), Value(6));
    EXPECT_EQ(values.find("c"), nullptr);
}

TEST(Records, ObjectFormChecksKeysInRequestOrder) {
    expect_cases<kinds::rec<Sample>>({
        {R"({"id":1,"label":"a"})", ""},
        {R"({"label":"a","id":1,"step":null,"name":null})", ""},
        // Unknown keys list every key in declaration order; an unknown key's value is not read.
        {R"({"id":1,"Id":2})",
         "unknown field `Id`, expected one of `id`, `step`, `name`, `count`, `points`, `axis`, `edge`, `limit`, `tags`, "
         "`extra`, `label`"},
        {R"({"point":[1,2]})", "unknown field `point`, expected one of `id`, `step`, `name`, `count`, `points`, "
                               "`axis`, `edge`, `limit`, `tags`, `extra`, `label`"},
        // The first fault in request order decides.
        {R"({"count":-1,"bogus":1})", "invalid value: integer `-1`, expected u8"},
        {R"({"bogus":1,"count":-1})", "unknown field `bogus`, expected one of `id`, `step`, `name`, `count`, "
                                      "`points`, `axis`, `edge`, `limit`, `tags`, `extra`, `label`"},
        // A repeat fails before its value is read, whatever the value.
        {R"({"id":1,"id":"x"})", "duplicate field `id`"},
        {R"({"id":1,"id":1})", "duplicate field `id`"},
        // Absent required fields are reported after the last key, the first in declaration order.
        {R"({"label":"a"})", "missing field `id`"},
        {R"({"count":1})", "missing field `id`"},
        {R"({"id":1})", "missing field `label`"},
        // Null is a value: a defaulted field whose kind refuses it fails.
        {R"({"id":1,"label":"a","count":null})", "invalid type: null, expected u8"},
        {R"({"id":1,"label":"a","points":null})", "invalid type: null, expected a sequence"},
        {R"({"id":1,"label":"a","axis":null})", "invalid type: null, expected string or map"},
        {R"({"id":1,"label":"a","extra":null})", ""},
        {"null", "invalid type: null, expected struct Sample"},
        {"\"x\"", "invalid type: string \"x\", expected struct Sample"},
    });

    Sample s;
    ASSERT_EQ(decode_as<kinds::rec<Sample>>(R"({"label":"L","id":7,"points":[{"anchor":[1,2]},[[3,4],null,true]]})", s),
              "");
    EXPECT_EQ(s.id, 7u);
    EXPECT_EQ(s.label, "L");
    EXPECT_FALSE(s.step.has_value());
    EXPECT_EQ(s.count, 3);  // its default
    EXPECT_EQ(s.axis, Axis::Vertical);
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_EQ(s.points[0].anchor, (std::array<double, 2>{1, 2}));
    EXPECT_FALSE(s.points[0].mirrored);
    EXPECT_EQ(s.points[1].anchor, (std::array<double, 2>{3, 4}));
    EXPECT_FALSE(s.points[1].handle.has_value());
    EXPECT_TRUE(s.points[1].mirrored);
}

TEST(Records, ArrayFormReadsByPosition) {
    expect_cases<kinds::rec<Sample>>({
        {"[]", "invalid length 0, expected struct Sample with 11 elements"},
        // A strict optional field needs its element; so does a required field after defaulted ones.
        {"[1]", "invalid length 1, expected struct Sample with 11 elements"},
        {"[1,null]", "invalid length 10, expected struct Sample with 11 elements"},
        {"[1,null,null,3,[],\"horizontal\",null,null,{},{}]", "invalid length 10, expected struct Sample with 11 elements"},
        {"[1,null,null,3,[],\"horizontal\",null,null,{},{},\"L\"]", ""},
        {"[1,null,null,3,[],\"horizontal\",null,null,{},{},\"L\",0]", "invalid length 12, expected 11 elements in sequence"},
        // Elements are read before the length is judged.
        {"[1,null,null,300,[],\"horizontal\",null,null,{},{},\"L\",0]", "invalid value: integer `300`, expected u8"},
    });
    // Records whose optional fields may end early stop after their last required element.
    expect_cases<kinds::rec<Point>>({
        {"[[1,2]]", ""},
        {"[]", "invalid length 0, expected struct Point with 3 elements"},
        {"[[1,2],null,false,0]", "invalid length 4, expected 3 elements in sequence"},
    });
    expect_cases<kinds::rec<Labeled>>({{"[\"a\"]", "invalid length 1, expected struct Labeled with 2 elements"}});
}

TEST(Records, SkippingRecordsPassOverUnknownKeys) {
    Highlight h;
    ASSERT_EQ(decode_as<kinds::rec<Highlight>>(R"({"Fill":1,"fill":"#ff0","radious":{"x":[1,[2,{}]]}})", h), "");
    EXPECT_EQ(h.fill, "#ff0");
    EXPECT_EQ(h.radius, 0.0);
    expect_cases<kinds::rec<Highlight>>({{R"({"fill":"a","fill":"b"})", "duplicate field `fill`"},
                                         {R"({"radius":1})", "missing field `fill`"}});
}

TEST(Records, EmptyBodiesAndTheBodyGuard) {
    static constexpr FieldDesc no_fields[] = {FieldDesc{}};
    const TypeDesc unit = record_type<Point>("Unit", "struct variant Command::Unit", "x", "", std::span(no_fields, 0),
                                            false, false);
    Point ignored;
    auto run = [&](std::string_view text, std::size_t first = 0) {
        Status s = decode_record(unit, Body{parse_json(text), first}, &ignored);
        return s ? std::string() : s.error().to_string();
    };
    EXPECT_EQ(run("{}"), "");
    EXPECT_EQ(run("[\"unit\"]", 1), "");
    EXPECT_EQ(run(R"({"x":null})"), "unknown field `x`, there are no fields");
    EXPECT_EQ(run("[\"unit\",1]", 1), "invalid length 1, expected 0 elements in sequence");
    EXPECT_EQ(run("[1]"), "invalid length 1, expected 0 elements in sequence");
    EXPECT_EQ(run("5"), "invalid type: integer `5`, expected struct variant Command::Unit");
}

TEST(Words, NameFormChecksTheNameBeforeTheValue) {
    expect_cases<kinds::rec<Axis>>({
        {"\"vertical\"", ""},
        {R"({"vertical":null})", ""},
        {R"({"vertical":{}})", ""},
        {"\"Vertical\"", "unknown variant `Vertical`, expected `horizontal` or `vertical`"},
        {R"({"Vertical":true})", "unknown variant `Vertical`, expected `horizontal` or `vertical`"},
        {R"({"vertical":1})", "invalid type: integer `1`, expected unit"},
        {R"({"vertical":true})", "invalid type: boolean `true`, expected unit"},
        {R"({"vertical":{"a":1}})", "invalid type: map, expected unit"},
        {R"({"vertical":[]})", "invalid type: sequence, expected unit"},
        {"{}", "invalid value: map, expected map with a single key"},
        {R"({"horizontal":null,"vertical":null})", "invalid value: map, expected map with a single key"},
        {"5", "invalid type: integer `5`, expected string or map"},
        {"null", "invalid type: null, expected string or map"},
        {"[\"vertical\"]", "invalid type: sequence, expected string or map"},
    });
    expect_cases<kinds::rec<Edge>>({{"\"centre\"", "unknown variant `centre`, expected one of `left`, `center`, `right`"}});
    expect_cases<kinds::rec<NoLimit>>({{"\"all\"", "unknown variant `all`, expected `none`"}});

    Axis a = Axis::Horizontal;
    ASSERT_EQ(decode_as<kinds::rec<Axis>>(R"({"vertical":{}})", a), "");
    EXPECT_EQ(a, Axis::Vertical);
}

TEST(Unions, FirstMatchingAlternativeWinsAndFailuresShareOneMessage) {
    expect_cases<kinds::rec<Reference>>({
        {"5", ""},
        {"\"5\"", ""},
        {"\"\"", ""},
        {"-1", "data did not match any variant of untagged enum Reference"},
        {"5.0", "data did not match any variant of untagged enum Reference"},
        {"1e3", "data did not match any variant of untagged enum Reference"},
        {"18446744073709551616", "data did not match any variant of untagged enum Reference"},
        {"true", "data did not match any variant of untagged enum Reference"},
        {"null", "data did not match any variant of untagged enum Reference"},
        {"[1]", "data did not match any variant of untagged enum Reference"},
        {R"({"a":1})", "data did not match any variant of untagged enum Reference"},
    });
    Reference r;
    ASSERT_EQ(decode_as<kinds::rec<Reference>>("\"5\"", r), "");
    EXPECT_EQ(r.value, (std::variant<std::uint64_t, std::string>("5")));
    ASSERT_EQ(decode_as<kinds::rec<Reference>>("5", r), "");
    EXPECT_EQ(r.value, (std::variant<std::uint64_t, std::string>(std::uint64_t{5})));

    // A word inside a union takes only null under its one key.
    expect_cases<kinds::rec<Limit>>({
        {"0", ""},
        {"\"none\"", ""},
        {R"({"none":null})", ""},
        {R"({"none":{}})", "data did not match any variant of untagged enum Limit"},
        {"\"None\"", "data did not match any variant of untagged enum Limit"},
        {"\"auto\"", "data did not match any variant of untagged enum Limit"},
    });
}

TEST(Unions, AFailedAlternativeLeavesTheValueForTheNext) {
    // The record alternative reads the label, then fails on the size; the list alternative must
    // still see the label's text.
    Tag t;
    ASSERT_EQ(decode_as<kinds::rec<Tag>>(R"(["a long label that is not inline", "x"])", t), "");
    ASSERT_EQ(t.value.index(), 1u);
    EXPECT_EQ(std::get<1>(t.value), (std::vector<std::string>{"a long label that is not inline", "x"}));
    ASSERT_EQ(decode_as<kinds::rec<Tag>>(R"(["a long label that is not inline", 2])", t), "");
    ASSERT_EQ(t.value.index(), 0u);
    EXPECT_EQ(std::get<0>(t.value).label, "a long label that is not inline");
}

TEST(Keys, IndexBytesAndOtherKeys) {
    auto run = [](std::vector<KeyedValue> entries) {
        Point p;
        Status s = decode_entries(describe(std::type_identity<Point>{}), entries, &p);
        return s ? std::string() : s.error().to_string();
    };
    auto entry = [](Key k, Value v) { return KeyedValue{std::move(k), std::move(v)}; };
    EXPECT_EQ(run([&] {
                  std::vector<KeyedValue> e;
                  e.push_back(entry(Key::from_index(0), value::Array{1, 2}));
                  return e;
              }()),
              "");
    EXPECT_EQ(run([&] {
                  std::vector<KeyedValue> e;
                  e.push_back(entry(Key::from_index(3), 1));
                  return e;
              }()),
              "invalid value: integer `3`, expected field index 0 <= i < 3");
    EXPECT_EQ(run([&] {
                  std::vector<KeyedValue> e;
                  e.push_back(entry(Key::from_text("anchor"), value::Array{1, 2}));
                  e.push_back(entry(Key::from_index(0), value::Array{1, 2}));
                  return e;
              }()),
              "duplicate field `anchor`");
    EXPECT_EQ(run([&] {
                  std::vector<KeyedValue> e;
                  e.push_back(entry(Key::from_bytes("anchor"), value::Array{1, 2}));
                  e.push_back(entry(Key::from_bytes("a\xFFz"), 1));
                  return e;
              }()),
              "unknown field `a\xEF\xBF\xBDz`, expected one of `anchor`, `handle`, `mirrored`");
    EXPECT_EQ(run([&] {
                  std::vector<KeyedValue> e;
                  e.push_back(entry(Key::from_other(true), 1));
                  return e;
              }()),
              "invalid type: boolean `true`, expected field identifier");
}

TEST(Messages, FoundValuesAreDescribedInTheWritersForms) {
    struct Row {
        const char* input;
        const char* found;
    };
    const Row rows[] = {
        {"null", "null"},
        {"false", "boolean `false`"},
        {"-3", "integer `-3`"},
        {"3.0", "floating point `3.0`"},
        {"-0", "floating point `-0.0`"},
        {"1e300", "floating point `1e+300`"},
        {"5e-324", "floating point `5e-324`"},
        {"0.00001", "floating point `0.00001`"},
        {R"("a\"b\\c\u0001\t/é")", R"(string "a\"b\\c\u0001\t/é")"},
        {"[]", "sequence"},
        {"{}", "map"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(describe(parse_json(r.input)), r.found);
    }
}

TEST(Messages, EchoedTextIsCutAtOneKibibyte) {
    // An 8 MiB text of control characters would escape to 48 MiB.
    const std::string huge(8u << 20, '\x01');
    const std::string message = invalid_type(Value(huge), "u64").error().message;
    EXPECT_LT(message.size(), 2048u);
    EXPECT_TRUE(message.starts_with("invalid type: string \"\\u0001\\u0001"));
    EXPECT_TRUE(message.ends_with("\xE2\x80\xA6\", expected u64")) << message.substr(message.size() - 40);

    // Cuts fall between characters and between escapes, never inside one.
    std::string accented;
    for (int i = 0; i < 1000; ++i) accented += "é";
    const std::string cut = describe(Value(accented));
    EXPECT_EQ(cut.size(), std::string("string \"").size() + 1024 + 3 + 1);
    const std::string unknown = unknown_field(std::string(5000, 'k'), std::vector<std::string_view>{"a"}).error().message;
    EXPECT_EQ(unknown, "unknown field `" + std::string(1024, 'k') + "\xE2\x80\xA6`, expected `a`");
}

TEST(Messages, NameLists) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(name_list(V{"id"}), "`id`");
    EXPECT_EQ(name_list(V{"tool", "args"}), "`tool` or `args`");
    EXPECT_EQ(name_list(V{"reset", "frames", "budgets"}), "one of `reset`, `frames`, `budgets`");
    EXPECT_EQ(elements_in_sequence(1), "1 element in sequence");
    EXPECT_EQ(with_elements("struct variant Command::Grid", 1), "struct variant Command::Grid with 1 element");
}

TEST(Reservation, ListsReserveAtMostOneMebibyteUpFront) {
    EXPECT_EQ(reservation(10, 8), 10u);
    EXPECT_EQ(reservation(1'000'000, 8) * 8, std::size_t{1} << 20);
    EXPECT_EQ(reservation(5, 4u << 20), 1u);  // a huge element still gets one
}

}  // namespace
}  // namespace vorlin_json::record
