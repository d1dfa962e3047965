// Reading JSON text: every syntax message with its position, nesting limits, number kinds,
// strings, repeated keys, the pull reader, and round trips through the writer.
#include "vorlin_json/reader.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_json::reader {
namespace {

using value::Array;
using value::Kind;
using value::Number;
using value::NumberKind;
using value::Object;

std::string nested(std::size_t levels, std::string_view open, std::string_view close, std::string_view inner = "") {
    std::string s;
    for (std::size_t i = 0; i < levels; ++i) s += open;
    s += inner;
    for (std::size_t i = 0; i < levels; ++i) s += close;
    return s;
}

// Reads a text the way a decoder drives the pull reader: containers through begin / next, every
// scalar through read_value. Must agree with parse on every input.
ParseResult<Value> walk(Reader& r) {
    std::optional<char> c = r.peek();
    if (c == '{') {
        if (auto b = r.begin_object(); !b) return std::unexpected(b.error());
        Object o;
        while (true) {
            auto key = r.next_key();
            if (!key) return std::unexpected(key.error());
            if (!*key) return Value(std::move(o));
            auto v = walk(r);
            if (!v) return v;
            o.push_back(std::move(**key), std::move(*v));
        }
    }
    if (c == '[') {
        if (auto b = r.begin_array(); !b) return std::unexpected(b.error());
        Array a;
        while (true) {
            auto more = r.next_element();
            if (!more) return std::unexpected(more.error());
            if (!*more) return Value(std::move(a));
            auto v = walk(r);
            if (!v) return v;
            a.push_back(std::move(*v));
        }
    }
    return r.read_value();
}

ParseResult<Value> walk_text(std::string_view text, ParseOptions options = {}) {
    Reader r(text, options);
    ParseResult<Value> v = walk(r);
    if (!v) return v;
    if (auto end = r.finish(); !end) return std::unexpected(end.error());
    return v;
}

struct ErrorCase {
    const char* name;
    std::string_view input;
    std::string_view text;  // message and position, as callers print it
};

const ErrorCase error_cases[] = {
    {"empty text", "", "EOF while parsing a value at line 1 column 0"},
    {"only whitespace", " \t\r\n ", "EOF while parsing a value at line 2 column 1"},
    {"unknown first byte", "x", "expected value at line 1 column 1"},
    {"byte order mark is not whitespace", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    {"form feed is not whitespace", "\f1", "expected value at line 1 column 1"},
    {"second value", "{} {}", "trailing characters at line 1 column 4"},
    {"word after value", "{} x", "trailing characters at line 1 column 4"},
    {"number then letter", "12x", "trailing characters at line 1 column 3"},
    {"trailing comma in list", "[1,]", "trailing comma at line 1 column 4"},
    {"trailing comma in object", R"({"a":1,})", "trailing comma at line 1 column 8"},
    {"trailing comma on its own line", "{\n  \"a\": 1,\n}", "trailing comma at line 3 column 1"},
    {"missing comma in list", "[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"missing comma in object", R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
    {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
    {"second key not a string", R"({"a":1,b:2})", "key must be a string at line 1 column 8"},
    {"missing colon", R"({"a" 1})", "expected `:` at line 1 column 6"},
    {"open list", "[", "EOF while parsing a list at line 1 column 1"},
    {"list after element", "[1", "EOF while parsing a list at line 1 column 2"},
    {"list after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
    {"open object", "{", "EOF while parsing an object at line 1 column 1"},
    {"object after key", R"({"a")", "EOF while parsing an object at line 1 column 4"},
    {"object after colon", R"({"a":)", "EOF while parsing a value at line 1 column 5"},
    {"object after member", R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
    {"object after comma", R"({"a":1,)", "EOF while parsing an object at line 1 column 7"},
    {"open string", R"("abc)", "EOF while parsing a string at line 1 column 4"},
    {"open key", R"({"ab)", "EOF while parsing a string at line 1 column 4"},
    {"cut literal", "tru", "EOF while parsing a value at line 1 column 3"},
    {"misspelt true", "trux", "expected ident at line 1 column 4"},
    {"misspelt false", "[fals]", "expected ident at line 1 column 6"},
    {"misspelt null", "nil", "expected ident at line 1 column 2"},
    {"capital literal", "True", "expected value at line 1 column 1"},
    {"lone minus", "-", "EOF while parsing a value at line 1 column 1"},
    {"minus then letter", "-x", "invalid number at line 1 column 2"},
    {"plus sign", "+1", "expected value at line 1 column 1"},
    {"leading zero", "01", "invalid number at line 1 column 2"},
    {"negative leading zero", "[-012]", "invalid number at line 1 column 4"},
    {"point at end", "1.", "EOF while parsing a value at line 1 column 2"},
    {"point without digits", "1.x", "invalid number at line 1 column 3"},
    {"point first", ".5", "expected value at line 1 column 1"},
    {"exponent at end", "1e", "EOF while parsing a value at line 1 column 2"},
    {"exponent sign at end", "1e+", "EOF while parsing a value at line 1 column 3"},
    {"exponent without digits", "[1ex]", "invalid number at line 1 column 4"},
    {"double too large", "1e400", "number out of range at line 1 column 5"},
    {"negative double too large", "[-1.5e999]", "number out of range at line 1 column 9"},
    {"unknown escape", R"("\x")", "invalid escape at line 1 column 3"},
    {"bad hex digit", R"("\u12G4")", "invalid escape at line 1 column 6"},
    {"cut hex escape", R"("\u12)", "EOF while parsing a string at line 1 column 5"},
    {"leading surrogate alone", R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
    {"leading surrogate then other escape", R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
    {"leading surrogate then non-surrogate", R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
    {"two leading surrogates", R"("\uDBFF\uDBFF")", "lone leading surrogate in hex escape at line 1 column 13"},
    {"trailing surrogate alone", R"("\uDC00")", "invalid unicode code point at line 1 column 7"},
    {"raw control byte", "\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"raw line feed in string", "[\"a\nb\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"raw tab in key", "{\"a\tb\":1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
    {"byte that never starts UTF-8", "\"\xff\"", "invalid unicode code point at line 1 column 2"},
    {"lone continuation byte", "\"a\x80\"", "invalid unicode code point at line 1 column 3"},
    {"overlong slash", "\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
    {"overlong three bytes", "\"\xe0\x80\xaf\"", "invalid unicode code point at line 1 column 3"},
    {"encoded surrogate", "\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 3"},
    {"beyond U+10FFFF", "\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},
    {"sequence cut by quote", "\"\xe2\x82\"", "invalid unicode code point at line 1 column 4"},
    {"sequence cut by end", "\"\xe2\x82", "EOF while parsing a string at line 1 column 3"},
    {"carriage return is part of its line", "[1,\r\n2 x]", "expected `,` or `]` at line 2 column 3"},
};

TEST(Parse, SyntaxMessagesWithPositions) {
    for (const ErrorCase& c : error_cases) {
        SCOPED_TRACE(c.name);
        ParseResult<Value> parsed = parse(c.input);
        ASSERT_FALSE(parsed) << writer::to_compact(*parsed);
        EXPECT_EQ(parsed.error().to_string(), c.text);
    }
}

TEST(Parse, PositionFieldsMatchTheSuffix) {
    ParseResult<Value> parsed = parse("{\n  \"a\": [1,\n  2,]\n}");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "trailing comma");
    EXPECT_EQ(parsed.error().line, 3u);
    EXPECT_EQ(parsed.error().column, 5u);
    EXPECT_EQ(parsed.error().offset, 18u);
}

TEST(Parse, HugeIntegersAndExponentsAtTheEdgeOfDoubles) {
    ParseResult<Value> too_large = parse("1" + std::string(400, '0'));
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().to_string(), "number out of range at line 1 column 401");

    // Far below the smallest double is zero, not an error, with the sign kept.
    for (std::string_view tiny : {"1e-400", "0.0000000000000000000000000000001e-300", "2.4e-324", "1e-99999999999999999999"}) {
        SCOPED_TRACE(tiny);
        ParseResult<Value> v = parse(tiny);
        ASSERT_TRUE(v) << v.error().to_string();
        EXPECT_EQ(v->as_number()->kind(), NumberKind::F64);
        EXPECT_EQ(*v->as_f64(), 0.0);
        EXPECT_FALSE(std::signbit(*v->as_f64()));
    }
    ParseResult<Value> negative_tiny = parse("-1e-400");
    ASSERT_TRUE(negative_tiny);
    EXPECT_TRUE(std::signbit(*negative_tiny->as_f64()));

    ParseResult<Value> huge_exponent = parse("1e99999999999999999999");
    ASSERT_FALSE(huge_exponent);
    EXPECT_EQ(huge_exponent.error().message, "number out of range");
    ParseResult<Value> zero_huge_exponent = parse("0e99999999999999999999");
    ASSERT_TRUE(zero_huge_exponent);
    EXPECT_EQ(*zero_huge_exponent->as_f64(), 0.0);
}

TEST(Parse, NestingLimitCountsTheOutermostLevel) {
    struct Case {
        const char* name;
        std::string read;     // 127 levels
        std::string refused;  // 128 levels
    };
    const Case cases[] = {
        {"arrays", nested(127, "[", "]"), nested(128, "[", "]")},
        {"objects", nested(127, "{\"k\":", "}", "1"), nested(128, "{\"k\":", "}", "1")},
        {"mixed", "[" + nested(63, "{\"k\":[", "]}") + "]", nested(64, "[{\"k\":", "}]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseResult<Value> read = parse(c.read);
        EXPECT_TRUE(read) << read.error().to_string();
        ParseResult<Value> refused = parse(c.refused);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "recursion limit exceeded");
        // Refused right after the 128th opening bracket.
        std::size_t brackets = 0;
        std::size_t at = 0;
        while (brackets < 128) {
            char b = c.refused[at++];
            if (b == '[' || b == '{') ++brackets;
        }
        EXPECT_EQ(refused.error().offset, at);
    }
    ParseResult<Value> arrays = parse(nested(128, "[", "]"));
    ASSERT_FALSE(arrays);
    EXPECT_EQ(arrays.error().to_string(), "recursion limit exceeded at line 1 column 128");
    // Empty containers count too, and the limit stands wherever the depth is reached.
    ParseResult<Value> late = parse("[1, " + nested(127, "[", "]") + "]");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().to_string(), "recursion limit exceeded at line 1 column 131");

    ParseOptions wide;
    wide.nesting_limit = 1025;
    EXPECT_TRUE(parse(nested(1024, "[", "]"), wide));
    EXPECT_FALSE(parse(nested(1025, "[", "]"), wide));
}

TEST(Parse, DeepHostileTextNeverExhaustsTheStack) {
    // A million opening brackets end at the limit, in the tree parser and through the pull reader.
    std::string hostile(1'000'000, '[');
    ParseResult<Value> parsed = parse(hostile);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "recursion limit exceeded");
    EXPECT_EQ(walk_text(hostile).error(), parsed.error());
    ParseOptions widest;
    widest.nesting_limit = max_nesting_limit;
    ParseResult<Value> deepest = parse(nested(max_nesting_limit - 1, "[", "]"), widest);
    ASSERT_TRUE(deepest);
    Value copy = *deepest;  // copies, compares and writes it safely
    EXPECT_EQ(copy, *deepest);
    EXPECT_EQ(writer::to_compact(copy).size(), 2 * (max_nesting_limit - 1));
}

TEST(Parse, NumberKinds) {
    struct Case {
        std::string_view text;
        Number number;
    };
    const Case cases[] = {
        {"0", Number::from_u64(0)},
        {"7", Number::from_u64(7)},
        {"18446744073709551615", Number::from_u64(std::numeric_limits<std::uint64_t>::max())},
        {"9007199254740993", Number::from_u64(9007199254740993u)},
        {"-1", Number::from_i64(-1)},
        {"-9223372036854775808", Number::from_i64(std::numeric_limits<std::int64_t>::min())},
        // Integers beyond 64 bits become the nearest double.
        {"18446744073709551616", Number::from_f64(18446744073709551616.0)},
        {"-9223372036854775809", Number::from_f64(-9223372036854775808.0)},
        {"123456789012345678901234567890", Number::from_f64(1.2345678901234568e29)},
        // A fraction or an exponent makes floating point, even for whole values.
        {"1.0", Number::from_f64(1.0)},
        {"2e0", Number::from_f64(2.0)},
        {"1E2", Number::from_f64(100.0)},
        {"1e+2", Number::from_f64(100.0)},
        {"-2.5e-3", Number::from_f64(-0.0025)},
        {"0.1", Number::from_f64(0.1)},
        {"5e-324", Number::from_f64(5e-324)},
        {"1.7976931348623157e308", Number::from_f64(1.7976931348623157e308)},
        {"0.30000000000000004", Number::from_f64(0.30000000000000004)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParseResult<Value> v = parse(c.text);
        ASSERT_TRUE(v) << v.error().to_string();
        ASSERT_TRUE(v->is_number());
        EXPECT_EQ(*v->as_number(), c.number);
    }
    // "-0" keeps its sign, so it cannot be an integer.
    ParseResult<Value> negative_zero = parse("-0");
    ASSERT_TRUE(negative_zero);
    EXPECT_EQ(negative_zero->as_number()->kind(), NumberKind::F64);
    EXPECT_TRUE(std::signbit(*negative_zero->as_f64()));
}

TEST(Parse, StringsAndEscapes) {
    struct Case {
        std::string_view text;
        std::string_view value;
    };
    const Case cases[] = {
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},
        {R"("\uD83D\uDE00")", "\xf0\x9f\x98\x80"},
        {R"("\udbff\udfff")", "\xf4\x8f\xbf\xbf"},
        {R"("a\u0000b")", std::string_view("a\0b", 3)},
        {"\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f\"", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f"},
        {"\"\xef\xbf\xbf\xf4\x8f\xbf\xbf\"", "\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParseResult<Value> v = parse(c.text);
        ASSERT_TRUE(v) << v.error().to_string();
        ASSERT_TRUE(v->is_string());
        EXPECT_EQ(*v->as_string(), c.value);
    }
    // Keys take the same escapes.
    ParseResult<Value> keyed = parse(R"({"\u006fp":1})");
    ASSERT_TRUE(keyed);
    EXPECT_NE(keyed->find("op"), nullptr);
}

TEST(Parse, WhitespaceIsExactlyFourBytes) {
    ParseResult<Value> v = parse(" \t\r\n[ \t\r\n1 \t\r\n, \t\r\n{ \t\r\n\"a\" \t\r\n: \t\r\nnull \t\r\n} \t\r\n] \t\r\n");
    ASSERT_TRUE(v) << v.error().to_string();
    EXPECT_EQ(*v, Value(Array{1, Object{{"a", nullptr}}}));
    for (std::string_view other : {"\v1", "1\v", "[1,\x00" "2]", "\xc2\xa0" "1"}) {
        EXPECT_FALSE(parse(other)) << other;
    }
}

TEST(Parse, RepeatedKeysAreKeptInOrder) {
    ParseResult<Value> v = parse(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v);
    const Object& o = *v->as_object();
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].key, "b");
    EXPECT_EQ(o[1].key, "a");
    EXPECT_EQ(o[2].key, "b");
    EXPECT_EQ(v->find("b")->as_u64(), 1u);
    EXPECT_EQ(writer::to_compact(*v), R"({"b":1,"a":2,"b":3})");
}

TEST(Parse, MergingRepeatedKeysKeepsTheFirstPlaceAndTheLastValue) {
    ParseOptions merge;
    merge.merge_repeated_keys = true;
    ParseResult<Value> v = parse(R"({"b":1,"a":2,"b":{"x":1,"x":[{"y":1,"y":2}]}})", merge);
    ASSERT_TRUE(v);
    EXPECT_EQ(writer::to_compact(*v), R"({"b":{"x":[{"y":2}]},"a":2})");

    // Large objects take the hashed path: same rule.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += R"("k3":"last","k39":"end","new":0})";
    ParseResult<Value> large = parse(text, merge);
    ASSERT_TRUE(large);
    const Object& o = *large->as_object();
    ASSERT_EQ(o.size(), 41u);
    EXPECT_EQ(o[3].key, "k3");
    EXPECT_EQ(*o[3].value.as_string(), "last");
    EXPECT_EQ(*o[39].value.as_string(), "end");
    EXPECT_EQ(o[40].key, "new");
}

TEST(Reader, EveryTextReadsTheSameThroughThePullReader) {
    std::vector<std::string> texts;
    for (const ErrorCase& c : error_cases) texts.emplace_back(c.input);
    for (const char* ok : {"{}", "[]", " [1, {\"a\": [true, false, null]}, \"s\", -2.5e3] ", R"({"op":"undo","op":"redo"})",
                           R"({"a" : 1 , "b" :{"c":[]}})", "\"top\"", "17", "[[[[]]]]", "{\"a\":{}} x"}) {
        texts.emplace_back(ok);
    }
    texts.push_back(nested(127, "{\"k\":", "}", "1"));
    texts.push_back(nested(128, "{\"k\":", "}", "1"));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        ParseResult<Value> tree = parse(text);
        ParseResult<Value> pulled = walk_text(text);
        ASSERT_EQ(tree.has_value(), pulled.has_value());
        if (tree) {
            EXPECT_EQ(*tree, *pulled);
        } else {
            EXPECT_EQ(tree.error(), pulled.error());
        }
    }
}

TEST(Reader, DecoderFlowsAndTheirPositions) {
    // A key can be refused before its value is read, at the key's place.
    {
        Reader r(R"({"op":"undo","op":"redo"})");
        ASSERT_EQ(r.peek(), '{');
        ASSERT_TRUE(r.begin_object());
        auto first = r.next_key();
        ASSERT_TRUE(first && *first);
        EXPECT_EQ(**first, "op");
        ASSERT_EQ(r.peek(), '"');  // looks past the colon
        ParseResult<Value> name = r.read_value();
        ASSERT_TRUE(name);
        EXPECT_EQ(*name->as_string(), "undo");
        auto second = r.next_key();
        ASSERT_TRUE(second && *second);
        EXPECT_EQ(r.error("duplicate field `op`").to_string(), "duplicate field `op` at line 1 column 17");
    }
    // The end of an object leaves the position after its closing brace.
    {
        Reader r("{}");
        ASSERT_TRUE(r.begin_object());
        auto key = r.next_key();
        ASSERT_TRUE(key);
        EXPECT_FALSE(*key);
        EXPECT_EQ(r.error("missing field `op`").to_string(), "missing field `op` at line 1 column 2");
        EXPECT_TRUE(r.finish());
    }
    // Trailing characters after the whole value; whitespace alone is fine.
    {
        Reader r("[\"undo\"] x");
        ASSERT_TRUE(r.begin_array());
        ASSERT_EQ(r.next_element(), true);
        ASSERT_TRUE(r.read_value());
        ASSERT_EQ(r.next_element(), false);
        ParseResult<void> end = r.finish();
        ASSERT_FALSE(end);
        EXPECT_EQ(end.error().to_string(), "trailing characters at line 1 column 10");
        Reader spaces("[\"undo\"]  \n ");
        ASSERT_TRUE(spaces.begin_array());
        ASSERT_EQ(spaces.next_element(), true);
        ASSERT_TRUE(spaces.read_value());
        ASSERT_EQ(spaces.next_element(), false);
        EXPECT_TRUE(spaces.finish());
    }
    // A missing colon surfaces when the member's value is read.
    {
        Reader r(R"({"a" 1})");
        ASSERT_TRUE(r.begin_object());
        ASSERT_TRUE(r.next_key());
        ParseResult<Value> v = r.read_value();
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().to_string(), "expected `:` at line 1 column 6");
    }
    // Levels opened through the reader count towards the limit of values read inside them.
    {
        ParseOptions options;
        options.nesting_limit = 3;
        Reader r("[[[1]]]", options);
        ASSERT_TRUE(r.begin_array());
        ASSERT_EQ(r.next_element(), true);
        ASSERT_TRUE(r.begin_array());
        EXPECT_EQ(r.depth(), 2u);
        ASSERT_EQ(r.next_element(), true);
        ParseResult<Value> v = r.read_value();
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().to_string(), "recursion limit exceeded at line 1 column 3");
    }
}

// Random values of every kind, written compact and pretty, read back equal.
Value random_value(std::mt19937_64& rng, int depth) {
    std::uniform_int_distribution<int> pick(0, depth > 4 ? 3 : 5);
    switch (pick(rng)) {
        case 0:
            return rng() % 2 ? Value(nullptr) : Value(rng() % 2 == 0);
        case 1: {
            switch (rng() % 4) {
                case 0: return Value(Number::from_u64(rng() >> (rng() % 64)));
                case 1: return Value(Number::from_i64(-static_cast<std::int64_t>(rng() >> (1 + rng() % 63)) - 1));
                case 2: {
                    std::uint64_t bits = rng();
                    double d;
                    std::memcpy(&d, &bits, sizeof d);
                    return std::isfinite(d) ? Value(d) : Value(0.5);
                }
                default: return Value(std::ldexp(static_cast<double>(rng() % 100000), static_cast<int>(rng() % 80) - 40));
            }
        }
        case 2:
        case 3: {
            std::string s;
            std::size_t n = rng() % 12;
            const std::string_view pieces[] = {"a", "\"", "\\", "\n", "\x01", "\x1f", "/", "\x7f", "\xc3\xa9", "\xf0\x9f\x98\x80", " ", "\t"};
            for (std::size_t i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
            return Value(std::move(s));
        }
        case 4: {
            Array a;
            for (std::size_t n = rng() % 5; n > 0; --n) a.push_back(random_value(rng, depth + 1));
            return Value(std::move(a));
        }
        default: {
            Object o;
            for (std::size_t n = rng() % 5; n > 0; --n) {
                o.push_back(rng() % 3 ? std::string(1, static_cast<char>('a' + rng() % 4)) : std::string("k\xc3\xa9y"),
                            random_value(rng, depth + 1));
            }
            return Value(std::move(o));
        }
    }
}

TEST(RoundTrip, TableOfTexts) {
    // Compact text that the writer gives back byte for byte after reading.
    const std::string_view texts[] = {
        "null", "true", "false", "0", "18446744073709551615", "-9223372036854775808", "-1", "0.0", "-0.0",
        "1.0", "1.5", "0.00001", "1e-6", "1234567890123456.0", "1e+16", "5e-324", "1.7976931348623157e+308",
        R"("")", R"("a\"b\\c\td\u0001/é")", R"("\u001b\u0000")", "[]", "{}", R"([1,[2,[3,{}]],{"a":[]}])",
        R"({"b":1,"a":2.5,"b":null})", R"({"op":"pan","delta":[1e+16,-0.0]})",
    };
    for (std::string_view text : texts) {
        SCOPED_TRACE(text);
        ParseResult<Value> v = parse(text);
        ASSERT_TRUE(v) << v.error().to_string();
        EXPECT_EQ(writer::to_compact(*v), text);
        ParseResult<Value> again = parse(writer::to_pretty(*v));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *v);
    }
    // Other spellings read to the same value and are written in the one form.
    const std::pair<std::string_view, std::string_view> normalised[] = {
        {"1E2", "100.0"}, {"2e0", "2.0"}, {"-0", "-0.0"}, {"0.10", "0.1"}, {"1e16", "1e+16"},
        {R"("\/\u00e9\uD83D\uDE00")", "\"/\xc3\xa9\xf0\x9f\x98\x80\""}, {" [ 1 , 2 ] ", "[1,2]"},
        {"18446744073709551616", "1.8446744073709552e+19"}, {"1e-400", "0.0"},
    };
    for (const auto& [in, out] : normalised) {
        SCOPED_TRACE(in);
        ParseResult<Value> v = parse(in);
        ASSERT_TRUE(v) << v.error().to_string();
        EXPECT_EQ(writer::to_compact(*v), out);
    }
}

TEST(RoundTrip, RandomValues) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        for (int i = 0; i < 500; ++i) {
            Value v = random_value(rng, 0);
            std::string compact = writer::to_compact(v);
            SCOPED_TRACE("case " + std::to_string(i) + ": " + compact);
            ParseResult<Value> back = parse(compact);
            ASSERT_TRUE(back) << back.error().to_string();
            EXPECT_EQ(*back, v);
            EXPECT_EQ(writer::to_compact(*back), compact);
            ParseResult<Value> pretty = parse(writer::to_pretty(v));
            ASSERT_TRUE(pretty) << pretty.error().to_string();
            EXPECT_EQ(*pretty, v);
            EXPECT_EQ(compact.find('\n'), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace vorlin_json::reader
