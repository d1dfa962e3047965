// Tests of the behaviour JSON reader and writer, and its agreement with the JSONTestSuite cases.
#include "vorlin_behavior/json.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_behavior/test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_behavior::json {
namespace {

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(JsonRead, FaultsGiveTheirMessageAndOffset) {
    struct Case {
        const char* name;
        std::string input;
        const char* message;
        std::size_t offset;
    };
    const Case cases[] = {
        {"empty", "", "Unexpected end of text", 0},
        {"only whitespace", " \t\r\n", "Unexpected end of text", 4},
        {"trailing comma in array", "[1,]", "Unexpected character", 3},
        {"trailing comma in object", R"({"a":1,})", "Expected a key", 7},
        {"missing colon", R"({"abc"   1})", "Expected :", 9},
        {"key not a string", "{1:2}", "Expected a key", 1},
        {"object end of text", R"({"a":1)", "Expected , or }", 6},
        {"array end of text", "[1", "Expected , or ]", 2},
        {"array bad separator", "[1;2]", "Expected , or ]", 2},
        {"object bad separator", R"({"a":1 "b":2})", "Expected , or }", 7},
        {"misspelled literal", "[tru]", "Unexpected character", 1},
        {"capital literal", "True", "Unexpected character", 0},
        {"point without digits", "1.", "Expected digits after .", 2},
        {"lone minus", "-", "Expected digits", 1},
        {"minus then letter", "-a", "Expected digits", 1},
        {"exponent without digits", "1e+", "Expected exponent digits", 3},
        {"plus sign", "+1", "Unexpected character", 0},
        {"leading point", ".5", "Unexpected character", 0},
        {"NaN", "NaN", "Unexpected character", 0},
        {"Infinity", "Infinity", "Unexpected character", 0},
        {"text after value", "1 2", "Unexpected text after the value", 2},
        {"unterminated string", R"("abc)", "Unterminated string", 4},
        {"backslash at the end", "\"ab\\", "Bad escape", 4},
        {"unknown escape", R"("a\x")", "Bad escape", 4},
        {"raw tab in string", "\"a\tb\"", "Control character in a string", 2},
        {"short u escape", R"("\u12")", "Short \\u escape", 3},
        {"invalid u escape", R"("\u12G4")", "Invalid \\u escape", 3},
        {"invalid utf-8 run", "\"ab\xff\"", "Invalid UTF-8", 4},
        {"invalid utf-8 before escape", "\"a\xc3\\n\"", "Invalid UTF-8", 3},
        {"too deep", repeat("[", 129) + "1" + repeat("]", 129), "Nesting is too deep", 129},
        {"too deep first element", repeat("{\"a\":", 128) + "[ 1]" + repeat("}", 128), "Nesting is too deep", 642},
        {"too deep after colon", repeat("{\"a\":", 129) + " 1" + repeat("}", 129), "Nesting is too deep", 645},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = Json::parse(c.input);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, c.message);
        EXPECT_EQ(parsed.error().offset, c.offset);
    }
    EXPECT_EQ((ParseError{"Expected :", 17}.to_string()), "Expected : at byte 17");
}

TEST(JsonRead, NestingLimitAllowsEmptyInnermostLevel) {
    EXPECT_TRUE(Json::parse(repeat("[", 128) + "1" + repeat("]", 128)));
    EXPECT_TRUE(Json::parse(repeat("[", 129) + repeat("]", 129)));
    EXPECT_TRUE(Json::parse(repeat("{\"a\":", 128) + "{}" + repeat("}", 128)));
    // Far past the limit: refused without exhausting the stack.
    const auto deep = Json::parse(repeat("[", 200000));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, "Nesting is too deep");
}

TEST(JsonRead, ValuesAndMemberOrder) {
    const auto dup = Json::parse(R"({"a":1,"b":0,"a":2})");
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->compact(), R"({"a":2,"b":0})");

    const auto order = Json::parse(R"( {"b":1, "a":[true,false,null]} )");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->compact(), R"({"b":1,"a":[true,false,null]})");
    EXPECT_EQ(*order->get("b")->as_number(), 1);
    EXPECT_EQ(order->get("c"), nullptr);
    EXPECT_EQ(Json(3).get("a"), nullptr);

    struct Number {
        const char* text;
        double value;
    };
    const Number numbers[] = {
        {"007", 7}, {"-0", -0.0}, {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()}, {"1e-400", 0}, {"1.5E+2", 150},
        {"0.1", 0.1}, {"-12.5e-1", -1.25},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        const auto parsed = Json::parse(n.text);
        ASSERT_TRUE(parsed);
        ASSERT_TRUE(parsed->is_number());
        EXPECT_EQ(*parsed->as_number(), n.value);
        EXPECT_EQ(std::signbit(*parsed->as_number()), std::signbit(n.value));
    }

    struct Text {
        const char* input;
        const char* value;
    };
    const Text strings[] = {
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uD83D")", "\xEF\xBF\xBD"},
        {R"("\uDE00x")", "\xEF\xBF\xBD" "x"},
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\uD800\u0041")", "\xEF\xBF\xBD" "A"},  // a high surrogate does not swallow a plain unit
        {R"("\uD800\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"\"\x7f \xC3\xA9\"", "\x7f \xC3\xA9"},
    };
    for (const auto& s : strings) {
        SCOPED_TRACE(s.input);
        const auto parsed = Json::parse(s.input);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed->as_string(), s.value);
    }
}

// Objects of any size keep the rule of set: a repeated key replaces the earlier value in the
// earlier place. Random keys from a small pool make repeats before and after the builder starts
// indexing its keys; the reference is set on a plain object, member by member.
TEST(JsonRead, RepeatedKeysOfLargeObjects) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({3, 17, 99})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(static_cast<std::uint32_t>(seed.value));
        for (int round = 0; round < 200; ++round) {
            const int members = static_cast<int>(random() % 80);
            const int pool = 1 + static_cast<int>(random() % 60);
            std::string text = "{";
            Json expected = Json::object();
            ObjectBuilder built;
            for (int i = 0; i < members; ++i) {
                const std::string key = fmt::format("k{}", random() % pool);
                text += fmt::format(R"({}"{}":{})", i > 0 ? "," : "", key, i);
                expected.set(key, Json(i));
                built.set(key, Json(i));
            }
            text += "}";
            SCOPED_TRACE(text);
            const auto parsed = Json::parse(text);
            ASSERT_TRUE(parsed);
            ASSERT_EQ(*parsed, expected);
            ASSERT_EQ(std::move(built).finish(), expected);
        }
    }
}

TEST(JsonWrite, NumberText) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {42, "42"},
        {3, "3"},
        {-2.5, "-2.5"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1e-7, "0.0000001"},
        {1.5e-8, "1.5e-8"},
        {9.5e-8, "9.5e-8"},
        {1.5e300, "1.5e+300"},
        {-1.5e300, "-1.5e+300"},
        {123.456, "123.456"},
        {-0.0, "0"},
        {0.0, "0"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123456789012345680000.0, "123456789012345680000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(number_text(c.value), c.text);
    }
}

TEST(JsonWrite, StringsAndForms) {
    std::string out;
    write_string(out, std::string("q\"b\\s/\b\t\n\f\r\x01\x1f\x7f\xC3\xA9", 16));
    EXPECT_EQ(out, "\"q\\\"b\\\\s/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xC3\xA9\"");

    Json value = Json::object({{"a", Json::array({Json(1), Json(2)})}, {"b", Json::object()}});
    EXPECT_EQ(value.compact(), R"({"a":[1,2],"b":{}})");
    std::string indented;
    value.write(indented, true, 1, 0);
    EXPECT_EQ(indented, "{\n \"a\": [\n  1,\n  2\n ],\n \"b\": {}\n}");
    std::string two;
    Json::array({Json::array(), Json(nullptr)}).write(two, true, 2, 0);
    EXPECT_EQ(two, "[\n  [],\n  null\n]");

    // set replaces in place or appends; on a non-object it does nothing.
    value.set("a", Json("x"));
    value.set("c", Json(true));
    EXPECT_EQ(value.compact(), R"({"a":"x","b":{},"c":true})");
    Json number(1);
    number.set("a", Json(2));
    EXPECT_EQ(number.compact(), "1");
    // The object constructor keeps duplicates it is handed.
    EXPECT_EQ(Json::object({{"k", Json(1)}, {"k", Json(2)}}).compact(), R"({"k":1,"k":2})");
}

TEST(JsonWrite, ReadWriteRoundTrip) {
    const char* texts[] = {
        R"({"b":[1,2.5,-3e-9,"x\n\u0001"],"a":{"c":null,"d":true}})",
        R"([[],{},"",0,1e+300])",
        R"("\u00e9\ud83d\ude00")",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const auto first = Json::parse(t);
        ASSERT_TRUE(first);
        std::string indented;
        first->write(indented, true, 3, 0);
        const auto again = Json::parse(indented);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *first);
        const auto compact = Json::parse(first->compact());
        ASSERT_TRUE(compact);
        EXPECT_EQ(*compact, *first);
    }
}

// JSONTestSuite: y_ files must be read, n_ files refused, i_ files either, and no file may crash
// or hang the reader. The reader departs from the JSON grammar on purpose in two ways: leading
// zeros are accepted, and a value inside more than 128 levels is refused.
TEST(JsonTestSuite, AgreesExceptForTheListedDepartures) {
    const std::map<std::string, bool> departures = {
        // Leading zeros read as plain numbers.
        {"n_number_-01.json", true},
        {"n_number_neg_int_starting_with_zero.json", true},
        {"n_number_with_leading_zero.json", true},
        // Deeper than 128 levels: refused with "Nesting is too deep".
        {"i_structure_500_nested_arrays.json", false},
        {"n_structure_100000_opening_arrays.json", false},
        {"n_structure_open_array_object.json", false},
    };
    // The suite's files are shared by the packages that read JSON, at the top of the tree.
    const char* source = std::getenv("ORREL_SOURCE_DIR");
    const auto dir = (source ? std::filesystem::path(source)
                             : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path()) /
                     "testdata" / "json_test_suite";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    std::vector<std::string> disagreements;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const bool accepted = Json::parse(buffer.str()).has_value();
        const auto departure = departures.find(name);
        if (departure != departures.end()) {
            if (accepted != departure->second) disagreements.push_back(name + " (listed departure)");
            continue;
        }
        if (name[0] == 'y' && !accepted) disagreements.push_back(name + " refused");
        if (name[0] == 'n' && accepted) disagreements.push_back(name + " accepted");
    }
    EXPECT_EQ(files, 318);
    EXPECT_TRUE(disagreements.empty()) << ::testing::PrintToString(disagreements);
}

}  // namespace
}  // namespace vorlin_behavior::json
