// Character classes of face choice: the combining-mark table over every code point.
#include "vorlin_text_own/characters.hpp"

#include <gtest/gtest.h>

namespace vorlin_text_own::characters {
namespace {

TEST(Characters, CombiningMarksAreExactlyTheTwentyFourRanges) {
    struct Range {
        char32_t first, last;
    };
    constexpr Range marks[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5},
        {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
        {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963},
        {0x0981, 0x0983}, {0x09BC, 0x09D7}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F},
    };
    std::size_t mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF + 1; ++c) {
        bool listed = false;
        for (const Range& r : marks) listed = listed || (c >= r.first && c <= r.last);
        if (is_combining_mark(c) != listed && ++mismatches <= 5) ADD_FAILURE() << "U+" << std::hex << std::uint32_t(c);
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace vorlin_text_own::characters
