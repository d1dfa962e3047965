// Gesture phases: the tagged phase set in both forms, its state word, the tolerant unknown state,
// the exact messages, the JSON forms, the schema and random round trips.
#include "vorlin_navigation/phases.hpp"

#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/schema/schema.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_navigation::phases {
namespace {

using vorlin_json::value::Value;

Value parse(std::string_view text) {
    auto v = vorlin_json::reader::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? std::move(*v) : Value();
}

std::string set_failure(std::string_view text) {
    Value v = parse(text);
    auto s = decode_phase_set(v);
    return s ? std::string() : s.error().to_string();
}

std::string phases_failure(std::string_view text) {
    Value v = parse(text);
    auto s = decode_gesture_phases(v);
    return s ? std::string() : s.error().to_string();
}

TEST(Phases, PhaseSetsThatDecode) {
    struct Ok {
        const char* input;
        PhaseSet expected;
    };
    const Ok rows[] = {
        {R"({"state":"unknown"})", PhaseSet::unknown()},
        {R"(["unknown"])", PhaseSet::unknown()},
        {R"({"state":0})", PhaseSet::unknown()},
        // The unknown state drops what else the object holds, whatever it is.
        {R"({"bits":[1,{"x":[]}],"state":"unknown","more":null})", PhaseSet::unknown()},
        {R"({"state":"known","bits":0,"unknown_bits":0})", PhaseSet::known(0, 0)},
        {R"({"bits":3,"unknown_bits":256,"state":1})", PhaseSet::known(3, 256)},
        {R"(["known",64,18446744073709551615])", PhaseSet::known(64, UINT64_MAX)},
        {R"([1,255,0])", PhaseSet::known(255, 0)},
    };
    for (const Ok& r : rows) {
        Value v = parse(r.input);
        auto set = decode_phase_set(v);
        ASSERT_TRUE(set) << r.input << ": " << set.error().to_string();
        EXPECT_EQ(*set, r.expected) << r.input;
    }
    // Known with no flags is not unknown.
    EXPECT_NE(PhaseSet::known(0, 0), PhaseSet::unknown());
}

TEST(Phases, ExactFailures) {
    struct Row {
        std::string (*decode)(std::string_view);
        const char* input;
        const char* message;
    };
    const Row rows[] = {
        {set_failure, R"({"state":2})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {set_failure, R"({"state":"Known"})", "unknown variant `Known`, expected `unknown` or `known`"},
        {set_failure, R"({"state":true})", "invalid type: boolean `true`, expected variant identifier"},
        {set_failure, R"({"state":-1})", "invalid type: integer `-1`, expected variant identifier"},
        {set_failure, R"({"state":1.0})", "invalid type: floating point `1.0`, expected variant identifier"},
        {set_failure, R"({"state":null})", "invalid type: null, expected variant identifier"},
        {set_failure, R"({"state":{"known":null}})", "invalid type: map, expected variant identifier"},
        {set_failure, R"({"bits":1})", "missing field `state`"},
        {set_failure, "[]", "missing field `state`"},
        {set_failure, R"({"state":"unknown","state":"unknown"})", "duplicate field `state`"},
        {set_failure, R"(["unknown",[]])", "invalid length 1, expected 0 elements in sequence"},
        {set_failure, R"(["unknown",1,2])", "invalid length 2, expected 0 elements in sequence"},
        {set_failure, "null", "invalid type: null, expected internally tagged enum PhaseSet"},
        {set_failure, R"("known")", "invalid type: string \"known\", expected internally tagged enum PhaseSet"},
        {set_failure, R"({"state":"known","bits":1})", "missing field `unknown_bits`"},
        {set_failure, R"({"state":"known","bits":256,"unknown_bits":0})", "invalid value: integer `256`, expected u8"},
        {set_failure, R"({"state":"known","bits":1,"unknown_bits":0,"x":1})",
         "unknown field `x`, expected `bits` or `unknown_bits`"},
        {set_failure, R"({"state":"known","bits":1,"bits":1,"unknown_bits":0})", "duplicate field `bits`"},
        {set_failure, R"(["known"])", "invalid length 0, expected struct variant PhaseSet::Known with 2 elements"},
        {set_failure, R"(["known",1,2,3])", "invalid length 3, expected 2 elements in sequence"},
        {phases_failure, R"({"contact":{"state":"unknown"}})", "missing field `momentum`"},
        {phases_failure, "{}", "missing field `contact`"},
        {phases_failure, R"({"contact":null,"momentum":null})", "invalid type: null, expected internally tagged enum PhaseSet"},
        {phases_failure, R"({"contact":["unknown"],"pressure":1})", "unknown field `pressure`, expected `contact` or `momentum`"},
        {phases_failure, R"({"contact":["unknown"],"contact":["unknown"]})", "duplicate field `contact`"},
        {phases_failure, R"([["unknown"]])", "invalid length 1, expected struct GesturePhases with 2 elements"},
        {phases_failure, R"([["unknown"],["unknown"],null])", "invalid length 3, expected 2 elements in sequence"},
        {phases_failure, "7", "invalid type: integer `7`, expected struct GesturePhases"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.decode(r.input), r.message);
    }
}

TEST(Phases, UnknownBodies) {
    EXPECT_EQ(decode_phase_set_unknown(Body{parse(R"({"bits":[1,2],"x":{}})"), 0}), PhaseSet::unknown());
    EXPECT_EQ(decode_phase_set_unknown(Body{parse(R"(["unknown"])"), 1}), PhaseSet::unknown());
    EXPECT_EQ(decode_phase_set_unknown(Body{parse(R"(["unknown",null])"), 1}).error().to_string(),
              "invalid length 1, expected 0 elements in sequence");
}

TEST(Phases, JsonFormsAndSchema) {
    auto compact = [](const Value& v) { return vorlin_json::writer::to_compact(v); };
    EXPECT_EQ(compact(to_value(GesturePhases{PhaseSet::known(0, 0), PhaseSet::unknown()})),
              R"({"contact":{"state":"known","bits":0,"unknown_bits":0},"momentum":{"state":"unknown"}})");

    vorlin_json::schema::SchemaContext context;
    context.reference(describe(std::type_identity<GesturePhases>{}));
    const auto& defs = context.definitions();
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].key, "GesturePhases");
    EXPECT_EQ(compact(defs[0].value),
              R"({"type":"object","additionalProperties":false,"properties":{"contact":{"$ref":"#/$defs/PhaseSet"},)"
              R"("momentum":{"$ref":"#/$defs/PhaseSet"}},"required":["contact","momentum"]})");
    EXPECT_EQ(defs[1].key, "PhaseSet");
    EXPECT_EQ(compact(defs[1].value),
              R"({"oneOf":[{"type":"object","properties":{"state":{"type":"string","const":"unknown"}},"required":["state"],)"
              R"("additionalProperties":false},{"type":"object","properties":{"state":{"type":"string","const":"known"},)"
              R"("bits":{"type":"integer","format":"uint8","minimum":0,"maximum":255},)"
              R"("unknown_bits":{"type":"integer","format":"uint64","minimum":0}},"required":["state","bits","unknown_bits"],)"
              R"("additionalProperties":false}],"description":"Known-empty differs from unavailable. Combined flags have no )"
              R"(precedence.\nOpaque source bits are preserved; future policies must reject unrecognized bits."})");
}

TEST(Phases, RandomPhasesRoundTrip) {
    for (const auto& seed : vorlin_foundation::test_seed::seeds({1, 2})) {
        vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        auto set = [&] {
            if (rng() % 3 == 0) return PhaseSet::unknown();
            const std::uint64_t wide = rng() % 4 == 0 ? UINT64_MAX : rng() >> (rng() % 64);
            return PhaseSet::known(static_cast<std::uint8_t>(rng()), wide);
        };
        for (int i = 0; i < 500; ++i) {
            const GesturePhases phases{set(), set()};
            Value written = to_value(phases);
            auto back = decode_gesture_phases(written);
            ASSERT_TRUE(back) << back.error().to_string();
            EXPECT_EQ(*back, phases);
        }
    }
}

}  // namespace
}  // namespace vorlin_navigation::phases
