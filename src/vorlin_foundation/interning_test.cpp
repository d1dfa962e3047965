// Interning tables: equal values share the smallest id, colliding hashes stay apart, ids from stored pairs.
#include "vorlin_foundation/interning.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using vorlin_foundation::ErrorKind;

// Every value collides, so interning must tell values apart by equality alone.
struct CollidingHash {
    std::uint64_t operator()(const std::string&) const { return 7; }
};
using Table = vorlin_foundation::interning::InternTable<std::string, CollidingHash>;

std::shared_ptr<const std::string> shared(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

TEST(InternTable, CollidingValuesStayApartAndEqualOnesShareTheSmallestId) {
    // Stored pairs may hold one value twice; interning answers with the smaller id.
    auto table = Table::from_pairs({{9, shared("a")}, {4, shared("b")}, {2, shared("a")}});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->next_id(), 10u);
    EXPECT_EQ(table->intern(shared("a")), 2u);
    EXPECT_EQ(table->intern(shared("b")), 4u);
    EXPECT_EQ(table->intern(shared("c")), 10u);
    EXPECT_EQ(table->intern(shared("c")), 10u);
    EXPECT_EQ(table->next_id(), 11u);
    EXPECT_EQ(table->size(), 4u);
    EXPECT_EQ(*table->get(10), "c");
    EXPECT_EQ(table->get(3), nullptr);
}

TEST(InternTable, StoredPairsAreCheckedAndSetTheCounter) {
    EXPECT_EQ(Table::from_pairs({{1, shared("a")}, {1, shared("b")}}).error(), ErrorKind::DuplicateId);
    EXPECT_EQ(Table::from_pairs({{1, nullptr}}).error(), ErrorKind::InvalidDocument);
    EXPECT_EQ(Table::from_pairs({})->next_id(), 0u);

    // At the top of the id range the counter stays put, and a new value has nowhere to go.
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    auto full = Table::from_pairs({{top, shared("a")}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->next_id(), top);
    EXPECT_EQ(full->intern(shared("a")), top);
    EXPECT_EQ(full->intern(shared("b")).error(), ErrorKind::Capacity);
    EXPECT_EQ(full->size(), 1u);
}

TEST(InternTable, EqualityComparesIdsValuesAndCounter) {
    auto a = *Table::from_pairs({{1, shared("x")}, {3, shared("y")}});
    auto b = *Table::from_pairs({{3, shared("y")}, {1, shared("x")}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.intern(shared("z")), 4u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.intern(shared("z")), 4u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, *Table::from_pairs({{1, shared("x")}, {3, shared("other")}}));
}

}  // namespace
