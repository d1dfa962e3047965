// Tests of scenario ids: parsing, the three messages, the text form, and random texts that parse
// back to the same id.
#include "vorlin_scenarios/id.hpp"

#include <random>

#include <gtest/gtest.h>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scenarios::id {
namespace {

TEST(ScenarioIdParse, Accepted) {
    struct Case {
        const char* text;
        ScenarioId id;
        const char* written;  // the text form of the parsed id
    };
    const Case cases[] = {
        {"login/sign-in?theme=dark&size=compact", {"login", "sign-in", {{"theme", "dark"}, {"size", "compact"}}},
         "login/sign-in?theme=dark&size=compact"},
        {"login/sign-in?theme=dark&&size=compact&", {"login", "sign-in", {{"theme", "dark"}, {"size", "compact"}}},
         "login/sign-in?theme=dark&size=compact"},
        {"login/a/b", {"login", "a/b", {}}, "login/a/b"},
        {"login/what?", {"login", "what?", {}}, "login/what?"},
        {"a/b?x", {"a", "b?x", {}}, "a/b?x"},
        {"a/b?=1", {"a", "b", {{"", "1"}}}, "a/b?=1"},
        {"a/b?x=1=2", {"a", "b", {{"x", "1=2"}}}, "a/b?x=1=2"},
        {"a/b/c?x=1", {"a", "b/c", {{"x", "1"}}}, "a/b/c?x=1"},
        {"a/b?x=1&x=2", {"a", "b", {{"x", "1"}, {"x", "2"}}}, "a/b?x=1&x=2"},
        // A "?" in a value does not come back: the last "?" starts the query.
        {"a/b?x=1?y", {"a", "b?x=1?y", {}}, "a/b?x=1?y"},
        {"a/b?x=1?y=2", {"a", "b?x=1", {{"y", "2"}}}, "a/b?x=1?y=2"},
        {"a/b?x=", {"a", "b", {{"x", ""}}}, "a/b?x="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ScenarioId::parse(c.text);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(*parsed, c.id);
        EXPECT_EQ(parsed->to_string(), c.written);
    }
}

TEST(ScenarioIdParse, Refused) {
    struct Case {
        std::string_view text;
        const char* message;
    };
    const Case cases[] = {
        {"login", "\"login\" is not feature/play[?axis=value&\u2026]"},
        {"", "\"\" is not feature/play[?axis=value&\u2026]"},
        {std::string_view("t\tab\0", 5), "\"t\\tab\\0\" is not feature/play[?axis=value&\u2026]"},
        {"/a", "\"/a\" names no feature or no play"},
        {"a/", "\"a/\" names no feature or no play"},
        {"a/?x=1", "\"a/?x=1\" names no feature or no play"},
        {"a/b?x=1&y", "\"y\" in \"a/b?x=1&y\" is not axis=value"},
        {"a/b?y&x=\"1\"", "\"y\" in \"a/b?y&x=\\\"1\\\"\" is not axis=value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto parsed = ScenarioId::parse(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.message);
    }
}

// Texts of the characters that matter to the parser: every answer is an id that parses back to
// itself or one of the three messages about this text.
TEST(ScenarioIdParse, RandomTextsRoundTrip) {
    constexpr std::string_view alphabet = "ab/?=&\"\\\n\xC3\xA9";
    for (const auto seed : vorlin_foundation::test_seed::seeds({7, 8, 9})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        for (int i = 0; i < 3000; ++i) {
            std::string text;
            const std::size_t length = random() % 14;
            for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
            const auto parsed = ScenarioId::parse(text);
            if (parsed) {
                const auto again = ScenarioId::parse(parsed->to_string());
                ASSERT_TRUE(again) << text;
                ASSERT_EQ(*again, *parsed) << text;
                continue;
            }
            const std::string q = vorlin_behavior::text::quoted(text);
            const std::string& m = parsed.error();
            const bool known = m == q + " is not feature/play[?axis=value&\u2026]" || m == q + " names no feature or no play" ||
                               m.ends_with(" in " + q + " is not axis=value");
            ASSERT_TRUE(known) << m;
        }
    }
}

}  // namespace
}  // namespace vorlin_scenarios::id
