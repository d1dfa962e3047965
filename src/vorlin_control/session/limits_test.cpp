// What a request may cost: nesting bounded by the reader's limit on both roads, lists reserving
// at most 1 MiB up front, and messages about huge texts staying small.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/reader.hpp"

namespace {

// Sizes of the allocations made while `recording` is on, in order.
std::atomic<bool> recording{false};
std::size_t recorded[64];
std::atomic<std::size_t> recorded_count{0};

}  // namespace

void* operator new(std::size_t size) {
    if (recording.load(std::memory_order_relaxed)) {
        const std::size_t i = recorded_count.fetch_add(1, std::memory_order_relaxed);
        if (i < std::size(recorded)) recorded[i] = size;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vorlin_control::session {
namespace {

using vorlin_json::value::Value;

const std::string nested_prefix = R"({"op":"create_variable","collection":1,"name":"n","type":"t","value":)";

// The request object is the first level; the value nests the others.
std::string nested_json(std::size_t levels) {
    return nested_prefix + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(Limits, NestingFailsAtTheReadersLimitOnEveryRoad) {
    for (std::size_t levels : {127u, 128u}) {
        SCOPED_TRACE(levels);
        const std::string text = nested_json(levels);
        Decoded<Command> from_text = decode_command_text(text);
        // The value road gets the same nesting built without the reader.
        Value deep = vorlin_json::value::Array{};
        for (std::size_t i = 2; i < levels; ++i) {
            vorlin_json::value::Array a;
            a.push_back(std::move(deep));
            deep = std::move(a);
        }
        vorlin_json::value::Object request{{"op", "create_variable"}, {"collection", 1}, {"name", "n"}, {"type", "t"}};
        request.push_back("value", std::move(deep));
        Decoded<Command> from_value = decode_command(Value(std::move(request)));
        if (levels == 127) {
            ASSERT_TRUE(from_text) << from_text.error().to_string();
            ASSERT_TRUE(from_value) << from_value.error().to_string();
            EXPECT_TRUE(*from_text == *from_value);
        } else {
            ASSERT_FALSE(from_text);
            EXPECT_EQ(from_text.error().to_string(), "recursion limit exceeded at line 1 column " + std::to_string(nested_prefix.size() + 127));
            ASSERT_FALSE(from_value);
            EXPECT_EQ(from_value.error().to_string(), "recursion limit exceeded");
        }
    }
}

// A value built by a caller may nest far deeper than any reader allows; refusing it must not take
// it apart by recursion, one stack frame per level.
TEST(Limits, AVeryDeepValueIsRefusedWithoutRecursion) {
    Value deep = vorlin_json::value::Object{{"k", 1}};
    for (std::size_t i = 0; i < 200'000; ++i) {
        vorlin_json::value::Array a;
        a.push_back(std::move(deep));
        deep = std::move(a);
    }
    vorlin_json::value::Object request{{"op", "create_variable"}, {"collection", 1}, {"name", "n"}, {"type", "t"}};
    request.push_back("value", std::move(deep));
    Decoded<Command> c = decode_command(Value(std::move(request)));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().to_string(), "recursion limit exceeded");
}

TEST(Limits, AMillionIdsReserveAtMostOneMebibyteUpFront) {
    vorlin_json::value::Array ids;
    ids.reserve(1'000'000);
    for (std::uint64_t i = 0; i < 1'000'000; ++i) ids.emplace_back(i);
    vorlin_json::value::Object request{{"op", "select_many"}};
    request.push_back("ids", std::move(ids));
    Value v(std::move(request));

    recorded_count = 0;
    recording = true;
    Decoded<Command> c = decode_command(std::move(v));
    recording = false;
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get_if<Command::SelectMany>()->ids.size(), 1'000'000u);
    EXPECT_EQ(c->get_if<Command::SelectMany>()->ids.back(), 999'999u);
    // The list's first allocation is its reservation; it grows from there as it fills.
    const std::size_t n = std::min(recorded_count.load(), std::size(recorded));
    std::size_t first_large = 0;
    for (std::size_t i = 0; i < n && first_large == 0; ++i) {
        if (recorded[i] >= 4096) first_large = recorded[i];
    }
    EXPECT_EQ(first_large, std::size_t{1} << 20);
}

TEST(Limits, AnEightMebibyteTextInAWrongField) {
    // Control characters, which escape to six bytes each.
    std::string escaped_text = R"({"op":"select","id":")";
    for (std::size_t i = 0; i < (8u << 20) / 6; ++i) escaped_text += "\\u001f";
    escaped_text += "\"}";
    Decoded<Command> from_text = decode_command_text(escaped_text);
    ASSERT_FALSE(from_text);
    EXPECT_LT(from_text.error().to_string().size(), 2048u);
    EXPECT_TRUE(from_text.error().message.starts_with("invalid type: string \"\\u001f"));
    EXPECT_TRUE(from_text.error().message.ends_with("\xE2\x80\xA6\", expected u64"));
    vorlin_json::value::Object request{{"op", "select"}};
    request.push_back("id", std::string(8u << 20, 'a'));
    Decoded<Command> c = decode_command(Value(std::move(request)));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().message, "invalid type: string \"" + std::string(1024, 'a') + "\xE2\x80\xA6\", expected u64");
    // So does an unknown key of that size.
    Decoded<Command> key = decode_command_text(R"({"op":"fit",")" + std::string(8u << 20, 'k') + R"(":1})");
    ASSERT_FALSE(key);
    EXPECT_LT(key.error().message.size(), 2048u);
}

}  // namespace
}  // namespace vorlin_control::session
