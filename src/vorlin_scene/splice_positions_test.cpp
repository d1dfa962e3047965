// Splice positions: translation between old and new positions by binary search and by full
// tables, and the splicing of one table in place.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_splice.hpp"

namespace vorlin_scene::scene::splice {
namespace {

// Every answer of a map, position by position: old to new, new to old, inserted records.
struct Answers {
    std::vector<std::optional<std::size_t>> to_new;
    std::vector<std::optional<std::size_t>> record;
    std::vector<std::size_t> to_old;  // for surviving new positions
    friend bool operator==(const Answers&, const Answers&) = default;
};

Answers answers(const PositionMap& map) {
    Answers a;
    for (std::size_t o = 0; o < map.old_count(); ++o) a.to_new.push_back(map.to_new(o));
    for (std::size_t n = 0; n < map.new_count(); ++n) {
        a.record.push_back(map.inserted_record(n));
        if (!a.record.back()) a.to_old.push_back(map.to_old(n));
    }
    return a;
}

TEST(PositionMap, TranslatesBothWaysWithAndWithoutTables) {
    // Removed {2, 5} of eight, records at new positions {0, 4}.
    const std::vector<std::size_t> removed{2, 5};
    const std::vector<std::size_t> inserted{0, 4};
    const PositionMap map(removed, inserted, 8);
    EXPECT_FALSE(map.has_tables());
    const std::vector<std::pair<std::size_t, std::size_t>> moves{{0, 1}, {1, 2}, {3, 3}, {4, 5}, {6, 6}, {7, 7}};
    for (const auto& [old, now] : moves) {
        SCOPED_TRACE(old);
        EXPECT_EQ(map.to_new(old), now);
        EXPECT_EQ(map.to_old(now), old);
    }
    EXPECT_EQ(map.to_new(2), std::nullopt);
    EXPECT_EQ(map.to_new(5), std::nullopt);
    EXPECT_EQ(map.inserted_record(0), 0u);
    EXPECT_EQ(map.inserted_record(4), 1u);
    EXPECT_EQ(map.inserted_record(3), std::nullopt);
    EXPECT_TRUE(map.is_removed(5));
    EXPECT_FALSE(map.is_removed(4));
}

TEST(PositionMap, TablesGiveTheSameAnswersAsBinarySearch) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({12})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        // Large edits build tables; the same edit is translated by search when the page is large.
        std::mt19937_64 rng(seed.value);
        for (const std::size_t old_count : {2'000u, 5'000u}) {
            SCOPED_TRACE(old_count);
            std::vector<std::size_t> removed, inserted;
            for (std::size_t o = 0; o < old_count; ++o)
                if (rng() % 3 == 0) removed.push_back(o);
            const std::size_t new_count = old_count - removed.size() + 700;
            std::vector<std::size_t> all(new_count);
            std::iota(all.begin(), all.end(), 0);
            std::shuffle(all.begin(), all.end(), rng);
            inserted.assign(all.begin(), all.begin() + 700);
            std::sort(inserted.begin(), inserted.end());
            const PositionMap tables(removed, inserted, old_count);
            EXPECT_TRUE(tables.has_tables());
            // Searching: the same positions against a page large enough to stay under the threshold.
            const PositionMap search(removed, inserted, old_count * 64);
            EXPECT_FALSE(search.has_tables());
            const Answers a = answers(tables);
            Answers b = answers(search);
            b.to_new.resize(old_count);
            b.record.resize(new_count);
            b.to_old.resize(a.to_old.size());
            EXPECT_EQ(a, b);
        }
    }
}

TEST(PositionMap, TablesNeedBothAThousandChangesAndAThirtySecondOfThePage) {
    const std::vector<std::size_t> none;
    std::vector<std::size_t> many(1'024);
    std::iota(many.begin(), many.end(), 0);
    EXPECT_TRUE(PositionMap(many, none, 32 * 1'024).has_tables());
    EXPECT_FALSE(PositionMap(many, none, 32 * 1'024 + 32).has_tables());
    std::vector<std::size_t> fewer(many.begin(), many.end() - 1);
    EXPECT_FALSE(PositionMap(fewer, none, 2'000).has_tables());
}

TEST(SpliceVec, SplicesInPlace) {
    struct Case {
        const char* name;
        std::vector<int> table;
        std::vector<std::size_t> removed;
        std::vector<std::size_t> inserted;  // values 100, 101, ... in order
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"nothing", {1, 2, 3}, {}, {}, {1, 2, 3}},
        {"appended at the end", {1, 2, 3}, {}, {3, 4}, {1, 2, 3, 100, 101}},
        {"removed only", {1, 2, 3, 4, 5}, {0, 2, 4}, {}, {2, 4}},
        {"everything replaced", {1, 2}, {0, 1}, {0, 1, 2}, {100, 101, 102}},
        {"inserted at the front", {1, 2, 3}, {}, {0}, {100, 1, 2, 3}},
        {"as many out as in, the tail stays", {1, 2, 3, 4, 5, 6}, {1, 2}, {0, 3}, {100, 1, 4, 101, 5, 6}},
        {"a move towards the end", {1, 2, 3, 4, 5}, {0}, {3}, {2, 3, 4, 100, 5}},
        {"more out than in", {1, 2, 3, 4, 5}, {0, 1, 3}, {2}, {3, 5, 100}},
        {"more in than out, a tail behind", {1, 2, 3, 4, 5, 6}, {1}, {1, 2}, {1, 100, 101, 3, 4, 5, 6}},
        {"more out than in, a tail behind", {1, 2, 3, 4, 5, 6}, {1, 2}, {1}, {1, 100, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> table = c.table;
        splice_vec(table, c.removed, c.inserted, [](std::size_t k) { return 100 + static_cast<int>(k); }, -1);
        EXPECT_EQ(table, c.expected);
        // The placeholder form leaves the placeholder where values would go.
        std::vector<int> placed = c.table;
        splice_vec(placed, c.removed, c.inserted, -1);
        std::vector<int> expected = c.expected;
        for (const std::size_t p : c.inserted) expected[p] = -1;
        EXPECT_EQ(placed, expected);
    }
}

}  // namespace
}  // namespace vorlin_scene::scene::splice
