// Tests of plays and skeletons: runs that stop at an unhandled event, the labels a list fires, and
// skeletons merged across scenarios.
#include "vorlin_behavior/plays.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_behavior/report.hpp"

namespace vorlin_behavior::plays {
namespace {

using chart::Chart;
using Strings = std::vector<std::string>;

Chart read(std::string_view text) {
    auto chart = Chart::parse(text);
    if (!chart) ADD_FAILURE() << chart.error().to_string() << " in " << text;
    return chart.value_or(Chart{});
}

std::vector<explore::Exploration> explorations(const Chart& chart) {
    std::vector<explore::Exploration> out;
    for (const auto& scenario : chart.scenarios()) {
        auto e = explore::explore(chart, scenario, 500);
        if (!e) ADD_FAILURE() << e.error().to_string();
        out.push_back(e.value_or(explore::Exploration{}));
    }
    return out;
}

std::vector<Skeleton> skeletons_of(const Chart& chart) {
    auto s = skeletons(chart, explorations(chart));
    if (!s) ADD_FAILURE() << s.error().to_string();
    return s.value_or(std::vector<Skeleton>{});
}

// idle (Idle) --press [ready]--> busy (Busy) --done--> idle; lost (Lost) is never reached.
std::string press_chart(std::string_view plays = "") {
    std::string out = R"({"id":"p","initial":"idle","context":{"ready":true},"states":{
        "idle":{"view":"Idle","overrides":[{"set":{"title":"Waiting"}}],"on":{"press":{"target":"busy","guard":"ready"}}},
        "busy":{"view":"Busy","on":{"done":{"target":"idle"}}},
        "lost":{"view":"Lost"}})";
    if (!plays.empty()) {
        out += R"(,"plays":)";
        out += plays;
    }
    return out + "}";
}

TEST(PlaysRun, EmptyListCompletesAtTheStart) {
    auto r = run(read(press_chart()), {{"mode", "x"}}, "nothing", {});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->steps.empty());
    EXPECT_TRUE(r->completed);
    EXPECT_EQ(r->final_view, "Idle");
    EXPECT_EQ(r->final_overrides, (chart::TextPairs{{"title", "Waiting"}}));
    EXPECT_EQ(r->final_snapshot.active, (Strings{"idle"}));
    EXPECT_EQ(r->to_json().compact(),
              R"({"play":"nothing","scenario":{"mode":"x"},"completed":true,"steps":[],"finalView":"Idle",)"
              R"("finalOverrides":{"title":"Waiting"}})");
}

TEST(PlaysRun, StopsAtTheFirstUnhandledEvent) {
    auto r = run(read(press_chart()), {}, "p", {"press", "press", "done"});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->completed);
    ASSERT_EQ(r->steps.size(), 2u);
    EXPECT_EQ(r->steps[0], (PlayStep{"press", {"busy"}, "idle --press--> busy [ready]", "Idle", "Busy"}));
    EXPECT_EQ(r->steps[1], (PlayStep{"press", {"busy"}, std::nullopt, "Busy", "Busy"}));
    EXPECT_EQ(r->final_view, "Busy");
    EXPECT_EQ(r->to_json().get("steps")->as_array()->at(1).compact(),
              R"({"event":"press","handled":false,"transition":null,"viewBefore":"Busy","viewAfter":"Busy","leaves":["busy"]})");

    const Chart broken = read(R"({"id":"b","initial":"a","states":{"a":{"on":{"GO":{"target":"a","guard":"nope"}}}}})");
    auto failed = run(broken, {}, "p", {"GO"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "nope is not defined in `nope`");
}

TEST(PlaysFired, KeepsRepeatsAndStopsWhereNothingHandles) {
    const Chart chart = read(press_chart());
    explore::Exploration e;
    auto labels = report::fired(chart, e, {"press", "done", "press", "nothing", "done"});
    ASSERT_TRUE(labels);
    EXPECT_EQ(*labels, (Strings{"idle --press--> busy [ready]", "busy --done--> idle", "idle --press--> busy [ready]"}));
}

TEST(PlaysSkeletons, WithoutPlaysEverythingIsSuggested) {
    const auto s = skeletons_of(read(press_chart()));
    const std::vector<Skeleton> expected = {
        {SkeletonKind::CoverTransition, "idle --press--> busy [ready]", "Covers idle --press--> busy", {"press"}, {{}}},
        {SkeletonKind::CoverTransition, "busy --done--> idle", "Covers busy --done--> idle", {"press", "done"}, {{}}},
        // The initial view counts as not seen; the view of lost is shown nowhere.
        {SkeletonKind::ReachView, "Idle", "Reaches Idle", {}, {{}}},
        {SkeletonKind::ReachView, "Busy", "Reaches Busy", {"press"}, {{}}},
    };
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s[0].to_json().compact(),
              R"({"name":"Covers idle --press--> busy","events":["press"],)"
              R"("covers":{"kind":"transition","what":"idle --press--> busy [ready]"},"scenarios":[{}]})");
    EXPECT_EQ(s[2].to_json().get("covers")->compact(), R"({"kind":"view","what":"Idle"})");
}

TEST(PlaysSkeletons, PlaysThatCoverEverythingLeaveNone) {
    // The condition is never consulted: the play runs in every scenario.
    EXPECT_TRUE(skeletons_of(read(press_chart(R"([{"name":"all","events":["press","done"],"when":"false"}])"))).empty());
    // A play that only starts: the initial view is seen, nothing is fired.
    const auto s = skeletons_of(read(press_chart(R"([{"name":"none","events":[]}])")));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].name, "Reaches Busy");
}

TEST(PlaysSkeletons, MergedAcrossScenarios) {
    const Chart chart = read(R"({"id":"m","initial":"a","axes":{"mode":["x","y"]},"states":{
        "a":{"view":"A","on":{"NEXT":{"target":"b"},"SKIP":{"target":"c","guard":"mode == 'y'"}}},
        "b":{"on":{"NEXT":{"target":"c"}}},
        "c":{"view":"C"}}})");
    const chart::Scenario x = {{"mode", "x"}};
    const chart::Scenario y = {{"mode", "y"}};
    const std::vector<Skeleton> expected = {
        {SkeletonKind::CoverTransition, "a --NEXT--> b", "Covers a --NEXT--> b", {"NEXT"}, {x, y}},
        {SkeletonKind::CoverTransition, "b --NEXT--> c", "Covers b --NEXT--> c", {"NEXT", "NEXT"}, {x, y}},
        {SkeletonKind::ReachView, "A", "Reaches A", {}, {x, y}},
        {SkeletonKind::ReachView, "C", "Reaches C", {"NEXT", "NEXT"}, {x}},
        {SkeletonKind::CoverTransition, "a --SKIP--> c [mode == 'y']", "Covers a --SKIP--> c", {"SKIP"}, {y}},
        // Another shortest path: a second skeleton of the same name.
        {SkeletonKind::ReachView, "C", "Reaches C", {"SKIP"}, {y}},
    };
    EXPECT_EQ(skeletons_of(chart), expected);
}

TEST(PlaysSkeletons, ErrorsOfStoredPlaysEndTheCall) {
    const Chart chart = read(R"({"id":"b","initial":"a","context":{"ok":true},"states":{"a":{"on":{
        "GO":{"target":"a","guard":"ok"},"BAD":{"target":"a","guard":"nope"}}}},
        "plays":[{"name":"bad","events":["BAD"]}]})");
    auto s = skeletons(chart, {explore::Exploration{}});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().to_string(), "nope is not defined in `nope`");
}

}  // namespace
}  // namespace vorlin_behavior::plays
