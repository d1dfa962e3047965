// Tests of replay timelines: step times and labels by pacing and binding, transitions of the chart
// and its parts, sampling of pointer, press and typing, and humanize.
#include "vorlin_behavior/replay.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorlin_behavior::replay {
namespace {

using json::Json;
using library::Feature;
using library::Library;

// "form" is bound and has two parts that react to "both"; "plain" has no binding; "slow" animates
// its events for 600 ms.
constexpr std::string_view stored = R"({"version":1,"features":[
    {"chart":{"id":"form","initial":"idle","states":{
        "idle":{"view":"Idle","overrides":[{"set":{"title":"Form"}}],"on":{
            "press":{"target":"busy"},"submit_form":{"target":"busy"},"search":{"target":"busy"},
            "empty":{"target":"busy"},"escape":{"target":"idle"},"find":{"target":"busy"},"both":{"target":"busy"}}},
        "busy":{"view":"Busy","on":{"done":{"target":"idle"}}}}},
     "binding":{"component":"Form",
        "targets":{"press":"Button","submit_form":"Send","escape":"Close","find":"Finder"},
        "typing":{"search":{"layer":"Search","text":"abc"},"empty":{"layer":"Field","text":""},"find":{"layer":"Query","text":"hi"}},
        "keys":{"escape":"Esc","find":"Cmd+F"},
        "parts":{"one":"partf","two":"partf"}}},
    {"chart":{"id":"partf","initial":"p","states":{"p":{"view":"P","on":{"both":{"target":"q"},"solo":{"target":"q"}}},"q":{"view":"Q"}}},
     "binding":{"component":"Part"}},
    {"chart":{"id":"plain","initial":"a","states":{"a":{"view":"A","on":{"open_menu":{"target":"b"}}},"b":{"view":"B"}}}},
    {"chart":{"id":"slow","initial":"a","states":{"a":{"on":{"go":{"target":"a"},"fast":{"target":"a"}}}}},
     "binding":{"component":"Slow","targets":{"go":"G","fast":"F"},
        "transitions":{"default":{"duration":600,"easing":"linear"},"fast":{"animation":"instant"}}}}]})";

const Library& library() {
    static const Library l = [] {
        auto decoded = Library::decode(stored);
        if (!decoded) ADD_FAILURE() << decoded.error().to_string();
        return decoded.value_or(Library{});
    }();
    return l;
}

Timeline timeline(std::string_view feature, const std::vector<std::string>& events, const Pacing& pacing = {}) {
    auto t = Timeline::build(*library().feature(feature), {}, "play", events, pacing);
    if (!t) ADD_FAILURE() << t.error().to_string();
    return t.value_or(Timeline{});
}

struct Times {
    double start, fire, end;
    friend bool operator==(const Times&, const Times&) = default;
};

Times times(const ReplayStep& s) { return {s.start_ms, s.fire_ms, s.end_ms}; }

TEST(ReplayBuild, StandardPacing) {
    const Timeline t = timeline("form", {"press", "done", "search", "done", "escape"});
    ASSERT_EQ(t.steps.size(), 5u);
    struct Expected {
        const char* label;
        Times at;
        std::optional<std::string> target;
    };
    const Expected expected[] = {
        {"Press (Button)", {0, 610, 1060}, "Button"},
        {"Done", {1060, 1410, 1760}, std::nullopt},  // no target: fires in the middle of 700 ms
        {"Type abc in Search", {1760, 2210, 2210 + 330 + 450}, "Search"},
        {"Done", {2990, 3340, 3690}, std::nullopt},
        // Shortcut keys and no typing: no target, although the targets map names a layer.
        {"Escape", {3690, 4040, 4390}, std::nullopt},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.steps[i].index, i);
        EXPECT_EQ(t.steps[i].label, expected[i].label);
        EXPECT_EQ(times(t.steps[i]), expected[i].at);
        EXPECT_EQ(t.steps[i].target, expected[i].target);
    }
    EXPECT_EQ(t.steps[2].typing, "abc");
    EXPECT_EQ(t.steps[2].typing_layer, "Search");
    EXPECT_EQ(t.steps[4].keys, "Esc");
    EXPECT_EQ(t.total_ms, 4390);
    EXPECT_TRUE(t.completed);
    EXPECT_EQ(t.initial_view, "Idle");
    EXPECT_EQ(t.initial_overrides, (TextPairs{{"title", "Form"}}));
    EXPECT_EQ(t.initial_variants, (PartVariants{{"one", {{"State", "P"}}}, {"two", {{"State", "P"}}}}));
}

TEST(ReplayBuild, TargetsTypingAndKeys) {
    // Keys with a typing entry: still a typing step, with its target and its keys.
    Timeline t = timeline("form", {"find"});
    EXPECT_EQ(t.steps[0].label, "Type hi in Finder");
    EXPECT_EQ(t.steps[0].target, "Finder");
    EXPECT_EQ(t.steps[0].typing_layer, "Query");
    EXPECT_EQ(t.steps[0].keys, "Cmd+F");
    EXPECT_EQ(times(t.steps[0]), (Times{0, 450, 450 + 220 + 450}));
    // The empty text lasts one character.
    t = timeline("form", {"empty"});
    EXPECT_EQ(times(t.steps[0]), (Times{0, 450, 450 + 110 + 450}));
    EXPECT_EQ(t.steps[0].label, "Type  in Field");
    // The animation decides the settling when it is longer: 600 + 150; an instant one leaves 450.
    t = timeline("slow", {"go", "fast"});
    EXPECT_EQ(times(t.steps[0]), (Times{0, 610, 610 + 750}));
    EXPECT_EQ(times(t.steps[1]), (Times{1360, 1970, 2420}));
    // Without a binding every step is plain.
    t = timeline("plain", {"open_menu"});
    EXPECT_EQ(t.steps[0].label, "Open menu");
    EXPECT_EQ(times(t.steps[0]), (Times{0, 350, 700}));
    // Another pacing.
    t = timeline("form", {"press", "search"}, Pacing{100, 50, 10, 20, 300});
    EXPECT_EQ(times(t.steps[0]), (Times{0, 150, 150 + 450}));
    EXPECT_EQ(times(t.steps[1]), (Times{600, 700, 700 + 30 + 450}));
}

TEST(ReplayBuild, TransitionsOfTheChartAndItsParts) {
    const Timeline t = timeline("form", {"both", "solo", "done"});
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_EQ(t.steps[0].transition, "idle --both--> busy; one: p --both--> q; two: p --both--> q");
    EXPECT_EQ(t.steps[0].variants_after, (PartVariants{{"one", {{"State", "Q"}}}, {"two", {{"State", "Q"}}}}));
    // Nothing takes solo now (the parts already moved): the last step, which fired nothing.
    EXPECT_EQ(t.steps[1].transition, std::nullopt);
    EXPECT_FALSE(t.completed);
    EXPECT_EQ(t.total_ms, t.steps[1].end_ms);

    const Timeline parts_only = timeline("form", {"solo"});
    EXPECT_EQ(parts_only.steps[0].transition, "one: p --solo--> q; two: p --solo--> q");
    EXPECT_EQ(parts_only.steps[0].view_after, "Idle");
    EXPECT_TRUE(parts_only.completed);
    const Json step = parts_only.to_json().get("steps")->as_array()->at(0);
    EXPECT_EQ(*step.get("handled"), Json(true));
    EXPECT_EQ(*step.get("viewAfter"), Json("Idle"));
}

TEST(ReplayBuild, Failures) {
    auto l = Library::decode(R"({"version":1,"features":[{"id":"f","initial":"a","states":{"a":{"on":{"go":{"target":"a","guard":"x"}}}}}]})");
    ASSERT_TRUE(l);
    auto t = Timeline::build(l->features[0], {}, "p", {"go"}, Pacing{});
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().to_string(), "x is not defined in `x`");
}

TEST(ReplaySample, WithoutSteps) {
    const Timeline t = timeline("form", {});
    EXPECT_EQ(t.total_ms, 0);
    EXPECT_TRUE(t.completed);
    for (double at : {-1.0, 0.0, 50.0}) {
        const Frame f = t.sample(at);
        EXPECT_EQ(f.step, std::nullopt);
        EXPECT_EQ(f.cursor, Cursor{});
        EXPECT_EQ(f.view, "Idle");
        EXPECT_EQ(f.overrides, (TextPairs{{"title", "Form"}}));
        EXPECT_EQ(f.t_ms, 0);
    }
}

TEST(ReplaySample, ClampsTime) {
    const Timeline t = timeline("form", {"press", "done"});
    EXPECT_EQ(t.sample(-5), t.sample(0));
    EXPECT_EQ(t.sample(std::numeric_limits<double>::quiet_NaN()), t.sample(0));
    EXPECT_EQ(t.sample(std::numeric_limits<double>::infinity()), t.sample(0));
    EXPECT_EQ(t.sample(2 * t.total_ms), t.sample(t.total_ms));
    EXPECT_EQ(t.sample(2 * t.total_ms).t_ms, t.total_ms);
}

TEST(ReplaySample, PointerTravelAndPress) {
    const Timeline t = timeline("form", {"press", "done", "press"});
    // Travel: not pressed, eased progress over the 450 ms before the press.
    for (double at : {0.0, 100.0, 225.0, 449.0}) {
        SCOPED_TRACE(at);
        const Frame f = t.sample(at);
        const double p = at / 450;
        EXPECT_DOUBLE_EQ(f.cursor.progress, p * p * (3 - 2 * p));
        EXPECT_FALSE(f.cursor.pressed);
        EXPECT_EQ(f.cursor.to, "Button");
        EXPECT_EQ(f.cursor.from, std::nullopt);
        EXPECT_EQ(f.fired, 0u);
        EXPECT_EQ(f.view, "Idle");
    }
    EXPECT_TRUE(t.sample(450).cursor.pressed);
    EXPECT_TRUE(t.sample(609.9).cursor.pressed);
    const Frame fired = t.sample(610);
    EXPECT_FALSE(fired.cursor.pressed);
    EXPECT_EQ(fired.fired, 1u);
    EXPECT_EQ(fired.view, "Busy");
    EXPECT_EQ(fired.cursor.progress, 1);
    // A plain step: the pointer stays where the last target was.
    const Frame plain = t.sample(1200);
    EXPECT_EQ(plain.step, 1u);
    EXPECT_EQ(plain.cursor.from, "Button");
    EXPECT_EQ(plain.cursor.to, "Button");
    EXPECT_EQ(plain.cursor.from_fire_ms, 610);
    EXPECT_EQ(plain.cursor.to_fire_ms, 610);
    EXPECT_EQ(plain.cursor.progress, 1);
    // The third step heads for the same layer again, coming from the first step's.
    const Frame again = t.sample(1760 + 225);
    EXPECT_EQ(again.step, 2u);
    EXPECT_EQ(again.cursor.from_fire_ms, 610);
    EXPECT_EQ(again.cursor.to_fire_ms, 1760 + 610);
    EXPECT_DOUBLE_EQ(again.cursor.progress, 0.5);
}

TEST(ReplaySample, TypingCharacterByCharacter) {
    const Timeline t = timeline("form", {"search", "done"});
    EXPECT_EQ(t.sample(449).typing, std::nullopt);
    EXPECT_FALSE(t.sample(449).cursor.pressed);
    struct Case {
        double at;
        const char* typed;
    };
    const Case cases[] = {{450, "a"}, {559, "a"}, {560, "ab"}, {670, "abc"}, {1000, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const Frame f = t.sample(c.at);
        ASSERT_TRUE(f.typing);
        EXPECT_EQ(*f.typing, (std::pair<std::string, std::string>{"Search", c.typed}));
        EXPECT_EQ(f.overrides, (TextPairs{{"Search", c.typed}}));  // busy sets no title
        EXPECT_FALSE(f.cursor.pressed);
        EXPECT_EQ(f.cursor.progress, 1);
    }
    // After its step the whole text stays.
    const Frame later = t.sample(t.total_ms);
    EXPECT_EQ(later.typing, std::nullopt);
    EXPECT_EQ(later.overrides, (TextPairs{{"title", "Form"}, {"Search", "abc"}}));
}

TEST(Humanize, Words) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"open_menu", "Open menu"}, {"openMenu", "Openmenu"}, {"", ""},        {"\xC3\x9F", "SS"},
        {"_x", " x"},               {"\xC3\x89" "COLE_X", "\xC3\x89" "cole x"}, {"\xEF\xAC\x80" "x", "FFx"},
    };
    for (const Case& c : cases) EXPECT_EQ(humanize(c.in), c.out) << c.in;
}

TEST(ReplayJson, FrameProgressHasThreeDecimals) {
    Frame f;
    f.cursor.progress = 0.0625;  // 62.5 thousandths: the half goes up
    EXPECT_EQ(f.to_json().get("cursor")->compact(), R"({"from":null,"to":null,"progress":0.063,"pressed":false})");
    f.cursor.progress = 0.12345;
    EXPECT_EQ(*f.to_json().get("cursor")->get("progress"), Json(0.123));
    EXPECT_EQ(f.to_json().compact(),
              R"({"tMs":0,"step":null,"fired":0,"view":null,"overrides":{},)"
              R"("cursor":{"from":null,"to":null,"progress":0.123,"pressed":false},"typing":null})");
}

}  // namespace
}  // namespace vorlin_behavior::replay
