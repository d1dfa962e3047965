// The breaking switch is read once per process: this binary sets it before its first read.
#include <gtest/gtest.h>

#include <atomic>

#include "vorlin_foundation/env.hpp"
#include "vorlin_text/layout/breaking.hpp"
#include "vorlin_text/layout/optimal.hpp"

namespace vorlin_text::layout {
namespace {

std::atomic<int> mode{0};

std::optional<std::string> lookup(std::string_view name) {
    if (name != "VORLIN_TEXT_BREAKS") return std::nullopt;
    if (mode.load() == 0) return std::string("greedy");
    return std::string("optimal");
}

std::vector<Cluster> letters_and_spaces(std::string_view text) {
    std::vector<Cluster> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Cluster c;
        c.text = {i, i + 1};
        c.first_char = static_cast<char32_t>(text[i]);
        c.whitespace = c.spaces = text[i] == ' ';
        c.advance = 1.0;
        out.push_back(c);
    }
    return out;
}

TEST(BreakingSwitch, GreedySetBeforeTheFirstLayoutStaysForTheProcess) {
    vorlin_foundation::env::set_lookup(&lookup);
    const LineWidths widths = [](std::size_t) -> std::optional<double> { return 6.0; };
    const BreakSettings justified{true, false, true};
    // Greedy fills "aa aa " first; the total-fit method would take "aa " / "aa aa " instead.
    const auto clusters = letters_and_spaces("aa aa aa aaaa");
    const auto expected = break_greedy(clusters, {}, &widths);
    const auto optimal = optimal::break_lines(clusters, {}, {}, widths);
    ASSERT_TRUE(optimal);
    ASSERT_NE(optimal->lines, expected);
    EXPECT_EQ(break_piece(clusters, {}, {}, widths, justified), expected);
    EXPECT_FALSE(total_fit_allowed());

    mode.store(1);  // a later change has no effect
    EXPECT_FALSE(total_fit_allowed());
    EXPECT_EQ(break_piece(clusters, {}, {}, widths, justified), expected);
    vorlin_foundation::env::set_lookup(nullptr);
}

}  // namespace
}  // namespace vorlin_text::layout
