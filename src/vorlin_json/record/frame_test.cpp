// The frame's value-side helpers: collapsing repeated keys, and the nesting check that matches
// the reader's limit.
#include "vorlin_json/record/frame.hpp"

#include <string>

#include <gtest/gtest.h>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_json::record {
namespace {

using value::Value;

Value parse_json(std::string_view text) {
    auto v = reader::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? std::move(*v) : Value();
}

TEST(Collapse, RepeatedKeysKeepTheirFirstPlaceAndLastValueAtEveryDepth) {
    Value v = parse_json(R"({"op":"undo","a":[{"k":1,"j":0,"k":2}],"op":"redo","b":{"x":{"y":1,"y":[{"z":1,"z":3}]}}})");
    collapse_repeated_keys(v);
    EXPECT_EQ(writer::to_compact(v), R"({"op":"redo","a":[{"k":2,"j":0}],"b":{"x":{"y":[{"z":3}]}}})");
}

TEST(Collapse, DeepValuesCostNoStack) {
    Value v = value::Object{{"k", 1}, {"k", 2}};
    auto wrap = [](Value inner) {
        value::Array a;
        a.push_back(std::move(inner));
        return Value(std::move(a));
    };
    for (int i = 0; i < 50000; ++i) v = wrap(std::move(v));
    collapse_repeated_keys(v);
    const Value* inner = &v;
    while (const value::Array* a = inner->as_array()) inner = &(*a)[0];
    EXPECT_EQ(writer::to_compact(*inner), R"({"k":2})");
    // Taken apart level by level: the value's own destructor recurses per level.
    while (value::Array* a = v.as_array()) {
        Value next = std::move((*a)[0]);
        v = std::move(next);
    }
}

TEST(Nesting, TheValueRoadRefusesWhatTheReaderRefuses) {
    for (std::size_t depth : {1u, 2u, 127u, 128u, 129u}) {
        SCOPED_TRACE(depth);
        std::string text = std::string(depth, '[') + std::string(depth, ']');
        const bool read = reader::parse(text).has_value();
        Value v = Value(value::Array{});
        for (std::size_t i = 1; i < depth; ++i) v = value::Array{std::move(v)};
        EXPECT_EQ(nests_too_deep(v), !read);
        Value in_object = value::Object{{"k", std::move(v)}};
        const bool read_in_object = reader::parse("{\"k\":" + text + "}").has_value();
        EXPECT_EQ(nests_too_deep(in_object), !read_in_object);
    }
    EXPECT_FALSE(nests_too_deep(Value(5)));
}

}  // namespace
}  // namespace vorlin_json::record
