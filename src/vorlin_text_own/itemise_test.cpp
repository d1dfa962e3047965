// Run directions against Unicode's conformance files, and texts of several paragraphs.
#include "vorlin_text_own/itemise.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorlin_text/layout/bidi_test_files.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text_own::itemise {
namespace {

namespace files = vorlin_text::layout::bidi_test_files;
using vorlin_text::layout::BaseDirection;

// Every paragraph takes its direction from its first strong character, so the cases that apply are
// those that ask for that, or for the direction their first strong character gives anyway.
TEST(Directions, AgreeWithTheConformanceFiles) {
    std::size_t cases = 0;
    std::size_t failures = 0;
    const auto check = [&](const files::Case& input) {
        if (input.direction != BaseDirection::Auto) {
            const std::uint8_t asked = input.direction == BaseDirection::RightToLeft ? 1 : 0;
            if (vorlin_text::layout::first_strong_level(input.text) != asked) return;
        }
        ++cases;
        const std::vector<bool> got = directions(input.text);
        for (std::size_t i = 0; i < input.starts.size(); ++i) {
            if (input.levels[i] == "x") continue;
            const bool right_to_left = std::stoi(input.levels[i]) % 2 == 1;
            const std::size_t end = i + 1 < input.starts.size() ? input.starts[i + 1] : input.text.size();
            for (std::size_t b = input.starts[i]; b < end; ++b) {
                if (got[b] == right_to_left) continue;
                if (++failures <= 10) {
                    ADD_FAILURE() << "line " << input.line << ": character " << i << " should be "
                                  << (right_to_left ? "right to left" : "left to right");
                }
                return;
            }
        }
    };
    ASSERT_TRUE(files::for_each_character_case(check))
        << files::unicode_data_dir << "BidiCharacterTest.txt is missing or unreadable: install the unicode-data package";
    ASSERT_TRUE(files::for_each_class_case(check))
        << files::unicode_data_dir << "BidiTest.txt is missing or unreadable: install the unicode-data package";
    EXPECT_GT(cases, 400000u);
    EXPECT_EQ(failures, 0u);
}

TEST(Directions, EachParagraphTakesItsOwnDirection) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<bool> rtl;  // per byte
    };
    const Case cases[] = {
        {"latin after a hebrew paragraph", "\u05D0\u2029ab", {true, true, true, true, true, false, false}},
        {"hebrew after a latin paragraph", "ab\u2029\u05D0", {false, false, false, false, false, true, true}},
        {"a number after a line feed", "\u05D0\n1", {true, true, true, false}},
        {"one paragraph", "\u05D0 1", {true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(directions(c.text), c.rtl);
    }
}

}  // namespace
}  // namespace vorlin_text_own::itemise
