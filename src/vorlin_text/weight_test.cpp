// Weight matching by the CSS rule and the hidden system family names.
#include "vorlin_text/weight.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace vorlin_text::weight {
namespace {

TEST(MatchWeight, FollowsTheCssRule) {
    struct Case {
        const char* name;
        std::vector<FontWeight> available;
        FontWeight wanted;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {
        {"light side takes the closest lighter", {100, 300, 700}, 400, 1},
        {"400-500 takes below before above 500", {400, 600}, 450, 0},
        {"400-500 takes above up to 500 first", {500, 600}, 450, 0},
        {"400-500 ends with above 500", {600, 800}, 450, 0},
        {"below 400 without lighter goes heavier", {700, 900}, 300, 0},
        {"above 500 takes the closest heavier", {500, 900}, 600, 1},
        {"above 500 without heavier goes lighter", {100, 500}, 600, 1},
        {"first of equal weights", {700, 400, 700}, 800, 0},
        {"exact match is the first equal", {700, 400, 700}, 700, 0},
        {"below 400 picks the largest lighter", {100, 200, 350, 200}, 390, 2},
        {"400 itself prefers 500 over 300", {300, 500}, 400, 1},
        {"500 falls back to lighter", {300, 400}, 500, 1},
        {"empty", {}, 400, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(match_weight(c.available, c.wanted), c.index);
    }
}

TEST(HiddenSystemFamily, LowersAsciiOnlyAndKeepsSpaces) {
    struct Case {
        std::string_view family;
        std::optional<std::string_view> hidden;
    };
    const Case cases[] = {
        {"SF Mono", ".SF NS Mono"},          {"sf mono", ".SF NS Mono"},
        {"SF MONO", ".SF NS Mono"},          {"SF Pro Rounded", ".SF NS Rounded"},
        {"SF Rounded", ".SF NS Rounded"},    {"New York", ".New York"},
        {"SF Compact", ".SF Compact"},       {"SF Mono ", std::nullopt},
        {"SF Pro", std::nullopt},            {"Helvetica", std::nullopt},
        {"\xC5\xBF" "f mono", std::nullopt},  // long s is not ASCII and does not fold to s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(hidden_system_family(c.family), c.hidden);
    }
}

}  // namespace
}  // namespace vorlin_text::weight
