// Tests of the spatial index: structure, queries against brute force, refits and splices.
#include "vorlin_scene/index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/test_allocations.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scene::index {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Rect box(double x0, double y0, double x1, double y1) { return Rect{x0, y0, x1, y1}; }

std::vector<std::size_t> brute_force(const std::vector<Rect>& boxes, const Rect& rect, double min_width) {
    std::vector<std::size_t> out;
    for (std::size_t p = 0; p < boxes.size(); ++p) {
        if (!(boxes[p].width() < min_width) && boxes[p].intersects(rect)) out.push_back(p);
    }
    return out;
}

std::vector<std::size_t> query(const SceneIndex& index, const Rect& rect, double min_width = 0.0,
                               std::size_t* visited = nullptr) {
    std::vector<std::size_t> out;
    std::vector<Slot> stack;
    const std::size_t v = index.query(rect, min_width, out, stack);
    if (visited) *visited = v;
    return out;
}

bool same_double(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
bool same_rect(const Rect& a, const Rect& b) {
    return same_double(a.min_x, b.min_x) && same_double(a.min_y, b.min_y) && same_double(a.max_x, b.max_x) &&
           same_double(a.max_y, b.max_y);
}

// Every invariant of the tree: one leaf per position, two children per branch with matching
// parent links, unions, widths and heights from the children, and every slot live or free.
void expect_consistent(const SceneIndex& index, const std::vector<Rect>& boxes) {
    ASSERT_EQ(index.size(), boxes.size());
    const auto& nodes = index.nodes();
    if (boxes.empty()) {
        EXPECT_TRUE(nodes.empty());
        return;
    }
    ASSERT_FALSE(nodes.empty());
    std::vector<int> reached(nodes.size(), 0);
    std::vector<Slot> stack{index.root()};
    EXPECT_EQ(nodes[index.root()].parent, no_slot);
    std::size_t leaves = 0;
    while (!stack.empty()) {
        const Slot s = stack.back();
        stack.pop_back();
        ASSERT_LT(s, nodes.size());
        ASSERT_EQ(reached[s]++, 0) << "slot " << s << " reached twice";
        const Node& n = nodes[s];
        if (n.is_leaf()) {
            ++leaves;
            ASSERT_LT(n.item, boxes.size());
            EXPECT_EQ(index.leaf_of()[n.item], s);
            EXPECT_TRUE(same_rect(n.bounds, boxes[n.item])) << "leaf of position " << n.item;
            EXPECT_TRUE(same_double(n.max_width, boxes[n.item].width()));
            EXPECT_EQ(n.height, 0u);
            continue;
        }
        const Node& l = nodes[n.left()];
        const Node& r = nodes[n.right];
        EXPECT_EQ(l.parent, s);
        EXPECT_EQ(r.parent, s);
        EXPECT_TRUE(same_rect(n.bounds, l.bounds.united(r.bounds))) << "branch " << s;
        EXPECT_TRUE(same_double(n.max_width, std::fmax(l.max_width, r.max_width)));
        EXPECT_EQ(n.height, 1 + std::max(l.height, r.height));
        stack.push_back(n.left());
        stack.push_back(n.right);
    }
    EXPECT_EQ(leaves, boxes.size());
    for (const Slot f : index.free_slots()) {
        ASSERT_LT(f, nodes.size());
        EXPECT_EQ(reached[f]++, 0) << "free slot " << f << " is in the tree";
        EXPECT_TRUE(nodes[f].is_leaf());
        EXPECT_EQ(nodes[f].item, no_slot);
        EXPECT_EQ(nodes[f].parent, no_slot);
    }
    EXPECT_EQ(std::count(reached.begin(), reached.end(), 1), static_cast<long>(nodes.size()));
}

Rect random_box(std::mt19937_64& rng, double page) {
    std::uniform_real_distribution<double> at(-page, page);
    std::uniform_real_distribution<double> size(0.0, page / 8);
    const double x = at(rng);
    const double y = at(rng);
    return box(x, y, x + size(rng), y + size(rng));
}

// Queries of random rectangles and widths answer as brute force and as a fresh build do.
void expect_queries_match(const SceneIndex& index, const std::vector<Rect>& boxes, std::mt19937_64& rng) {
    const SceneIndex fresh = SceneIndex::build(boxes);
    std::uniform_int_distribution<int> pick_width(0, 3);
    for (int q = 0; q < 12; ++q) {
        const Rect rect = random_box(rng, 120.0);
        const double widths[] = {0.0, 1.0, 5.0, -1.0};
        const double w = widths[pick_width(rng)];
        const auto expected = brute_force(boxes, rect, w);
        ASSERT_EQ(query(index, rect, w), expected) << "rect " << rect.min_x << "," << rect.min_y << " w " << w;
        ASSERT_EQ(query(fresh, rect, w), expected);
    }
}

TEST(SceneIndex, EmptyIndexAnswersNothing) {
    const SceneIndex index = SceneIndex::build(std::vector<Rect>{});
    std::size_t visited = 99;
    EXPECT_TRUE(query(index, box(-1e12, -1e12, 1e12, 1e12), 0.0, &visited).empty());
    EXPECT_EQ(visited, 0u);
    EXPECT_TRUE(index.nodes().empty());
    EXPECT_TRUE(index.leaf_of().empty());
    EXPECT_EQ(index.root(), 0u);
}

TEST(SceneIndex, SinglePositionEmptiesAndComesBackAsSlotZero) {
    std::vector<Rect> boxes{box(0, 0, 10, 10)};
    SceneIndex index = SceneIndex::build(boxes);
    ASSERT_EQ(index.nodes().size(), 1u);
    EXPECT_EQ(index.root(), 0u);
    EXPECT_TRUE(index.nodes()[0].is_leaf());
    EXPECT_EQ(index.leaf_of(), std::vector<Slot>{0});

    const std::size_t remove_all[] = {removed};
    index.splice(0, remove_all, {}, std::vector<Rect>{});
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.size(), 0u);
    EXPECT_TRUE(index.free_slots().empty());
    EXPECT_TRUE(query(index, box(-100, -100, 100, 100)).empty());

    boxes = {box(5, 5, 6, 6)};
    const std::size_t put_in[] = {0};
    index.splice(0, {}, put_in, boxes);
    ASSERT_EQ(index.nodes().size(), 1u);
    EXPECT_EQ(index.root(), 0u);
    EXPECT_EQ(index.leaf_of(), std::vector<Slot>{0});
    expect_consistent(index, boxes);
    EXPECT_EQ(query(index, box(5.5, 5.5, 5.5, 5.5)), std::vector<std::size_t>{0});
}

TEST(SceneIndex, QueriesByRectangleAndWidth) {
    // Widths 10, 4, 2, 6, 1; the page's union is (0, 0)-(30, 20).
    const std::vector<Rect> boxes{box(0, 0, 10, 5), box(12, 0, 16, 20), box(20, 10, 22, 12), box(24, 14, 30, 20),
                                  box(5, 15, 6, 16)};
    const SceneIndex index = SceneIndex::build(boxes);
    expect_consistent(index, boxes);
    struct Case {
        const char* name;
        Rect rect;
        double min_width;
        std::vector<std::size_t> expected;
        bool one_visit;
    };
    const Case cases[] = {
        {"whole page, exactly the union", box(0, 0, 30, 20), 0.0, {0, 1, 2, 3, 4}, true},
        {"whole page, negative width", box(-5, -5, 50, 50), -3.0, {0, 1, 2, 3, 4}, true},
        {"whole page, positive width walks", box(-5, -5, 50, 50), 4.0, {0, 1, 3}, false},
        {"a node exactly min_width wide is kept", box(-5, -5, 50, 50), 6.0, {0, 3}, false},
        {"touching the union's right edge", box(30, 20, 40, 40), 0.0, {3}, false},
        {"touching the union's left edge", box(-10, -10, 0, 0), 0.0, {0}, false},
        {"a point on a shared edge", box(10, 2, 10, 2), 0.0, {0}, false},
        {"a point in empty space", box(18, 2, 18, 2), 0.0, {}, false},
        {"outside the page: only the root is looked at", box(31, 0, 40, 20), 0.0, {}, true},
        {"a band across the middle", box(0, 11, 30, 11), 0.0, {1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t visited = 0;
        EXPECT_EQ(query(index, c.rect, c.min_width, &visited), c.expected);
        EXPECT_EQ(brute_force(boxes, c.rect, c.min_width), c.expected);
        if (c.one_visit) {
            EXPECT_EQ(visited, 1u);
        } else {
            EXPECT_GT(visited, 1u);
        }
    }
}

TEST(SceneIndex, NanBoxesNeverMatchAndNeverSpoilTheirNeighbours) {
    const std::vector<Rect> boxes{box(0, 0, 10, 10), box(nan, 0, nan, 10), box(20, 0, 30, 10), box(nan, nan, nan, nan)};
    const SceneIndex index = SceneIndex::build(boxes);
    expect_consistent(index, boxes);
    EXPECT_EQ(index.nodes()[index.root()].bounds, box(0, 0, 30, 10));
    EXPECT_EQ(query(index, box(-100, -100, 100, 100)), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(query(index, box(-100, -100, 100, 100), 1.0), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(query(index, box(5, 5, 25, 5)), (std::vector<std::size_t>{0, 2}));
}

TEST(SceneIndex, EqualCentresSplitBySmallerPositionFirst) {
    // Both orders of a wide and a narrow box around one centre: position 0 is the left leaf.
    const std::vector<Rect> layouts[] = {
        {box(0, 0, 10, 1), box(4, 0, 6, 1)},
        {box(4, 0, 6, 1), box(0, 0, 10, 1)},
    };
    for (const auto& boxes : layouts) {
        const SceneIndex index = SceneIndex::build(boxes);
        const Node& root = index.nodes()[index.root()];
        ASSERT_FALSE(root.is_leaf());
        EXPECT_EQ(index.nodes()[root.left()].item, 0u);
        EXPECT_EQ(index.nodes()[root.right].item, 1u);
    }
    // The median by centre: centres 5, 5, 0 give {2} on the left and {0, 1} on the right.
    const std::vector<Rect> boxes{box(0, 0, 10, 1), box(4, 0, 6, 1), box(-1, 0, 1, 1)};
    const SceneIndex index = SceneIndex::build(boxes);
    const auto& nodes = index.nodes();
    EXPECT_EQ(nodes[nodes[index.root()].left()].item, 2u);
    const Node& right = nodes[nodes[index.root()].right];
    ASSERT_FALSE(right.is_leaf());
    EXPECT_EQ(nodes[right.left()].item, 0u);
    EXPECT_EQ(nodes[right.right].item, 1u);
    // Slots are laid out in pre-order: root, left leaf, right branch, its two leaves.
    EXPECT_EQ(index.leaf_of(), (std::vector<Slot>{3, 4, 1}));
}

TEST(SceneIndex, SetBoundsRefitsThePathToTheRoot) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({7})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::vector<Rect> boxes;
        for (int i = 0; i < 100; ++i) boxes.push_back(random_box(rng, 100.0));
        SceneIndex index = SceneIndex::build(boxes);
        const auto heights_before = index.nodes();
        boxes[37] = box(500, 500, 700, 501);
        index.set_bounds(37, boxes[37]);
        expect_consistent(index, boxes);
        EXPECT_EQ(query(index, box(600, 500, 600, 500)), std::vector<std::size_t>{37});
        EXPECT_EQ(index.nodes()[index.root()].max_width, 200.0);
        for (std::size_t s = 0; s < heights_before.size(); ++s) EXPECT_EQ(index.nodes()[s].height, heights_before[s].height);
    }
}

TEST(SceneIndex, RefitMovedReusesItsOrderForTheSameBatch) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({11})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::vector<Rect> boxes;
        for (int i = 0; i < 200; ++i) boxes.push_back(random_box(rng, 100.0));
        SceneIndex index = SceneIndex::build(boxes);

        const std::size_t positions[] = {3, 150, 77};
        auto move_all = [&](double dx, std::span<const std::size_t> which) {
            std::vector<MovedBox> batch;
            for (const std::size_t p : which) {
                boxes[p] = box(boxes[p].min_x + dx, boxes[p].min_y, boxes[p].max_x + dx, boxes[p].max_y);
                batch.emplace_back(p, boxes[p]);
            }
            index.refit_moved(batch);
        };
        move_all(10, positions);
        const auto first_order = index.refit_order();
        EXPECT_FALSE(first_order.empty());
        expect_consistent(index, boxes);
        // Children before parents, ending at the root.
        EXPECT_EQ(first_order.back(), index.root());
        for (std::size_t i = 0; i < first_order.size(); ++i) {
            const Slot parent = index.nodes()[first_order[i]].parent;
            if (parent == no_slot) continue;
            const auto at = std::find(first_order.begin(), first_order.end(), parent);
            EXPECT_GT(at - first_order.begin(), static_cast<long>(i));
        }

        move_all(-25, positions);
        EXPECT_EQ(index.refit_order(), first_order);
        expect_consistent(index, boxes);

        struct Case {
            const char* name;
            std::vector<std::size_t> batch;
        };
        const Case changed[] = {
            {"one extra", {3, 150, 77, 12}},
            {"one missing", {3, 150}},
            {"another order", {150, 3, 77}},
        };
        for (const auto& c : changed) {
            SCOPED_TRACE(c.name);
            move_all(5, c.batch);
            expect_consistent(index, boxes);
            move_all(5, positions);
            EXPECT_EQ(index.refit_order(), first_order);
        }
        EXPECT_EQ(query(index, box(-1e3, -1e3, 1e3, 1e3), 0.5), brute_force(boxes, box(-1e3, -1e3, 1e3, 1e3), 0.5));
    }
}

TEST(SceneIndex, QueryAllocatesNothingOnceTheListsHaveGrown) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({3})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::vector<Rect> boxes;
        for (int i = 0; i < 5000; ++i) boxes.push_back(random_box(rng, 1000.0));
        const SceneIndex index = SceneIndex::build(boxes);
        std::vector<std::size_t> out;
        std::vector<Slot> stack;
        out.reserve(boxes.size());
        stack.reserve(256);
        const Rect rects[] = {box(-2000, -2000, 2000, 2000), box(0, 0, 300, 300), box(10, 10, 10, 10)};
        // Queries into reserved buffers allocate nothing.
        const auto seen = vorlin_foundation::test_allocations::measure([&] {
            for (int round = 0; round < 3; ++round) {
                for (const Rect& r : rects) {
                    index.query(r, 0.0, out, stack);
                    index.query(r, 20.0, out, stack);
                }
            }
        });
        EXPECT_EQ(seen.count, 0u);
    }
}

// A random splice of a list of ids: some positions removed, some of those put back elsewhere,
// some new ids inserted.
struct SpliceStep {
    std::size_t first = 0;
    std::vector<std::size_t> remap;
    std::vector<std::size_t> inserted;
    std::vector<std::pair<std::size_t, std::size_t>> moves;
    std::vector<long> ids;
    std::vector<Rect> boxes;
};

SpliceStep random_splice(std::mt19937_64& rng, const std::vector<long>& ids, const std::vector<Rect>& boxes,
                         long& next_id, std::size_t max_remove, std::size_t max_insert) {
    const std::size_t n = ids.size();
    std::vector<bool> gone(n, false);
    std::vector<std::size_t> gone_positions;
    if (n > 0) {
        std::uniform_int_distribution<std::size_t> pick(0, n - 1);
        const std::size_t removals = std::uniform_int_distribution<std::size_t>(0, std::min(max_remove, n))(rng);
        for (std::size_t i = 0; i < removals; ++i) gone[pick(rng)] = true;
    }
    std::vector<long> new_ids;
    std::vector<Rect> new_boxes;
    std::vector<bool> is_inserted;
    for (std::size_t p = 0; p < n; ++p) {
        if (gone[p]) {
            gone_positions.push_back(p);
            continue;
        }
        new_ids.push_back(ids[p]);
        new_boxes.push_back(boxes[p]);
        is_inserted.push_back(false);
    }
    std::vector<std::pair<long, Rect>> to_insert;
    std::bernoulli_distribution put_back(0.5);
    for (const std::size_t p : gone_positions) {
        if (put_back(rng)) to_insert.emplace_back(ids[p], random_box(rng, 100.0));
    }
    const std::size_t fresh = std::uniform_int_distribution<std::size_t>(0, max_insert)(rng);
    for (std::size_t i = 0; i < fresh; ++i) to_insert.emplace_back(next_id++, random_box(rng, 100.0));
    for (const auto& [id, b] : to_insert) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, new_ids.size())(rng);
        new_ids.insert(new_ids.begin() + static_cast<long>(at), id);
        new_boxes.insert(new_boxes.begin() + static_cast<long>(at), b);
        is_inserted.insert(is_inserted.begin() + static_cast<long>(at), true);
    }

    SpliceStep step;
    for (std::size_t q = 0; q < new_ids.size(); ++q) {
        if (is_inserted[q]) step.inserted.push_back(q);
    }
    std::size_t first = std::min(n, new_ids.size());
    if (!gone_positions.empty()) first = std::min(first, gone_positions.front());
    if (!step.inserted.empty()) first = std::min(first, step.inserted.front());
    step.first = first;
    for (std::size_t p = first, q = first; p < n; ++p) {
        if (gone[p]) {
            step.remap.push_back(removed);
            continue;
        }
        while (is_inserted[q]) ++q;
        step.remap.push_back(q++);
    }
    for (const std::size_t q : step.inserted) {
        const auto old = std::find(ids.begin(), ids.end(), new_ids[q]);
        if (old != ids.end()) step.moves.emplace_back(static_cast<std::size_t>(old - ids.begin()), q);
    }
    step.ids = std::move(new_ids);
    step.boxes = std::move(new_boxes);
    return step;
}

TEST(SceneIndex, RandomSplicesAnswerAsBruteForceAndAFreshBuild) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240610, 20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        for (const bool retaining : {false, true}) {
            SCOPED_TRACE(fmt::format("retaining {}", retaining));
            std::mt19937_64 rng(seed.value);
            std::vector<long> ids;
            std::vector<Rect> boxes;
            long next_id = 0;
            for (; next_id < 300; ++next_id) {
                ids.push_back(next_id);
                boxes.push_back(random_box(rng, 100.0));
            }
            SceneIndex index = SceneIndex::build(boxes);
            for (int round = 0; round < 150; ++round) {
                SCOPED_TRACE(fmt::format("round {}", round));
                // Shrink towards empty now and then so the empty and single-leaf paths are crossed.
                const bool draining = round % 50 >= 40;
                SpliceStep step = random_splice(rng, ids, boxes, next_id, draining ? 80 : 12, draining ? 0 : 12);
                if (retaining) {
                    index.splice_retaining(step.first, step.remap, step.inserted, step.boxes, step.moves);
                } else {
                    index.splice(step.first, step.remap, step.inserted, step.boxes);
                }
                ids = std::move(step.ids);
                boxes = std::move(step.boxes);
                // Kept nodes whose bounds changed go through set_bounds, as the splice engine does.
                if (!boxes.empty() && round % 3 == 0) {
                    const std::size_t p = std::uniform_int_distribution<std::size_t>(0, boxes.size() - 1)(rng);
                    boxes[p] = random_box(rng, 100.0);
                    index.set_bounds(p, boxes[p]);
                }
                ASSERT_NO_FATAL_FAILURE(expect_consistent(index, boxes));
                ASSERT_NO_FATAL_FAILURE(expect_queries_match(index, boxes, rng));
            }
        }
    }
}

TEST(SceneIndex, ManyFreedSlotsRebuildTheTree) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({5})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::vector<Rect> boxes;
        for (int i = 0; i < 400; ++i) boxes.push_back(random_box(rng, 100.0));
        SceneIndex index = SceneIndex::build(boxes);
        std::vector<std::size_t> scan(boxes.size());
        const Rect probe = box(-30, -30, 40, 40);

        // Removing 150 of 400 frees 300 of 799 slots: not yet above 399 + 64.
        auto remove_every_other = [&](std::size_t count) {
            std::vector<std::size_t> remap;
            std::vector<Rect> kept;
            std::size_t removed_count = 0;
            for (std::size_t p = 0; p < boxes.size(); ++p) {
                if (p % 2 == 0 && removed_count < count) {
                    remap.push_back(removed);
                    ++removed_count;
                } else {
                    remap.push_back(kept.size());
                    kept.push_back(boxes[p]);
                }
            }
            const auto before = brute_force(kept, probe, 0.0);
            index.splice(0, remap, {}, kept);
            boxes = kept;
            EXPECT_EQ(query(index, probe), before);
        };
        remove_every_other(150);
        EXPECT_EQ(index.free_slots().size(), 300u);
        expect_consistent(index, boxes);

        // 120 more free 240 slots: 540 of 799 is above 399 + 64, so the tree is built afresh.
        remove_every_other(120);
        EXPECT_TRUE(index.free_slots().empty());
        EXPECT_EQ(index.nodes().size(), 2 * boxes.size() - 1);
        expect_consistent(index, boxes);
        const SceneIndex fresh = SceneIndex::build(boxes);
        EXPECT_EQ(index.leaf_of(), fresh.leaf_of());
    }
}

TEST(SceneIndex, RetainingKeepsTheMovedLeafSlot) {
    std::vector<Rect> boxes{box(0, 0, 1, 1), box(10, 0, 11, 1), box(20, 0, 21, 1), box(30, 0, 31, 1)};
    SceneIndex index = SceneIndex::build(boxes);
    const Slot leaf_of_zero = index.leaf_of()[0];
    // Position 0 is taken out and put back at the end: 1, 2, 3, 0.
    std::vector<Rect> after{boxes[1], boxes[2], boxes[3], box(40, 0, 41, 1)};
    const std::size_t remap[] = {removed, 0, 1, 2};
    const std::size_t inserted[] = {3};
    const std::pair<std::size_t, std::size_t> moves[] = {{0, 3}};
    const std::size_t slots_before = index.nodes().size();
    index.splice_retaining(0, remap, inserted, after, moves);
    EXPECT_EQ(index.leaf_of()[3], leaf_of_zero);
    EXPECT_EQ(index.nodes().size(), slots_before);
    EXPECT_TRUE(index.free_slots().empty());
    expect_consistent(index, after);
    EXPECT_EQ(query(index, box(40, 0, 40, 0)), std::vector<std::size_t>{3});
}

TEST(SceneIndex, ShortRemapLeavesTheTailInPlace) {
    // Positions 1 and 3 of eight swap their places; the remap stops after position 3, and the
    // tail keeps its leaves untouched.
    std::vector<Rect> boxes;
    for (int i = 0; i < 8; ++i) boxes.push_back(box(10.0 * i, 0, 10.0 * i + 5, 5));
    SceneIndex index = SceneIndex::build(boxes);
    const std::vector<Slot> tail(index.leaf_of().begin() + 4, index.leaf_of().end());
    std::vector<Rect> after = boxes;
    std::swap(after[1], after[3]);
    const std::size_t remap[] = {removed, 2, removed};
    const std::size_t inserted[] = {1, 3};
    index.splice(1, remap, inserted, after);
    expect_consistent(index, after);
    EXPECT_EQ(std::vector<Slot>(index.leaf_of().begin() + 4, index.leaf_of().end()), tail);
    for (const auto seed : vorlin_foundation::test_seed::seeds({7})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        expect_queries_match(index, after, rng);
    }
}

TEST(SceneIndexDeathTest, RetainedMoveOutsideTheInsertedPositionsStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<Rect> boxes{box(0, 0, 1, 1), box(10, 0, 11, 1), box(20, 0, 21, 1)};
    SceneIndex index = SceneIndex::build(boxes);
    const std::size_t remap[] = {removed, 0, 1};
    const std::size_t inserted[] = {2};
    const std::pair<std::size_t, std::size_t> moves[] = {{0, 1}};
    const std::vector<Rect> after{boxes[1], boxes[2], boxes[0]};
    EXPECT_DEATH(index.splice_retaining(0, remap, inserted, after, moves), "retained insertion");
}

}  // namespace
}  // namespace vorlin_scene::index
