// UTF-8 decoding with both replacement rules, validation, encoding, boundaries and White_Space trimming.
#include "vorlin_foundation/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

namespace utf8 = vorlin_foundation::utf8;
using utf8::Replacement;

constexpr char32_t fffd = utf8::replacement_character;

TEST(Utf8, DecodeFindsTheScalarOrTheMaximalSubpart) {
    struct Case {
        const char* name;
        std::string_view bytes;
        char32_t scalar;
        std::size_t length;
        bool well_formed;
    };
    const Case cases[] = {
        {"ascii", "A", U'A', 1, true},
        {"nul", std::string_view("\0", 1), 0, 1, true},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2, true},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"largest scalar", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"real replacement character", "\xEF\xBF\xBD", fffd, 3, true},
        {"lone continuation byte", "\x80", fffd, 1, false},
        {"overlong two-byte lead C0", "\xC0\x80", fffd, 1, false},
        {"overlong two-byte lead C1", "\xC1\xBF", fffd, 1, false},
        {"overlong three bytes", "\xE0\x80\x80", fffd, 1, false},
        {"overlong four bytes", "\xF0\x80\x80\x80", fffd, 1, false},
        {"surrogate", "\xED\xA0\x80", fffd, 1, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", fffd, 1, false},
        {"lead F5", "\xF5\x80\x80\x80", fffd, 1, false},
        {"lead FF", "\xFF", fffd, 1, false},
        {"three bytes cut short at the end", "\xE2\x82", fffd, 2, false},
        {"four bytes cut short by ascii", "\xF0\x9F\x98" "A", fffd, 3, false},
        {"second byte not a continuation", "\xC3" "A", fffd, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const utf8::Decoded d = utf8::decode(c.bytes, 0);
        EXPECT_EQ(d.scalar, c.scalar);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.well_formed, c.well_formed);
        EXPECT_EQ(utf8::is_valid(c.bytes), c.well_formed && c.length == c.bytes.size());
    }
}

TEST(Utf8, MalformedBytesBecomeReplacementsByEachRule) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::u32string each_byte;
        std::u32string maximal_subpart;
    };
    const Case cases[] = {
        {"valid text", "a\xC3\xA9\xF0\x9F\x98\x80", U"a\u00E9\U0001F600", U"a\u00E9\U0001F600"},
        {"cut-short sequence", "\xE2\x82" "b", {fffd, fffd, U'b'}, {fffd, U'b'}},
        {"cut-short at the end", "a\xF0\x9F\x98", {U'a', fffd, fffd, fffd}, {U'a', fffd}},
        {"surrogate bytes", "\xED\xA0\x80", {fffd, fffd, fffd}, {fffd, fffd, fffd}},
        // The example of the Unicode standard for the maximal-subpart practice.
        {"mixed faults",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {U'a', fffd, fffd, fffd, fffd, fffd, fffd, U'b', fffd, U'c', fffd, fffd, U'd'},
         {U'a', fffd, fffd, fffd, U'b', fffd, U'c', fffd, fffd, U'd'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::decode_all(c.bytes, Replacement::each_byte), c.each_byte);
        EXPECT_EQ(utf8::decode_all(c.bytes, Replacement::maximal_subpart), c.maximal_subpart);
        for (const Replacement rule : {Replacement::each_byte, Replacement::maximal_subpart}) {
            std::string expected;
            for (char32_t ch : utf8::decode_all(c.bytes, rule)) utf8::append(expected, ch);
            EXPECT_EQ(utf8::make_valid(c.bytes, rule), expected);
        }
    }
}

TEST(Utf8, StrictStepSkipsOneByteOfAMalformedSequence) {
    const std::string_view text = "a\xE2\x82\xC3\xA9";
    std::size_t at = 0;
    EXPECT_EQ(utf8::next_scalar(text, at), U'a');
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(utf8::next_scalar(text, at), std::nullopt);
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(utf8::next_scalar(text, at), std::nullopt);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(utf8::next_scalar(text, at), U'\u00E9');
    EXPECT_EQ(at, 5u);
}

TEST(Utf8, EncodingRoundTripsAtEveryLengthBoundary) {
    struct Case {
        char32_t c;
        std::string_view bytes;
    };
    const Case cases[] = {
        {0x7F, "\x7F"},           {0x80, "\xC2\x80"},         {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},  {0xFFFF, "\xEF\xBF\xBF"},   {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        std::string out;
        utf8::append(out, c.c);
        EXPECT_EQ(out, c.bytes);
        std::size_t at = 0;
        EXPECT_EQ(utf8::next_scalar(out, at), c.c);
        EXPECT_EQ(at, out.size());
    }
}

TEST(Utf8, BoundariesAndCounts) {
    const std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80";  // a, é, 😀
    EXPECT_EQ(utf8::count_scalars(text), 3u);
    EXPECT_TRUE(utf8::is_boundary(text, 0));
    EXPECT_TRUE(utf8::is_boundary(text, 1));
    EXPECT_FALSE(utf8::is_boundary(text, 2));
    EXPECT_TRUE(utf8::is_boundary(text, 3));
    EXPECT_FALSE(utf8::is_boundary(text, 6));
    EXPECT_TRUE(utf8::is_boundary(text, text.size()));
    EXPECT_FALSE(utf8::is_boundary(text, text.size() + 1));
    EXPECT_EQ(utf8::previous_boundary(text, 0), 0u);
    EXPECT_EQ(utf8::previous_boundary(text, 3), 1u);
    EXPECT_EQ(utf8::previous_boundary(text, 2), 1u);
    EXPECT_EQ(utf8::previous_boundary(text, text.size()), 3u);
}

TEST(Utf8, WhiteSpaceIsTheFixedUnicodeSet) {
    int count = 0;
    for (char32_t c = 0; c < 0x3100; ++c) count += utf8::is_white_space(c) ? 1 : 0;
    EXPECT_EQ(count, 25);
    for (char32_t c : {0x09u, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu,
                       0x205Fu, 0x3000u}) {
        EXPECT_TRUE(utf8::is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    // Look-alikes that are not White_Space: zero-width space, the old Mongolian vowel separator, BOM.
    for (char32_t c : {0x08u, 0x0Eu, 0x180Eu, 0x200Bu, 0xFEFFu}) {
        EXPECT_FALSE(utf8::is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Utf8, TrimmingRemovesWhiteSpaceAndStopsAtMalformedBytes) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view start, end, both;
    };
    const Case cases[] = {
        {"empty", "", "", "", ""},
        {"nothing to trim", "a b", "a b", "a b", "a b"},
        {"ascii spaces", " \t a b \n", "a b \n", " \t a b", "a b"},
        {"only white space", " \xC2\xA0\xE3\x80\x80", "", "", ""},
        {"no-break and ideographic spaces", "\xC2\xA0x\xE3\x80\x80", "x\xE3\x80\x80", "\xC2\xA0x", "x"},
        {"zero-width space stays", "\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a",
         "\xE2\x80\x8B" "a"},
        {"malformed byte at the start", "\xFF a ", "\xFF a ", "\xFF a", "\xFF a"},
        {"stray continuation at the end", " a\x80", "a\x80", " a\x80", "a\x80"},
        {"cut-short white space", " a\xE2\x80", "a\xE2\x80", " a\xE2\x80", "a\xE2\x80"},
        {"continuation after white space", "a \x80", "a \x80", "a \x80", "a \x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::trim_start(c.text), c.start);
        EXPECT_EQ(utf8::trim_end(c.text), c.end);
        EXPECT_EQ(utf8::trim(c.text), c.both);
    }
}

}  // namespace
