// Tests of scene deltas: composition against replayed node lists, and the rebuild of earlier lists.
#include "vorlin_scene/history.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scene::history {
namespace {

using vorlin_foundation::ErrorKind;

Node make_node(NodeId id, std::uint32_t color = 0xff000000u, double x = 0.0) {
    node::NodeSpec spec;
    spec.id = id;
    spec.local_bounds = {x, 0.0, x + 10.0, 10.0};
    spec.color = color;
    auto made = Node::create(spec);
    EXPECT_TRUE(made.has_value());
    return *made;
}

PlacedNode placed(NodeId id, std::size_t index, std::uint32_t color = 0xff000000u) {
    return PlacedNode{make_node(id, color), index};
}

std::vector<Node> list_of(std::initializer_list<NodeId> ids) {
    std::vector<Node> out;
    for (const NodeId id : ids) out.push_back(make_node(id));
    return out;
}

std::vector<NodeId> ids_of(const std::vector<Node>& nodes) {
    std::vector<NodeId> out;
    for (const Node& n : nodes) out.push_back(n.id());
    return out;
}

// The delta from `from` to `to` over the ids in `touched`, ascending by id.
SceneDelta diff(const std::vector<Node>& from, const std::vector<Node>& to, const std::set<NodeId>& touched) {
    std::map<NodeId, PlacedNode> b;
    std::map<NodeId, PlacedNode> a;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (touched.count(from[i].id())) b.emplace(from[i].id(), PlacedNode{from[i], i});
    }
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (touched.count(to[i].id())) a.emplace(to[i].id(), PlacedNode{to[i], i});
    }
    SceneDelta d;
    for (auto& [id, record] : b) d.before.push_back(record);
    for (auto& [id, record] : a) d.after.push_back(record);
    return d;
}

std::set<NodeId> ids_in(const SceneDelta& d) {
    std::set<NodeId> out;
    for (const auto* list : {&d.before, &d.after}) {
        for (const PlacedNode& p : *list) out.insert(p.node.id());
    }
    return out;
}

// Applies a delta forwards to the list before it: the touched nodes leave, the after records
// land at their positions, untouched nodes keep their order.
std::vector<Node> apply_forward(const SceneDelta& d, const std::vector<Node>& from) {
    const auto touched = ids_in(d);
    std::vector<Node> kept;
    for (const Node& n : from) {
        if (!touched.count(n.id())) kept.push_back(n);
    }
    auto records = d.after;
    std::sort(records.begin(), records.end(), [](const PlacedNode& x, const PlacedNode& y) { return x.index < y.index; });
    for (const PlacedNode& p : records) kept.insert(kept.begin() + static_cast<long>(p.index), p.node);
    return kept;
}

TEST(SceneDelta, EmptyOnEitherSideGivesTheOtherUnchanged) {
    // Pairwise equal lists in a non-ascending order: no normalisation on these paths.
    const SceneDelta a{{placed(9, 4), placed(2, 0)}, {placed(9, 4), placed(2, 0)}};
    const SceneDelta empty;
    EXPECT_EQ(a.then(empty), a);
    EXPECT_EQ(empty.then(a), a);
    EXPECT_TRUE(empty.then(empty).empty());
}

TEST(SceneDelta, ComposedCases) {
    struct Case {
        const char* name;
        SceneDelta first;
        SceneDelta next;
        SceneDelta expected;
    };
    const Case cases[] = {
        {"a move and the move back cancel",
         {{placed(1, 0)}, {placed(1, 3)}},
         {{placed(1, 3)}, {placed(1, 0)}},
         {}},
        {"an insert then its removal leaves the node in neither list",
         {{placed(1, 2)}, {placed(1, 2, 0xff0000ffu), placed(7, 0)}},
         {{placed(7, 0)}, {}},
         {{placed(1, 2)}, {placed(1, 1, 0xff0000ffu)}}},
        {"a removal, then another node inserted",
         {{placed(4, 1)}, {}},
         {{}, {placed(5, 3)}},
         {{placed(4, 1)}, {placed(5, 3)}}},
        {"a node untouched first, moved next: its index is carried back past two insertions",
         {{}, {placed(10, 0), placed(11, 1)}},
         {{placed(3, 5)}, {placed(3, 0)}},
         {{placed(3, 3)}, {placed(3, 0), placed(10, 1), placed(11, 2)}}},
        {"a node altered first, untouched next: its index is carried forward past a removal and an insertion",
         {{placed(6, 4)}, {placed(6, 4, 0xff00ff00u)}},
         {{placed(2, 1)}, {placed(8, 6)}},
         {{placed(2, 1), placed(6, 4)}, {placed(6, 3, 0xff00ff00u), placed(8, 6)}}},
        {"a colour changed and changed back at another index is not cancelled",
         {{placed(1, 0)}, {placed(1, 0, 0xffffffffu)}},
         {{placed(1, 0, 0xffffffffu)}, {placed(1, 1)}},
         {{placed(1, 0)}, {placed(1, 1)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.first.then(c.next), c.expected);
    }
}

TEST(SceneDelta, RevertRestoresTheEarlierList) {
    // Before: 1 2 3 4 5 6. The change removed 2, moved 5 to the front, inserted 9 after 3.
    const std::vector<Node> before_list = list_of({1, 2, 3, 4, 5, 6});
    const std::vector<Node> after_list = list_of({5, 1, 3, 9, 4, 6});
    const SceneDelta d = diff(before_list, after_list, {2, 5, 9});
    auto reverted = d.revert(std::span<const Node>(after_list));
    ASSERT_TRUE(reverted.has_value());
    EXPECT_EQ(*reverted, before_list);
    EXPECT_EQ(apply_forward(d, before_list), after_list);
}

TEST(SceneDelta, RevertRefusesWhatItCannotRebuild) {
    const std::vector<Node> after_list = list_of({1, 2, 3});
    struct Case {
        const char* name;
        SceneDelta delta;
        bool has_list;
    };
    const Case cases[] = {
        {"a snapshot that carries only a mark", {{placed(4, 0)}, {}}, false},
        {"a before index past the end", {{placed(4, 4)}, {}}, true},
        {"a later before index past the end", {{placed(4, 0), placed(5, 5)}, {placed(4, 1)}}, true},
        {"two records at one position, the second past the end", {{placed(4, 3), placed(5, 3), placed(6, 6)}, {}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            c.has_list ? c.delta.revert(std::span<const Node>(after_list)) : c.delta.revert(std::nullopt);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ErrorKind::StaleRevision);
    }
    EXPECT_EQ(ids_of(after_list), (std::vector<NodeId>{1, 2, 3}));
}

TEST(SceneDelta, RevertWithTwoRecordsAtOnePositionInsertsOneByOne) {
    const std::vector<Node> after_list = list_of({1, 2});
    const SceneDelta d{{placed(7, 1), placed(8, 1)}, {}};
    auto reverted = d.revert(std::span<const Node>(after_list));
    ASSERT_TRUE(reverted.has_value());
    EXPECT_EQ(ids_of(*reverted), (std::vector<NodeId>{1, 8, 7, 2}));
}

// One random edit of a list: removals, in-place alterations, moves, new nodes and touches that
// change nothing. Untouched nodes keep their relative order.
struct Edit {
    std::vector<Node> result;
    std::set<NodeId> touched;
};

Edit random_edit(std::mt19937_64& rng, const std::vector<Node>& from, NodeId& next_id) {
    Edit edit;
    std::vector<Node> rest;
    std::vector<Node> to_place;
    std::uniform_int_distribution<int> roll(0, 99);
    for (const Node& n : from) {
        const int r = roll(rng);
        if (r < 8) {
            edit.touched.insert(n.id());  // removed
        } else if (r < 14) {
            edit.touched.insert(n.id());  // moved
            to_place.push_back(n);
        } else if (r < 20) {
            edit.touched.insert(n.id());  // altered in place
            rest.push_back(make_node(n.id(), n.color() + 1));
        } else {
            if (r < 24) edit.touched.insert(n.id());  // touched, unchanged
            rest.push_back(n);
        }
    }
    const int fresh = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < fresh; ++i) {
        edit.touched.insert(next_id);
        to_place.push_back(make_node(next_id++));
    }
    for (const Node& n : to_place) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, rest.size())(rng);
        rest.insert(rest.begin() + static_cast<long>(at), n);
    }
    edit.result = std::move(rest);
    return edit;
}

TEST(SceneDelta, ComposedChainsEqualReplayedNodeLists) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({0x5eed2101})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        for (int chain = 0; chain < 200; ++chain) {
            SCOPED_TRACE(fmt::format("chain {}", chain));
            NodeId next_id = 1;
            std::vector<Node> start;
            const int size = std::uniform_int_distribution<int>(0, 14)(rng);
            for (int i = 0; i < size; ++i) start.push_back(make_node(next_id++));

            std::vector<Node> current = start;
            SceneDelta composed;  // by `then`
            SceneDelta replayed;  // by diffing the start list against the current one
            const int steps = std::uniform_int_distribution<int>(1, 6)(rng);
            for (int step = 0; step < steps; ++step) {
                SCOPED_TRACE(fmt::format("step {}", step));
                Edit edit = random_edit(rng, current, next_id);
                const SceneDelta delta = diff(current, edit.result, edit.touched);
                ASSERT_EQ(apply_forward(delta, current), edit.result);

                composed = composed.then(delta);
                if (replayed.empty()) {
                    replayed = delta;
                } else if (!delta.empty()) {
                    auto ids = ids_in(replayed);
                    ids.merge(ids_in(delta));
                    replayed = diff(start, edit.result, ids);
                    if (replayed.before == replayed.after) replayed = SceneDelta{};
                }
                current = std::move(edit.result);

                ASSERT_EQ(composed, replayed);
                auto back = composed.revert(std::span<const Node>(current));
                ASSERT_TRUE(back.has_value());
                ASSERT_EQ(*back, start);
                ASSERT_EQ(apply_forward(composed, start), current);
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_scene::history
