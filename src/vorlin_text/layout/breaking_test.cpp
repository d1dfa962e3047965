// Line breaking: the greedy breaker, the total-fit passes and demerits, the equal-width index and
// the choice of method.
#include "vorlin_text/layout/breaking.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "vorlin_text/layout/optimal.hpp"

namespace vorlin_text::layout {

void PrintTo(const BrokenLine& line, std::ostream* os) {
    *os << "[" << line.start << ", " << line.end << (line.hyphen ? ") hyphen" : ")");
}

namespace {

// Clusters of one character each: letters of advance 1, spaces of advance `space`.
std::vector<Cluster> clusters_of(std::string_view text, double space = 1.0, double letter_spacing = 0.0) {
    std::vector<Cluster> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Cluster c;
        c.text = {i, i + 1};
        c.first_char = static_cast<char32_t>(text[i]);
        c.whitespace = text[i] == ' ';
        c.spaces = text[i] == ' ';
        c.hyphen = text[i] == '-';
        c.letter_spacing = letter_spacing;
        c.advance = (c.spaces ? space : 1.0) + letter_spacing;
        out.push_back(c);
    }
    return out;
}

LineWidths fixed(double width) {
    return [width](std::size_t) -> std::optional<double> { return width; };
}

std::vector<BrokenLine> greedy(std::string_view text, double width, const BreakArrays& arrays = {}) {
    const LineWidths widths = fixed(width);
    return break_greedy(clusters_of(text), arrays, &widths);
}

TEST(GreedyBreaking, FillsLinesFirstFit) {
    struct Case {
        const char* name;
        std::string_view text;
        double width;
        std::vector<BrokenLine> lines;
    };
    const Case cases[] = {
        // The width holds "abc d": the break comes after the space, which stays on the first line.
        {"break after the space", "abc def", 5, {{0, 4}, {4, 7}}},
        {"trailing spaces never push a word down", "abc   def", 3, {{0, 6}, {6, 9}}},
        {"width 0: one cluster and the white space after it", "ab cd", 0, {{0, 1}, {1, 3}, {3, 4}, {4, 5}}},
        {"a word longer than the width breaks inside", "abcdefg", 3, {{0, 3}, {3, 6}, {6, 7}}},
        {"everything fits", "ab cd", 100, {{0, 5}}},
        {"leading white space stays with the first word", "  ab cd", 4, {{0, 5}, {5, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(greedy(c.text, c.width), c.lines);
    }
}

TEST(GreedyBreaking, UsesHyphenAndInnerWordBreaksButNeverInsertsHyphens) {
    BreakArrays arrays;
    arrays.hard_hyphen = {false, false, false, false, true, false, false, false, false};  // well-know
    EXPECT_EQ(greedy("well-know", 6, arrays), (std::vector<BrokenLine>{{0, 5}, {5, 9}}));
    BreakArrays inner;
    inner.inner_word = {false, true, false, false};
    EXPECT_EQ(greedy("abcd", 3, inner), (std::vector<BrokenLine>{{0, 2}, {2, 4}}));
}

TEST(GreedyBreaking, LetterSpacingOfTheLastClusterDoesNotCount) {
    // Three letters of advance 1 + 1 spacing: "abc" measures 6 - 1 = 5 when it ends the line.
    const LineWidths widths = fixed(5);
    EXPECT_EQ(break_greedy(clusters_of("abc", 1.0, 1.0), {}, &widths), (std::vector<BrokenLine>{{0, 3}}));
    const LineWidths narrower = fixed(4.9);
    EXPECT_EQ(break_greedy(clusters_of("abc", 1.0, 1.0), {}, &narrower), (std::vector<BrokenLine>{{0, 2}, {2, 3}}));
}

TEST(GreedyBreaking, LinesWithoutASlotOrWithoutWidthsHaveNoLimit) {
    EXPECT_EQ(break_greedy(clusters_of("ab cd ef"), {}, nullptr), (std::vector<BrokenLine>{{0, 8}}));
    const LineWidths second_has_none = [](std::size_t line) -> std::optional<double> {
        return line == 1 ? std::nullopt : std::optional<double>(2.0);
    };
    EXPECT_EQ(break_greedy(clusters_of("ab cd ef gh"), {}, &second_has_none),
              (std::vector<BrokenLine>{{0, 3}, {3, 11}}));
}

TEST(EqualWidthIndex, FirstDifferenceScanningDownFromLine62) {
    struct Case {
        const char* name;
        LineWidths widths;
        std::size_t k;
    };
    const Case cases[] = {
        {"all equal", fixed(10), 0},
        {"first line narrower", [](std::size_t l) -> std::optional<double> { return l == 0 ? 5.0 : 10.0; }, 2},
        {"difference between 62 and 63", [](std::size_t l) -> std::optional<double> { return l < 63 ? 5.0 : 10.0; }, 64},
        {"difference past line 63 is not seen", [](std::size_t l) -> std::optional<double> { return l < 70 ? 5.0 : 10.0; }, 0},
        {"missing slot differs from a present one",
         [](std::size_t l) -> std::optional<double> { return l == 3 ? std::nullopt : std::optional<double>(5.0); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(equal_width_index(c.widths), c.k);
    }
}

// Hyphenation points after the given clusters, each inserting a hyphen of width 1.
HyphenationSource points_after(std::vector<std::size_t> after, std::size_t count, int* calls = nullptr) {
    auto points = std::make_shared<HyphenationPoints>(count);
    for (const std::size_t k : after) (*points)[k] = 1.0;
    return [points, calls]() -> const HyphenationPoints& {
        if (calls != nullptr) ++*calls;
        return *points;
    };
}

TEST(TotalFit, AParagraphThatFitsIsBrokenInTheFirstPassWithoutHyphenation) {
    // Words of three letters, width 7: "abc def" fills each line exactly.
    const auto clusters = clusters_of("abc def ghi jkl");
    int calls = 0;
    const auto breaks = optimal::break_lines(clusters, {}, points_after({0, 1, 4, 5}, clusters.size(), &calls), fixed(7));
    ASSERT_TRUE(breaks);
    EXPECT_EQ(breaks->lines, (std::vector<BrokenLine>{{0, 8}, {8, 15}}));
    EXPECT_EQ(calls, 0);
    // Two full lines: 100 each, the second being the last.
    EXPECT_EQ(breaks->demerits, 200.0);
}

TEST(TotalFit, DemeritsOfHyphensAndTheLastLine) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::size_t> points;
        std::vector<BrokenLine> lines;
        double demerits;
    };
    const Case cases[] = {
        {"one line costs 100", "ab", {}, {{0, 2}}, 100.0},
        // "abc-" fills 4: 100 + 2500; the last line after a hyphen: 100 + 5000.
        {"last line after a hyphen", "abcdef", {2}, {{0, 3, true}, {3, 6}}, 2600.0 + 5100.0},
        // A second hyphen right after the first adds 10,000.
        {"two hyphens in a row", "abcdefghi", {2, 5}, {{0, 3, true}, {3, 6, true}, {6, 9}}, 2600.0 + 12600.0 + 5100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clusters = clusters_of(c.text);
        const auto breaks = optimal::break_lines(clusters, {}, points_after(c.points, clusters.size()), fixed(4));
        ASSERT_TRUE(breaks);
        EXPECT_EQ(breaks->lines, c.lines);
        EXPECT_EQ(breaks->demerits, c.demerits);
    }
    EXPECT_EQ(optimal::line_demerits(0.0), 100.0);
    EXPECT_EQ(optimal::line_demerits(-1.0), 110.0 * 110.0);
    EXPECT_EQ(optimal::line_demerits(1e9), optimal::line_demerits(10.0));
}

TEST(TotalFit, ShrinksSpacesByAtMostAThirdAndStretchesWithinTolerance) {
    // Spaces of 3 shrink by 1 each. "ab cd ef" is 2+3+2+3+2 = 12 wide.
    const auto clusters = clusters_of("ab cd ef gh", 3.0);
    // Width 10: two spaces shrink by 1 each (r = -1): allowed.
    auto tight = optimal::break_lines(clusters, {}, {}, fixed(10));
    ASSERT_TRUE(tight);
    EXPECT_EQ(tight->lines.front(), (BrokenLine{0, 9}));
    // Width 9.9: that line would need r < -1, so "ab cd" goes first and stretches.
    auto looser = optimal::break_lines(clusters, {}, {}, fixed(9.9));
    ASSERT_TRUE(looser);
    EXPECT_EQ(looser->lines.front(), (BrokenLine{0, 6}));
}

TEST(TotalFit, AWordWiderThanTheLineFindsNoBreaksAndGreedyBreaksInsideIt) {
    const auto clusters = clusters_of("ab abcdefgh cd");
    EXPECT_FALSE(optimal::break_lines(clusters, {}, points_after({}, clusters.size()), fixed(4)));
    const auto lines = break_piece(clusters, {}, points_after({}, clusters.size()), fixed(4),
                                   BreakSettings{true, false, true});
    EXPECT_EQ(lines, (std::vector<BrokenLine>{{0, 3}, {3, 7}, {7, 12}, {12, 14}}));
}

TEST(TotalFit, ALineWithoutWidthFailsThePass) {
    const auto clusters = clusters_of("ab cd ef");
    const LineWidths none = [](std::size_t line) -> std::optional<double> {
        return line == 0 ? std::optional<double>(5.0) : std::nullopt;
    };
    EXPECT_FALSE(optimal::break_lines(clusters, {}, {}, none));
}

TEST(TotalFit, HardHyphenBreaksAreFlagged) {
    // "ab-cd" in width 3: the only break is after the written hyphen; flagged but no inserted hyphen.
    const auto clusters = clusters_of("ab-cd");
    BreakArrays arrays;
    arrays.hard_hyphen = {false, false, true, false, false};
    const auto breaks = optimal::break_lines(clusters, arrays, {}, fixed(3));
    ASSERT_TRUE(breaks);
    EXPECT_EQ(breaks->lines, (std::vector<BrokenLine>{{0, 3, false}, {3, 5, false}}));
    // Flagged line 100 + 2500; the last one after a flagged break 100 + 5000.
    EXPECT_EQ(breaks->demerits, 2600.0 + 5100.0);
}

TEST(BreakPiece, ChoosesTheMethod) {
    const auto clusters = clusters_of("abc def ghi");
    const HyphenationSource none = points_after({}, clusters.size());
    struct Case {
        const char* name;
        BreakSettings settings;
        LineWidths widths;
        std::size_t lines;
    };
    const Case cases[] = {
        {"no width: one line", {false, false, false}, fixed(3), 1},
        {"exclusions giving line 0 no slot: one line", {true, true, false},
         [](std::size_t) -> std::optional<double> { return std::nullopt; }, 1},
        {"left aligned: greedy", {true, false, false}, fixed(4), 3},
        {"justified: total fit", {true, false, true}, fixed(7), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(break_piece(clusters, {}, none, c.widths, c.settings).size(), c.lines);
    }
    EXPECT_EQ(break_piece({}, {}, none, fixed(3), {true, false, true}), (std::vector<BrokenLine>{{0, 0}}));
}

}  // namespace
}  // namespace vorlin_text::layout
