// The token JSON reader and writer: messages with byte positions, repeated keys, depth, the number
// forms, the writer's layout, JSONTestSuite, and write-then-read of random trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_variables/detail/test_support.hpp"
#include "vorlin_variables/json.hpp"

namespace {

using vorlin_variables::json::parse;
using vorlin_variables::tokens::Json;

std::string nested(int levels, std::string_view inner) {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) + std::string(static_cast<std::size_t>(levels), ']');
}

TEST(TokenJson, ReaderErrorsCarryTheirBytePosition) {
    struct Case {
        const char* name;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"text after the document", R"(  {"a": 1}  x)", "unexpected text after the document at byte 12"},
        {"text right after the document", R"({"a": 1} x)", "unexpected text after the document at byte 9"},
        {"trailing comma in an array", "[1,]", "unexpected character at byte 3"},
        {"trailing comma in an object", R"({"a":1,})", "expected '\"' at byte 7"},
        {"missing colon", R"({"a" 1})", "expected ':' at byte 5"},
        {"missing comma", "[1 2]", "expected ',' or ']' at byte 3"},
        {"missing comma in an object", R"({"a":1 "b":2})", "expected ',' or '}' at byte 7"},
        {"unclosed array", "[1", "expected ',' or ']' at byte 2"},
        {"empty text", "", "unexpected end at byte 0"},
        {"only spaces", "  \n", "unexpected end at byte 3"},
        {"misspelt literal", "tru", "unexpected character at byte 0"},
        {"literal in an array", "[nul]", "unexpected character at byte 1"},
        {"literal followed by letters", "truex", "unexpected text after the document at byte 4"},
        {"overflowing number", "1e999", "bad number at byte 5"},
        {"incomplete exponent", "[1e]", "bad number at byte 3"},
        {"two points", "1.2.3", "bad number at byte 5"},
        {"two signs", "--1", "bad number at byte 3"},
        {"sign inside", "1-2", "bad number at byte 3"},
        {"leading point", ".5", "unexpected character at byte 0"},
        {"plus sign first", "+1", "unexpected character at byte 0"},
        {"lone low surrogate", R"("\uDE00")", "bad \\u escape at byte 7"},
        {"high surrogate then text", R"("\uD83Dx")", "unpaired surrogate at byte 7"},
        {"high surrogate then another high", R"("\uD83D\uD83D")", "unpaired surrogate at byte 13"},
        {"short code unit", R"("\u12")", "bad \\u escape at byte 3"},
        {"raw tab", "\"a\tb\"", "control character in a string at byte 2"},
        {"unknown escape", R"("\x")", "bad escape at byte 3"},
        {"backslash at the end", "\"\\", "unexpected end at byte 2"},
        {"unterminated", "\"abc", "unterminated string at byte 4"},
        {"invalid UTF-8", "\"a\xC3\"", "invalid UTF-8 at byte 3"},
        {"key that is not a string", "{1:2}", "expected '\"' at byte 1"},
        {"129 levels with a number inside", nested(129, "1"), "nesting is too deep at byte 129"},
        {"object at level 129", nested(129, "{}"), "nesting is too deep at byte 129"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = parse(c.input);
        ASSERT_FALSE(read) << "read " << Json::pretty(*read);
        EXPECT_EQ(read.error(), c.message);
    }
}

TEST(TokenJson, ReaderValues) {
    struct Case {
        const char* name;
        std::string input;
        Json value;
    };
    const Case cases[] = {
        {"leading zeros", "007", 7.0},
        {"trailing point", "1.", 1.0},
        {"point without integer digits", "-.5", -0.5},
        {"underflow", "1e-400", 0.0},
        {"exponent with sign", "2E+2", 200.0},
        {"surrogate pair", R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {"NUL escape", R"("a\u0000b")", std::string("a\0b", 3)},
        {"escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"literals", "[true, false, null]", Json::Array{true, false, Json::Null{}}},
        {"129 levels of empty arrays", nested(128, "[]"), Json()},
        {"repeated key keeps its first place", R"({"a": 1, "b": 2, "a": 3})", Json::Object{{"a", 3}, {"b", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = parse(c.input);
        ASSERT_TRUE(read) << read.error();
        if (c.value.is_null() && c.input.front() == '[') continue;  // depth only
        EXPECT_EQ(*read, c.value);
    }
    // Many members: repeats are still merged in their first place.
    std::string wide = "{";
    for (int i = 0; i < 100; ++i) wide += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    wide += "\"k3\": \"again\", \"k99\": 0}";
    auto read = parse(wide);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->if_object()->size(), 100u);
    EXPECT_EQ(*read->member("k3"), Json("again"));
    EXPECT_EQ(read->if_object()->at(3).first, "k3");
    EXPECT_EQ(*read->member("k99"), Json(0));
}

TEST(TokenJson, WriterLayout) {
    struct Case {
        const char* name;
        Json value;
        std::string text;
    };
    const Case cases[] = {
        {"integral number", 3.0, "3"},
        {"fraction", 0.5, "0.5"},
        {"large integer", 1e15, "1000000000000000"},
        {"beyond integers", 1e20, "100000000000000000000"},
        {"small", 1e-7, "0.0000001"},
        {"negative zero", -0.0, "0"},
        {"negative", -12.0, "-12"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "null"},
        {"infinity", std::numeric_limits<double>::infinity(), "null"},
        {"escapes", std::string("\t\b\xC3\xA9/\x7F\"\\\n\r\x01"), "\"\\t\\u0008\xC3\xA9/\x7F\\\"\\\\\\n\\r\\u0001\""},
        {"empty containers", Json::Array{Json::Object{}, Json::Array{}}, "[\n  {},\n  []\n]"},
        {"the six-line sample", Json::Object{{"a", Json::Array{1, Json::Object{}}}}, "{\n  \"a\": [\n    1,\n    {}\n  ]\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        Json::write(c.value, out, 0);
        EXPECT_EQ(out, c.text);
    }
    EXPECT_EQ(Json::pretty(Json::object()), "{}\n");
    std::string indented = "x";
    Json::write(Json::Array{1}, indented, 2);
    EXPECT_EQ(indented, "x[\n      1\n    ]");
}

TEST(TokenJson, MemberMutFindsOrAppends) {
    Json root = Json::object();
    root.member_mut("a") = 1;
    root.member_mut("b").member_mut("c") = true;
    root.member_mut("a") = 2;
    EXPECT_EQ(root, Json(Json::Object{{"a", 2}, {"b", Json::Object{{"c", true}}}}));
}

TEST(TokenJsonDeathTest, MemberOfANonObjectStops) {
    Json text("x");
    EXPECT_DEATH(text.member_mut("a"), "member of a non-object");
}

// y_ files must be read and n_ files refused, except where this reader departs from the grammar on
// purpose: the lenient number forms and the depth of 128. i_ files may go either way.
TEST(TokenJson, JsonTestSuite) {
    const std::map<std::string, bool> departures = {
        // Leading zeros.
        {"n_number_-01.json", true},
        {"n_number_neg_int_starting_with_zero.json", true},
        {"n_number_with_leading_zero.json", true},
        // A point without digits after it ("1.").
        {"n_number_-2..json", true},
        {"n_number_0.e1.json", true},
        {"n_number_2.e+3.json", true},
        {"n_number_2.e-3.json", true},
        {"n_number_2.e3.json", true},
        {"n_number_real_without_fractional_part.json", true},
        // A point without digits before it after a minus ("-.5").
        {"n_number_neg_real_without_int_part.json", true},
        // Deeper than 128 levels.
        {"i_structure_500_nested_arrays.json", false},
    };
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
        const bool accepted = parse(buffer.str()).has_value();
        if (auto departure = departures.find(name); departure != departures.end()) {
            if (accepted != departure->second) disagreements.push_back(name + " (listed departure)");
            continue;
        }
        if (name[0] == 'y' && !accepted) disagreements.push_back(name + " refused");
        if (name[0] == 'n' && accepted) disagreements.push_back(name + " accepted");
    }
    EXPECT_GT(files, 300);
    EXPECT_TRUE(disagreements.empty()) << ::testing::PrintToString(disagreements);
}

Json random_tree(std::mt19937_64& random, int depth) {
    auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
    static const char* const texts[] = {"", "a", "é", "\"q\"", "tab\there", "\x01", "😀", "/", "line\nfeed"};
    switch (depth > 4 ? below(4) : below(6)) {
        case 0: return Json(Json::Null{});
        case 1: return Json(below(2) == 0);
        case 2: {
            switch (below(4)) {
                case 0: return Json(static_cast<double>(below(2000)) - 1000);
                case 1: return Json(std::ldexp(static_cast<double>(below(1u << 30)), static_cast<int>(below(80)) - 60));
                case 2: return Json(std::bit_cast<double>(random() & 0x7FEFFFFFFFFFFFFFull));
                default: return Json(1e15 + static_cast<double>(below(100)));
            }
        }
        case 3: return Json(std::string(texts[below(std::size(texts))]));
        case 4: {
            Json::Array items;
            for (std::uint64_t n = below(4); n > 0; --n) items.push_back(random_tree(random, depth + 1));
            return Json(std::move(items));
        }
        default: {
            Json object = Json::object();
            for (std::uint64_t n = below(4); n > 0; --n) object.member_mut("k" + std::to_string(below(5))) = random_tree(random, depth + 1);
            return object;
        }
    }
}

TEST(TokenJson, WriteThenReadGivesTheSameTree) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({5, 6})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        for (int round = 0; round < 500; ++round) {
            const Json tree = random_tree(random, 0);
            std::string text;
            Json::write(tree, text, 0);
            auto read = parse(text);
            ASSERT_TRUE(read) << read.error() << "\n" << text;
            ASSERT_EQ(*read, tree) << text;
        }
    }
}

}  // namespace
