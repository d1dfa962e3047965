// Tests of animated transitions: reading words and durations, writing, lengths and easing curves.
#include "vorlin_behavior/transition.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace vorlin_behavior::transition {
namespace {

using json::Json;

Transition read(std::string_view text, const Transition& start = Transition{}) {
    const auto value = Json::parse(text);
    EXPECT_TRUE(value);
    const auto t = Transition::from_json(*value, start, "t");
    EXPECT_TRUE(t) << t.error().to_string();
    return t ? *t : Transition{};
}

TEST(TransitionRead, WordsAndDuration) {
    const Transition smart = read(R"({"animation":"  Smart Animate ","direction":"bottom","easing":"EASE_IN_OUT"})");
    EXPECT_EQ(smart.animation, Animation::SmartAnimate);
    EXPECT_EQ(smart.direction, Direction::Down);
    EXPECT_EQ(smart.easing, Easing::EaseInOut);
    EXPECT_EQ(smart.duration, 300);
    EXPECT_EQ(read(R"({"animation":"fade","direction":"top"})").animation, Animation::Dissolve);
    EXPECT_EQ(read(R"({"animation":"fade","direction":"top"})").direction, Direction::Up);
    EXPECT_EQ(read(R"({"animation":"none"})").animation, Animation::Instant);
    EXPECT_EQ(read(R"({"animation":"smart"})").animation, Animation::SmartAnimate);
    EXPECT_EQ(read(R"({"animation":"slide_out","easing":"Ease In Back"})").easing, Easing::EaseInBack);

    // Non-strings leave fields alone; a non-object changes nothing.
    Transition start;
    start.easing = Easing::Quick;
    start.duration = 10;
    EXPECT_EQ(read(R"({"easing":3,"animation":null})", start), start);
    EXPECT_EQ(read("[1]", start), start);
    EXPECT_EQ(read(R"({"duration":0})").duration, 0);
    EXPECT_EQ(read(R"({"duration":-0})").duration, 0);
    EXPECT_EQ(read(R"({"duration":125.5})").duration, 125.5);

    struct Case {
        const char* json;
        const char* message;
    };
    const Case faults[] = {
        {R"({"easing":"springy"})",
         "t.easing \"springy\" is not linear, ease-in, ease-out, ease-in-out, ease-in-back, ease-out-back, gentle, "
         "quick, bouncy or slow"},
        {R"({"animation":"Wipe Left"})",
         "t.animation \"wipe-left\" is not instant, dissolve, smart-animate, move-in, move-out, push, slide-in or slide-out"},
        {R"({"direction":"north\t"})", "t.direction \"north\" is not left, right, up or down"},
        {R"({"direction":"a\"b"})", "t.direction \"a\\\"b\" is not left, right, up or down"},
        {R"({"duration":-1})", "t.duration must be milliseconds"},
        {R"({"duration":"300"})", "t.duration must be milliseconds"},
        {R"({"duration":null})", "t.duration must be milliseconds"},
        {R"({"duration":1e400})", "t.duration must be milliseconds"},
        // The first faulty member in the order animation, direction, easing, duration.
        {R"({"duration":-1,"easing":"x","animation":"y"})",
         "t.animation \"y\" is not instant, dissolve, smart-animate, move-in, move-out, push, slide-in or slide-out"},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.json);
        const auto t = Transition::from_json(*Json::parse(c.json), Transition{}, "t");
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().to_string(), c.message);
    }
}

TEST(TransitionWrite, FourMembersAndRoundedDuration) {
    Transition t;
    t.duration = 299.5;
    EXPECT_EQ(t.to_json().compact(), R"({"animation":"smart-animate","direction":"left","easing":"ease-out","duration":300})");
    t.duration = 0.4;
    EXPECT_EQ(*t.to_json().get("duration"), Json(0));
    t.duration = -3;
    EXPECT_EQ(*t.to_json().get("duration"), Json(0));
    t.duration = std::nan("");
    EXPECT_EQ(*t.to_json().get("duration"), Json(0));
    t = Transition{12, Easing::Bouncy, Animation::SlideOut, Direction::Up};
    EXPECT_EQ(read(t.to_json().compact()), t);
}

TEST(TransitionTiming, LengthsAndCurves) {
    struct Spring {
        Easing easing;
        double length;
    };
    for (const Spring& s : {Spring{Easing::Gentle, 801}, Spring{Easing::Quick, 713}, Spring{Easing::Bouncy, 863},
                            Spring{Easing::Slow, 1035}}) {
        SCOPED_TRACE(word(s.easing));
        const Transition t{5000, s.easing, Animation::Push, Direction::Left};
        EXPECT_EQ(t.length_ms(), s.length);
        EXPECT_EQ(t.progress(s.length), 1);
        const Transition instant{5000, s.easing, Animation::Instant, Direction::Left};
        EXPECT_EQ(instant.length_ms(), 0);
        EXPECT_EQ(instant.progress(0), 1);
        EXPECT_EQ(instant.progress(-10), 1);
    }
    const Transition bouncy{0, Easing::Bouncy, Animation::Dissolve, Direction::Left};
    EXPECT_NEAR(bouncy.progress(100), 1.2158, 5e-5);
    EXPECT_EQ(bouncy.progress(0), 0);
    const Transition slow{0, Easing::Slow, Animation::Dissolve, Direction::Left};
    for (double ms = 0; ms < 1035; ms += 5) EXPECT_LE(slow.progress(ms), 1.0);

    struct Curve {
        Easing easing;
        double at_ms;
        double value;
        double tolerance;
    };
    const Curve curves[] = {
        {Easing::Linear, 0, 0, 0},
        {Easing::Linear, 150, 0.5, 0},
        {Easing::Linear, 300, 1, 0},
        {Easing::Linear, 900, 1, 0},
        {Easing::Linear, -50, 0, 0},
        {Easing::Linear, std::nan(""), 0, 0},
        {Easing::EaseInBack, 150, -0.0876975, 1e-12},
        {Easing::EaseOutBack, 150, 1.0876975, 1e-12},
        {Easing::EaseInOut, 150, 0.5, 1e-9},
        {Easing::EaseIn, 150, 0.315357, 5e-7},
        {Easing::EaseOut, 150, 0.684643, 5e-7},
    };
    for (const auto& c : curves) {
        SCOPED_TRACE(std::string(word(c.easing)) + " at " + std::to_string(c.at_ms));
        const Transition t{300, c.easing, Animation::SmartAnimate, Direction::Left};
        EXPECT_NEAR(t.progress(c.at_ms), c.value, c.tolerance);
    }
    for (Easing e : {Easing::Linear, Easing::EaseIn, Easing::EaseOutBack}) {
        const Transition zero{0, e, Animation::Push, Direction::Left};
        EXPECT_EQ(zero.progress(-5), 1);
        EXPECT_EQ(zero.progress(0), 1);
    }
    EXPECT_EQ((Transition{-20, Easing::Linear, Animation::Push, Direction::Left}.length_ms()), 0);
}

}  // namespace
}  // namespace vorlin_behavior::transition
