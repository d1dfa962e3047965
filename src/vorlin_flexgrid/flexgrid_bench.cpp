// Speed of full layouts of 100,000-node trees (nested and wide) and of a relayout after one leaf changes;
// then the same on the shared benchmark tree files, read from ORREL_LAYOUT_TREES (a folder) or from the
// shared folder beside the repository. Only the layout call is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vorlin_flexgrid/tools/tree_file.hpp"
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

// One tree file as styles and child lists, to build fresh trees from without reading the file again.
struct Blueprint {
    std::vector<Style> styles;                      // in document order
    std::vector<std::vector<std::uint32_t>> children;  // positions in `styles`
    std::string error;
};

std::filesystem::path trees_folder() {
    if (const char* dir = std::getenv("ORREL_LAYOUT_TREES")) return dir;
    return std::filesystem::path(ORREL_SOURCE_DIR) / "../shared/perf/layout-trees";
}

const Blueprint& blueprint(const std::string& name) {
    static std::vector<std::pair<std::string, Blueprint>> loaded;
    for (const auto& [n, b] : loaded)
        if (n == name) return b;
    Blueprint b;
    auto t = tree_file::load((trees_folder() / (name + ".json.gz")).string());
    if (!t) {
        b.error = t.error() + " (set ORREL_LAYOUT_TREES to the folder of the tree files)";
    } else {
        std::vector<std::uint32_t> position(t->nodes.size());
        for (std::size_t i = 0; i < t->nodes.size(); ++i)
            position[t->nodes[i].index] = static_cast<std::uint32_t>(i);
        for (NodeId id : t->nodes) {
            b.styles.push_back(*t->tree.style(id));
            auto& kids = b.children.emplace_back();
            for (NodeId c : t->tree.children(id))
                kids.push_back(position[c.index]);
        }
    }
    return loaded.emplace_back(name, std::move(b)).second;
}

struct BuiltTree {
    LayoutTree tree;
    std::vector<NodeId> nodes;
    explicit BuiltTree(const Blueprint& b) : tree(b.styles.size()) {
        for (const Style& s : b.styles)
            nodes.push_back(tree.new_node(s));
        std::vector<NodeId> kids;
        for (std::size_t i = 0; i < b.children.size(); ++i) {
            if (b.children[i].empty()) continue;
            kids.clear();
            for (std::uint32_t c : b.children[i])
                kids.push_back(nodes[c]);
            (void)tree.set_children(nodes[i], kids);
        }
    }
};

void BM_TreeFileFullLayout(benchmark::State& state, const std::string& name) {
    const Blueprint& b = blueprint(name);
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    {
        BuiltTree warm(b);
        (void)warm.tree.compute_layout(warm.nodes[0], max_content);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<BuiltTree>(b);  // every cache empty
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->tree.compute_layout(fresh->nodes[0], max_content));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(b.styles.size());
}
BENCHMARK_CAPTURE(BM_TreeFileFullLayout, nested_1k, std::string("nested-1k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeFileFullLayout, nested_10k, std::string("nested-10k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeFileFullLayout, nested_100k, std::string("nested-100k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeFileFullLayout, wide_100k, std::string("wide-100k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeFileFullLayout, deep_100k, std::string("deep-100k"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeFileFullLayout, super_deep_1000, std::string("super-deep-1000"))
    ->Unit(benchmark::kMillisecond);

// nested-100k's first leaf (root/0/0/0/0/0) set to 20px wide, then 10px, alternately, and laid out again.
void BM_TreeFileRelayoutFirstLeaf(benchmark::State& state) {
    const Blueprint& b = blueprint("nested-100k");
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    BuiltTree t(b);
    NodeId leaf = t.nodes[0];
    for (int level = 0; level < 5 && !t.tree.children(leaf).empty(); ++level)
        leaf = t.tree.children(leaf)[0];
    Style wide = *t.tree.style(leaf), narrow = wide;
    wide.size.width = Dimension::points(20);
    narrow.size.width = Dimension::points(10);
    (void)t.tree.compute_layout(t.nodes[0], max_content);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        (void)t.tree.set_style(leaf, flip ? wide : narrow);
        state.ResumeTiming();
        benchmark::DoNotOptimize(t.tree.compute_layout(t.nodes[0], max_content));
    }
}
BENCHMARK(BM_TreeFileRelayoutFirstLeaf)->Unit(benchmark::kMicrosecond);

}  // namespace
