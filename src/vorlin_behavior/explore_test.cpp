// Tests of exploration: the search's order and limit, edges and blocked records, keys, and the JSON
// form.
#include "vorlin_behavior/explore.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorlin_behavior::explore {
namespace {

using chart::Chart;
using json::Json;
using Strings = std::vector<std::string>;

Chart read(std::string_view text) {
    auto chart = Chart::parse(text);
    if (!chart) ADD_FAILURE() << chart.error().to_string() << " in " << text;
    return chart.value_or(Chart{});
}

Exploration explored(const Chart& chart, std::size_t limit = 500, const Scenario& scenario = {}) {
    auto e = explore(chart, scenario, limit);
    if (!e) ADD_FAILURE() << e.error().to_string();
    return e.value_or(Exploration{});
}

Strings keys(const Exploration& e) {
    Strings out;
    for (const auto& c : e.configurations) out.push_back(c.key);
    return out;
}

// A hub with three events to three atomic states, each of which can go on to a fourth.
constexpr std::string_view fan = R"({"id":"fan","initial":"hub","states":{
    "hub":{"on":{"A":{"target":"a"},"B":{"target":"b"},"C":{"target":"c"}}},
    "a":{"on":{"D":{"target":"d"}}},"b":{"on":{"D":{"target":"d"}}},"c":{},"d":{}}})";

TEST(Explore, WithoutEventsOnlyTheStart) {
    const Chart chart = read(R"({"id":"c","initial":"a","context":{"n":0},"states":{
        "a":{"always":{"target":"b","guard":"n > 0"}},"b":{}}})");
    const Exploration e = explored(chart);
    ASSERT_EQ(e.configurations.size(), 1u);
    EXPECT_TRUE(e.configurations[0].path.empty());
    EXPECT_TRUE(e.edges.empty());
    EXPECT_EQ(e.blocked, (std::vector<machine::Blocked>{{"b", "n > 0", "a"}}));
}

TEST(Explore, LimitIsTestedBetweenConfigurations) {
    const Chart chart = read(fan);
    struct Case {
        std::size_t limit;
        Strings keys;
        std::size_t edges;
    };
    const Case cases[] = {
        {0, {"hub|{}"}, 0},
        {1, {"hub|{}"}, 0},
        // The start's three events are all recorded; the new configurations have no edges.
        {2, {"hub|{}", "a|{}", "b|{}", "c|{}"}, 3},
        {500, {"hub|{}", "a|{}", "b|{}", "c|{}", "d|{}"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const Exploration e = explored(chart, c.limit);
        EXPECT_EQ(keys(e), c.keys);
        EXPECT_EQ(e.edges.size(), c.edges);
    }
    // Two ways to d: two edges, one configuration, the path through the first found.
    const Exploration all = explored(chart);
    EXPECT_EQ(all.configurations[4].path, (Strings{"A", "D"}));
    EXPECT_EQ(all.edges[3], (Edge{"a|{}", "D", "d|{}", "a --D--> d"}));
    EXPECT_EQ(all.edges[4], (Edge{"b|{}", "D", "d|{}", "b --D--> d"}));
}

TEST(Explore, EdgesBlockedRecordsAndContext) {
    const Chart chart = read(R"({"id":"c","initial":"s","context":{"n":0,"unset":null},"states":{"s":{"on":{
        "STAY":{"target":"s"},
        "NOTE":{"target":"s","assign":{"scratch":"n + 1"}},
        "INC":{"target":"s","guard":"n < 2","assign":{"n":"n + 1"}},
        "BIG":{"target":"s","guard":"n > 5"}}}}})");
    const Exploration e = explored(chart);
    // An undeclared variable makes no new configuration; n counts up to 2.
    EXPECT_EQ(keys(e), (Strings{R"(s|{"n":0,"unset":null})", R"(s|{"n":1,"unset":null})", R"(s|{"n":2,"unset":null})"}));
    EXPECT_EQ(e.edges[0], (Edge{e.configurations[0].key, "STAY", e.configurations[0].key, "s --STAY--> s"}));
    EXPECT_EQ(e.configurations[2].path, (Strings{"INC", "INC"}));
    EXPECT_EQ(e.configurations[2].context, (std::vector<json::Member>{{"n", Json(2)}, {"unset", Json()}}));
    // Held back in every configuration, listed once each, in order of first occurrence.
    EXPECT_EQ(e.blocked, (std::vector<machine::Blocked>{{"s", "n > 5", "s"}, {"s", "n < 2", "s"}}));
    EXPECT_EQ(e.transitions(), (Strings{"s --STAY--> s", "s --NOTE--> s", "s --INC--> s [n < 2]"}));
}

TEST(Explore, KeyIsLeavesAndDeclaredContext) {
    const Chart chart = read(R"({"id":"c","initial":"p","context":{"b":"x\"y","a":[1,{"k":true}],"gone":1},"states":{
        "p":{"type":"parallel","states":{"r2":{"states":{"z":{}}},"r1":{"states":{"y":{}}}}}}})");
    machine::Snapshot s;
    s.active = {"p", "p.r2", "p.r2.z", "p.r1", "p.r1.y"};
    s.context = {{"a", Json(2)}, {"b", Json("x\"y")}, {"extra", Json(1)}};
    const std::string k = key(chart, s);
    EXPECT_EQ(k, R"(p.r1.y+p.r2.z|{"b":"x\"y","a":2,"gone":null})");
    // The same text as the writer's compact form of the declared context.
    EXPECT_EQ(k.substr(k.find('|') + 1),
              Json::object({{"b", Json("x\"y")}, {"a", Json(2)}, {"gone", Json()}}).compact());
}

TEST(Explore, Errors) {
    const Chart broken_start = read(R"({"id":"c","initial":"a","states":{"a":{"always":{"target":"a","guard":"x"}}}})");
    auto e = explore(broken_start, {}, 10);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), "x is not defined in `x`");
    const Chart broken_overrides = read(R"({"id":"c","initial":"a","states":{"a":{"on":{"GO":{"target":"b"}}},
        "b":{"overrides":[{"guard":"y","set":{"k":"v"}}]}}})");
    e = explore(broken_overrides, {}, 10);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), "y is not defined in `y`");
}

TEST(Explore, JsonForm) {
    const Chart chart = read(R"({"id":"c","initial":"a","context":{"n":0},"states":{
        "a":{"on":{"GO":[{"target":"b","guard":"n > 0"},{"target":"b"}]}},
        "b":{"view":"Bee","overrides":[{"set":{"title":"Hi"}}]}}})");
    const Exploration e = explored(chart, 500, {{"theme", "dark"}});
    const std::string expected =
        R"({"scenario":{"theme":"dark"},"configs":[)"
        R"({"key":"a|{\"n\":0}","leaves":["a"],"view":null,"overrides":{},"ctx":{"n":0},"path":[]},)"
        R"({"key":"b|{\"n\":0}","leaves":["b"],"view":"Bee","overrides":{"title":"Hi"},"ctx":{"n":0},"path":["GO"]}],)"
        R"("edges":[{"from":"a|{\"n\":0}","event":"GO","to":"b|{\"n\":0}","transition":"a --GO--> b"}],)"
        R"("blocked":[{"target":"b","guard":"n > 0","from":"a"}]})";
    EXPECT_EQ(e.to_json().compact(), expected);
    EXPECT_EQ(scenario_json({}).compact(), "{}");
}

}  // namespace
}  // namespace vorlin_behavior::explore
