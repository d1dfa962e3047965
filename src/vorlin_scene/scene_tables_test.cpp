// The scene's flat id tables against ordinary maps, over random operation sequences.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_tables.hpp"

namespace vorlin_scene::scene {
namespace {

TEST(IdTable, MatchesAMapUnderInsertsAssignsAndErases) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({7})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        IdTable<std::uint32_t> table;
        std::map<std::uint64_t, std::uint32_t> model;
        for (int step = 0; step < 20000; ++step) {
            // Small ids collide in probe runs often; a few huge ids test the hash spread.
            const std::uint64_t id = random() % 7 == 0 ? random() | 1 : 1 + random() % 600;
            const auto value = static_cast<std::uint32_t>(random());
            switch (random() % 4) {
            case 0:
                EXPECT_EQ(table.insert(id, value), model.try_emplace(id, value).second);
                break;
            case 1: {
                const bool fresh = !model.contains(id);
                model[id] = value;
                EXPECT_EQ(table.assign(id, value), fresh);
                break;
            }
            default:
                EXPECT_EQ(table.erase(id), model.erase(id) == 1);
                break;
            }
            ASSERT_EQ(table.size(), model.size()) << "step " << step;
        }
        for (const auto& [id, value] : model) {
            ASSERT_NE(table.find(id), nullptr);
            EXPECT_EQ(*table.find(id), value);
        }
        std::size_t seen = 0;
        table.for_each([&](std::uint64_t id, std::uint32_t value) {
            ++seen;
            EXPECT_EQ(model.at(id), value);
        });
        EXPECT_EQ(seen, model.size());
        EXPECT_EQ(table.find(0), nullptr);
        EXPECT_FALSE(table.contains(~std::uint64_t{0} - 5));
    }
}

TEST(IdTable, EqualityIgnoresSlotLayout) {
    IdTable<std::uint32_t> a, b;
    for (std::uint64_t id = 1; id <= 100; ++id) a.insert(id, static_cast<std::uint32_t>(id * 3));
    b.reserve(1000);  // another capacity, so other slots
    for (std::uint64_t id = 100; id >= 1; --id) b.insert(id, static_cast<std::uint32_t>(id * 3));
    EXPECT_EQ(a, b);
    b.assign(50, 0);
    EXPECT_FALSE(a == b);
}

TEST(ChildLists, MatchesAMapOfListsAndCompacts) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({11})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        ChildLists lists;
        std::map<std::uint64_t, std::vector<std::uint64_t>> model;
        for (int step = 0; step < 5000; ++step) {
            const std::uint64_t parent = 1 + random() % 40;
            if (random() % 5 == 0) {
                lists.erase(parent);
                model.erase(parent);
            } else if (random() % 3 == 0 && model.contains(parent)) {
                // Grow the stored list from itself (the input aliases the pool).
                const auto current = lists.get(parent);
                std::vector<std::uint64_t> grown(current.begin(), current.end());
                grown.push_back(random());
                lists.set(parent, lists.get(parent));  // same list in place
                lists.set(parent, grown);
                model[parent] = grown;
            } else {
                std::vector<std::uint64_t> children(random() % 30);
                for (auto& c : children) c = 1000 + random() % 5000;
                lists.set(parent, children);
                if (children.empty()) model.erase(parent);
                else model[parent] = children;
            }
            ASSERT_EQ(lists.size(), model.size()) << "step " << step;
        }
        for (const auto& [parent, children] : model) {
            const auto stored = lists.get(parent);
            EXPECT_EQ(std::vector<std::uint64_t>(stored.begin(), stored.end()), children);
        }
        EXPECT_TRUE(lists.get(999).empty());
        ChildLists rebuilt;
        for (const auto& [parent, children] : model) rebuilt.set(parent, children);
        EXPECT_EQ(lists, rebuilt);
    }
}

}  // namespace
}  // namespace vorlin_scene::scene
