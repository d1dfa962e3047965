// The model's switches: the three readings of a value, and the first read sticking across threads.
#include "vorlin_shell/switches.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "vorlin_foundation/env.hpp"

namespace {

using namespace vorlin_foundation::env;

TEST(ShellSwitches, ValuesTurnEachStyleOnOrOff) {
    struct Case { std::optional<std::string> value; bool all_but_zero; bool presence; bool presence_not_zero; };
    const Case cases[] = {
        {std::nullopt, true, false, false},
        {"", true, true, true},
        {"0", false, true, false},
        {"00", true, true, true},
        {"false", true, true, true},
        {"\xff", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        EXPECT_EQ(on_unless_zero(c.value), c.all_but_zero);
        EXPECT_EQ(set_to_anything(c.value), c.presence);
        EXPECT_EQ(set_but_not_zero(c.value), c.presence_not_zero);
    }
    struct Row { const char* name; Sense sense; };
    const Row rows[] = {
        {"VORLIN_EDIT_TRACE", Sense::AnyValue},         {"VORLIN_PAGE_LAZY_CHECK", Sense::AnyValue},
        {"VORLIN_DIRTY_CHECK", Sense::PresentNotZero},  {"VORLIN_PLAN_REUSE", Sense::OnUnlessZero},
        {"VORLIN_COMPONENTS_SCOPED", Sense::OnUnlessZero}, {"VORLIN_TEXT_DEFER", Sense::OnUnlessZero},
        {"VORLIN_VARIABLES_SCOPED", Sense::OnUnlessZero},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Switch* s = find_switch(r.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sense, r.sense);
        EXPECT_EQ(s->reading, Reading::OncePerProcess);
    }
    EXPECT_EQ(find_switch("VORLIN_PLAN_REUSE")->description, "0 plans every item instead of reusing plans");
    EXPECT_EQ(find_switch("VORLIN_DIRTY_CHECK")->description,
              "check kept unsaved-content answers against comparing everything");
}

std::atomic<int> lookups{0};
std::map<std::string, std::string>& values() {
    static auto* v = new std::map<std::string, std::string>{
        {"VORLIN_PLAN_REUSE", "00"}, {"VORLIN_DIRTY_CHECK", ""}, {"VORLIN_TEXT_DEFER", "0"}};
    return *v;
}
std::optional<std::string> fake_lookup(std::string_view name) {
    ++lookups;
    auto it = values().find(std::string(name));
    if (it == values().end()) return std::nullopt;
    return it->second;
}

TEST(ShellSwitches, FirstReadSticksAcrossThreads) {
    set_lookup(&fake_lookup);
    std::vector<std::thread> threads;
    std::atomic<int> on{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (vorlin_shell::switches::text_defer()) ++on;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(on.load(), 0);
    EXPECT_EQ(lookups.load(), 1);
    EXPECT_TRUE(vorlin_shell::switches::plan_reuse());
    EXPECT_TRUE(vorlin_shell::switches::dirty_check());
    EXPECT_FALSE(vorlin_shell::switches::edit_trace());
    values()["VORLIN_TEXT_DEFER"] = "1";
    values()["VORLIN_EDIT_TRACE"] = "";
    EXPECT_FALSE(vorlin_shell::switches::text_defer());
    EXPECT_FALSE(vorlin_shell::switches::edit_trace());
    set_lookup(nullptr);
}

}  // namespace
