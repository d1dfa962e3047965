// Tests of the chart model: reader faults in their order, the writer's form, and the queries.
#include "vorlin_behavior/chart.hpp"
#include "vorlin_foundation/test_seed.hpp"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace vorlin_behavior::chart {
namespace {

using json::Json;

// A chart text with the given members after id and initial; `states` defaults to one atomic a.
std::string with(std::string_view members, std::string_view states = R"({"a":{}})", std::string_view initial = "a") {
    std::string out = R"({"id":"c","initial":")";
    out += initial;
    out += R"(","states":)";
    out += states;
    if (!members.empty()) {
        out += ",";
        out += members;
    }
    out += "}";
    return out;
}

TEST(ChartRead, FaultsInOrder) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"json fault", "{", "Expected a key at byte 1"},
        {"not an object", "[]", "chart must be an object"},
        {"no id", R"({"initial":"a","states":{}})", "chart needs an id"},
        {"blank id", R"({"id":" \u3000 ","initial":"a","states":{}})", "chart needs an id"},
        {"id a number", R"({"id":7})", "chart.id must be a string"},
        {"axes not object", with(R"("axes":[])"), "chart.axes must be an object"},
        {"axis values not list", with(R"("axes":{"role":"guest"})"), "axis role must list its values"},
        {"axis object without values", with(R"("axes":{"role":{}})"), "axis role must list its values"},
        {"axis values not strings", with(R"("axes":{"role":["a",1]})"), "axis role values must be strings"},
        {"when not object", with(R"("axes":{"role":{"values":[],"when":[]}})"),
         "axis role: when must be an object of earlier axes"},
        {"when names later axis", with(R"("axes":{"plan":{"values":["x"],"when":{"role":"a"}},"role":["a"]})"),
         "axis plan: when names role, which is not an earlier axis"},
        {"when value not list", with(R"("axes":{"role":["a"],"plan":{"values":["x"],"when":{"role":1}}})"),
         "axis plan: when.role must list values"},
        {"when unknown value", with(R"("axes":{"role":["a"],"plan":{"values":["x"],"when":{"role":["a","b"]}}})"),
         "axis plan: when.role has no value b"},
        {"context not object", with(R"("context":[])"), "chart.context must be an object"},
        {"no initial", R"({"id":"c","states":{}})", "chart needs an initial state"},
        {"initial not string", R"({"id":"c","initial":1})", "chart.initial must be a string"},
        {"no states", R"({"id":"c","initial":"x"})", "chart.states must be an object"},
        {"states not object", R"({"id":"c","initial":"x","states":[]})", "chart.states must be an object"},
        {"state not object", with("", R"({"a":1})"), "a must be an object"},
        {"type not string", with("", R"({"a":{"type":1}})"), "a.type must be a string"},
        {"bad type", with("", R"({"m":{"type":"nested"}})", "m"),
         "m.type \"nested\" must be compound, parallel, atomic or final"},
        {"child states not object", with("", R"({"a":{"states":1}})"), "a.states must be an object"},
        {"dotted child", with("", R"({"m":{"states":{"a.b":{}}}})", "m"),
         "m: state name \"a.b\" must be non-empty without dots"},
        {"empty child name", with("", R"({"m":{"states":{"":{}}}})", "m"), "m: state name \"\" must be non-empty without dots"},
        {"deep child fault", with("", R"({"m":{"states":{"n":{"type":"x\ty"}}}})", "m"),
         "m.n.type \"x\\ty\" must be compound, parallel, atomic or final"},
        {"on not object", with("", R"({"a":{"on":[]}})"), "a.on must be an object"},
        {"transition not object", with("", R"({"a":{"on":{"GO":1}}})"), "a.on.GO must be an object"},
        {"no target", with("", R"({"a":{"on":{"GO":[{}]}}})"), "a.on.GO[0] needs a target"},
        {"target not string", with("", R"({"a":{"on":{"GO":{"target":1}}}})"), "a.on.GO.target must be a string"},
        {"guard not string", with("", R"({"a":{"on":{"GO":{"target":"a","guard":true}}}})"), "a.on.GO.guard must be a string"},
        {"guard parse fault", with("", R"({"a":{"on":{"GO":{"target":"a","guard":"(x"}}}})"),
         "a.on.GO.guard: Expected ) in `(x`"},
        {"assign not object", with("", R"({"a":{"on":{"GO":{"target":"a","assign":1}}}})"), "a.on.GO.assign must be an object"},
        {"assign fault", with("", R"({"a":{"on":{"GO":[{"target":"a"},{"target":"a","assign":{"n":"n +"}}]}}})"),
         "a.on.GO[1].assign.n: Unexpected end of expression in `n +`"},
        {"always fault", with("", R"({"a":{"always":{"target":1}}})"), "a.always.target must be a string"},
        {"overrides not list", with("", R"({"a":{"overrides":{}}})"), "a.overrides must be a list"},
        {"override not object", with("", R"({"a":{"overrides":[1]}})"), "a.overrides[0] must be an object"},
        {"override guard fault", with("", R"({"a":{"overrides":[{"guard":"a b","set":{}}]}})"),
         "a.overrides[0].guard: Unexpected text after the expression in `a b`"},
        {"override without set", with("", R"({"a":{"overrides":[{"set":{}},{"guard":"x"}]}})"), "a.overrides[1].set must be an object"},
        {"initial not string", with("", R"({"a":{"initial":1}})"), "a.initial must be a string"},
        {"view not string", with("", R"({"a":{"view":1}})"), "a.view must be a string"},
        {"note not string", with("", R"({"a":{"note":1}})"), "a.note must be a string"},
        {"plays not list", with(R"("plays":{})"), "chart.plays must be a list"},
        {"play not object", with(R"("plays":[1])"), "play must be an object"},
        {"play without name", with(R"("plays":[{"name":"p","events":[]},{"name":"q","events":[]},{"events":[]}])"),
         "play 2 needs a name"},
        {"play name not string", with(R"("plays":[{"name":1}])"), "play.name must be a string"},
        {"play without events", with(R"("plays":[{"name":"p"}])"), "play p needs events"},
        {"play events not strings", with(R"("plays":[{"name":"p","events":[1]}])"), "play p events must be strings"},
        {"when not string", with(R"("plays":[{"name":"p","events":[],"when":1}])"), "play p: when must be an expression"},
        {"when parse fault", with(R"("plays":[{"name":"p","events":[],"when":"a ?"}])"),
         "play p: when: Unexpected end of expression in `a ?`"},
        {"expect not list", with(R"("plays":[{"name":"p","events":[],"expect":{}}])"), "play p: expect must be a list"},
        {"after fraction", with(R"("plays":[{"name":"p","events":[],"expect":[{"after":1.5,"state":"a"}]}])"),
         "play p: expect: after is a count of events"},
        {"after negative", with(R"("plays":[{"name":"p","events":[],"expect":[{"after":-1,"state":"a"}]}])"),
         "play p: expect: after is a count of events"},
        {"after string", with(R"("plays":[{"name":"p","events":[],"expect":[{"after":"1","state":"a"}]}])"),
         "play p: expect: after is a count of events"},
        {"state not string", with(R"("plays":[{"name":"p","events":[],"expect":[{"state":1}]}])"),
         "play p: expect: state is a state's name"},
        {"text not object", with(R"("plays":[{"name":"p","events":[],"expect":[{"text":"x"}]}])"),
         "play p: expect: text maps layers to text"},
        {"text value not string", with(R"("plays":[{"name":"p","events":[],"expect":[{"text":{"l":1}}]}])"),
         "play p: expect: text maps layers to text"},
        {"empty expectation", with(R"("plays":[{"name":"p","events":[],"expect":[{}]}])"),
         "play p: expect: each names a state or text"},
        {"expectation not object", with(R"("plays":[{"name":"p","events":[],"expect":[1]}])"),
         "play p: expect: each names a state or text"},
        {"only empty text", with(R"("plays":[{"name":"p","events":[],"expect":[{"text":{},"after":null}]}])"),
         "play p: expect: each names a state or text"},
        {"axis is a context variable", with(R"("axes":{"role":["a"]},"context":{"role":1})"), "axis role is also a context variable"},
        {"initial not a child", with("", R"({"a":{"initial":"z","states":{"b":{}}}})"), "a: initial z is not a child"},
        {"parallel without regions", with("", R"({"m":{"type":"parallel"}})", "m"), "m: a parallel state needs regions"},
        {"target missing", with("", R"({"a":{"on":{"GO":{"target":"nowhere"}}}})"), "a: target nowhere does not exist"},
        {"always target missing", with("", R"({"a":{"always":[{"target":"a.x"}]}})"), "a: target a.x does not exist"},
        {"walk order of faults", with("", R"({"a":{"on":{"GO":{"target":"x"}},"states":{"b":{"type":"parallel"}}}})"),
         "a: target x does not exist"},
        {"parent before child", with("", R"({"a":{"states":{"b":{"on":{"E":{"target":"q"}}}},"initial":"z"}})"),
         "a: initial z is not a child"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chart = Chart::parse(c.text);
        ASSERT_FALSE(chart);
        EXPECT_EQ(chart.error().kind(), BehaviorError::Kind::Invalid);
        EXPECT_EQ(chart.error().to_string(), c.message);
    }

    const auto no_state = Chart::parse(R"({"id":"c","initial":"x","states":{}})");
    ASSERT_FALSE(no_state);
    EXPECT_EQ(no_state.error(), BehaviorError::no_state("x"));
    EXPECT_EQ(no_state.error().to_string(), "No state x");
}

TEST(ChartRead, TooManyScenariosAreRefused) {
    std::string axes = R"("axes":{)";
    for (int i = 0; i < 11; ++i) axes += (i > 0 ? "," : "") + std::string("\"a") + std::to_string(i) + R"(":["x","y"])";
    axes += "}";
    const auto chart = Chart::parse(with(axes));
    ASSERT_FALSE(chart);
    EXPECT_EQ(chart.error().to_string(), "the axes of chart c make more than 1024 scenarios; use fewer axes or values");

    // Exactly the limit is accepted; conditions that narrow the product count as they narrow it.
    std::string ten = R"("axes":{)";
    for (int i = 0; i < 10; ++i) ten += (i > 0 ? "," : "") + std::string("\"a") + std::to_string(i) + R"(":["x","y"])";
    EXPECT_TRUE(Chart::parse(with(ten + "}")));
    // A condition adds only the scenarios where it holds: 512 more here.
    const auto narrowed = Chart::parse(with(ten + R"(,"z":{"values":["p","q"],"when":{"a0":"x"}}})"));
    ASSERT_FALSE(narrowed);
    const auto unmet = Chart::parse(with(ten + R"(,"z":{"values":["p","q"],"when":{"a0":[]}}})"));
    EXPECT_TRUE(unmet);  // the condition never holds: still 1024
    const auto over_by_one = Chart::parse(with(R"("axes":{"big":{"values":[)" + [] {
        std::string values;
        for (int i = 0; i < 1024; ++i) values += (i > 0 ? "," : "") + std::string("\"v") + std::to_string(i) + "\"";
        return values;
    }() + R"(]},"z":{"values":["p","q"],"when":{"big":"v0"}}})"));
    ASSERT_FALSE(over_by_one);  // 1024 values, then one more scenario where the condition holds
}

// An axis without values removes every scenario, so axes that would make too many before it make
// none at all.
TEST(ChartRead, AnEmptyAxisLeavesNoScenarioWhereverItStands) {
    std::string many;
    for (int i = 0; i < 11; ++i) many += fmt::format(R"({}"a{}":["x","y"])", i > 0 ? "," : "", i);
    std::string big_values;
    for (int i = 0; i < 2000; ++i) big_values += fmt::format(R"({}"v{}")", i > 0 ? "," : "", i);
    const std::string cases[] = {
        R"("axes":{)" + many + R"(,"empty":[]})",
        R"("axes":{"empty":[],)" + many + "}",
        R"("axes":{"big":[)" + big_values + R"(],"empty":[]})",
        R"("axes":{"big":[)" + big_values + R"(],"empty":{"values":[],"when":{"big":"v1"}}})",
    };
    for (const auto& axes : cases) {
        SCOPED_TRACE(axes.substr(0, 40));
        const auto chart = Chart::parse(with(axes));
        ASSERT_TRUE(chart) << chart.error().to_string();
        EXPECT_TRUE(chart->scenarios().empty());
    }
}

// A transition's target is checked as Chart::node finds paths: segment by segment from the top,
// where a top-level name holding a dot is never reached and an empty one is.
TEST(ChartRead, TargetsResolveAsPathsDo) {
    const std::string states = R"({"a.b":{},"":{},"a":{"states":{"b":{"states":{"c":{}}}}},"d":{}})";
    const auto plain = Chart::parse(with("", states));
    ASSERT_TRUE(plain) << plain.error().to_string();
    for (const char* target : {"a.b", "a.b.c", "", "a", "d", "a.b.", ".b", "a..b", "a.c", "a.b.c.d", "b", "x"}) {
        SCOPED_TRACE(target);
        std::string with_target = states;
        with_target.replace(with_target.rfind(R"("d":{})"), 6, R"("d":{"on":{"GO":{"target":")" + std::string(target) + R"("}}})");
        const auto chart = Chart::parse(with("", with_target));
        if (plain->node(target)) {
            EXPECT_TRUE(chart) << chart.error().to_string();
        } else {
            ASSERT_FALSE(chart);
            EXPECT_EQ(chart.error().to_string(), fmt::format("d: target {} does not exist", target));
        }
    }
}

// Scenarios as the rule states them, one axis at a time over whole scenarios.
std::vector<Scenario> plain_scenarios(const Chart& chart) {
    std::vector<Scenario> list(1);
    for (const Axis& axis : chart.axes) {
        const AxisCondition* condition = nullptr;
        for (const auto& c : chart.conditions) {
            if (c.axis == axis.name) {
                condition = &c;
                break;
            }
        }
        std::vector<Scenario> next;
        for (const Scenario& s : list) {
            bool holds = true;
            if (condition != nullptr) {
                for (const auto& [earlier, allowed] : condition->allowed) {
                    const auto found = std::find_if(s.begin(), s.end(), [&](const auto& p) { return p.first == earlier; });
                    holds = holds && found != s.end() &&
                            std::find(allowed.begin(), allowed.end(), found->second) != allowed.end();
                }
            }
            const std::size_t count = holds ? axis.values.size() : std::min<std::size_t>(1, axis.values.size());
            for (std::size_t i = 0; i < count; ++i) {
                next.push_back(s);
                next.back().emplace_back(axis.name, axis.values[i]);
            }
        }
        list = std::move(next);
    }
    return list;
}

// Random axes with repeated values, empty value lists and conditions on earlier axes: the
// scenarios are those of the plain rule, in its order.
TEST(ChartQuery, ScenariosFollowThePlainRule) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 7, 42, 2024})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(static_cast<std::uint32_t>(seed.value));
        for (int round = 0; round < 300; ++round) {
            const int axes = static_cast<int>(random() % 7);
            std::vector<std::vector<int>> values(axes);  // each value vN as N
            std::string text = R"("axes":{)";
            for (int a = 0; a < axes; ++a) {
                const int count = static_cast<int>(random() % 5 == 0 ? 0 : 1 + random() % 3);
                std::string list;
                for (int v = 0; v < count; ++v) {
                    values[a].push_back(static_cast<int>(random() % 3));
                    list += std::string(v > 0 ? "," : "") + "\"v" + std::to_string(values[a].back()) + "\"";
                }
                std::string when;
                for (int e = 0; e < a; ++e) {
                    if (random() % 3 != 0) continue;
                    std::string allowed;
                    for (const int v : values[e]) {
                        if (random() % 2 == 0) allowed += std::string(allowed.empty() ? "" : ",") + "\"v" + std::to_string(v) + "\"";
                    }
                    when += std::string(when.empty() ? "" : ",") + "\"x" + std::to_string(e) + "\":[" + allowed + "]";
                }
                text += std::string(a > 0 ? "," : "") + "\"x" + std::to_string(a) + "\":{\"values\":[" + list + "]" +
                        (when.empty() && random() % 2 == 0 ? "" : ",\"when\":{" + when + "}") + "}";
            }
            text += "}";
            SCOPED_TRACE(text);
            const auto chart = Chart::parse(with(text));
            ASSERT_TRUE(chart) << chart.error().to_string();
            ASSERT_EQ(chart->scenarios(), plain_scenarios(*chart));
        }
    }
}

constexpr const char* full_chart = R"({
  "id": "checkout",
  "description": "kept",
  "axes": {"role": ["guest", "member"], "plan": {"values": ["free", "pro"], "when": {"role": "member"}}},
  "context": {"count": 0, "name": "x"},
  "initial": "form",
  "states": {
    "form": {
      "initial": "idle",
      "view": "Form",
      "states": {
        "idle": {"on": {"submit": {"target": "form.sending", "guard": "count > 0", "assign": {"count": "count + 1"}},
                        "reset": [{"target": "form.idle"}]},
                 "overrides": [{"guard": "count > 1", "set": {"opacity": 0.5, "label": "Hi", "on": true}}]},
        "sending": {"type": "final", "view": "Sending", "note": "wait", "always": {"target": "form.idle", "guard": "false"}}
      }
    },
    "done": {"view": "Form", "on": {"back": {"target": "form"}}}
  },
  "plays": [
    {"name": "Checkout", "events": ["submit"], "when": "role == 'member'",
     "expect": [{"after": 1, "state": "Sending"}, {"text": {"label": "Hi"}}]},
    {"name": "checkout", "events": []}
  ],
  "extra2": [1]
})";

TEST(ChartWrite, FormAndRoundTrip) {
    const auto chart = Chart::parse(full_chart);
    ASSERT_TRUE(chart) << chart.error().to_string();
    const std::string written = chart->to_json().compact();
    EXPECT_EQ(written,
              R"({"id":"checkout","axes":{"role":["guest","member"],"plan":{"values":["free","pro"],"when":{"role":["member"]}}},)"
              R"("context":{"count":0,"name":"x"},"initial":"form","states":{"form":{"view":"Form","initial":"idle","states":{)"
              R"("idle":{"on":{"submit":{"target":"form.sending","guard":"count > 0","assign":{"count":"count + 1"}},)"
              R"("reset":[{"target":"form.idle"}]},"overrides":[{"guard":"count > 1","set":{"opacity":"0.5","label":"Hi","on":"true"}}]},)"
              R"("sending":{"type":"final","view":"Sending","note":"wait","always":[{"target":"form.idle","guard":"false"}]}}},)"
              R"("done":{"view":"Form","on":{"back":{"target":"form"}}}},)"
              R"("plays":[{"name":"Checkout","events":["submit"],"when":"role == 'member'",)"
              R"("expect":[{"after":1,"state":"Sending"},{"text":{"label":"Hi"}}]},{"name":"checkout","events":[]}],)"
              R"("description":"kept","extra2":[1]})");
    const auto again = Chart::from_json(chart->to_json());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *chart);
    EXPECT_EQ(again->to_json().compact(), written);

    // A bare minimum writes axes and context as empty objects; an empty "when" is kept.
    const auto minimal = Chart::parse(R"({"id":"m","initial":"a","states":{"a":{}},"plays":[],
        "axes":{"x":{"values":["1"],"when":{}}}})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->to_json().compact(),
              R"({"id":"m","axes":{"x":{"values":["1"],"when":{}}},"context":{},"initial":"a","states":{"a":{}}})");
}

TEST(ChartQuery, PathsViewsEventsPlays) {
    const auto chart = Chart::parse(full_chart);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->node("form.sending"));
    EXPECT_EQ((*chart->node("form.sending"))->type, StateType::Final);
    for (const char* missing : {"form.nope", "form.", "", "form..idle", "idle", "form.idle.x"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(chart->node(missing).error(), BehaviorError::no_state(missing));
    }
    EXPECT_EQ(chart->views(), (TextPairs{{"form", "Form"}, {"form.sending", "Sending"}, {"done", "Form"}}));
    EXPECT_EQ(chart->view_names(), (std::vector<std::string>{"Form", "Sending"}));
    EXPECT_EQ(chart->events(), (std::vector<std::string>{"submit", "reset", "back"}));
    std::vector<std::string> walk;
    visit_states(*chart, [&](const std::string& path, const StateNode&) { walk.push_back(path); });
    EXPECT_EQ(walk, (std::vector<std::string>{"form", "form.idle", "form.sending", "done"}));

    ASSERT_NE(chart->play("checkout"), nullptr);
    EXPECT_EQ(chart->play("checkout")->name, "checkout");
    EXPECT_EQ(chart->play("CHECKOUT")->name, "Checkout");
    EXPECT_EQ(chart->play("nothing"), nullptr);

    const Play& member_only = chart->plays[0];
    EXPECT_TRUE(Chart::applies(member_only, {{"role", Json("member")}}));
    EXPECT_FALSE(Chart::applies(member_only, {{"role", Json("guest")}}));
    EXPECT_FALSE(Chart::applies(member_only, {}));  // "role is not defined" counts as not applying
    EXPECT_TRUE(Chart::applies(chart->plays[1], {}));
    const auto in_state = Chart::parse(with(R"j("plays":[{"name":"p","events":[],"when":"!in('a')"}])j"));
    ASSERT_TRUE(in_state);
    EXPECT_TRUE(Chart::applies(in_state->plays[0], {}));  // no state is active at the start
}

TEST(ChartQuery, Scenarios) {
    const auto chart = Chart::parse(full_chart);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->scenarios(), (std::vector<Scenario>{
                                      {{"role", "guest"}, {"plan", "free"}},
                                      {{"role", "member"}, {"plan", "free"}},
                                      {{"role", "member"}, {"plan", "pro"}},
                                  }));
    EXPECT_EQ(*chart->scenario({{"plan", "pro"}}), (Scenario{{"role", "guest"}, {"plan", "pro"}}));
    EXPECT_EQ(*chart->scenario({{"role", "member"}, {"role", "guest"}}), (Scenario{{"role", "member"}, {"plan", "free"}}));
    EXPECT_EQ(chart->scenario({{"size", "s"}}).error().to_string(), "checkout has no axis size");
    EXPECT_EQ(chart->scenario({{"plan", "gold"}}).error().to_string(), "axis plan has no value gold (values: free, pro)");

    const auto empty_axis = Chart::parse(with(R"("axes":{"a":["1","2"],"b":[]})"));
    ASSERT_TRUE(empty_axis);
    EXPECT_TRUE(empty_axis->scenarios().empty());
    EXPECT_EQ(*empty_axis->scenario({}), (Scenario{{"a", "1"}, {"b", ""}}));

    const auto no_axes = Chart::parse(with(""));
    ASSERT_TRUE(no_axes);
    EXPECT_EQ(no_axes->scenarios(), std::vector<Scenario>(1));
}

}  // namespace
}  // namespace vorlin_behavior::chart
