// Input steps: the 22 fields in both forms, defaulted against optional fields, the three states
// of `text_edit`, the words, the exact messages, the JSON form, the schema and random round trips.
#include "vorlin_control/input_steps/input_steps.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_control/testing/record_test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/schema/schema.hpp"

namespace vorlin_control::input_steps {
namespace {

using vorlin_json::value::Value;

using test_support::compact;
using test_support::decode_as;
using test_support::encode;
using test_support::failure_of;

const std::string step_keys =
    "one of `native_phases`, `position`, `scroll`, `magnify`, `phase`, `at_ms`, `mouse`, `button`, `clicks`, "
    "`modifiers`, `key_down`, `key_up`, `key_char`, `held`, `marquee`, `into_text`, `text_edit`, `text`, "
    "`cadence_ms`, `page`, `resize`, `pause_ms`";

// An array-form step of n elements: null wherever null means absent, the defaults elsewhere
// (position, phase, held and marquee refuse null).
std::string step_array(std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ",";
        out += i == 1 ? "[0,0]" : i == 4 ? "\"changed\"" : i == 13 || i == 14 ? "false" : "null";
    }
    return out + "]";
}

TEST(InputSteps, ExactFailures) {
    struct Row {
        std::string (*decode)(std::string_view);
        std::string input;
        std::string message;
    };
    const Row rows[] = {
        {failure_of<InputStep>, R"({"phase":null})", "invalid type: null, expected string or map"},
        {failure_of<InputStep>, R"({"phase":1})", "invalid type: integer `1`, expected string or map"},
        {failure_of<InputStep>, R"({"phase":{"ended":1}})", "invalid type: integer `1`, expected unit"},
        {failure_of<InputStep>, R"({"phase":"Began"})", "unknown variant `Began`, expected one of `began`, `changed`, `ended`, `momentum`"},
        {failure_of<InputStep>, R"({"held":null})", "invalid type: null, expected a boolean"},
        {failure_of<InputStep>, R"({"marquee":1})", "invalid type: integer `1`, expected a boolean"},
        {failure_of<InputStep>, R"({"clicks":2.0})", "invalid type: floating point `2.0`, expected u32"},
        {failure_of<InputStep>, R"({"position":null})", "invalid type: null, expected an array of length 2"},
        {failure_of<InputStep>, R"({"position":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
        {failure_of<InputStep>, R"({"position":[1]})", "invalid length 1, expected an array of length 2"},
        {failure_of<InputStep>, R"({"button":"none"})", "unknown variant `none`, expected one of `left`, `right`, `middle`, `back`, `forward`"},
        {failure_of<InputStep>, R"({"mouse":"Move"})", "unknown variant `Move`, expected one of `move`, `down`, `up`, `exit`"},
        {failure_of<InputStep>, R"({"Position":[0,0]})", "unknown field `Position`, expected " + step_keys},
        {failure_of<InputStep>, R"({"keyDown":"a"})", "unknown field `keyDown`, expected " + step_keys},
        {failure_of<InputStep>, R"({"text":"a","text":"b"})", "duplicate field `text`"},
        {failure_of<InputStep>, step_array(23), "invalid length 23, expected 22 elements in sequence"},
        {failure_of<InputStep>, "null", "invalid type: null, expected struct InputStep"},
        {failure_of<InputStep>, R"("move")", "invalid type: string \"move\", expected struct InputStep"},
        {failure_of<InputStep>, R"({"text_edit":{"node":-1}})", "invalid value: integer `-1`, expected u64"},
        {failure_of<InputStep>, R"({"text_edit":{"id":7}})", "unknown field `id`, expected `node`"},
        {failure_of<InputStep>, R"({"text_edit":[7,8]})", "invalid length 2, expected 1 element in sequence"},
        {failure_of<InputStep>, R"({"text_edit":7})", "invalid type: integer `7`, expected struct TextEditStep"},
        {failure_of<InputStep>, R"({"native_phases":{"contact":{"state":"unknown"}}})", "missing field `momentum`"},
        {failure_of<InputStep>, R"({"native_phases":{"contact":{"state":2},"momentum":{"state":0}}})",
         "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {failure_of<InputStep>, R"({"native_phases":{"contact":{"state":"Known"},"momentum":{"state":0}}})",
         "unknown variant `Known`, expected `unknown` or `known`"},
        {failure_of<InputStep>, R"({"native_phases":{"contact":{"state":true},"momentum":{"state":0}}})",
         "invalid type: boolean `true`, expected variant identifier"},
        {failure_of<InputStep>, R"({"native_phases":{"contact":["unknown",{}],"momentum":["unknown"]}})",
         "invalid length 1, expected 0 elements in sequence"},
        {failure_of<InputStep>, R"({"native_phases":[]})", "invalid length 0, expected struct GesturePhases with 2 elements"},
        {failure_of<TextEditStep>, "[]", ""},
        {failure_of<MouseButtonName>, R"({"left":null,"right":null})", "invalid value: map, expected map with a single key"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }
}

TEST(InputSteps, Decodes) {
    using vorlin_navigation::phases::PhaseSet;
    struct Ok {
        std::string input;
        InputStep expected;
    };
    const Ok rows[] = {
        {"{}", {}},
        {"[]", {}},
        {R"({"mouse":null,"at_ms":null,"scroll":null})", {}},
        {R"({"phase":{"ended":null}})", {.phase = StepPhase::Ended}},
        {R"({"phase":{"momentum":{}}})", {.phase = StepPhase::Momentum}},
        {R"({"at_ms":120})", {.at_ms = 120.0}},
        {R"({"position":[3,4],"phase":"began"})", {.position = {3, 4}, .phase = StepPhase::Began}},
        {R"({"text_edit":{}})", {.text_edit = TextEditStep{}}},
        {R"({"text_edit":{"node":null}})", {.text_edit = TextEditStep{}}},
        {R"({"text_edit":[]})", {.text_edit = TextEditStep{}}},
        {R"({"text_edit":{"node":7}})", {.text_edit = TextEditStep{7u}}},
        {R"({"text_edit":[7]})", {.text_edit = TextEditStep{7u}}},
        // No check spans two fields: what a step does is decided when it plays.
        {R"({"mouse":"down","key_down":"a","text":"hi"})", {.mouse = MouseAction::Down, .key_down = "a", .text = "hi"}},
        {R"({"native_phases":{"contact":{"state":"known","bits":64,"unknown_bits":0},"momentum":{"state":"unknown","bits":[1]}}})",
         {.native_phases = GesturePhases{PhaseSet::known(64, 0), PhaseSet::unknown()}}},
        {R"({"native_phases":[[1,2,3],[0]]})", {.native_phases = GesturePhases{PhaseSet::known(2, 3), PhaseSet::unknown()}}},
        {R"({"held":true,"marquee":false,"clicks":4294967295,"page":18446744073709551615})",
         {.clicks = 4294967295u, .held = true, .page = UINT64_MAX}},
    };
    for (const Ok& r : rows) {
        SCOPED_TRACE(r.input);
        InputStep step;
        ASSERT_EQ(decode_as(r.input, step), "");
        EXPECT_EQ(step, r.expected);
    }
    // 22 elements whose last is null: no pause.
    const std::string full = step_array(22);
    InputStep step;
    ASSERT_EQ(decode_as(full, step), "") << full;
    EXPECT_EQ(step, InputStep{});
    // The defaults: position 0, 0, phase changed, not held, no marquee, nothing else.
    EXPECT_EQ(step.position, (std::array<double, 2>{0, 0}));
    EXPECT_EQ(step.phase, StepPhase::Changed);
    EXPECT_FALSE(step.held);
    EXPECT_FALSE(step.text_edit.has_value());
    // The three states of text_edit differ.
    EXPECT_NE(InputStep{}, InputStep{.text_edit = TextEditStep{}});
    EXPECT_NE(InputStep{.text_edit = TextEditStep{}}, InputStep{.text_edit = TextEditStep{7u}});
}

TEST(InputSteps, JsonForm) {
    EXPECT_EQ(encode(InputStep{.position = {3, 4}, .phase = StepPhase::Began}),
              R"({"position":[3.0,4.0],"scroll":null,"magnify":null,"phase":"began"})");
    EXPECT_EQ(encode(InputStep{.position = {std::numeric_limits<double>::quiet_NaN(), 1}, .held = true, .text_edit = TextEditStep{}}),
              R"({"position":[null,1.0],"scroll":null,"magnify":null,"phase":"changed","held":true,"text_edit":{}})");
    EXPECT_EQ(encode(InputStep{.scroll = std::array<double, 2>{0, -2}, .magnify = 0.01, .text_edit = TextEditStep{9u}}),
              R"({"position":[0.0,0.0],"scroll":[0.0,-2.0],"magnify":0.01,"phase":"changed","text_edit":{"node":9}})");
}

TEST(InputSteps, SchemaDefinitions) {
    vorlin_json::schema::SchemaContext context;
    context.reference(describe(std::type_identity<InputStep>{}));
    const auto& defs = context.definitions();
    std::string order;
    for (const auto& d : defs) order += d.key + " ";
    EXPECT_EQ(order, "InputStep GesturePhases PhaseSet StepPhase MouseAction MouseButtonName TextEditStep ");
    const Value& step = *defs.find("InputStep");
    const Value& p = *step.find("properties");
    ASSERT_EQ(p.as_object()->size(), 22u);
    EXPECT_EQ(step.find("required"), nullptr);
    EXPECT_EQ(compact(*p.find("native_phases")),
              R"({"anyOf":[{"$ref":"#/$defs/GesturePhases"},{"type":"null"}],"description":"Independent native phases. Absent means )"
              R"(unavailable; never inferred from legacy phase.\nA combined scroll+pinch step supplies these to both; native events )"
              R"(ordinarily have one kind."})");
    EXPECT_EQ(compact(*p.find("position")),
              R"({"type":"array","items":{"type":"number","format":"double"},"minItems":2,"maxItems":2,)"
              R"("description":"Where the pointer is, in pane pixels.","default":[0.0,0.0]})");
    EXPECT_EQ(compact(*p.find("magnify")),
              R"({"type":["number","null"],"format":"double","description":"Pinch magnification, as a trackpad reports it (0.01 is about 1%).","default":null})");
    EXPECT_EQ(compact(*p.find("phase")),
              R"({"$ref":"#/$defs/StepPhase","description":"Where in its gesture the event falls.","default":"changed"})");
    EXPECT_EQ(compact(*p.find("held")), R"({"type":"boolean","description":"A held key repeating."})");
    EXPECT_EQ(compact(*p.find("key_up")), R"({"type":["string","null"]})");
    EXPECT_EQ(compact(*p.find("clicks")),
              R"({"type":["integer","null"],"format":"uint32","minimum":0,"description":"Clicks in a row for `down` and `up` (2: a double click; default 1)."})");
    EXPECT_EQ(compact(*defs.find("TextEditStep")),
              R"({"type":"object","additionalProperties":false,"properties":{"node":{"type":["integer","null"],"format":"uint64",)"
              R"("minimum":0,"description":"The text layer now being edited; none: editing ended."}},)"
              R"("description":"A change of the text being edited (see [`InputStep::text_edit`])."})");
    EXPECT_EQ(compact(*defs.find("MouseButtonName")), R"({"type":"string","enum":["left","right","middle","back","forward"]})");
    EXPECT_EQ(compact(*defs.find("StepPhase")),
              R"({"type":"string","enum":["began","changed","ended","momentum"],"description":"The phase of a played event: a )"
              R"(gesture begins, changes, ends, or (a\nscroll) coasts on momentum after the fingers lift."})");
}

TEST(InputSteps, RandomStepsRoundTrip) {
    using vorlin_navigation::phases::PhaseSet;
    const char* const texts[] = {"a", "", "cmd-shift", "\u00e9\U0001F600", "a\"b\\c\n"};
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        auto coin = [&] { return (rng() & 1) != 0; };
        auto text = [&] { return std::string(texts[rng() % std::size(texts)]); };
        auto number = [&]() -> double { return static_cast<double>(static_cast<std::int64_t>(rng() % 100000) - 50000) / 64; };
        auto pair = [&] { return std::array<double, 2>{number(), number()}; };
        auto set = [&] { return coin() ? PhaseSet::unknown() : PhaseSet::known(static_cast<std::uint8_t>(rng()), rng()); };
        for (int i = 0; i < 300; ++i) {
            InputStep s;
            if (coin()) s.native_phases = GesturePhases{set(), set()};
            s.position = pair();
            if (coin()) s.scroll = pair();
            if (coin()) s.magnify = number();
            s.phase = static_cast<StepPhase>(rng() % 4);
            if (coin()) s.at_ms = number();
            if (coin()) s.mouse = static_cast<MouseAction>(rng() % 4);
            if (coin()) s.button = static_cast<MouseButtonName>(rng() % 5);
            if (coin()) s.clicks = coin() ? UINT32_MAX : static_cast<std::uint32_t>(rng() % 4);
            if (coin()) s.modifiers = text();
            if (coin()) s.key_down = text();
            if (coin()) s.key_up = text();
            if (coin()) s.key_char = text();
            s.held = coin();
            s.marquee = coin();
            if (coin()) s.into_text = rng();
            if (coin()) s.text_edit = coin() ? TextEditStep{} : TextEditStep{rng()};
            if (coin()) s.text = text();
            if (coin()) s.cadence_ms = number();
            if (coin()) s.page = rng();
            if (coin()) s.resize = pair();
            if (coin()) s.pause_ms = number();
            const std::string written = compact(to_value(s));
            SCOPED_TRACE(written);
            InputStep back;
            ASSERT_EQ(decode_as(written, back), "");
            EXPECT_EQ(back, s);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::input_steps
