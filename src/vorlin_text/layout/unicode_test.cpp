// Bidirectional levels, reordering and grapheme clusters against Unicode's own conformance files,
// plus the character classes of the layout.
#include "vorlin_text/layout/unicode.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vorlin_text/detail/utf8.hpp"

namespace vorlin_text::layout {
namespace {

// Installed by the unicode-data package (debian-packages.txt); a missing file fails the test.
constexpr const char* unicode_data_dir = "/usr/share/unicode/";

std::ifstream open_data(const std::string& name) {
    std::ifstream in(std::string(unicode_data_dir) + name);
    return in;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) out.push_back(piece);
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

// UTF-8 text of the code points plus the byte offset where each one starts.
struct Encoded {
    std::string text;
    std::vector<std::size_t> starts;
};

Encoded encode(const std::vector<char32_t>& chars) {
    Encoded out;
    for (const char32_t c : chars) {
        out.starts.push_back(out.text.size());
        detail::append_utf8(out.text, c);
    }
    return out;
}

// Levels per character and the visual order of the characters that are not removed ('x').
struct Expected {
    std::vector<std::string> levels;
    std::vector<std::size_t> order;
};

// Compares one resolved paragraph with the expected levels and order; returns a description of
// the first difference, or an empty string.
std::string compare(const Encoded& input, const BidiLevels& got, const Expected& expected) {
    if (expected.levels.size() != input.starts.size()) return "level count differs";
    std::vector<std::uint8_t> kept_levels;
    std::vector<std::size_t> kept_index;
    for (std::size_t i = 0; i < input.starts.size(); ++i) {
        if (expected.levels[i] == "x") continue;
        const int want = std::stoi(expected.levels[i]);
        const int level = got.levels[input.starts[i]];
        if (level != want) {
            return "level of character " + std::to_string(i) + " is " + std::to_string(level) + ", expected " +
                   std::to_string(want);
        }
        kept_levels.push_back(got.levels[input.starts[i]]);
        kept_index.push_back(i);
    }
    const std::vector<std::size_t> order = visual_order(kept_levels);
    std::vector<std::size_t> shown;
    for (const std::size_t k : order) shown.push_back(kept_index[k]);
    if (shown != expected.order) return "visual order differs";
    return {};
}

TEST(BidiConformance, EveryCaseOfBidiCharacterTestPasses) {
    std::ifstream in = open_data("BidiCharacterTest.txt");
    ASSERT_TRUE(in) << unicode_data_dir << "BidiCharacterTest.txt is missing: install the unicode-data package";
    std::string line;
    std::size_t line_number = 0;
    std::size_t cases = 0;
    std::size_t failures = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = split(line, ';');
        ASSERT_EQ(fields.size(), 5u) << "line " << line_number;
        std::vector<char32_t> chars;
        for (const std::string& hex : words(fields[0])) chars.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
        const Encoded input = encode(chars);
        const int direction = std::stoi(fields[1]);
        const BaseDirection base = direction == 0   ? BaseDirection::LeftToRight
                                   : direction == 1 ? BaseDirection::RightToLeft
                                                    : BaseDirection::Auto;
        Expected expected;
        expected.levels = words(fields[3]);
        for (const std::string& index : words(fields[4])) expected.order.push_back(std::stoul(index));

        const BidiLevels got = bidi_levels(input.text, base);
        ++cases;
        std::string difference;
        if (got.base_level != std::stoi(fields[2])) difference = "paragraph level differs";
        if (difference.empty()) difference = compare(input, got, expected);
        if (!difference.empty() && ++failures <= 10) ADD_FAILURE() << "line " << line_number << ": " << difference;
    }
    EXPECT_GT(cases, 90000u);
    EXPECT_EQ(failures, 0u);
}

TEST(BidiConformance, EveryCaseOfBidiTestPasses) {
    // One character of each bidirectional class; ON is no bracket, as the file assumes.
    const std::map<std::string, char32_t> sample = {
        {"L", 0x61},     {"R", 0x5D0},    {"AL", 0x627},   {"EN", 0x30},    {"ES", 0x2B},    {"ET", 0x24},
        {"AN", 0x660},   {"CS", 0x2C},    {"NSM", 0x300},  {"BN", 0xAD},    {"B", 0x2029},   {"S", 0x09},
        {"WS", 0x20},    {"ON", 0x21},    {"LRE", 0x202A}, {"LRO", 0x202D}, {"RLE", 0x202B}, {"RLO", 0x202E},
        {"PDF", 0x202C}, {"LRI", 0x2066}, {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
    };
    std::ifstream in = open_data("BidiTest.txt");
    ASSERT_TRUE(in) << unicode_data_dir << "BidiTest.txt is missing: install the unicode-data package";
    std::string line;
    std::size_t line_number = 0;
    std::size_t cases = 0;
    std::size_t failures = 0;
    Expected expected;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("@Levels:", 0) == 0) {
            expected.levels = words(line.substr(8));
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            expected.order.clear();
            for (const std::string& index : words(line.substr(9))) expected.order.push_back(std::stoul(index));
            continue;
        }
        if (line[0] == '@') continue;
        const std::vector<std::string> fields = split(line, ';');
        ASSERT_EQ(fields.size(), 2u) << "line " << line_number;
        std::vector<char32_t> chars;
        for (const std::string& name : words(fields[0])) {
            const auto found = sample.find(name);
            ASSERT_NE(found, sample.end()) << "line " << line_number << ": class " << name;
            chars.push_back(found->second);
        }
        const Encoded input = encode(chars);
        const int bits = std::stoi(fields[1]);
        const std::pair<int, BaseDirection> directions[] = {
            {1, BaseDirection::Auto}, {2, BaseDirection::LeftToRight}, {4, BaseDirection::RightToLeft}};
        for (const auto& [bit, base] : directions) {
            if ((bits & bit) == 0) continue;
            ++cases;
            const std::string difference = compare(input, bidi_levels(input.text, base), expected);
            if (!difference.empty() && ++failures <= 10) {
                ADD_FAILURE() << "line " << line_number << " (direction bit " << bit << "): " << difference;
            }
        }
    }
    EXPECT_GT(cases, 700000u);
    EXPECT_EQ(failures, 0u);
}

TEST(GraphemeConformance, EveryCaseOfGraphemeBreakTestPasses) {
    std::ifstream in = open_data("auxiliary/GraphemeBreakTest.txt");
    ASSERT_TRUE(in) << unicode_data_dir << "auxiliary/GraphemeBreakTest.txt is missing: install the unicode-data package";
    std::string line;
    std::size_t line_number = 0;
    std::size_t cases = 0;
    std::size_t failures = 0;
    while (std::getline(in, line)) {
        ++line_number;
        const std::string data = line.substr(0, line.find('#'));
        if (words(data).empty()) continue;
        std::string text;
        std::vector<std::size_t> expected;
        for (const std::string& token : words(data)) {
            if (token == "\xC3\xB7") {  // ÷: a boundary
                if (!text.empty()) expected.push_back(text.size());
            } else if (token != "\xC3\x97") {  // ×: none
                detail::append_utf8(text, static_cast<char32_t>(std::stoul(token, nullptr, 16)));
            }
        }
        std::vector<std::size_t> got;
        for (std::size_t at = 0; at < text.size() && got.size() <= text.size();) {
            at = grapheme_end(text, at);
            got.push_back(at);
        }
        ++cases;
        if (got != expected && ++failures <= 10) ADD_FAILURE() << "line " << line_number << ": " << line;
    }
    EXPECT_GT(cases, 600u);
    EXPECT_EQ(failures, 0u);
}

TEST(BidiLevels, RemovedControlsTakeThePreviousLevel) {
    // a RLE b: the embedding control takes the level of 'a'; at the start it takes the paragraph's.
    const BidiLevels mid = bidi_levels("a\u202B\u05D0", BaseDirection::Auto);
    EXPECT_EQ(mid.base_level, 0);
    EXPECT_EQ(mid.levels[1], mid.levels[0]);
    const BidiLevels start = bidi_levels("\u00AD\u05D0", BaseDirection::Auto);
    EXPECT_EQ(start.base_level, 1);
    EXPECT_EQ(start.levels[0], 1);
    EXPECT_EQ(start.levels[1], 1);
}

TEST(BidiLevels, ParagraphSeparatorInsideKeepsOneParagraphLevel) {
    // Taken as one paragraph, the Hebrew after the separator does not get a level of its own.
    const BidiLevels levels = bidi_levels("ab\u2029\u05D0\u05D1", BaseDirection::Auto);
    EXPECT_EQ(levels.base_level, 0);
    EXPECT_EQ(levels.levels.back(), 1);
    EXPECT_EQ(first_strong_level("\u2067\u05D0\u2069b"), 0);  // isolates are skipped
    EXPECT_EQ(first_strong_level("123 !"), 0);
    EXPECT_EQ(first_strong_level("12 \u0627"), 1);
}

TEST(PieceLevels, SkipsTextBelowHebrewAndDropsAllEvenLevels) {
    struct Case {
        const char* name;
        std::string_view text;
        bool has_levels;
    };
    const Case cases[] = {
        {"plain latin", "abc def", false},
        {"latin with e acute", "caf\u00E9", false},
        {"armenian below U+0590", "\u0580\u0581", false},
        {"one hebrew word", "abc \u05D0\u05D1 def", true},
        {"arabic", "\u0627\u0644", true},
        {"right-to-left mark alone in latin", "a\u200Fb", true},
        {"only even levels after running", "a\u05BF", false},  // U+05BF is a mark: no odd level
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(piece_levels(c.text).has_value(), c.has_levels);
    }
    const auto hebrew = piece_levels("\u05D0\u05D1\u05D2");
    ASSERT_TRUE(hebrew);
    EXPECT_EQ(hebrew->base_level, 1);
    EXPECT_EQ(hebrew->levels, std::vector<std::uint8_t>(6, 1));
}

TEST(VisualOrder, ReversesRunsFromTheHighestLevelDown) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> levels;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"all left to right", {0, 0, 2, 0}, {0, 1, 2, 3}},
        {"one rtl run", {0, 1, 1, 1, 0}, {0, 3, 2, 1, 4}},
        {"numbers inside rtl", {1, 1, 2, 2, 1}, {4, 2, 3, 1, 0}},
        {"nested", {0, 1, 2, 2, 1, 0}, {0, 4, 2, 3, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visual_order(c.levels), c.order);
    }
}

TEST(CharacterClasses, CursiveAndCjkRangesIncludeBothEnds) {
    struct Case {
        char32_t c;
        bool cursive;
        bool cjk;
        bool white;
    };
    const Case cases[] = {
        {U'a', false, false, false},     {0x0600, true, false, false},  {0x06FF, true, false, false},
        {0x0780, false, false, false},   {0x0900, true, false, false},  {0x0A7F, true, false, false},
        {0x1EEFF, true, false, false},   {0x3000, false, true, true},   {0x4E00, false, true, false},
        {0x9FFF, false, true, false},    {0xFF01, false, true, false},  {0x2FA1F, false, true, false},
        {0x2FA20, false, false, false},  {0x00A0, false, false, true},   {0x09, false, false, true},
        {0x200B, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        EXPECT_EQ(is_cursive(c.c), c.cursive);
        EXPECT_EQ(is_cjk(c.c), c.cjk);
        EXPECT_EQ(is_white_space(c.c), c.white);
    }
}

TEST(Graphemes, EndOfClusterAtTheGivenStart) {
    const std::string text = "e\u0301x\U0001F44D\U0001F3FD!";
    EXPECT_EQ(grapheme_end(text, 0), 3u);
    EXPECT_EQ(grapheme_end(text, 3), 4u);
    EXPECT_EQ(grapheme_end(text, 4), 12u);
    EXPECT_EQ(grapheme_end(text, 12), 13u);
    EXPECT_EQ(grapheme_end(text, 13), 13u);
    EXPECT_EQ(grapheme_end(text, 40), 13u);
}

}  // namespace
}  // namespace vorlin_text::layout
