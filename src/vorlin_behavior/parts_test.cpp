// Tests of a feature's running parts: start and take with the screen, labels in part order,
// failures part by part, handling without change, views, variants and events.
#include "vorlin_behavior/parts.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorlin_behavior::parts {
namespace {

using json::Json;
using library::Feature;
using library::Library;
using Strings = std::vector<std::string>;

// "main" has three parts: "icon" (a chart that reads the screen, declares it, and has a binding),
// "badge" (no binding) and "broken" (a guard that fails on "fail").
constexpr std::string_view stored = R"({"version":1,"features":[
    {"chart":{"id":"main","initial":"a","states":{"a":{"view":"Main","on":{"open":{"target":"a"},"main":{"target":"a"}}}}},
     "binding":{"component":"Card","parts":{"icon":"iconf","badge":"badgef","broken":"brokenf"}}},
    {"chart":{"id":"iconf","initial":"off","context":{"screen":"declared","n":0},"states":{
        "off":{"view":"Off","on":{"open":{"target":"on","guard":"screen == 'Main'"},"fail":{"target":"on"}}},
        "on":{"view":"On","on":{"open":{"target":"off"}}}}},
     "binding":{"component":"Icon","property":"Glyph","views":{"On":{"variant":{"Glyph":"Lit","Size":"L"}}}}},
    {"chart":{"id":"badgef","initial":"hidden","states":{"hidden":{"view":"Hidden","on":{"open":{"target":"shown"},"extra":{"target":"shown"}}},
        "shown":{}}}},
    {"chart":{"id":"brokenf","initial":"x","states":{"x":{"on":{"fail":{"target":"x","guard":"undefinedName"}}}}}},
    {"chart":{"id":"lonely","initial":"a","states":{"a":{"on":{"go":{"target":"a"}}}}}}]})";

Library library() {
    auto l = Library::decode(stored);
    if (!l) ADD_FAILURE() << l.error().to_string();
    return l.value_or(Library{});
}

const Json* screen_of(const machine::Snapshot& s) { return s.get("screen"); }

TEST(Parts, WithoutParts) {
    const Library l = library();
    const Feature& lonely = *l.feature("lonely");
    auto p = Parts::start(lonely, {}, "Main");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->snapshots.empty());
    auto labels = p->take(lonely, "go", "Main");
    ASSERT_TRUE(labels);
    EXPECT_TRUE(labels->empty());
    EXPECT_FALSE(p->handle(lonely, "go", "Main"));
    EXPECT_TRUE(p->views(lonely).empty());
    EXPECT_TRUE(p->variants(lonely).empty());
    EXPECT_EQ(events(lonely), (Strings{"go"}));
}

TEST(Parts, StartAndTakeWriteTheScreen) {
    const Library l = library();
    const Feature& main = *l.feature("main");
    ASSERT_EQ(main.parts.size(), 3u);
    auto p = Parts::start(main, {{"n", "5"}}, "Main");
    ASSERT_TRUE(p) << p.error().to_string();
    ASSERT_EQ(p->snapshots.size(), 3u);
    // The declared entry keeps its place and is the only one; values are written as well.
    EXPECT_EQ(p->snapshots[0].context, (std::vector<json::Member>{{"screen", Json("Main")}, {"n", Json("5")}}));
    EXPECT_EQ(p->snapshots[1].context, (std::vector<json::Member>{{"n", Json("5")}, {"screen", Json("Main")}}));

    EXPECT_EQ(p->views(main), (chart::TextPairs{{"icon", "Off"}, {"badge", "Hidden"}}));
    // badge shows a view but has no binding; icon's view is not mapped, so it maps by name.
    EXPECT_EQ(p->variants(main), (PartVariants{{"icon", {{"Glyph", "Off"}}}}));

    auto labels = p->take(main, "open", "Main");
    ASSERT_TRUE(labels);
    EXPECT_EQ(*labels, (Strings{"icon: off --open--> on [screen == 'Main']", "badge: hidden --open--> shown"}));
    EXPECT_EQ(p->variants(main), (PartVariants{{"icon", {{"Glyph", "Lit"}, {"Size", "L"}}}}));
    EXPECT_EQ(p->views(main), (chart::TextPairs{{"icon", "On"}}));

    // No screen: null, also where the part does not react.
    labels = p->take(main, "nothing", std::nullopt);
    ASSERT_TRUE(labels);
    EXPECT_TRUE(labels->empty());
    for (const auto& s : p->snapshots) EXPECT_EQ(*screen_of(s), Json());
}

TEST(Parts, TakeStopsAtTheFailingPart) {
    const Library l = library();
    const Feature& main = *l.feature("main");
    auto p = Parts::start(main, {}, "Main");
    ASSERT_TRUE(p);
    const Parts before = *p;
    // Nothing changes when asking; a failing part counts as not taking the event.
    EXPECT_TRUE(p->handle(main, "fail", "Other"));
    EXPECT_FALSE(p->handle(main, "main", "Other"));
    EXPECT_EQ(*p, before);

    auto labels = p->take(main, "fail", "Other");
    ASSERT_FALSE(labels);
    EXPECT_EQ(labels.error().to_string(), "undefinedName is not defined in `undefinedName`");
    EXPECT_EQ(p->snapshots[0].leaves(), (Strings{"on"}));           // moved before the failure
    EXPECT_EQ(*screen_of(p->snapshots[1]), Json("Other"));           // screen set, no move
    EXPECT_EQ(*screen_of(p->snapshots[2]), Json("Other"));           // the failing part's screen stays set

    Parts lonely_broken;
    lonely_broken.snapshots = {before.snapshots[2]};
    EXPECT_FALSE(lonely_broken.handle(Feature{main.chart, {}, {main.parts[2]}, {}}, "fail", std::nullopt));
}

TEST(Parts, EventsOfTheChartThenOfItsParts) {
    const Library l = library();
    EXPECT_EQ(events(*l.feature("main")), (Strings{"open", "main", "fail", "extra"}));
}

}  // namespace
}  // namespace vorlin_behavior::parts
