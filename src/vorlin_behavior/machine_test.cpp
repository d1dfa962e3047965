// Tests of the statechart machine: entry order, transition choice and domains, settling, views,
// overrides and the initial context.
#include "vorlin_behavior/machine.hpp"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace vorlin_behavior::machine {
namespace {

using chart::Chart;
using json::Json;
using Paths = std::vector<std::string>;

Chart read(std::string_view text) {
    auto chart = Chart::parse(text);
    if (!chart) ADD_FAILURE() << chart.error().to_string() << " in " << text;
    return chart.value_or(Chart{});
}

Snapshot started(const Chart& chart, const TextPairs& values = {}) {
    std::vector<Blocked> blocked;
    auto s = start(chart, initial_context(chart, values), blocked);
    if (!s) ADD_FAILURE() << s.error().to_string();
    return s.value_or(Snapshot{});
}

// The snapshot after an event that must be handled, and its label.
Stepped stepped(const Chart& chart, const Snapshot& from, std::string_view event) {
    std::vector<Blocked> blocked;
    auto s = step(chart, from, event, blocked);
    if (!s) {
        ADD_FAILURE() << s.error().to_string();
        return {};
    }
    if (!*s) {
        ADD_FAILURE() << event << " was not handled";
        return {};
    }
    return **s;
}

constexpr std::string_view app_chart = R"({"id":"app","initial":"app","states":{"app":{"initial":"home","states":{
    "home":{"type":"parallel","states":{
        "nav":{"initial":"closed","states":{"closed":{"on":{"SETTINGS":{"target":"app.settings.general"}}},"open":{}}},
        "content":{"type":"atomic"}}},
    "settings":{"states":{"general":{},"privacy":{}}}}}}})";

TEST(MachineStart, EntersInEntryOrder) {
    const Chart chart = read(app_chart);
    const Snapshot s = started(chart);
    EXPECT_EQ(s.active, (Paths{"app", "app.home", "app.home.nav", "app.home.nav.closed", "app.home.content"}));
    EXPECT_EQ(s.leaves(), (Paths{"app.home.content", "app.home.nav.closed"}));

    // The target comes before the parent it newly enters.
    const Stepped next = stepped(chart, s, "SETTINGS");
    EXPECT_EQ(next.snapshot.active, (Paths{"app", "app.settings.general", "app.settings"}));
    EXPECT_EQ(next.label, "app.home.nav.closed --SETTINGS--> app.settings.general");
}

TEST(MachineStart, WhatEnteringImplies) {
    struct Case {
        const char* name;
        std::string states;
        std::string initial;
        Paths active;  // empty: `error` is expected
        const char* error = "";
    };
    const Case cases[] = {
        {"compound without initial takes its first child", R"({"m":{"states":{"x":{},"y":{}}}})", "m", {"m", "m.x"}},
        {"named initial child", R"({"m":{"initial":"y","states":{"x":{},"y":{}}}})", "m", {"m", "m.y"}},
        {"parallel enters every region in order",
         R"({"m":{"type":"parallel","states":{"b":{"states":{"b1":{}}},"a":{}}}})", "m", {"m", "m.b", "m.b.b1", "m.a"}},
        {"atomic with children enters none", R"({"m":{"type":"atomic","states":{"x":{}}}})", "m", {"m"}},
        {"final with children enters none", R"({"m":{"type":"final","states":{"x":{}}}})", "m", {"m"}},
        {"no type and no children is atomic", R"({"m":{}})", "m", {"m"}},
        {"a deep initial puts the path before its ancestors", R"({"m":{"states":{"x":{"states":{"y":{}}}}}})", "m.x.y",
         {"m.x.y", "m.x", "m"}},
        {"compound without children", R"({"a":{"type":"compound"}})", "a", {}, "No state a.<initial>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chart chart = read(fmt::format(R"({{"id":"c","initial":"{}","states":{}}})", c.initial, c.states));
        std::vector<Blocked> blocked;
        auto s = start(chart, {}, blocked);
        if (c.active.empty()) {
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().kind(), BehaviorError::Kind::NoState);
            EXPECT_EQ(s.error().to_string(), c.error);
        } else {
            ASSERT_TRUE(s) << s.error().to_string();
            EXPECT_EQ(s->active, c.active);
        }
    }
}

TEST(MachineStep, ChoosesTheFirstCandidateAndRecordsFalseGuards) {
    const Chart chart = read(R"({"id":"c","initial":"form","context":{"valid":false,"n":1},"states":{
        "form":{"initial":"idle","states":{
            "idle":{"on":{"submit":[{"target":"form.sending","guard":"valid"},{"target":"form.error"}],
                          "force":{"target":"form.sending","guard":"!valid"},
                          "broken":[{"target":"form.error"},{"target":"form.sending","guard":"missing > 1"}]}},
            "sending":{},"error":{}}}}})");
    const Snapshot s = started(chart);

    std::vector<Blocked> blocked;
    auto next = step(chart, s, "submit", blocked);
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->label, "form.idle --submit--> form.error");
    EXPECT_EQ(blocked, (std::vector<Blocked>{{"form.sending", "valid", "form.idle"}}));

    next = step(chart, s, "force", blocked);
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->label, "form.idle --force--> form.sending [!valid]");

    // A guard that fails to evaluate after an enabled transition still fails the step; what was
    // appended before stays.
    next = step(chart, s, "broken", blocked);
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().kind(), BehaviorError::Kind::Expression);
    EXPECT_EQ(next.error().to_string(), "missing is not defined in `missing > 1`");
    EXPECT_EQ(blocked.size(), 1u);

    // Nothing handles it: no error, no blocked record, the snapshot untouched.
    const Snapshot before = s;
    next = step(chart, s, "nothing", blocked);
    ASSERT_TRUE(next);
    EXPECT_FALSE(*next);
    EXPECT_EQ(blocked.size(), 1u);
    EXPECT_EQ(s, before);
}

TEST(MachineStep, GuardedLabel) {
    const Chart chart = read(R"({"id":"c","initial":"form","context":{"valid":true},"states":{"form":{"states":{
        "idle":{"on":{"submit":{"target":"form.sending","guard":"valid"}}},"sending":{}}}}})");
    EXPECT_EQ(stepped(chart, started(chart), "submit").label, "form.idle --submit--> form.sending [valid]");
}

TEST(MachineStep, WhichStateHandlesAnEvent) {
    const Chart chart = read(R"({"id":"c","initial":"p","states":{"p":{"type":"parallel",
        "on":{"UP":{"target":"p.r2.y"}},
        "states":{
            "r1":{"states":{"a":{"on":{"SAME":{"target":"p.r1.b"}}},"b":{}},"on":{"DEEP":{"target":"p.r1.b"}}},
            "r2":{"states":{"x":{"on":{"SAME":{"target":"p.r2.y"},"DEEP":{"target":"p.r2.y"}}},"y":{}}}}}}})");
    const Snapshot s = started(chart);
    struct Case {
        const char* event;
        const char* label;
    };
    const Case cases[] = {
        {"UP", "p --UP--> p.r2.y"},           // offered up to the parent
        {"SAME", "p.r1.a --SAME--> p.r1.b"},  // equal depth: the region entered first
        {"DEEP", "p.r2.x --DEEP--> p.r2.y"},  // the deeper state, although its region came later
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(stepped(chart, s, c.event).label, c.label);
    }
    // One transition per event: the other region does not move.
    EXPECT_EQ(stepped(chart, s, "SAME").snapshot.leaves(), (Paths{"p.r1.b", "p.r2.x"}));
}

TEST(MachineStep, DomainsOfTransitions) {
    const Chart chart = read(R"({"id":"c","initial":"m","states":{
        "m":{"initial":"a","states":{
            "a":{"initial":"a1","states":{"a1":{"on":{"NEXT":{"target":"m.a.a2"}}},"a2":{}},
                 "on":{"RESET":{"target":"m.a"},"DOWN":{"target":"m.a.a2"},"TOP":{"target":"n"}}},
            "b":{}}},
        "n":{}}})");
    const Snapshot s = stepped(chart, started(chart), "NEXT").snapshot;
    EXPECT_EQ(s.active, (Paths{"m", "m.a", "m.a.a2"}));
    // A self-transition re-enters its children at the initial child.
    EXPECT_EQ(stepped(chart, s, "RESET").snapshot.active, (Paths{"m", "m.a", "m.a.a1"}));
    // A transition to a descendant keeps the source active.
    EXPECT_EQ(stepped(chart, started(chart), "DOWN").snapshot.active, (Paths{"m", "m.a", "m.a.a2"}));
    // A top-level target empties the configuration first.
    EXPECT_EQ(stepped(chart, s, "TOP").snapshot.active, (Paths{"n"}));
}

TEST(MachineStep, AssignmentsReadTheContextFromBefore) {
    const Chart chart = read(R"({"id":"c","initial":"s","context":{"a":1,"b":"two"},"states":{"s":{"on":{
        "SWAP":{"target":"s","assign":{"a":"b","b":"a","fresh":"a + 1"}},
        "BAD":{"target":"s","assign":{"a":"nope.length"}}}}}})");
    const Snapshot s = started(chart);
    const Snapshot swapped = stepped(chart, s, "SWAP").snapshot;
    EXPECT_EQ(swapped.context,
              (std::vector<json::Member>{{"a", Json("two")}, {"b", Json(1)}, {"fresh", Json(2)}}));
    std::vector<Blocked> blocked;
    auto bad = step(chart, s, "BAD", blocked);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "nope is not defined in `nope.length`");
}

TEST(MachineSettle, TakesAtMostNineteenAlwaysTransitions) {
    // A chain of always transitions s0 -> s1 -> ... -> sN.
    const auto chain = [](int n) {
        std::string states;
        for (int i = 0; i <= n; ++i) {
            if (i > 0) states += ",";
            states += i < n ? fmt::format(R"("s{}":{{"always":{{"target":"s{}"}}}})", i, i + 1) : fmt::format(R"("s{}":{{}})", i);
        }
        return fmt::format(R"({{"id":"c","initial":"s0","states":{{{}}}}})", states);
    };
    std::vector<Blocked> blocked;
    auto nineteen = start(read(chain(19)), {}, blocked);
    ASSERT_TRUE(nineteen) << nineteen.error().to_string();
    EXPECT_EQ(nineteen->active, (Paths{"s19"}));
    auto twenty = start(read(chain(20)), {}, blocked);
    ASSERT_FALSE(twenty);
    EXPECT_EQ(twenty.error().to_string(), "always transitions did not settle within 20 steps");

    const Chart loop = read(R"({"id":"c","initial":"a","states":{"a":{"on":{"GO":{"target":"b"}}},
        "b":{"always":{"target":"b"}}}})");
    auto looped = step(loop, started(loop), "GO", blocked);
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error().kind(), BehaviorError::Kind::Unsettled);
}

TEST(MachineSettle, DeepestStateWithAnEnabledAlwaysWins) {
    const Chart chart = read(R"({"id":"c","initial":"m","context":{"n":0},"states":{
        "m":{"always":{"target":"other"},"states":{"x":{"always":[{"target":"m.y","guard":"n > 0"},
                                                                  {"target":"m.z","assign":{"n":"n + 1"}}]},
                                                   "y":{},"z":{}}},
        "other":{}}})");
    std::vector<Blocked> blocked;
    auto s = start(chart, initial_context(chart, {}), blocked);
    ASSERT_TRUE(s) << s.error().to_string();
    // m.x moves first (to m.z); in the next pass only m's always is enabled.
    EXPECT_EQ(s->active, (Paths{"other"}));
    EXPECT_EQ(s->context, (std::vector<json::Member>{{"n", Json(1)}}));
    EXPECT_EQ(blocked, (std::vector<Blocked>{{"m.y", "n > 0", "m.x"}}));
}

TEST(MachineView, FirstLeafInByteOrderWithAView) {
    const Chart chart = read(R"({"id":"c","initial":"p","states":{"p":{"type":"parallel","view":"Whole","states":{
        "zeta":{"states":{"z":{"view":"Zed"}}},
        "alpha":{"view":"Alpha","states":{"a":{}}},
        "mid":{"states":{"m":{}}}}}}})");
    const Snapshot s = started(chart);
    // p.alpha.a has no view of its own; its parent's counts before the next leaf is looked at.
    EXPECT_EQ(view_of(chart, s), "Alpha");
    const Chart none = read(R"({"id":"c","initial":"a","states":{"a":{}}})");
    EXPECT_EQ(view_of(none, started(none)), std::nullopt);
    // A path that names no state has no view.
    EXPECT_EQ(view_of(none, Snapshot{{"a.gone"}, {}}), std::nullopt);
}

TEST(MachineOverrides, LaterStatesWinAndKeysKeepTheirPlace) {
    const Chart chart = read(R"({"id":"c","initial":"m","context":{"on":false},"states":{"m":{
        "overrides":[{"set":{"title":"Outer","label":"L"}},{"guard":"on","set":{"skipped":"x"}}],
        "states":{"c":{"overrides":[{"set":{"label":"Inner","extra":1}}]}}}}})");
    auto o = overrides_of(chart, started(chart));
    ASSERT_TRUE(o);
    EXPECT_EQ(*o, (TextPairs{{"title", "Outer"}, {"label", "Inner"}, {"extra", "1"}}));

    const Chart broken = read(R"({"id":"c","initial":"m","states":{"m":{"overrides":[{"guard":"x > 1","set":{"a":"b"}}]}}})");
    auto failed = overrides_of(broken, started(broken));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), BehaviorError::Kind::Expression);
    auto missing = overrides_of(broken, Snapshot{{"gone"}, {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "No state gone");
}

TEST(MachineContext, InitialContextWritesStrings) {
    const Chart chart = read(R"({"id":"c","initial":"a","context":{"n":3,"flag":true},"states":{"a":{}}})");
    EXPECT_EQ(initial_context(chart, {{"flag", "no"}, {"theme", "dark"}}),
              (std::vector<json::Member>{{"n", Json(3)}, {"flag", Json("no")}, {"theme", Json("dark")}}));
}

TEST(MachineOrder, DeepestFirstIsStable) {
    EXPECT_EQ(deepest_first({"a", "a.b", "c", "a.b.d", "c.e"}), (Paths{"a.b.d", "a.b", "c.e", "a", "c"}));
}

}  // namespace
}  // namespace vorlin_behavior::machine
