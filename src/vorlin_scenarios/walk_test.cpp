// Tests of scenario walks: the context, fire and back with the parts, the events that do something,
// the states and their paths, go_to, and looks.
#include "vorlin_scenarios/walk.hpp"

#include <gtest/gtest.h>

namespace vorlin_scenarios::walk {
namespace {

namespace behavior = vorlin_behavior;
using Strings = std::vector<std::string>;

constexpr std::string_view stored = R"({"version":1,"features":[
    {"chart":{"id":"menu","axes":{"size":["s","m"]},"initial":"closed","states":{
        "closed":{"view":"Closed","on":{"open":{"target":"open"},"lock":{"target":"locked","guard":"size == 'm'"}}},
        "open":{"view":"Open","overrides":[{"set":{"title":"Menu"}}],"on":{"close":{"target":"closed"},"pick":{"target":"picked"}}},
        "picked":{"view":"Picked","on":{"close":{"target":"closed"}}},
        "locked":{"view":"Locked"},
        "ghost":{"view":"Ghost"}}},
     "binding":{"component":"Menu","views":{"Open":{"text":{"title":"Opened"}}},"parts":{"icon":"iconf"}},
     "designAxes":[{"name":"theme","values":{"light":[],"dark":[{"mode":{"collection":"Colors","mode":"Dark"}}]}}]},
    {"chart":{"id":"iconf","initial":"off","states":{"off":{"view":"Off","on":{"glow":{"target":"on"}}},"on":{"view":"On"}}},
     "binding":{"component":"Icon"}},
    {"chart":{"id":"bare","axes":{"k":[],"j":["x","y"]},"initial":"a","states":{"a":{}}}},
    {"chart":{"id":"loop","initial":"a","states":{"a":{"always":{"target":"a"}}}}}]})";

const behavior::library::Library& library() {
    static const behavior::library::Library l = [] {
        auto decoded = behavior::library::Library::decode(stored);
        if (!decoded) ADD_FAILURE() << decoded.error().to_string();
        return decoded.value_or(behavior::library::Library{});
    }();
    return l;
}

Walk started(std::string_view feature, const Context& pairs = {}) {
    auto w = Walk::start(*library().feature(feature), pairs);
    if (!w) ADD_FAILURE() << w.error();
    return std::move(*w);
}

TEST(WalkStart, Context) {
    EXPECT_EQ(started("menu").context(), (Context{{"size", "s"}}));
    EXPECT_EQ(started("menu", {{"other", "1"}, {"size", "xl"}, {"size", "m"}}).context(), (Context{{"size", "xl"}}));
    EXPECT_EQ(started("bare", {{"j", "y"}}).context(), (Context{{"k", ""}, {"j", "y"}}));
    const Walk w = started("menu");
    EXPECT_EQ(w.snapshot().active, Strings{"closed"});
    EXPECT_EQ(w.parts().snapshots.size(), 1u);
    EXPECT_TRUE(w.history().empty());
    EXPECT_TRUE(w.fired().empty());

    auto failed = Walk::start(*library().feature("loop"), {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "always transitions did not settle within 20 steps");
}

TEST(WalkFire, FireAndBack) {
    Walk w = started("menu");
    EXPECT_FALSE(w.back());
    EXPECT_FALSE(w.fire("nothing"));
    EXPECT_FALSE(w.fire("lock"));  // its guard is false
    EXPECT_TRUE(w.history().empty());
    EXPECT_TRUE(w.fired().empty());

    // Only the part takes it: recorded, the main snapshot stays.
    EXPECT_TRUE(w.fire("glow"));
    EXPECT_EQ(w.snapshot().active, Strings{"closed"});
    EXPECT_EQ(w.parts().snapshots[0].active, Strings{"on"});
    EXPECT_TRUE(w.fire("open"));
    EXPECT_TRUE(w.fire("pick"));
    EXPECT_EQ(w.fired(), (Strings{"glow", "open", "pick"}));
    EXPECT_EQ(w.history().size(), 3u);

    EXPECT_TRUE(w.back());
    EXPECT_EQ(w.snapshot().active, Strings{"open"});
    EXPECT_TRUE(w.back());
    EXPECT_TRUE(w.back());
    EXPECT_EQ(w.parts().snapshots[0].active, Strings{"off"});
    EXPECT_FALSE(w.back());
    EXPECT_TRUE(w.fired().empty());
}

TEST(WalkRead, EventsAndStates) {
    const Walk w = started("menu");
    using Labels = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(w.events(), (Labels{{"open", "Open"}, {"glow", "Glow"}}));
    const std::vector<WalkState> expected = {
        {"Closed", {}, Strings{}},
        {"Open", {}, Strings{"open"}},
        {"Picked", {}, Strings{"open", "pick"}},
        {"Locked", {"size == 'm' (at closed)"}, std::nullopt},
        {"Ghost", {"no event leads here"}, std::nullopt},
    };
    EXPECT_EQ(w.states(), expected);
    // Paths count from the start of the context, wherever the walk is.
    Walk moved = started("menu", {{"size", "m"}});
    ASSERT_TRUE(moved.fire("open"));
    EXPECT_EQ(moved.states()[3], (WalkState{"Locked", {}, Strings{"lock"}}));
}

TEST(WalkGoTo, ReplaysTheShortestPath) {
    Walk w = started("menu");
    ASSERT_TRUE(w.fire("glow"));
    ASSERT_TRUE(w.go_to("Picked"));
    EXPECT_EQ(w.fired(), (Strings{"open", "pick"}));
    EXPECT_EQ(w.history().size(), 2u);
    EXPECT_EQ(w.snapshot().active, Strings{"picked"});
    EXPECT_EQ(w.parts().snapshots[0].active, Strings{"off"});  // started afresh
    ASSERT_TRUE(w.back());
    EXPECT_EQ(w.snapshot().active, Strings{"open"});

    const Walk before = w;
    EXPECT_FALSE(w.go_to("Locked"));
    EXPECT_FALSE(w.go_to("Nowhere"));
    EXPECT_EQ(w.fired(), before.fired());
    EXPECT_EQ(w.history(), before.history());
    EXPECT_EQ(w.snapshot(), before.snapshot());

    ASSERT_TRUE(w.go_to("Closed"));
    EXPECT_TRUE(w.fired().empty());
    EXPECT_TRUE(w.history().empty());
}

TEST(WalkLook, CurrentState) {
    Walk w = started("menu");
    ASSERT_TRUE(w.fire("open"));
    const auto look = w.look({{"theme", "dark"}});
    ASSERT_TRUE(look);
    EXPECT_EQ(look->view, "Open");
    EXPECT_EQ(look->component, "Menu");
    EXPECT_EQ(look->variant, (behavior::look::TextPairs{{"State", "Open"}}));
    EXPECT_EQ(look->text, (behavior::look::TextPairs{{"title", "Opened"}}));
    EXPECT_EQ(look->instances, (behavior::look::InstancePairs{{"icon", {{"State", "Off"}}}}));
    EXPECT_EQ(look->modes, (behavior::look::TextPairs{{"Colors", "Dark"}}));
    // Without a binding, or without a view, there is no look.
    EXPECT_EQ(started("iconf").look({}).has_value(), true);
    EXPECT_EQ(started("bare").look({}), std::nullopt);
}

}  // namespace
}  // namespace vorlin_scenarios::walk
