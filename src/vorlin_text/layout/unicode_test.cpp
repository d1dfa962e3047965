// Bidirectional levels, reordering and grapheme clusters against Unicode's own conformance files,
// plus the character classes of the layout.
#include "vorlin_text/layout/unicode.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/layout/bidi_test_files.hpp"

namespace vorlin_text::layout {
namespace {

constexpr const char* unicode_data_dir = bidi_test_files::unicode_data_dir;

std::ifstream open_data(const std::string& name) {
    std::ifstream in(std::string(unicode_data_dir) + name);
    return in;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

// Compares one resolved paragraph with the expected levels and order; returns a description of
// the first difference, or an empty string.
std::string compare(const bidi_test_files::Case& input, const BidiLevels& got) {
    if (input.levels.size() != input.starts.size()) return "level count differs";
    std::vector<std::uint8_t> kept_levels;
    std::vector<std::size_t> kept_index;
    for (std::size_t i = 0; i < input.starts.size(); ++i) {
        if (input.levels[i] == "x") continue;
        const int want = std::stoi(input.levels[i]);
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
    if (shown != input.order) return "visual order differs";
    return {};
}

TEST(BidiConformance, EveryCaseOfBidiCharacterTestPasses) {
    std::size_t cases = 0;
    std::size_t failures = 0;
    const bool read = bidi_test_files::for_each_character_case([&](const bidi_test_files::Case& input) {
        const BidiLevels got = bidi_levels(input.text, input.direction);
        ++cases;
        std::string difference;
        if (got.base_level != input.paragraph_level) difference = "paragraph level differs";
        if (difference.empty()) difference = compare(input, got);
        if (!difference.empty() && ++failures <= 10) ADD_FAILURE() << "line " << input.line << ": " << difference;
    });
    ASSERT_TRUE(read) << unicode_data_dir << "BidiCharacterTest.txt is missing or unreadable: install the unicode-data package";
    EXPECT_GT(cases, 90000u);
    EXPECT_EQ(failures, 0u);
}

TEST(BidiConformance, EveryCaseOfBidiTestPasses) {
    std::size_t cases = 0;
    std::size_t failures = 0;
    const bool read = bidi_test_files::for_each_class_case([&](const bidi_test_files::Case& input) {
        ++cases;
        const std::string difference = compare(input, bidi_levels(input.text, input.direction));
        if (!difference.empty() && ++failures <= 10) {
            ADD_FAILURE() << "line " << input.line << " (direction " << static_cast<int>(input.direction)
                          << "): " << difference;
        }
    });
    ASSERT_TRUE(read) << unicode_data_dir << "BidiTest.txt is missing or unreadable: install the unicode-data package";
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
                vorlin_foundation::utf8::append(text, static_cast<char32_t>(std::stoul(token, nullptr, 16)));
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

TEST(ParagraphLevels, EachParagraphTakesItsOwnLevel) {
    struct Case {
        const char* name;
        std::string_view text;
        std::uint8_t base_level;
        std::vector<std::uint8_t> levels;  // per byte
    };
    const Case cases[] = {
        {"empty", "", 0, {}},
        {"one paragraph as bidi_levels", "a\u05D0", 0, {0, 1, 1}},
        {"hebrew after a latin paragraph", "ab\u2029\u05D0", 0, {0, 0, 0, 0, 0, 1, 1}},
        {"latin after a hebrew paragraph", "\u05D0\u2029ab", 1, {1, 1, 1, 1, 1, 0, 0}},
        {"a number after a line feed starts left to right", "\u05D0\n1", 1, {1, 1, 1, 0}},
        {"a separator at the end belongs to its paragraph", "\u05D0\u2029", 1, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BidiLevels got = paragraph_levels(c.text);
        EXPECT_EQ(got.base_level, c.base_level);
        EXPECT_EQ(got.levels, c.levels);
    }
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
