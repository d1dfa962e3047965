// JSON values: number kinds and getters, object member rules, pointer lookup and equality.
#include "vorlin_json/value.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace vorlin_json::value {
namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

TEST(Number, KindsFollowSignAndIntegrality) {
    EXPECT_EQ(Number::from_i64(5).kind(), NumberKind::U64);  // only negatives are i64
    EXPECT_EQ(Number::from_i64(0).kind(), NumberKind::U64);
    EXPECT_EQ(Number::from_i64(-5).kind(), NumberKind::I64);
    EXPECT_EQ(Number::from_f64(2.0).kind(), NumberKind::F64);
    EXPECT_EQ(Value(std::int8_t{-3}).as_number()->kind(), NumberKind::I64);
    EXPECT_EQ(Value(7).as_number()->kind(), NumberKind::U64);
    EXPECT_EQ(Value(7u).as_number()->kind(), NumberKind::U64);
    EXPECT_EQ(Value(2.0).as_number()->kind(), NumberKind::F64);
    EXPECT_EQ(Value(2.5f).as_number()->kind(), NumberKind::F64);
}

TEST(Number, IntegerGettersNeverConvertFloatingPoint) {
    struct Case {
        const char* name;
        Number n;
        std::optional<std::uint64_t> u64;
        std::optional<std::int64_t> i64;
        double f64;
    };
    const Case cases[] = {
        {"zero", Number::from_u64(0), 0, 0, 0.0},
        {"u64 max", Number::from_u64(u64_max), u64_max, std::nullopt, 18446744073709551616.0},
        {"i64 max", Number::from_u64(i64_max), i64_max, i64_max, 9223372036854775808.0},
        {"i64 min", Number::from_i64(i64_min), std::nullopt, i64_min, -9223372036854775808.0},
        {"beyond 2^53 rounds to nearest", Number::from_u64(9007199254740993u), 9007199254740993u,
         9007199254740993, 9007199254740992.0},
        {"whole float", Number::from_f64(1.0), std::nullopt, std::nullopt, 1.0},
        {"negative zero", Number::from_f64(-0.0), std::nullopt, std::nullopt, -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.n.as_u64(), c.u64);
        EXPECT_EQ(c.n.as_i64(), c.i64);
        EXPECT_EQ(c.n.as_f64(), c.f64);
        EXPECT_EQ(c.n.is_integer(), c.n.kind() != NumberKind::F64);
    }
}

TEST(Number, EqualityNeedsTheSameKind) {
    EXPECT_EQ(Number::from_u64(1), Number::from_i64(1));
    EXPECT_NE(Number::from_u64(1), Number::from_f64(1.0));
    EXPECT_NE(Number::from_i64(-1), Number::from_f64(-1.0));
    EXPECT_NE(Number::from_f64(std::nan("")), Number::from_f64(std::nan("")));
}

TEST(Value, ConstructorsGiveTheirKinds) {
    EXPECT_EQ(Value().kind(), Kind::Null);
    EXPECT_EQ(Value(nullptr).kind(), Kind::Null);
    EXPECT_EQ(Value(false).kind(), Kind::Bool);
    EXPECT_EQ(Value("text").kind(), Kind::String);  // not converted to bool
    EXPECT_EQ(Value(std::string_view("v")).kind(), Kind::String);
    EXPECT_EQ(Value(Array{1, "a"}).kind(), Kind::Array);
    EXPECT_EQ(Value(Object{{"a", 1}}).kind(), Kind::Object);
}

TEST(Value, TypedGettersAnswerOnlyTheirKind) {
    Value s("5");
    EXPECT_FALSE(s.as_u64());
    EXPECT_FALSE(s.as_f64());
    EXPECT_FALSE(s.as_bool());
    ASSERT_NE(s.as_string(), nullptr);
    EXPECT_EQ(*s.as_string(), "5");

    Value b(true);
    EXPECT_EQ(b.as_bool(), true);
    EXPECT_FALSE(b.as_u64());
    EXPECT_EQ(b.as_string(), nullptr);

    Value neg(-2);
    EXPECT_FALSE(neg.as_u64());
    EXPECT_EQ(neg.as_i64(), -2);
    EXPECT_EQ(neg.as_f64(), -2.0);

    Value null;
    EXPECT_EQ(null.as_array(), nullptr);
    EXPECT_EQ(null.as_object(), nullptr);
    EXPECT_EQ(null.find("a"), nullptr);
    EXPECT_EQ(null.at(0), nullptr);
}

TEST(Object, RepeatedKeysAreKeptAndLookupGivesTheFirst) {
    Object o{{"a", 1}, {"b", 2}, {"a", 3}};
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o.find("a")->as_u64(), 1u);
    EXPECT_EQ(o.count("a"), 2u);
    EXPECT_EQ(o.count("c"), 0u);
    EXPECT_FALSE(o.contains("c"));

    o.push_back("b", 4);
    EXPECT_EQ(o.size(), 4u);
    EXPECT_EQ(o[3].key, "b");
}

TEST(Object, InsertReplacesInPlaceOrAppends) {
    Object o{{"z", 1}, {"a", 2}};
    o.insert("z", "new");
    o.insert("m", 3);
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].key, "z");
    EXPECT_EQ(*o[0].value.as_string(), "new");
    EXPECT_EQ(o[2].key, "m");

    // With a repeated key the first member is the one replaced.
    Object r{{"k", 1}, {"k", 2}};
    r.insert("k", 9);
    EXPECT_EQ(r[0].value.as_u64(), 9u);
    EXPECT_EQ(r[1].value.as_u64(), 2u);
}

TEST(Object, RemoveTakesEveryMemberWithTheKeyAndKeepsOrder) {
    Object o{{"a", 1}, {"orrel", 2}, {"b", 3}, {"orrel", 4}, {"c", 5}};
    EXPECT_EQ(o.remove("orrel"), 2u);
    EXPECT_EQ(o.remove("missing"), 0u);
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].key, "a");
    EXPECT_EQ(o[1].key, "b");
    EXPECT_EQ(o[2].key, "c");
}

TEST(Value, PointerWalksKeysAndIndices) {
    Value doc(Object{
        {"error", Object{{"message", "boom"}}},
        {"list", Array{10, 20, Object{{"x", true}}}},
        {"a/b", 1},
        {"m~n", 2},
        {"", 3},
        {"dup", 4},
        {"dup", 5},
        {"7", "seven"},
    });
    struct Case {
        const char* pointer;
        std::optional<Value> expected;  // nothing: no such value
    };
    const Case cases[] = {
        {"", doc},
        {"/error/message", Value("boom")},
        {"/list/0", Value(10)},
        {"/list/2/x", Value(true)},
        {"/a~1b", Value(1)},
        {"/m~0n", Value(2)},
        {"/", Value(3)},
        {"/dup", Value(4)},
        {"/7", Value("seven")},  // digits name a key in an object
        {"/list/3", std::nullopt},
        {"/list/01", std::nullopt},  // leading zero
        {"/list/-", std::nullopt},
        {"/list/-1", std::nullopt},
        {"/list/99999999999999999999999", std::nullopt},
        {"/error/message/x", std::nullopt},
        {"error", std::nullopt},  // no leading slash
        {"/m~2n", std::nullopt},  // "~" must be followed by 0 or 1
        {"/a~", std::nullopt},
        {"/missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        const Value* found = doc.pointer(c.pointer);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, *c.expected);
        }
    }
    // The mutable form reaches the same value.
    *doc.pointer("/list/1") = "changed";
    EXPECT_EQ(*doc.find("list")->at(1)->as_string(), "changed");
}

TEST(Value, EqualityIsOrderAndKindSensitive) {
    Value a(Object{{"x", 1}, {"y", Array{1.5, "s", nullptr}}});
    Value b = a;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Value(Object{{"y", Array{1.5, "s", nullptr}}, {"x", 1}}));
    EXPECT_NE(a, Value(Object{{"x", 1.0}, {"y", Array{1.5, "s", nullptr}}}));
    EXPECT_NE(Value(Object{{"x", 1}}), Value(Object{{"x", 1}, {"x", 1}}));
    EXPECT_NE(Value(0), Value(false));
    EXPECT_NE(Value(""), Value(nullptr));
    EXPECT_NE(Value(Array{}), Value(Object{}));
}

// Values hold their contents in a tagged union: copies must be deep, moves must carry every kind,
// and assigning a value a part of itself must not read what the assignment has already dropped.
TEST(Value, CopiesMovesAndAssignmentsFromItsOwnParts) {
    const Value kinds[] = {Value(), Value(true), Value(-3), Value(2.5), Value("a string too long for inline storage"),
                           Value(Array{1, "x", Array{}}), Value(Object{{"k", Object{{"n", nullptr}}}})};
    for (const Value& original : kinds) {
        SCOPED_TRACE(static_cast<int>(original.kind()));
        Value copy = original;
        EXPECT_EQ(copy, original);
        Value moved = std::move(copy);
        EXPECT_EQ(moved, original);
        for (const Value& other : kinds) {
            Value target = other;
            target = original;
            EXPECT_EQ(target, original);
            Value source = original;
            target = other;
            target = std::move(source);
            EXPECT_EQ(target, original);
        }
    }
    // A deep copy: changing the copy leaves the original as it was.
    Value doc(Object{{"list", Array{"a", "b"}}});
    Value copy = doc;
    *copy.pointer("/list/0") = "changed";
    EXPECT_EQ(*doc.pointer("/list/0")->as_string(), "a");

    // An element taking its container's place, by copy and by move.
    Value nested(Array{Array{"inner value long enough to live on the heap"}, 1});
    nested = *nested.at(0);
    EXPECT_EQ(nested, Value(Array{"inner value long enough to live on the heap"}));
    nested = std::move(*nested.at(0));
    EXPECT_EQ(nested, Value("inner value long enough to live on the heap"));
    Value member(Object{{"m", Object{{"deep", Array{1, 2}}}}});
    member = std::move(*member.pointer("/m/deep"));
    EXPECT_EQ(member, Value(Array{1, 2}));
    Value self("kept");
    Value& alias = self;
    self = alias;
    EXPECT_EQ(self, Value("kept"));
}

}  // namespace
}  // namespace vorlin_json::value
