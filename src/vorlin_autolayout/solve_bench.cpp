// Layout solves of large trees on one core: a full layout (no kept tree) and the relayout after one
// leaf changed (kept tree), for a nested tree and a wide tree of about 100,000 nodes each.
#include <benchmark/benchmark.h>

#include <vector>

#include "vorlin_autolayout/solve.hpp"
#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout::solve {
namespace {

using namespace testing;

constexpr NodeId root_id = 1;

// Five levels of hugging flow frames, ten children each, alternating columns and rows; the last
// level of frames holds nine leaves. 101,111 nodes.
std::vector<NodeSpec> nested_tree() {
    std::vector<NodeSpec> nodes;
    nodes.reserve(101'111);
    NodeId next = root_id;
    struct Maker {
        std::vector<NodeSpec>& nodes;
        NodeId& next;
        void frame(std::optional<NodeId> parent, int depth) {
            const NodeId id = next++;
            FlowLayout layout = flow(depth % 2 == 0 ? FlowDirection::Vertical : FlowDirection::Horizontal, 2);
            layout.padding = {1, 1, 1, 1};
            nodes.push_back(sized(flow_frame(id, parent, Rect{0, 0, 10, 10}, layout), Sizing::Hug, Sizing::Hug));
            if (depth == 4) {
                // Columns; every third leaf fills along, and one frame in ten has a leaf filling
                // across, which takes the second pass.
                const bool across = id % 10 == 0;
                for (int i = 0; i < 9; ++i) {
                    auto leaf = rect(next++, id, 10 + i, 8);
                    if (i % 3 == 0) leaf.properties.flow_item.sizing = axis(Sizing::Fixed, Sizing::Fill);
                    if (across && i == 4) leaf.properties.flow_item.sizing = axis(Sizing::Fill, Sizing::Fixed);
                    nodes.push_back(leaf);
                }
                return;
            }
            for (int i = 0; i < 10; ++i) frame(id, depth + 1);
        }
        static vorlin_layout::auto_layout::AxisSizing axis(Sizing w, Sizing h) { return {w, h}; }
    };
    Maker{nodes, next}.frame(std::nullopt, 0);
    return nodes;
}

// One wrapping row 2,000 wide holding 100,000 leaves. 100,001 nodes.
std::vector<NodeSpec> wide_tree() {
    std::vector<NodeSpec> nodes;
    nodes.reserve(100'001);
    FlowLayout layout = flow(FlowDirection::Horizontal, 2);
    layout.wrap = true;
    layout.line_gap = 2;
    nodes.push_back(sized(flow_frame(root_id, std::nullopt, Rect{0, 0, 2000, 10}, layout), Sizing::Fixed, Sizing::Hug));
    for (NodeId i = 0; i < 100'000; ++i) nodes.push_back(rect(root_id + 1 + i, root_id, 10 + static_cast<double>(i % 7), 8));
    return nodes;
}

// The scene of the nodes with their layout applied, so that a relayout moves only what a change
// moves.
Scene arranged_scene(const std::vector<NodeSpec>& nodes) {
    const Scene unarranged = scene_of(nodes);
    NoBaselines none;
    ArrangeContext context(unarranged, none);
    if (!solve_layout(context, root_id)) std::abort();
    std::vector<NodeSpec> specs = nodes;
    for (auto& s : specs) {
        if (auto it = context.arranged.find(s.id); it != context.arranged.end()) s = it->second.spec();
    }
    return scene_of(specs);
}

const Scene& nested_scene() {
    static const Scene scene = arranged_scene(nested_tree());
    return scene;
}

const Scene& wide_scene() {
    static const Scene scene = arranged_scene(wide_tree());
    return scene;
}

// Solving this many small roots drops every other kept tree of the thread.
void drop_kept_trees() {
    static const Scene small = [] {
        std::vector<NodeSpec> nodes;
        for (NodeId id = 1; id <= max_kept_roots; ++id) nodes.push_back(flow_frame(id, std::nullopt, Rect{0, 0, 5, 5}, flow()));
        return scene_of(nodes);
    }();
    NoBaselines none;
    ArrangeContext context(small, none);
    for (NodeId id = 1; id <= max_kept_roots; ++id) {
        if (!solve_layout(context, id)) std::abort();
    }
}

void full_layout(benchmark::State& state, const Scene& scene) {
    NoBaselines none;
    for (auto _ : state) {
        state.PauseTiming();
        drop_kept_trees();
        ArrangeContext context(scene, none);
        state.ResumeTiming();
        if (!solve_layout(context, root_id)) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(context.arranged.size());
    }
    state.counters["nodes"] = static_cast<double>(scene.node_count());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.node_count()));
}

// One leaf alternates between two widths; the rest of the tree is unchanged and kept.
void relayout_one_leaf(benchmark::State& state, const Scene& scene, NodeId leaf_id) {
    NoBaselines none;
    {
        ArrangeContext warm(scene, none);
        if (!solve_layout(warm, root_id)) state.SkipWithError("solve failed");
    }
    const Node& leaf = *scene.find(leaf_id);
    NodeSpec wider = leaf.spec();
    wider.local_bounds.max_x += 3;
    const Node changed = made(wider);
    bool flip = false;
    for (auto _ : state) {
        ArrangeContext context(scene, none);
        flip = !flip;
        if (flip) context.arranged.insert_or_assign(leaf_id, changed);
        if (!solve_layout(context, root_id)) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(context.arranged.size());
    }
    state.counters["nodes"] = static_cast<double>(scene.node_count());
}

NodeId leaf_near_middle(const Scene& scene) {
    for (std::size_t p = scene.node_count() / 2; p < scene.node_count(); ++p) {
        if (scene.nodes()[p].kind() == NodeKind::Rectangle) return scene.nodes()[p].id();
    }
    std::abort();
}

void BM_FullLayoutNested(benchmark::State& state) { full_layout(state, nested_scene()); }
void BM_FullLayoutWide(benchmark::State& state) { full_layout(state, wide_scene()); }
void BM_RelayoutOneLeafNested(benchmark::State& state) {
    const Scene& scene = nested_scene();
    relayout_one_leaf(state, scene, leaf_near_middle(scene));
}
void BM_RelayoutOneLeafWide(benchmark::State& state) {
    const Scene& scene = wide_scene();
    relayout_one_leaf(state, scene, leaf_near_middle(scene));
}

BENCHMARK(BM_FullLayoutNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLayoutWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOneLeafNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOneLeafWide)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_autolayout::solve
