// Tests of the scenario catalogue: contexts a play applies to, merged runs, expectations judged by
// verify, lookups by id and the scenario that plays next, and titles.
#include "vorlin_scenarios/catalog.hpp"

#include <gtest/gtest.h>

#include "vorlin_scenarios/verify.hpp"

namespace vorlin_scenarios::catalog {
namespace {

namespace behavior = vorlin_behavior;
using behavior::json::Json;

constexpr std::string_view stored = R"({"version":1,"features":[
    {"chart":{"id":"sign_in","axes":{"theme":["light","dark"],"size":["s","m"]},"context":{"name":""},
        "initial":"form","states":{
            "form":{"view":"Form","on":{"type":{"target":"typing"}}},
            "typing":{"view":"Typing","overrides":[{"set":{"title":"Hello"}}],"on":{"submit":{"target":"done","guard":"size == 's'"}}},
            "done":{"view":"Done","overrides":[{"set":{"title":"Hi"}}]}},
        "plays":[
            {"name":"Log in","events":["type","submit"],
             "expect":[{"after":1,"state":"Typing"},{"state":"Done","text":{"title":"Hi","missing":"x"}}]},
            {"name":"Small only","events":["type"],"when":"size == 's'"},
            {"name":"Never","events":["type"],"when":"''"},
            {"name":"Zero","events":["type"],"when":"0"},
            {"name":"Broken when","events":["type"],"when":"nope > 1"},
            {"name":"Stops","events":["submit","type"],"expect":[{"after":0,"state":"Start"},{"after":2,"state":"Typing"}]}]},
     "binding":{"component":"SignIn","targets":{"submit":"Send"}},
     "designAxes":[{"name":"density","values":{"regular":[],"compact":[]}}]},
    {"chart":{"id":"empty-plays","title":"Empty","initial":"a","states":{"a":{}}}},
    {"chart":{"id":"no_contexts","axes":{"mode":[]},"initial":"a","states":{"a":{"on":{"go":{"target":"a"}}}},
              "plays":[{"name":"p","events":["go"]}],"title":3}},
    {"chart":{"id":"broken","initial":"a","states":{"a":{"on":{"go":{"target":"a","guard":"undefinedName"}}}},
              "plays":[{"name":"p","events":["go"]}]}}]})";

const Catalog& catalog() {
    static const Catalog c = [] {
        auto library = behavior::library::Library::decode(stored);
        if (!library) ADD_FAILURE() << library.error().to_string();
        return Catalog::of(library.value_or(behavior::library::Library{}));
    }();
    return c;
}

const Context light_s = {{"theme", "light"}, {"size", "s"}};
const Context light_m = {{"theme", "light"}, {"size", "m"}};
const Context dark_s = {{"theme", "dark"}, {"size", "s"}};
const Context dark_m = {{"theme", "dark"}, {"size", "m"}};

TEST(Catalog, FeatureEntries) {
    const Catalog& c = catalog();
    ASSERT_EQ(c.features.size(), 4u);
    const FeatureEntry& sign_in = c.features[0];
    EXPECT_EQ(sign_in.feature, "sign_in");
    EXPECT_EQ(sign_in.title, "Sign in");
    EXPECT_EQ(sign_in.component, "SignIn");
    EXPECT_EQ(sign_in.axes, (AxisValues{{"theme", {"light", "dark"}}, {"size", {"s", "m"}}}));
    EXPECT_EQ(sign_in.design_axes, (AxisValues{{"density", {"regular", "compact"}}}));
    EXPECT_EQ(sign_in.states, (std::vector<std::string>{"Form", "Typing", "Done"}));

    EXPECT_EQ(c.features[1].title, "Empty");
    EXPECT_TRUE(c.features[1].scenarios.empty());  // no plays
    EXPECT_EQ(c.features[1].component, std::nullopt);
    EXPECT_EQ(c.features[2].title, "No contexts");  // a title that is not text is not taken
    EXPECT_TRUE(c.features[2].scenarios.empty());   // an axis without values leaves no context
    EXPECT_TRUE(c.features[3].scenarios.empty());   // its timeline cannot be built
}

TEST(Catalog, ScenariosMergedAndJudged) {
    const auto& s = catalog().features[0].scenarios;
    ASSERT_EQ(s.size(), 4u);

    EXPECT_EQ(s[0].id, (ScenarioId{"sign_in", "Log in", light_s}));
    EXPECT_EQ(s[0].other_contexts, (std::vector<Context>{dark_s}));
    EXPECT_EQ(s[0].title, "Log in");
    EXPECT_EQ(s[0].failures, (std::vector<std::string>{"At the end: missing is not set, not \u201Cx\u201D"}));
    EXPECT_EQ(s[0].last_state, "Done");
    EXPECT_EQ(s[0].duration_ms, 700 + 1060);
    EXPECT_EQ(s[0].steps, 2u);
    EXPECT_TRUE(s[0].completes);

    EXPECT_EQ(s[1].id, (ScenarioId{"sign_in", "Log in", light_m}));
    EXPECT_EQ(s[1].other_contexts, (std::vector<Context>{dark_m}));
    EXPECT_EQ(s[1].failures, (std::vector<std::string>{"Stops at submit: nothing handles it here",
                                                       "At the end: shows Typing, not Done",
                                                       "At the end: title reads \u201CHello\u201D, not \u201CHi\u201D",
                                                       "At the end: missing is not set, not \u201Cx\u201D"}));
    EXPECT_EQ(s[1].last_state, "Typing");
    EXPECT_FALSE(s[1].completes);

    // A condition applies only where it is truthy; the empty text, 0 and a failing condition never.
    EXPECT_EQ(s[2].id, (ScenarioId{"sign_in", "Small only", light_s}));
    EXPECT_EQ(s[2].other_contexts, (std::vector<Context>{dark_s}));

    // The start is judged although the run stopped at once; the end it never reached is not.
    EXPECT_EQ(s[3].id, (ScenarioId{"sign_in", "Stops", light_s}));
    EXPECT_EQ(s[3].other_contexts, (std::vector<Context>{light_m, dark_s, dark_m}));
    EXPECT_EQ(s[3].failures, (std::vector<std::string>{"Stops at submit: nothing handles it here",
                                                       "At the start: shows Form, not Start"}));
    EXPECT_EQ(s[3].last_state, "Form");
    EXPECT_EQ(s[3].steps, 1u);
}

TEST(Catalog, Lookups) {
    const Catalog& c = catalog();
    const auto& s = c.features[0].scenarios;
    EXPECT_EQ(c.scenario(ScenarioId{"sign_in", "Log in", light_s}), &s[0]);
    EXPECT_EQ(c.scenario(ScenarioId{"sign_in", "Log in", dark_s}), &s[0]);   // through its other contexts
    EXPECT_EQ(c.scenario(ScenarioId{"sign_in", "Log in", dark_m}), &s[1]);
    EXPECT_EQ(c.scenario(ScenarioId{"sign_in", "Log in", {{"size", "s"}, {"theme", "light"}}}), nullptr);
    EXPECT_EQ(c.scenario(ScenarioId{"sign_in", "Never", light_s}), nullptr);
    EXPECT_EQ(c.scenario(ScenarioId{"nothing", "Log in", light_s}), nullptr);
    EXPECT_EQ(c.scenario(ScenarioId{"empty-plays", "p", {}}), nullptr);

    // Only complete scenarios, and only under their own ids.
    EXPECT_EQ(c.next(ScenarioId{"sign_in", "Log in", light_s}), &s[2]);
    EXPECT_EQ(c.next(ScenarioId{"sign_in", "Log in", dark_s}), nullptr);
    EXPECT_EQ(c.next(ScenarioId{"sign_in", "Log in", light_m}), nullptr);
    EXPECT_EQ(c.next(ScenarioId{"sign_in", "Small only", light_s}), nullptr);
}

TEST(Catalog, Titles) {
    struct Case {
        const char* feature;
        std::vector<behavior::json::Member> members;
        const char* title;
    };
    const Case cases[] = {
        {"sign_in", {}, "Sign in"},
        {"sign_in-flow", {}, "Sign in flow"},
        {"sign_in", {{"title", Json("Log in")}}, "Log in"},
        {"sign_in", {{"title", Json(3)}, {"title", Json("Later")}}, "Sign in"},
        {"sign_in", {{"other", Json("x")}, {"title", Json("")}}, ""},
        {"", {}, ""},
        {"\xC3\x9F" "e", {}, "SSe"},
        {"\xC3\xA9t\xC3\xA9_\xC3\xA9t\xC3\xA9", {}, "\xC3\x89t\xC3\xA9 \xC3\xA9t\xC3\xA9"},
        {"_x", {}, " x"},
    };
    for (const Case& c : cases) EXPECT_EQ(title_of(c.feature, c.members), c.title) << c.feature;
}

TEST(Verify, Messages) {
    behavior::chart::Play play;
    play.events = {"e", "f"};
    play.expect = {{1, std::nullopt, {{"L", "b"}}}, {std::nullopt, "Done", {}}, {7, "Far", {}}};
    behavior::replay::Timeline t;
    t.initial_view = "Start";
    t.steps.resize(2);
    t.steps[0].event = "e";
    t.steps[0].view_after = "Mid";
    t.steps[0].overrides_after = {{"L", "a"}};
    t.steps[1].event = "f";
    EXPECT_EQ(verify::verify(play, t), (std::vector<std::string>{"After e: L reads \u201C" "a\u201D, not \u201C" "b\u201D",
                                                                 "At the end: shows no state, not Done"}));
    t.completed = false;
    t.steps.resize(1);
    EXPECT_EQ(verify::verify(play, t), (std::vector<std::string>{"Stops at e: nothing handles it here",
                                                                 "After e: L reads \u201C" "a\u201D, not \u201C" "b\u201D"}));
    t.steps.clear();
    EXPECT_EQ(verify::verify(behavior::chart::Play{}, t), (std::vector<std::string>{"Stops at the start: nothing handles it here"}));
}

}  // namespace
}  // namespace vorlin_scenarios::catalog
