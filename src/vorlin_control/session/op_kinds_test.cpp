// The readers with rules of their own: agent arguments, behaviour JSON texts, page ids, the
// raw-byte keys of "agent_session", pointer modifiers, four numbers and the arrangement words,
// each through whole requests with their exact texts.
#include "vorlin_control/session/op_kinds.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/reader.hpp"

namespace vorlin_control::session {
namespace {

using vorlin_json::value::Value;

// The request's error text, or "" when it decodes.
std::string error_of(std::string_view request) {
    auto c = decode_command_text(request);
    return c ? std::string() : c.error().to_string();
}

template <class V>
V decoded(std::string_view request) {
    auto c = decode_command_text(request);
    EXPECT_TRUE(c) << request << ": " << (c ? "" : c.error().to_string());
    if (!c || c->get_if<V>() == nullptr) return V{};
    return *c->get_if<V>();
}

TEST(AgentArgs, HeldTexts) {
    const struct {
        std::string_view request;
        std::string_view args;
    } cases[] = {
        {R"({"op":"agent","tool":"find"})", "{}"},
        {R"(["agent","find"])", "{}"},
        {R"({"op":"agent","tool":"find","args":null})", "null"},
        {R"({"op":"agent","tool":"find","args":{"b":1,"a":[1,2]}})", R"({"b":1,"a":[1,2]})"},
        {R"({"op":"agent","tool":"find","args":{ "b" : 1.50, "a" : [ 1 , -2 ] }})", R"({"b":1.5,"a":[1,-2]})"},
        // A repeated key keeps its first place and takes its last value, at every depth.
        {R"({"op":"agent","tool":"f","args":{"a":1,"b":2,"a":{"c":1,"c":[3]}}})", R"({"a":{"c":[3]},"b":2})"},
        {R"({"op":"agent","tool":"f","args":[{"x":1,"x":2}]})", R"([{"x":2}])"},
        {R"({"op":"agent","tool":"f","args":7})", "7"},
        {R"({"op":"agent","tool":"f","args":"7"})", "7"},
        // A string is kept verbatim, every CR and every LF a space (CRLF two).
        {R"({"op":"agent","tool":"f","args":"{\r\n  \"a\": 1,\n  \"b\": \"x\ny\"\r}"})", "{    \"a\": 1,   \"b\": \"x y\" }"},
        {R"({"op":"agent","tool":"f","args":" {\"b\":1,\"b\":2}\t"})", " {\"b\":1,\"b\":2}\t"},
        {R"({"op":"agent","tool":"","args":"\"\u00e9\""})", "\"\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(decoded<Command::Agent>(c.request).args, c.args);
    }
}

TEST(Decoding, ExactTexts) {
    const struct {
        std::string_view request;
        std::string_view error;
    } cases[] = {
        {R"({"op":"agent","tool":"f","args":""})", "EOF while parsing a value at line 1 column 0"},
        {R"({"op":"agent","tool":"f","args":"   "})", "EOF while parsing a value at line 1 column 3"},
        {R"({"op":"agent","tool":"f","args":"{} 1"})", "trailing characters at line 1 column 4"},
        {R"({"op":"agent","tool":"f","args":"{\n\"a\" 1}"})", "expected `:` at line 1 column 7"},
        // Numbers past the double range are refused, never passed on as null.
        {R"({"op":"agent","tool":"f","args":"{\"x\":1e400}"})", "number out of range at line 1 column 10"},
        {R"({"op":"agent","tool":"f","args":{"x":1e400}})", "number out of range at line 1 column 42"},
        {R"({"op":"agent","tool":null})", "invalid type: null, expected a string"},
        {R"(["agent"])", "invalid length 0, expected struct variant Command::Agent with 2 elements"},
        {R"(["agent","find",{},1])", "invalid length 3, expected 2 elements in sequence"},
        {R"({"op":"paste","bogus":1})",
         "unknown field `bogus`, expected one of `in_place`, `into`, `onto_page`, `position`"},
        {R"({"op":"oracle","action":"arm","ignore":null})", "invalid type: null, expected a sequence"},
        {R"({"op":"oracle","action":"arm","ignore":[[0,0,10]]})", "invalid length 3, expected an array of length 4"},
        {R"({"op":"oracle","action":"arm","ignore":[[0,0,10,10,1]]})",
         "invalid length 5, expected 4 elements in sequence"},
        {R"({"op":"oracle","action":"arm","ignore":[[0,0,"1",1]]})",
         "invalid type: string \"1\", expected f64"},
        {R"({"op":"oracle","action":"arm","threshold":300})", "invalid value: integer `300`, expected u8"},
        {R"(["renderer"])", "invalid length 0, expected struct variant Command::Renderer with 1 element"},
        {R"(["agent_session"])", "invalid length 0, expected struct variant Command::AgentSession with 2 elements"},
        {R"(["demo_open"])", "invalid length 0, expected struct variant Command::DemoOpen with 1 element"},
        {R"(["oracle"])", "invalid length 0, expected struct variant Command::Oracle with 8 elements"},
        {R"({"op":"renderer"})", "missing field `backend`"},
        {R"({"op":"demo_open"})", "missing field `case`"},
        {R"({"op":"oracle","stride":2})", "missing field `action`"},
        {R"(["cut",1])", "invalid length 1, expected 0 elements in sequence"},
        {R"({"op":"whats_new","x":1})", "unknown field `x`, there are no fields"},
        {R"({"op":"measure","x":1})", "unknown field `x`, expected `id`"},
        {R"({"op":"paste","position":[10]})", "invalid length 1, expected an array of length 2"},
        {R"({"op":"paste","into":"12"})", "invalid type: string \"12\", expected u64"},
        // Behaviour JSON texts: the behaviour reader's message and byte offset.
        {R"({"op":"chart_put","chart":"{"})", "Expected a key at byte 1"},
        {R"({"op":"chart_put","chart":"[1"})", "Expected , or ] at byte 2"},
        {R"({"op":"chart_put","chart":"\"ab"})", "Unterminated string at byte 3"},
        {R"({"op":"chart_put","chart":"{} x"})", "Unexpected text after the value at byte 3"},
        {R"({"op":"chart_put","chart":""})", "Unexpected end of text at byte 0"},
        {R"({"op":"bind_states","feature":"f","binding":"[1,]"})", "Unexpected character at byte 3"},
        // Arrangement words.
        {R"({"op":"nudge","direction":"Left"})", "unknown variant `Left`, expected one of `left`, `right`, `up`, `down`"},
        {R"({"op":"distribute","axis":"x"})", "unknown variant `x`, expected `horizontal` or `vertical`"},
        {R"({"op":"align","edge":{"top":1}})", "invalid type: integer `1`, expected unit"},
        // Pointer modifiers.
        {R"({"op":"pointer_down","position":[0,0],"modifiers":{"ctrl":true}})",
         "unknown field `ctrl`, expected one of `primary`, `shift`, `alternate`"},
        {R"({"op":"pointer_down","position":[0,0],"modifiers":{"shift":true,"shift":true}})",
         "duplicate field `shift`"},
        {R"({"op":"pointer_down","position":[0,0],"modifiers":{"shift":1}})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"op":"pointer_down","position":[0,0],"modifiers":[true,false,true,false]})",
         "invalid length 4, expected 3 elements in sequence"},
        {R"({"op":"pointer_target","id":1,"position":[0,0],"modifiers":"shift"})",
         "invalid type: string \"shift\", expected struct PointerModifiers"},
        {R"({"op":"pointer_down","position":[0,0],"modifiers":null})",
         "invalid type: null, expected struct PointerModifiers"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.request), c.error) << c.request;
}

TEST(JsonText, HeldTexts) {
    const struct {
        std::string_view request;
        std::string_view chart;
    } cases[] = {
        {R"({"op":"chart_put","chart":"{\"b\": 1}"})", "{\"b\": 1}"},
        {R"({"op":"chart_put","chart":" [1, 2] "})", " [1, 2] "},
        {R"({"op":"chart_put","chart":{"b":1,"a":2,"b":3}})", R"({"b":3,"a":2})"},
        {R"({"op":"chart_put","chart":null})", "null"},
        {R"({"op":"chart_put","chart":2.50})", "2.5"},
        // Line breaks stay: only agent arguments turn them into spaces.
        {R"({"op":"chart_put","chart":"{\r\n\"a\": \"x\"\n}"})", "{\r\n\"a\": \"x\"\n}"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded<Command::ChartPut>(c.request).chart, c.chart) << c.request;
}

TEST(PageId, Forms) {
    const struct {
        std::string_view id;  // the JSON of "id"
        std::uint64_t page;
        std::string_view error;
    } cases[] = {
        {"7", 7, ""},
        {R"("7")", 7, ""},
        {R"("007")", 7, ""},
        {R"(" +7\n")", 7, ""},
        {"\"\\u3000 9\\u2029\"", 9, ""},
        {"18446744073709551615", UINT64_MAX, ""},
        {R"("18446744073709551615")", UINT64_MAX, ""},
        {R"("7a")", 0, R"(page id "7a" is not a number)"},
        {R"(" 7a")", 0, R"(page id " 7a" is not a number)"},
        {R"("-7")", 0, R"(page id "-7" is not a number)"},
        {R"("")", 0, R"(page id "" is not a number)"},
        {R"("+")", 0, R"(page id "+" is not a number)"},
        {R"("1 2")", 0, R"(page id "1 2" is not a number)"},
        {R"("0x10")", 0, R"(page id "0x10" is not a number)"},
        {R"("18446744073709551616")", 0, R"(page id "18446744073709551616" is not a number)"},
        {"\"\\t\\u0000\\\"\\\\\\u00ad\\u0301\\u00e9\"", 0, R"(page id "\t\0\"\\\u{ad}\u{301})" "\xC3\xA9\" is not a number"},
        {"-7", 0, "data did not match any variant of untagged enum Id"},
        {"7.0", 0, "data did not match any variant of untagged enum Id"},
        {"1e2", 0, "data did not match any variant of untagged enum Id"},
        {"18446744073709551616", 0, "data did not match any variant of untagged enum Id"},
        {"null", 0, "data did not match any variant of untagged enum Id"},
        {"true", 0, "data did not match any variant of untagged enum Id"},
        {"[7]", 0, "data did not match any variant of untagged enum Id"},
    };
    for (const auto& c : cases) {
        const std::string request = "{\"op\":\"switch_page\",\"id\":" + std::string(c.id) + "}";
        SCOPED_TRACE(request);
        if (c.error.empty()) {
            EXPECT_EQ(decoded<Command::SwitchPage>(request).id, c.page);
        } else {
            EXPECT_EQ(error_of(request), c.error);
        }
    }
    EXPECT_EQ(error_of(R"({"op":"move_to_page","page":"3"})"), "invalid type: string \"3\", expected u64");
}

TEST(AgentSession, KeysGivenAsBytes) {
    EXPECT_EQ(agent_session_field_from_bytes("active").value(), 0u);
    EXPECT_EQ(agent_session_field_from_bytes("name").value(), 1u);
    EXPECT_EQ(agent_session_field_from_bytes("Name").error().message, "unknown field `Name`, expected `active` or `name`");
    EXPECT_EQ(agent_session_field_from_bytes("act\xFFve\xE2\x82").error().message,
              "unknown field `act\xEF\xBF\xBDve\xEF\xBF\xBD`, expected `active` or `name`");
}

TEST(PointerModifiers, Forms) {
    const struct {
        std::string_view modifiers;
        PointerModifiers held;
    } cases[] = {
        {"{}", {}},
        {R"({"shift":true})", {false, true, false}},
        {R"({"alternate":true,"primary":true})", {true, false, true}},
        {"[]", {}},
        {"[true]", {true, false, false}},
        {"[false,false,true]", {false, false, true}},
    };
    for (const auto& c : cases) {
        const std::string request = R"({"op":"pointer_down","position":[1,2],"modifiers":)" + std::string(c.modifiers) + "}";
        EXPECT_EQ(decoded<Command::PointerDown>(request).modifiers, c.held) << request;
    }
    EXPECT_EQ(decoded<Command::PointerDown>(R"({"op":"pointer_down","position":[1,2]})").modifiers, PointerModifiers{});
}

TEST(FourNumbers, Reader) {
    const struct {
        std::string_view json;
        std::array<double, 4> numbers;
        std::string_view error;
    } cases[] = {
        {"[0,1.5,-2,3e2]", {0, 1.5, -2, 300}, ""},
        {"[18446744073709551615,0,0,0]", {18446744073709551615.0, 0, 0, 0}, ""},
        {"{}", {}, "invalid type: map, expected an array of length 4"},
        {"[1,2]", {}, "invalid length 2, expected an array of length 4"},
        {"[1,2,3,4,5]", {}, "invalid length 5, expected 4 elements in sequence"},
        {"[1,2,true,4]", {}, "invalid type: boolean `true`, expected f64"},
    };
    for (const auto& c : cases) {
        Value v = vorlin_json::reader::parse(c.json).value();
        auto read = read_four_numbers(v);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << c.json;
            EXPECT_EQ(*read, c.numbers);
        } else {
            ASSERT_FALSE(read) << c.json;
            EXPECT_EQ(read.error().message, c.error);
        }
    }
}

}  // namespace
}  // namespace vorlin_control::session
