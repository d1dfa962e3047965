// Speed of full layouts of 100,000-node trees (nested and wide) and of a relayout after one leaf changes.
#include <benchmark/benchmark.h>

#include <vector>

#include "vorlin_flexgrid/tree.hpp"

namespace {

using namespace vorlin_flexgrid;

constexpr Size<AvailableSpace> max_content{AvailableSpace::max_content(), AvailableSpace::max_content()};

Style leaf_style(float w, float h) {
    Style s;
    s.size = {Dimension::points(w), Dimension::points(h)};
    return s;
}

// Alternating rows and columns, ten children per container, five levels: 111,111 nodes. The inner
// levels mix growing, wrapping and padded containers; one level in three is a grid.
struct NestedTree {
    LayoutTree tree{120000};
    NodeId root;
    std::vector<NodeId> leaves;

    NestedTree() { root = build(0); }

    NodeId build(int depth) {
        if (depth == 5) {
            NodeId leaf = tree.new_node(leaf_style(static_cast<float>(4 + leaves.size() % 7), 3.0f));
            leaves.push_back(leaf);
            return leaf;
        }
        Style s;
        s.flex_direction = depth % 2 == 0 ? FlexDirection::Column : FlexDirection::Row;
        s.padding = {Dimension::points(1), Dimension::points(1), Dimension::points(1), Dimension::points(1)};
        s.gap = {Dimension::points(2), Dimension::points(2)};
        s.flex_grow = 1;
        if (depth == 3) s.flex_wrap = FlexWrap::Wrap;
        if (depth == 2) {
            s.display = Display::Grid;
            s.grid_template_columns = {
                TrackEntry{TrackEntry::Repeat::Count, 5, {TrackSize::single(TrackBreadth::fr(1))}}};
        }
        std::vector<NodeId> children;
        for (int i = 0; i < 10; ++i)
            children.push_back(build(depth + 1));
        NodeId n = tree.new_node(s);
        (void)tree.set_children(n, children);
        return n;
    }
};

// One row that wraps 100,000 leaves.
struct WideTree {
    LayoutTree tree{100001};
    NodeId root;
    std::vector<NodeId> leaves;

    WideTree() {
        for (int i = 0; i < 100000; ++i)
            leaves.push_back(tree.new_node(leaf_style(static_cast<float>(10 + i % 13), 8.0f)));
        Style s;
        s.flex_wrap = FlexWrap::Wrap;
        s.size.width = Dimension::points(4000);
        s.align_content = Distribute::SpaceBetween;
        root = tree.new_node(s);
        (void)tree.set_children(root, leaves);
    }
};

void BM_NestedFullLayout(benchmark::State& state) {
    std::size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NestedTree fresh;  // every cache empty
        nodes = fresh.tree.node_count();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh.tree.compute_layout(fresh.root, max_content));
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_NestedFullLayout)->Unit(benchmark::kMillisecond);

void BM_WideFullLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        WideTree fresh;
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh.tree.compute_layout(fresh.root, max_content));
    }
}
BENCHMARK(BM_WideFullLayout)->Unit(benchmark::kMillisecond);

void BM_NestedRelayoutOneLeaf(benchmark::State& state) {
    NestedTree t;
    (void)t.tree.compute_layout(t.root, max_content);
    NodeId leaf = t.leaves[t.leaves.size() / 2];
    float w = 5;
    std::uint64_t before = t.tree.layouts_run();
    for (auto _ : state) {
        w = w == 5 ? 6 : 5;
        (void)t.tree.set_style(leaf, leaf_style(w, 3.0f));
        benchmark::DoNotOptimize(t.tree.compute_layout(t.root, max_content));
    }
    state.counters["layouts_per_relayout"] =
        static_cast<double>(t.tree.layouts_run() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NestedRelayoutOneLeaf)->Unit(benchmark::kMillisecond);

void BM_WideRelayoutOneLeaf(benchmark::State& state) {
    WideTree t;
    (void)t.tree.compute_layout(t.root, max_content);
    NodeId leaf = t.leaves[t.leaves.size() / 2];
    float w = 10;
    for (auto _ : state) {
        w = w == 10 ? 11 : 10;
        (void)t.tree.set_style(leaf, leaf_style(w, 8.0f));
        benchmark::DoNotOptimize(t.tree.compute_layout(t.root, max_content));
    }
}
BENCHMARK(BM_WideRelayoutOneLeaf)->Unit(benchmark::kMillisecond);

}  // namespace
