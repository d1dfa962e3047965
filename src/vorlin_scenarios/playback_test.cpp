// Tests of scenario playback: its messages, the sampling times, which changes add looks and with
// which transitions, and the frames at any time.
#include "vorlin_scenarios/playback.hpp"

#include <gtest/gtest.h>

namespace vorlin_scenarios::playback {
namespace {

namespace behavior = vorlin_behavior;
using behavior::transition::Animation;

constexpr std::string_view stored = R"({"version":1,"features":[
    {"chart":{"id":"editor","initial":"idle","states":{
        "idle":{"view":"Idle","on":{"write":{"target":"idle"},"accent":{"target":"idle"},"open":{"target":"open"}}},
        "open":{"view":"Open","on":{"noop":{"target":"open"},"save":{"target":"idle"}}}},
        "plays":[{"name":"Edit","events":["write","open","noop","save"]},{"name":"Accent","events":["accent"]},
                 {"name":"Broken","events":["open","open"]}]},
     "binding":{"component":"Editor","targets":{"open":"Button"},
        "typing":{"write":{"layer":"Body","text":"ab"},"accent":{"layer":"Body","text":"\u00e9"}},
        "keys":{"save":"Cmd+S"},
        "transitions":{"default":{"duration":100},"open":{"animation":"dissolve","duration":200}}}},
    {"chart":{"id":"unbound","initial":"a","states":{"a":{"view":"A"}},"plays":[{"name":"p","events":[]}]}},
    {"chart":{"id":"blind","initial":"a","states":{"a":{"on":{"go":{"target":"a"}}}},"plays":[{"name":"p","events":["go"]}]},
     "binding":{"component":"Blind"}},
    {"chart":{"id":"failing","initial":"a","states":{"a":{"view":"A","on":{"go":{"target":"a","guard":"nope"}}}},
              "plays":[{"name":"p","events":["go"]}]},
     "binding":{"component":"Failing"}}]})";

const behavior::library::Library& library() {
    static const behavior::library::Library l = [] {
        auto decoded = behavior::library::Library::decode(stored);
        if (!decoded) ADD_FAILURE() << decoded.error().to_string();
        return decoded.value_or(behavior::library::Library{});
    }();
    return l;
}

std::expected<Playback, std::string> build(std::string_view feature, std::string_view play) {
    return Playback::build(*library().feature(feature), id::ScenarioId{std::string(feature), std::string(play), {}}, {},
                           behavior::replay::Pacing::standard());
}

TEST(PlaybackBuild, Messages) {
    struct Case {
        const char* feature;
        const char* play;
        const char* message;
    };
    const Case cases[] = {
        {"unbound", "p", "unbound is not bound to a component yet"},
        {"editor", "Missing", "editor has no play Missing"},
        {"blind", "p", "blind shows no state for blind/p"},
        {"failing", "p", "nope is not defined in `nope`"},
    };
    for (const Case& c : cases) {
        const auto p = build(c.feature, c.play);
        ASSERT_FALSE(p) << c.message;
        EXPECT_EQ(p.error(), c.message);
    }
}

TEST(PlaybackBuild, LooksAndTheirTransitions) {
    const auto p = build("editor", "edit");  // plays are found ignoring ASCII case
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->id.to_string(), "editor/edit");
    // write types ab (fires at 450, a second character at 560), open fires at 1730, noop changes
    // nothing at 2530, save (a shortcut, so a plain step) fires at 3230.
    struct Expected {
        double at;
        int change;
        const char* view;
        const char* body;  // nullptr: no text
        Animation animation;
        double duration;
    };
    const Expected expected[] = {
        {0, 0, "Idle", nullptr, Animation::Instant, 300},
        {450, 2, "Idle", "a", Animation::Instant, 300},
        {560, 2, "Idle", "ab", Animation::Instant, 300},
        {1730, 1, "Open", "ab", Animation::Dissolve, 200},
        {3230, 1, "Idle", "ab", Animation::SmartAnimate, 100},  // the binding's default
    };
    ASSERT_EQ(p->shown.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const Shown& s = p->shown[i];
        EXPECT_EQ(s.at, expected[i].at);
        EXPECT_EQ(s.change, expected[i].change);
        EXPECT_EQ(s.look.view, expected[i].view);
        EXPECT_EQ(s.look.component, "Editor");
        if (expected[i].body == nullptr) {
            EXPECT_TRUE(s.look.text.empty());
        } else {
            EXPECT_EQ(s.look.text, (behavior::look::TextPairs{{"Body", expected[i].body}}));
        }
        EXPECT_EQ(s.transition.animation, expected[i].animation);
        EXPECT_EQ(s.transition.duration, expected[i].duration);
    }

    // One character of two bytes adds no sampling time.
    const auto accent = build("editor", "Accent");
    ASSERT_TRUE(accent);
    ASSERT_EQ(accent->shown.size(), 2u);
    EXPECT_EQ(accent->shown[1].at, 450);
}

TEST(PlaybackAt, Frames) {
    const auto p = build("editor", "Edit");
    ASSERT_TRUE(p);
    const PlaybackFrame before = p->at(-5);
    EXPECT_EQ(before.current, 0u);
    EXPECT_EQ(before.transition, std::nullopt);
    EXPECT_EQ(before.time, 0);
    EXPECT_EQ(before.caption, "Type ab");
    EXPECT_FALSE(before.typing);

    const PlaybackFrame typing = p->at(500);
    EXPECT_EQ(typing.current, 1u);
    EXPECT_TRUE(typing.typing);
    EXPECT_EQ(typing.transition, std::nullopt);  // an update in place is instant

    const PlaybackFrame arriving = p->at(1730);
    EXPECT_EQ(arriving.current, 3u);
    EXPECT_EQ(arriving.previous, 2u);
    ASSERT_TRUE(arriving.transition);
    EXPECT_EQ(arriving.transition->animation, Animation::Dissolve);
    EXPECT_EQ(arriving.transition_progress, 0);
    EXPECT_EQ(arriving.caption, "Open");
    EXPECT_EQ(arriving.step, 1u);
    EXPECT_EQ(arriving.cursor.to, "Button");

    const PlaybackFrame midway = p->at(1830);
    ASSERT_TRUE(midway.transition);
    EXPECT_GT(midway.transition_progress, 0);
    EXPECT_LT(midway.transition_progress, 1);
    const PlaybackFrame arrived = p->at(1930);
    EXPECT_EQ(arrived.current, 3u);
    EXPECT_EQ(arrived.previous, 0u);
    EXPECT_EQ(arrived.transition, std::nullopt);
    EXPECT_EQ(arrived.transition_progress, 0);

    // save fires at 3230 in a step from 2880; its keys show from 3110.
    EXPECT_EQ(p->at(3109).keys, std::nullopt);
    EXPECT_EQ(p->at(3109).caption, "Save");
    EXPECT_EQ(p->at(3110).keys, "Cmd+S");
    const PlaybackFrame end = p->at(1e9);
    EXPECT_EQ(end.current, 4u);
    EXPECT_EQ(end.time, p->timeline.total_ms);
    EXPECT_EQ(end.transition, std::nullopt);
}

}  // namespace
}  // namespace vorlin_scenarios::playback
