// Writing JSON text: float text and string escapes byte for byte, compact and pretty layouts.
#include "vorlin_json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_json::writer {
namespace {

using value::Array;
using value::Object;

std::string f64_text(double v) {
    std::string out;
    write_f64(out, v);
    return out;
}

std::string string_text(std::string_view s) {
    std::string out;
    write_string(out, s);
    return out;
}

TEST(WriteF64, GoldenText) {
    struct Case {
        double v;
        std::string_view text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {10.0, "10.0"},
        {100.0, "100.0"},
        {1280.0, "1280.0"},
        {1.5, "1.5"},
        {-3.25, "-3.25"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123.456, "123.456"},
        // The plain range ends at exponents -5 and 15.
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {-0.00001, "-0.00001"},
        {0.0000099, "9.9e-6"},
        {1e-6, "1e-6"},
        {2.5e-7, "2.5e-7"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {1234567890123456.0, "1234567890123456.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {-1e16, "-1e+16"},
        {1.5e16, "1.5e+16"},
        {1e21, "1e+21"},
        {1e300, "1e+300"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992.0"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f64_text(c.v), c.text);
    }
}

TEST(WriteF64, EveryDigitCountReadsBack) {
    // Shortest digits must still round-trip; walk values with 1 to 17 significant digits at
    // exponents across both layouts.
    for (int exponent = -30; exponent <= 30; ++exponent) {
        for (double mantissa : {1.0, 1.25, 3.3333333333333335, 9.999999999999998, 7.123456789012345}) {
            double v = mantissa * std::pow(10.0, exponent);
            std::string text = f64_text(v);
            SCOPED_TRACE(text);
            EXPECT_EQ(std::stod(text), v);
        }
    }
}

// Random doubles and strings against plain reference forms: the float layout rebuilt from the
// standard library's shortest digits, and escapes written one byte at a time. Long strings put
// escapes at every place within and across the blocks the writer scans at once. Fixed seeds plus
// one fresh seed per run; VORLIN_TEST_SEED replays one.

std::string reference_f64(double v) {
    if (!std::isfinite(v)) return "null";
    if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    const std::string sci(buf, end);
    std::string out = v < 0 ? "-" : "";
    const std::size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(v < 0 ? 1 : 0, e_at - (v < 0 ? 1 : 0))) {
        if (c != '.') digits += c;
    }
    const int exponent = std::stoi(sci.substr(e_at + 1));
    if (exponent >= -5 && exponent <= 15) {
        if (exponent < 0) return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0') + ".0";
        return out + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

std::string reference_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            switch (c) {
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: out += escape; break;
            }
        } else {
            out += c;
        }
    }
    return out + "\"";
}

TEST(WriteRandom, FloatsAndStringsMatchTheirReferenceForms) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        for (int i = 0; i < 20000; ++i) {
            double v;
            if (i % 2 == 0) {
                const std::uint64_t bits = rng();
                std::memcpy(&v, &bits, sizeof v);
            } else {
                // Short decimals and integers, as drawings hold them, at every scale.
                v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) *
                    std::pow(10.0, static_cast<int>(rng() % 40) - 20);
            }
            ASSERT_EQ(f64_text(v), reference_f64(v)) << std::hexfloat << v;
        }
        // An empty view may have no data at all.
        ASSERT_EQ(string_text(std::string_view()), R"("")");
        const std::string_view pieces[] = {"a", "plain text ", "\"", "\\", "\n", "\x01", "\x1f", "\x7f", "/",
                                           "\xc3\xa9", "\xf0\x9f\x98\x80", "\xff", " "};
        for (int i = 0; i < 2000; ++i) {
            std::string text;
            for (std::size_t n = rng() % 40; n > 0; --n) text += pieces[rng() % std::size(pieces)];
            // Appended to what the output already holds.
            std::string out = "prefix";
            write_string(out, text);
            ASSERT_EQ(out, "prefix" + reference_string(text)) << text;
        }
    }
}

TEST(WriteString, FixedEscapes) {
    struct Case {
        const char* name;
        std::string_view input;
        std::string_view text;
    };
    const Case cases[] = {
        {"empty", "", R"("")"},
        {"plain", "abc", R"("abc")"},
        {"quote backslash tab control slash and non-ASCII", "a\"b\\c\td\x01/\xc3\xa9", "\"a\\\"b\\\\c\\td\\u0001/\xc3\xa9\""},
        {"named control escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"escape at both ends", "\nmid\n", R"("\nmid\n")"},
        {"NUL byte", std::string_view("a\0b", 3), R"("a\u0000b")"},
        {"escape character in lower case", "\x1b", R"("\u001b")"},
        {"vertical tab", "\x0b", R"("\u000b")"},
        {"unit separator", "\x1f", R"("\u001f")"},
        {"DEL unchanged", "\x7f", "\"\x7f\""},
        {"bytes that are not UTF-8 pass through", "\xff\xfe", "\"\xff\xfe\""},
        {"four-byte character", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(string_text(c.input), c.text);
    }
}

TEST(WriteString, EveryControlByteHasOneEscape) {
    for (int b = 0; b < 0x20; ++b) {
        std::string text = string_text(std::string(1, static_cast<char>(b)));
        SCOPED_TRACE(b);
        std::string_view named;
        switch (b) {
            case 0x08: named = R"("\b")"; break;
            case 0x09: named = R"("\t")"; break;
            case 0x0a: named = R"("\n")"; break;
            case 0x0c: named = R"("\f")"; break;
            case 0x0d: named = R"("\r")"; break;
            default: break;
        }
        if (!named.empty()) {
            EXPECT_EQ(text, named);
        } else {
            char expected[16];
            std::snprintf(expected, sizeof expected, "\"\\u%04x\"", b);
            EXPECT_EQ(text, expected);
        }
    }
}

TEST(WriteCompact, NoWhitespaceAndMembersInTheirOrder) {
    Value v(Object{
        {"op", "set_variable"},
        {"value", Object{{"b", 1}, {"a", 2.5}}},
        {"ids", Array{}},
        {"map", Object{}},
        {"n", Array{std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::min(), -5, 2.0}},
        {"flags", Array{true, false, nullptr}},
        {"dup", 1},
        {"dup", 2},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
    });
    EXPECT_EQ(to_compact(v),
              R"({"op":"set_variable","value":{"b":1,"a":2.5},"ids":[],"map":{},)"
              R"("n":[18446744073709551615,-9223372036854775808,-5,2.0],"flags":[true,false,null],)"
              R"("dup":1,"dup":2,"nan":null})");
    EXPECT_EQ(to_compact(Value(Object{{"op", "undo"}})), R"({"op":"undo"})");
    EXPECT_EQ(to_compact(Value("x\ny")), R"("x\ny")");
    EXPECT_EQ(to_compact(Value(Object{{"k\"ey", 1}})), R"({"k\"ey":1})");
}

TEST(WritePretty, TwoSpacesPerLevel) {
    Value v(Object{
        {"mcpServers", Object{{"orrel", Object{{"command", "/usr/bin/orrel"}, {"args", Array{"mcp"}}}}}},
        {"empty", Object{}},
        {"list", Array{1, Array{}, Array{2.5, nullptr}}},
    });
    EXPECT_EQ(to_pretty(v),
              "{\n"
              "  \"mcpServers\": {\n"
              "    \"orrel\": {\n"
              "      \"command\": \"/usr/bin/orrel\",\n"
              "      \"args\": [\n"
              "        \"mcp\"\n"
              "      ]\n"
              "    }\n"
              "  },\n"
              "  \"empty\": {},\n"
              "  \"list\": [\n"
              "    1,\n"
              "    [],\n"
              "    [\n"
              "      2.5,\n"
              "      null\n"
              "    ]\n"
              "  ]\n"
              "}");
    EXPECT_EQ(to_pretty(Value(Array{})), "[]");
    EXPECT_EQ(to_pretty(Value(7)), "7");
}

TEST(Write, PiecesAppendToTheCallersBuffer) {
    std::string out = "{";
    write_string(out, "a");
    out += ":";
    write_u64(out, 0);
    out += ",";
    write_string(out, "b");
    out += ":";
    write_i64(out, -12);
    out += ",";
    write_string(out, "c");
    out += ":";
    write_number(out, Number::from_f64(10.0));
    out += ",";
    write_string(out, "d");
    out += ":";
    write_compact(out, Value(Array{1}));
    out += "}";
    EXPECT_EQ(out, R"({"a":0,"b":-12,"c":10.0,"d":[1]})");
}

// Pieces written in place must land right after what is there whenever the buffer grows, from a
// short string's own room to many times its first size.
TEST(Write, PiecesKeepTheirPlaceWhileTheBufferGrows) {
    const std::string long_text(40, 'x');
    std::string out;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        write_string(out, i % 3 == 0 ? std::string_view(long_text) : std::string_view("k"));
        expected += i % 3 == 0 ? "\"" + long_text + "\"" : std::string("\"k\"");
        write_f64(out, -1234.5678e-300);
        expected += "-1.2345678e-297";
        write_u64(out, UINT64_MAX);
        expected += "18446744073709551615";
        write_string(out, "");
        expected += "\"\"";
        ASSERT_EQ(out, expected) << i;
    }
}

}  // namespace
}  // namespace vorlin_json::writer
