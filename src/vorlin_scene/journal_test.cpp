// Tests of the change journal: entries, parent records, trimming, letting go, marks and walks.
// Every recording here runs with the journal self-check on.
#include "vorlin_scene/journal.hpp"

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scene::journal {
namespace {

// Turns the self-check on before the first recording of this binary reads it.
[[maybe_unused]] const bool check_switched_on = [] {
    vorlin_foundation::env::set_lookup([](std::string_view name) -> std::optional<std::string> {
        if (name == "VORLIN_JOURNAL_CHECK") return std::string();
        return std::nullopt;
    });
    return true;
}();

ChangeStamp stamp(std::uint64_t v) { return ChangeStamp{v}; }

Node make_node(NodeId id, std::optional<NodeId> parent = std::nullopt, double tx = 0.0) {
    node::NodeSpec spec;
    spec.id = id;
    spec.parent = parent;
    spec.kind = node::NodeKind::Frame;
    spec.local_bounds = {0.0, 0.0, 10.0, 10.0};
    spec.transform = Affine::translate(tx, 0.0);
    auto made = Node::create(spec);
    EXPECT_TRUE(made.has_value());
    return *made;
}

PlacedNode placed(NodeId id, std::size_t index, std::optional<NodeId> parent = std::nullopt) {
    return {make_node(id, parent), index};
}

// A nodes-form delta of `n` records on each side.
SceneDelta big_delta(std::size_t n) {
    SceneDelta d;
    const PlacedNode p = placed(1, 0);
    d.before.assign(n, p);
    d.after.assign(n, p);
    return d;
}

std::vector<NodeId> ids_from(NodeId first, std::size_t count) {
    std::vector<NodeId> ids(count);
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// The recorded totals equal the sums over the entries, and consecutive entries follow on.
void expect_totals_hold(const Journal& j) {
    std::size_t ids = 0;
    std::size_t stored = 0;
    for (const Changed& e : j.entries()) {
        ids += e.ids->size() + (e.parents ? e.parents->size() : 0);
        stored += e.delta ? e.delta->size() : 0;
    }
    EXPECT_EQ(j.id_total(), ids);
    EXPECT_EQ(j.stored_total(), stored);
    for (std::size_t i = 0; i < j.released() && i < j.entries().size(); ++i) {
        EXPECT_EQ(j.entries()[i].delta, nullptr) << "entry " << i << " before the released index holds a delta";
    }
}

TEST(Journal, ACommitWithoutDeltaRecordsItsIdsOnly) {
    Journal j;
    Marks marks;
    j.record(stamp(1), stamp(2), {5, 3, 5}, std::nullopt, marks);
    ASSERT_EQ(j.entries().size(), 1u);
    const Changed& e = j.entries().front();
    EXPECT_EQ(*e.ids, (std::vector<NodeId>{5, 3, 5}));
    EXPECT_EQ(e.from, stamp(1));
    EXPECT_EQ(e.to, stamp(2));
    EXPECT_EQ(e.parents, nullptr);
    EXPECT_EQ(e.delta, nullptr);
    EXPECT_EQ(j.id_total(), 3u);
    EXPECT_EQ(j.stored_total(), 0u);
}

TEST(Journal, ParentRecordsOfNodesFormDeltas) {
    using L = ParentLink;
    struct Case {
        const char* name;
        SceneDelta delta;
        std::vector<Parents> expected;
    };
    const Case cases[] = {
        {"same ids in ascending order: per index",
         {{placed(2, 0), placed(7, 3, 2)}, {placed(2, 1, 9), placed(7, 3, 2)}},
         {{2, L::root(), L::parent(9)}, {7, L::parent(2), L::parent(2)}}},
        {"an insertion: merged by id with absent sides",
         {{placed(8, 1, 4)}, {placed(8, 2, 4), placed(3, 0)}},
         {{3, L::absent(), L::root()}, {8, L::parent(4), L::parent(4)}}},
        {"the same ids out of order are merged and sorted",
         {{placed(7, 0), placed(2, 1)}, {placed(7, 1), placed(2, 0, 7)}},
         {{2, L::root(), L::parent(7)}, {7, L::root(), L::root()}}},
        {"a removal", {{placed(5, 0, 1)}, {}}, {{5, L::parent(1), L::absent()}}},
        {"an empty delta", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        Marks marks;
        j.record(stamp(1), stamp(2), {1}, StoredDelta(c.delta), marks);
        const Changed& e = j.entries().back();
        ASSERT_NE(e.parents, nullptr);
        EXPECT_EQ(*e.parents, c.expected);
        ASSERT_NE(e.delta, nullptr);
        ASSERT_NE(e.delta->nodes(), nullptr);
        EXPECT_EQ(*e.delta->nodes(), c.delta);
        EXPECT_EQ(j.id_total(), 1 + c.expected.size());
        EXPECT_EQ(j.stored_total(), c.delta.before.size() + c.delta.after.size());
    }
}

TEST(Journal, CountLimitTrimsTheOldestUnlessAMarkNeedsIt) {
    Journal free_journal;
    Journal held_journal;
    auto marks = std::make_shared<Marks>();
    Marks no_marks;
    const auto mark = Mark::create(marks, stamp(1));
    for (std::uint64_t i = 1; i <= max_entries + 1; ++i) {
        free_journal.record(stamp(i), stamp(i + 1), {i}, std::nullopt, no_marks);
        held_journal.record(stamp(i), stamp(i + 1), {i}, std::nullopt, *marks);
    }
    EXPECT_EQ(free_journal.entries().size(), max_entries);
    EXPECT_EQ(free_journal.entries().front().from, stamp(2));
    EXPECT_EQ(free_journal.id_total(), max_entries);
    EXPECT_FALSE(free_journal.changed_since(stamp(max_entries + 2), stamp(1)));
    EXPECT_TRUE(free_journal.changed_since(stamp(max_entries + 2), stamp(2)));

    EXPECT_EQ(held_journal.entries().size(), max_entries + 1);
    const auto all = held_journal.changed_since(stamp(max_entries + 2), stamp(1));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), max_entries + 1);
}

TEST(Journal, SizeLimitTrimsOnlyWithTwoEntries) {
    Marks no_marks;
    Journal j;
    j.record(stamp(1), stamp(2), ids_from(1, max_ids + 1), std::nullopt, no_marks);
    EXPECT_EQ(j.entries().size(), 1u) << "a single entry is never removed for its size";
    j.record(stamp(2), stamp(3), {7}, std::nullopt, no_marks);
    ASSERT_EQ(j.entries().size(), 1u);
    EXPECT_EQ(j.entries().front().from, stamp(2));
    EXPECT_EQ(j.id_total(), 1u);

    // Parent records count with the ids: 100,000 ids and 100,001 parent records pass the bound.
    Journal k;
    k.record(stamp(1), stamp(2), ids_from(1, 100'000), std::nullopt, no_marks);
    SceneDelta d;
    for (NodeId id = 1; id <= 100'001; ++id) d.after.push_back(placed(id, id - 1));
    k.record(stamp(2), stamp(3), {}, StoredDelta(std::move(d)), no_marks);
    ASSERT_EQ(k.entries().size(), 1u);
    EXPECT_EQ(k.id_total(), 100'001u);
    expect_totals_hold(k);

    // With a live mark older than both, nothing goes.
    auto marks = std::make_shared<Marks>();
    const auto mark = Mark::create(marks, stamp(1));
    Journal held;
    held.record(stamp(1), stamp(2), ids_from(1, 150'000), std::nullopt, *marks);
    held.record(stamp(2), stamp(3), ids_from(1, 150'000), std::nullopt, *marks);
    EXPECT_EQ(held.entries().size(), 2u);
    EXPECT_EQ(held.id_total(), 300'000u);
}

TEST(Journal, StoredDeltasAreLetGoFromTheFrontButTheNewestKeepsItsOwn) {
    Marks no_marks;
    Journal j;
    j.record(stamp(1), stamp(2), {1}, StoredDelta(big_delta(20'000)), no_marks);
    EXPECT_EQ(j.stored_total(), 40'000u);
    EXPECT_NE(j.entries().back().delta, nullptr) << "the newest entry keeps a delta above the bound";

    j.record(stamp(2), stamp(3), {1}, StoredDelta(big_delta(100)), no_marks);
    EXPECT_EQ(j.entries()[0].delta, nullptr);
    EXPECT_NE(j.entries()[1].delta, nullptr);
    EXPECT_EQ(j.stored_total(), 200u);
    EXPECT_EQ(j.released(), 1u);
    EXPECT_FALSE(j.changes_since(stamp(3), stamp(1))) << "a delta that was let go cannot be joined";
    EXPECT_TRUE(j.changes_since(stamp(3), stamp(2)));
    EXPECT_TRUE(j.changed_since(stamp(3), stamp(1))) << "the ids outlive the delta";
    expect_totals_hold(j);
}

TEST(Journal, AMarkKeepsItsDeltasUntilItIsDropped) {
    auto marks = std::make_shared<Marks>();
    Journal j;
    j.record(stamp(1), stamp(2), {1}, StoredDelta(big_delta(10'000)), *marks);
    auto mark = Mark::create(marks, stamp(2));
    EXPECT_EQ(marks->count(stamp(2)), 1u);
    for (std::uint64_t s = 2; s < 6; ++s) j.record(stamp(s), stamp(s + 1), {s}, StoredDelta(big_delta(10'000)), *marks);
    // 100,000 records held: the entry ending at the mark goes, the ones after it stay.
    EXPECT_EQ(j.entries()[0].delta, nullptr);
    for (std::size_t i = 1; i < j.entries().size(); ++i) EXPECT_NE(j.entries()[i].delta, nullptr) << i;
    EXPECT_TRUE(j.changes_since(stamp(6), stamp(2)));
    expect_totals_hold(j);

    // A second mark at the same stamp: one drop is not enough.
    auto second = Mark::create(marks, stamp(2));
    EXPECT_EQ(marks->count(stamp(2)), 2u);
    second.reset();
    EXPECT_EQ(marks->count(stamp(2)), 1u);

    mark.reset();
    EXPECT_EQ(marks->count(stamp(2)), 0u);
    EXPECT_FALSE(marks->oldest());
    j.record(stamp(6), stamp(7), {6}, StoredDelta(big_delta(10)), *marks);
    std::size_t holding = 0;
    for (const Changed& e : j.entries()) holding += e.delta != nullptr;
    EXPECT_EQ(j.stored_total(), 20'020u);
    EXPECT_EQ(holding, 2u);
    expect_totals_hold(j);
}

TEST(Journal, AMarkOlderThanBeforeRestartsTheLettingGo) {
    auto marks = std::make_shared<Marks>();
    Journal j;
    auto late = Mark::create(marks, stamp(4));
    for (std::uint64_t s = 1; s < 8; ++s) j.record(stamp(s), stamp(s + 1), {s}, StoredDelta(big_delta(10'000)), *marks);
    // Entries ending at or before 4 were let go; later ones kept for the mark.
    EXPECT_EQ(j.released(), 3u);
    expect_totals_hold(j);
    // A mark at an older stamp appears: recording still runs its check from the front.
    auto early = Mark::create(marks, stamp(2));
    j.record(stamp(8), stamp(9), {8}, StoredDelta(big_delta(1)), *marks);
    EXPECT_EQ(j.released(), 1u);
    expect_totals_hold(j);
    late.reset();
    early.reset();
    j.record(stamp(9), stamp(10), {9}, StoredDelta(big_delta(1)), *marks);
    expect_totals_hold(j);
    EXPECT_LE(j.stored_total(), max_stored_records + 2);
}

TEST(Journal, CaptureFollowsAnUnbrokenChainUpToItsBound) {
    Marks no_marks;
    Journal j;
    j.start_capture(stamp(1));
    j.record(stamp(1), stamp(2), {4, 2}, std::nullopt, no_marks);
    j.record(stamp(2), stamp(3), {2, 9}, std::nullopt, no_marks);
    ASSERT_TRUE(j.capture());
    EXPECT_EQ(j.capture()->ids, (std::set<NodeId>{2, 4, 9}));
    EXPECT_EQ(j.capture()->at, stamp(3));

    j.record(stamp(5), stamp(6), {1}, std::nullopt, no_marks);
    EXPECT_FALSE(j.capture()) << "a commit that does not start at the capture's stamp drops it";

    j.start_capture(stamp(6));
    j.record(stamp(6), stamp(7), ids_from(1, max_capture_ids), std::nullopt, no_marks);
    ASSERT_TRUE(j.capture());
    EXPECT_EQ(j.capture()->ids.size(), max_capture_ids);
    j.record(stamp(7), stamp(8), {max_capture_ids + 1}, std::nullopt, no_marks);
    EXPECT_FALSE(j.capture());
}

TEST(Journal, WalksAnswerOnlyForAnUnbrokenChain) {
    Marks no_marks;
    Journal j;
    j.record(stamp(10), stamp(11), {5, 1}, StoredDelta(SceneDelta{{placed(5, 0)}, {placed(5, 1, 1)}}), no_marks);
    j.record(stamp(11), stamp(12), {3, 5}, StoredDelta(SceneDelta{{placed(3, 2)}, {placed(3, 2, 5)}}), no_marks);
    j.record(stamp(12), stamp(13), {7}, StoredDelta(SceneDelta{{}, {placed(7, 3)}}), no_marks);

    struct Case {
        const char* name;
        std::uint64_t current;
        std::uint64_t since;
        std::optional<std::vector<NodeId>> changed;
        std::optional<std::vector<NodeId>> reparented;
    };
    const Case cases[] = {
        {"since the start", 13, 10, std::vector<NodeId>{1, 3, 5, 7}, std::vector<NodeId>{3, 5, 7}},
        {"since the middle", 13, 11, std::vector<NodeId>{3, 5, 7}, std::vector<NodeId>{3, 7}},
        {"since now", 13, 13, std::vector<NodeId>{}, std::vector<NodeId>{}},
        {"a stamp never recorded", 13, 9, std::nullopt, std::nullopt},
        {"a stamp of another lineage", 13, 100, std::nullopt, std::nullopt},
        {"a current stamp the journal does not end at", 14, 10, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(j.changed_since(stamp(c.current), stamp(c.since)), c.changed);
        EXPECT_EQ(j.reparented_since(stamp(c.current), stamp(c.since)), c.reparented);
        const auto walked = j.walk(stamp(c.current), stamp(c.since));
        EXPECT_EQ(walked.has_value(), c.changed.has_value());
    }

    const auto joined = j.changes_since(stamp(13), stamp(10));
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, (SceneDelta{{placed(3, 2), placed(5, 0)}, {placed(3, 2, 5), placed(5, 1, 1), placed(7, 3)}}));

    // An entry with no parent records makes the reparenting walk fail but not the id walk.
    j.record(stamp(13), stamp(14), {8}, std::nullopt, no_marks);
    EXPECT_FALSE(j.reparented_since(stamp(14), stamp(10)));
    EXPECT_FALSE(j.changes_since(stamp(14), stamp(10)));
    EXPECT_EQ(j.reparented_since(stamp(14), stamp(14)), std::vector<NodeId>{});
    EXPECT_EQ(j.changed_since(stamp(14), stamp(12)), (std::vector<NodeId>{7, 8}));

    // A gap in the chain: the walk stops there.
    j.record(stamp(20), stamp(21), {9}, std::nullopt, no_marks);
    EXPECT_FALSE(j.changed_since(stamp(21), stamp(14)));
    EXPECT_EQ(j.changed_since(stamp(21), stamp(20)), std::vector<NodeId>{9});
}

TEST(Journal, TransformEditsShareTheListsOfTheSameMove) {
    Marks no_marks;
    Journal j;
    // Positions 0..3 hold ids 40, 10, 30, 20; nodes 30 and 10 move.
    std::vector<Node> nodes{make_node(40), make_node(10, 40), make_node(30), make_node(20, 30)};
    const std::pair<std::size_t, Affine> moved[] = {{2, Affine::translate(5, 0)}, {1, Affine::translate(3, 0)}};
    j.record_transforms(stamp(1), stamp(2), nodes, moved, no_marks);
    const Changed& first = j.entries().back();
    EXPECT_EQ(*first.ids, (std::vector<NodeId>{10, 30}));
    ASSERT_NE(first.delta, nullptr);
    const MovedNodes* m = first.delta->moves();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->nodes->size(), 2u);
    EXPECT_EQ((*m->nodes)[0].index, 1u);
    EXPECT_EQ((*m->nodes)[1].index, 2u);
    EXPECT_EQ(m->after, (std::vector<Affine>{Affine::translate(3, 0), Affine::translate(5, 0)}));
    EXPECT_EQ(*m->parents, (std::vector<Parents>{{10, ParentLink::parent(40), ParentLink::parent(40)},
                                                 {30, ParentLink::root(), ParentLink::root()}}));
    EXPECT_EQ(first.delta->size(), 4u);
    EXPECT_EQ(j.id_total(), 4u);

    // The next frame of the same drag, from the stamp the last entry ended at: lists shared.
    nodes[1] = make_node(10, 40, 3.0);
    nodes[2] = make_node(30, std::nullopt, 5.0);
    const std::pair<std::size_t, Affine> again[] = {{1, Affine::translate(4, 0)}, {2, Affine::translate(6, 0)}};
    j.record_transforms(stamp(2), stamp(3), nodes, again, no_marks);
    const MovedNodes* m2 = j.entries().back().delta->moves();
    EXPECT_EQ(m2->nodes, j.entries()[0].delta->moves()->nodes);
    EXPECT_EQ(m2->parents, j.entries()[0].delta->moves()->parents);
    EXPECT_EQ(m2->before, (std::vector<Affine>{Affine::translate(3, 0), Affine::translate(5, 0)}));

    // The joined moves: from the first transforms to the last.
    const auto joined = j.changes_since(stamp(3), stamp(1));
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->before.size(), 2u);
    EXPECT_EQ(joined->before[0].node, make_node(10, 40));
    EXPECT_EQ(joined->after[0].node, make_node(10, 40, 4.0));
    EXPECT_EQ(joined->after[1].node, make_node(30, std::nullopt, 6.0));
    EXPECT_EQ(joined->after[1].index, 2u);

    struct Case {
        const char* name;
        std::uint64_t from;
        std::vector<std::pair<std::size_t, Affine>> moved;
    };
    const Case fresh[] = {
        {"other nodes", 3, {{1, Affine::translate(1, 0)}}},
        {"the same nodes after a gap in the chain", 9, {{1, Affine::translate(2, 0)}}},
    };
    for (const auto& c : fresh) {
        SCOPED_TRACE(c.name);
        const auto newest_nodes = j.entries().back().delta->moves()->nodes;
        j.record_transforms(stamp(c.from), stamp(c.from + 1), nodes, c.moved, no_marks);
        EXPECT_NE(j.entries().back().delta->moves()->nodes, newest_nodes);
    }
    expect_totals_hold(j);
}

TEST(Journal, MarksFromManyThreadsLeaveAnEmptyTable) {
    auto marks = std::make_shared<Marks>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([marks, t] {
            std::vector<std::shared_ptr<const Mark>> held;
            for (int i = 0; i < 500; ++i) {
                held.push_back(Mark::create(marks, stamp(static_cast<std::uint64_t>(i % 7 + t))));
                if (i % 3 == 0) held.erase(held.begin());
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(marks->oldest());
    for (std::uint64_t s = 0; s < 12; ++s) EXPECT_EQ(marks->count(stamp(s)), 0u);
}

TEST(Journal, RandomCommitsKeepWhatLiveMarksNeed) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({0x10a2a1})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        auto marks = std::make_shared<Marks>();
        Journal j;
        std::vector<std::shared_ptr<const Mark>> held;
        // Marks taken by older versions of the scene, at stamps the journal may no longer reach.
        std::vector<std::shared_ptr<const Mark>> older;
        std::uint64_t current = 1;
        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE(fmt::format("step {}", step));
            const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
            if (roll < 5) {
                held.push_back(Mark::create(marks, stamp(current)));
            } else if (roll < 10 && !held.empty()) {
                held.erase(held.begin() + std::uniform_int_distribution<long>(0, static_cast<long>(held.size()) - 1)(rng));
            } else if (roll < 12) {
                const std::uint64_t back = std::uniform_int_distribution<std::uint64_t>(1, std::min<std::uint64_t>(current, 40))(rng);
                older.push_back(Mark::create(marks, stamp(current - back + 1)));
            } else if (roll < 15 && !older.empty()) {
                older.erase(older.begin());
            }
            const std::size_t records = std::uniform_int_distribution<std::size_t>(0, 3000)(rng);
            const std::size_t id_count = std::uniform_int_distribution<std::size_t>(0, 400)(rng);
            std::optional<StoredDelta> delta;
            if (roll % 4 != 0) delta = StoredDelta(big_delta(records));
            j.record(stamp(current), stamp(current + 1), ids_from(1, id_count), std::move(delta), *marks);
            ++current;

            ASSERT_NO_FATAL_FAILURE(expect_totals_hold(j));
            ASSERT_LE(j.entries().size(), max_entries);
            for (const auto& mark : held) {
                const auto entries = j.walk(stamp(current), mark->stamp());
                ASSERT_TRUE(entries) << "a live mark at " << mark->stamp().value << " lost its entries";
                // Entries recorded with a delta have parent records; those after a live mark keep the delta.
                for (const Changed& e : *entries) {
                    ASSERT_TRUE(e.delta || e.parents == nullptr) << "entry to " << e.to.value << " lost its delta";
                }
            }
            if (held.empty() && older.empty()) {
                ASSERT_LE(j.stored_total(), max_stored_records + 6000);
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_scene::journal
