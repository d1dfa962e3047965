// Tests of reports: reach and its reasons, coverage and the order of untested labels, and the
// report over every scenario.
#include "vorlin_behavior/report.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorlin_behavior::report {
namespace {

using chart::Chart;
using explore::Configuration;
using machine::Blocked;
using Strings = std::vector<std::string>;

Chart read(std::string_view text) {
    auto chart = Chart::parse(text);
    if (!chart) ADD_FAILURE() << chart.error().to_string() << " in " << text;
    return chart.value_or(Chart{});
}

Configuration shows(std::optional<std::string> view, Strings path) {
    Configuration c;
    c.view = std::move(view);
    c.path = std::move(path);
    return c;
}

TEST(ReportReach, ShortestPathAndCount) {
    Exploration e;
    e.configurations = {shows("Start", {}), shows("Menu", {"a", "b"}), shows(std::nullopt, {"c"}),
                        shows("Menu", {"c"}), shows("Menu", {"d"})};
    EXPECT_EQ(reach("menu", "Menu", e), Reach(Reachable{{"c"}, 3}));
    EXPECT_EQ(reach("start", "Start", e), Reach(Reachable{{}, 1}));
}

TEST(ReportReach, ReasonsFromBlockedGuards) {
    Exploration e;
    e.configurations = {shows("Start", {})};
    e.blocked = {
        {"menu", "open", "bar"},              // the state's parent
        {"menu.open.list", "long", "bar"},    // below the state
        {"menu.opener", "near", "bar"},       // a sibling whose name starts alike
        {"menus", "plural", "bar"},           // another top-level state
        {"menu.open", "open", "bar"},         // the same reason again
        {"menu.open", "open", "elsewhere"},   // the same guard from another state
    };
    EXPECT_EQ(reach("menu.open", "Open", e),
              Reach(Unreachable{{"open (at bar)", "long (at bar)", "open (at elsewhere)"}}));
    EXPECT_EQ(reach("other", "Other", e), Reach(Unreachable{{"no event leads here"}}));
}

TEST(ReportCoverage, UntestedLabelsInUtf16Order) {
    Exploration e;
    // U+1F600 sorts before U+FF01 by UTF-16 code units, though after it by code points.
    for (const char* label : {"b", "a", "\xC3\xA4", "\xEF\xBC\x81", "\xF0\x9F\x98\x80", "a"}) {
        e.edges.push_back(explore::Edge{"k", "E", "k", label});
    }
    const Chart chart = read(R"({"id":"c","initial":"s","states":{"s":{}}})");
    auto c = coverage(chart, e);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->transitions, 5u);
    EXPECT_EQ(c->covered, 0u);
    EXPECT_EQ(c->untested, (Strings{"a", "b", "\xC3\xA4", "\xF0\x9F\x98\x80", "\xEF\xBC\x81"}));
}

TEST(ReportCoverage, CountsOnlyLabelsTheExplorationFound) {
    // The play fires three labels; the exploration, cut at its limit, found two of them.
    const Chart chart = read(R"({"id":"c","initial":"a","states":{
        "a":{"on":{"GO":{"target":"b"}}},"b":{"on":{"GO":{"target":"c"}}},"c":{"on":{"GO":{"target":"d"}}},"d":{}},
        "plays":[{"name":"all","events":["GO","GO","GO"],"when":"false"},{"name":"again","events":["GO"]}]})");
    auto e = explore::explore(chart, {}, 2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->transitions(), (Strings{"a --GO--> b"}));
    auto c = coverage(chart, *e);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->transitions, 1u);
    EXPECT_EQ(c->covered, 1u);
    EXPECT_TRUE(c->untested.empty());
    EXPECT_EQ(c->to_json().compact(), R"({"scenario":{},"transitions":1,"covered":1,"untested":[]})");
}

TEST(ReportWithLimit, EveryScenarioAndEveryStateWithAView) {
    const Chart chart = read(R"({"id":"r","initial":"a","axes":{"role":["guest","member"]},"states":{
        "a":{"view":"Home","on":{"IN":{"target":"b","guard":"role == 'member'"}}},
        "b":{"view":"Home"}}})");
    auto r = report_with_limit(chart, 500);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->chart, "r");
    EXPECT_EQ(r->axes, (AxisValues{{"role", {"guest", "member"}}}));
    ASSERT_EQ(r->explorations.size(), 2u);
    // Two states with the same view: two entries.
    ASSERT_EQ(r->views.size(), 2u);
    EXPECT_EQ(r->views[0].path, "a");
    EXPECT_EQ(r->views[1].path, "b");
    EXPECT_EQ(r->views[1].per[0].first, (chart::Scenario{{"role", "guest"}}));
    EXPECT_EQ(r->views[1].per[0].second, Reach(Reachable{{}, 1}));  // the view, not the state, is reached
    ASSERT_EQ(r->coverage.size(), 2u);
    EXPECT_EQ(r->coverage[0].transitions, 0u);
    EXPECT_EQ(r->coverage[1].untested, (Strings{"a --IN--> b [role == 'member']"}));
    EXPECT_EQ(axes_json(r->axes).compact(), R"({"role":["guest","member"]})");

    const Chart broken = read(R"({"id":"r","initial":"a","states":{"a":{"on":{"GO":{"target":"a","guard":"x"}}}}})");
    auto failed = report_with_limit(broken, 500);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "x is not defined in `x`");
}

TEST(ReportJson, ReachForms) {
    const ViewReach v{"menu", "Menu", {{{{"t", "d"}}, Reachable{{"a"}, 2}}, {{}, Unreachable{{"g (at s)"}}}}};
    EXPECT_EQ(v.to_json().compact(),
              R"({"path":"menu","view":"Menu","per":[)"
              R"({"scenario":{"t":"d"},"reachable":true,"configs":2,"shortest":["a"]},)"
              R"x({"scenario":{},"reachable":false,"why":["g (at s)"]}]})x");
}

}  // namespace
}  // namespace vorlin_behavior::report
