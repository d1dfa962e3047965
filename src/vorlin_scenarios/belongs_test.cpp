// Tests of belonging: the condition of the contexts in which an event list runs to its end, its
// literals and axis choice, axis names a condition cannot hold, and random charts whose conditions
// parse and hold in exactly the passing contexts.
#include "vorlin_scenarios/belongs.hpp"

#include <algorithm>
#include <random>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_behavior/machine.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scenarios::belongs {
namespace {

namespace behavior = vorlin_behavior;
using behavior::json::Json;

// A feature whose one event "go" is taken where `guard` holds.
behavior::library::Feature feature_with(std::string_view axes, std::string_view guard) {
    const std::string text = fmt::format(R"({{"id":"f","axes":{},"initial":"a","states":{{"a":{{"on":{{"go":{{"target":"a","guard":{}}}}}}}}}}})",
                                         axes, Json(std::string(guard)).compact());
    auto value = Json::parse(text);
    if (!value) ADD_FAILURE() << value.error().to_string() << " in " << text;
    auto f = behavior::library::Feature::from_json(value.value_or(Json()));
    if (!f) ADD_FAILURE() << f.error().to_string() << " in " << text;
    return f.value_or(behavior::library::Feature{});
}

TEST(Belongs, Conditions) {
    struct Case {
        const char* name;
        std::string axes;
        std::string guard;
        std::optional<std::string> condition;  // none: every context passes
        const char* error = nullptr;
    };
    const Case cases[] = {
        {"no axes, passes", "{}", "true", std::nullopt},
        {"no axes, fails", "{}", "false", std::nullopt, "It does not run to its end in any context"},
        {"all but one", R"({"size":["s","m","l"]})", "size != 'l'", "size != 'l'"},
        {"one", R"({"size":["s","m","l"]})", "size == 'm'", "size == 'm'"},
        {"two of four", R"({"size":["s","m","l","xl"]})", "size == 's' || size == 'm'", "size == 's' || size == 'm'"},
        {"one of two", R"({"size":["s","m"]})", "size == 's'", "size == 's'"},
        {"both axes matter", R"({"a":["x","y"],"b":["p","q"]})", "(a == 'x') == (b == 'p')",
         "(a == 'x' && b == 'p') || (a == 'y' && b == 'q')"},
        {"only the deciding axis", R"({"a":["x","y"],"b":["p","q"],"c":["n"]})", "a == 'y'", "a == 'y'"},
        {"an axis whose values do not decide", R"({"a":["1","2","3"],"b":["p","q"]})", "b == 'q' && a != '9'", "b == 'q'"},
        {"quotes and backslashes", R"({"v":["it's","a\\b","plain"]})", "v != 'plain'", "v != 'plain'"},
        {"literal of a quote", R"({"v":["it's","a\\b","plain"]})", "v == 'it\\'s'", "v == 'it\\'s'"},
        {"literal of a backslash", R"({"v":["it's","a\\b","plain"]})", "v == 'a\\\\b'", "v == 'a\\\\b'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = belongs(feature_with(c.axes, c.guard), {"go"});
        if (c.error != nullptr) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), c.error);
            continue;
        }
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, c.condition);
    }
}

TEST(Belongs, AxisNamesAConditionCannotHold) {
    // Passing depends on a and b together, so every axis of a passing context is written; one of
    // them would read as a subtraction ("text-length == 's'"), another as always true.
    struct Case {
        const char* axes;
        const char* message;
    };
    const Case cases[] = {
        {R"({"a":["x","y"],"b":["p","q"],"text-length":["s"]})",
         "No condition can name the axis \"text-length\": an axis in a condition needs a plain name of letters, digits "
         "and underscores"},
        {R"({"a":["x","y"],"x || 1":["s"],"b":["p","q"]})",
         "No condition can name the axis \"x || 1\": an axis in a condition needs a plain name of letters, digits "
         "and underscores"},
        {R"({"a":["x","y"],"b":["p","q"],"null":["s"]})",
         "No condition can name the axis \"null\": an axis in a condition needs a plain name of letters, digits "
         "and underscores"},
    };
    for (const Case& c : cases) {
        const auto answer = belongs(feature_with(c.axes, "(a == 'x') == (b == 'p')"), {"go"});
        ASSERT_FALSE(answer) << c.axes;
        EXPECT_EQ(answer.error(), c.message);
    }
    // Where every context passes nothing is written, so any name will do.
    const auto all = belongs(feature_with(R"({"text-length":["short","long"]})", "true"), {"go"});
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, std::nullopt);
}

// Random charts of two or three axes, some conditioned on earlier ones, with values that need
// escapes, and events that run to their end in a random set of contexts: the condition parses and
// holds in exactly those contexts.
TEST(Belongs, RandomConditionsHoldWhereTheEventsComplete) {
    const std::vector<std::string> pool = {"s", "m", "it's", "a\\b", "\\'", "x y", "\u00e9"};
    for (const auto seed : vorlin_foundation::test_seed::seeds({11, 12, 13, 14})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        for (int round = 0; round < 40; ++round) {
            // Axes a0, a1, ... with 1 to 4 distinct values; a later axis may depend on a0.
            const std::size_t axis_count = 2 + random() % 2;
            std::string axes = "{";
            std::vector<std::string> first_axis;
            for (std::size_t a = 0; a < axis_count; ++a) {
                std::vector<std::string> values = pool;
                std::shuffle(values.begin(), values.end(), random);
                values.resize(1 + random() % 4);
                std::string list;
                for (const auto& v : values) list += (list.empty() ? "" : ",") + Json(v).compact();
                if (a == 0) first_axis = values;
                if (a > 0) axes += ",";
                if (a > 0 && random() % 3 == 0) {
                    const std::string& allowed = first_axis[random() % first_axis.size()];
                    axes += fmt::format(R"("a{}":{{"values":[{}],"when":{{"a0":{}}}}})", a, list, Json(allowed).compact());
                } else {
                    axes += fmt::format(R"("a{}":[{}])", a, list);
                }
            }
            axes += "}";
            // Contexts pass where a random guard over them holds: a disjunction of a few of them.
            auto probe = feature_with(axes, "true");
            const auto contexts = probe.chart.scenarios();
            if (contexts.empty()) continue;
            std::string guard;
            std::vector<bool> chosen(contexts.size());
            for (std::size_t i = 0; i < contexts.size(); ++i) {
                chosen[i] = random() % 2 == 0;
                if (!chosen[i]) continue;
                std::string term;
                for (const auto& [axis, value] : contexts[i]) {
                    term += fmt::format("{}{} == {}", term.empty() ? "" : " && ", axis,
                                        Json(value).compact());  // a double-quoted literal of the same text
                }
                guard += fmt::format("{}({})", guard.empty() ? "" : " || ", term);
            }
            if (guard.empty()) guard = "false";
            const auto feature = feature_with(axes, guard);
            const auto answer = belongs(feature, {"go"});
            const std::size_t passing = static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), true));
            if (passing == 0) {
                ASSERT_FALSE(answer);
                continue;
            }
            ASSERT_TRUE(answer) << answer.error();
            if (passing == contexts.size()) {
                ASSERT_EQ(*answer, std::nullopt);
                continue;
            }
            ASSERT_TRUE(answer->has_value());
            auto parsed = behavior::expr::Expr::parse(**answer);
            ASSERT_TRUE(parsed) << **answer;
            behavior::chart::Play play;
            play.when = *parsed;
            for (std::size_t i = 0; i < contexts.size(); ++i) {
                const bool holds = behavior::chart::Chart::applies(play, behavior::machine::initial_context(feature.chart, contexts[i]));
                ASSERT_EQ(holds, chosen[i]) << **answer << " in context " << i << " of " << axes << " with " << guard;
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_scenarios::belongs
