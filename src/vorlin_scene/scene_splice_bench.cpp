// Speed of structural edits patched in place against the full build of the same scene, on a page
// of 2,000,000 nodes: 20,000 frames, each holding 9 groups of 10 rectangles.
#include <benchmark/benchmark.h>

#include "vorlin_scene/grid.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {
namespace {

constexpr std::size_t frames = 20'000;
constexpr std::size_t groups_per_frame = 9;
constexpr std::size_t leaves_per_group = 10;

Node make(NodeId id, std::optional<NodeId> parent, NodeKind kind, const Rect& bounds, const Affine& transform) {
    NodeSpec spec;
    spec.id = id;
    spec.parent = parent ? node::OptionalNodeId{*parent} : node::OptionalNodeId{};
    spec.kind = kind;
    spec.local_bounds = bounds;
    spec.transform = transform;
    spec.color = 0xFF336699u;
    return *Node::create(spec);
}

const std::vector<Node>& page_nodes() {
    static const std::vector<Node> nodes = [] {
        std::vector<Node> out;
        out.reserve(2'000'000);
        NodeId id = 1;
        for (std::size_t f = 0; f < frames; ++f) {
            const NodeId frame = id++;
            const double x = static_cast<double>(f % 150) * 1200.0;
            const double y = static_cast<double>(f / 150) * 400.0;
            out.push_back(make(frame, std::nullopt, NodeKind::Frame, Rect{0, 0, 1100, 300}, Affine::translate(x, y)));
            for (std::size_t g = 0; g < groups_per_frame; ++g) {
                const NodeId group = id++;
                out.push_back(make(group, frame, NodeKind::Group, Rect{0, 0, 100, 280},
                                   Affine::translate(10.0 + 120.0 * static_cast<double>(g), 10)));
                for (std::size_t l = 0; l < leaves_per_group; ++l)
                    out.push_back(make(id++, group, NodeKind::Rectangle, Rect{0, 0, 100, 20},
                                       Affine::translate(0, 28.0 * static_cast<double>(l))));
            }
        }
        return out;
    }();
    return nodes;
}

// The first node id of frame k (frames are numbered from 0).
NodeId frame_id(std::size_t k) { return 1 + k * (1 + groups_per_frame * (1 + leaves_per_group)); }

void report(benchmark::State& state, const Scene& scene) { state.counters["nodes"] = double(scene.node_count()); }

void BM_FullBuildOfThePage(benchmark::State& state) {
    const auto& nodes = page_nodes();
    std::optional<Scene> scene;
    for (auto _ : state) {
        scene.reset();
        auto built = Scene::from_nodes(nodes);
        if (!built) {
            state.SkipWithError("build failed");
            return;
        }
        scene.emplace(std::move(*built));
    }
    report(state, *scene);
}
BENCHMARK(BM_FullBuildOfThePage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A group of 10 rectangles (11 nodes) moved from a frame in the middle of the page to the next
// frame and back: as many nodes go as come, so only the stretch between them moves.
void BM_SpliceMoveElevenNodes(benchmark::State& state) {
    auto scene = Scene::from_nodes(page_nodes());
    const std::size_t middle = frames / 2;
    const NodeId group = frame_id(middle) + 1;
    const NodeId there[] = {frame_id(middle + 1), frame_id(middle)};
    std::size_t turn = 0;
    for (auto _ : state) {
        auto done = scene->reparent(group, there[turn++ % 2], false);
        if (!done || !*done) {
            state.SkipWithError("edit failed");
            return;
        }
    }
    report(state, *scene);
}
BENCHMARK(BM_SpliceMoveElevenNodes)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Ten rectangles of a frame in the middle replaced in place (a new colour).
void BM_SpliceReplaceTenNodes(benchmark::State& state) {
    auto scene = Scene::from_nodes(page_nodes());
    const NodeId first = frame_id(frames / 2) + 2;
    std::uint32_t color = 0;
    std::vector<Node> changed;
    for (auto _ : state) {
        state.PauseTiming();
        changed.clear();
        ++color;
        for (NodeId id = first; id < first + 10; ++id) {
            NodeSpec spec = scene->find(id)->spec();
            spec.color = 0xFF000000u | color;
            changed.push_back(*Node::create(spec));
        }
        state.ResumeTiming();
        auto done = scene->apply_nodes(changed);
        if (!done || !*done) {
            state.SkipWithError("edit failed");
            return;
        }
    }
    report(state, *scene);
}
BENCHMARK(BM_SpliceReplaceTenNodes)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A group of 10 rectangles (11 nodes) taken out of a frame and a new one put into it (two
// splices an iteration; the page stays at 2,000,000 nodes). In the last frame only a few nodes
// follow; in a frame in the middle the million nodes behind it change position twice.
void remove_and_insert(benchmark::State& state, std::size_t frame_index) {
    auto scene = Scene::from_nodes(page_nodes());
    const NodeId frame = frame_id(frame_index);
    std::vector<node::ForestNode> forest(1 + leaves_per_group);
    forest[0].parent = node::ForestParent::existing(frame);
    forest[0].kind = NodeKind::Group;
    forest[0].local_bounds = Rect{0, 0, 100, 280};
    forest[0].transform = Affine::translate(10, 10);
    for (std::size_t l = 1; l < forest.size(); ++l) {
        forest[l].parent = node::ForestParent::earlier(0);
        forest[l].local_bounds = Rect{0, 0, 100, 20};
        forest[l].transform = Affine::translate(0, 28.0 * static_cast<double>(l - 1));
        forest[l].color = 0xFF00FF00u;
    }
    NodeId group = frame + 1;
    for (auto _ : state) {
        if (!scene->remove_many(std::span<const NodeId>(&group, 1))) {
            state.SkipWithError("remove failed");
            return;
        }
        auto ids = scene->insert_forest(forest);
        if (!ids) {
            state.SkipWithError("insert failed");
            return;
        }
        group = ids->front();
    }
    report(state, *scene);
}

void BM_SpliceRemoveAndInsertElevenNodesAtTheEnd(benchmark::State& state) { remove_and_insert(state, frames - 1); }
BENCHMARK(BM_SpliceRemoveAndInsertElevenNodesAtTheEnd)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_SpliceRemoveAndInsertElevenNodesInTheMiddle(benchmark::State& state) { remove_and_insert(state, frames / 2); }
BENCHMARK(BM_SpliceRemoveAndInsertElevenNodesInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(20);

// A rectangle of the flat 2,000,000-rectangle grid moved among the page's top-level nodes: the
// list of top-level ids is as long as the page.
void BM_SpliceMoveInAFlatGrid(benchmark::State& state) {
    auto scene = Scene::from_nodes(*grid(2'000'000));
    std::size_t turn = 0;
    for (auto _ : state) {
        auto done = scene->reorder(1'000'000, turn++ % 2 == 0 ? 1'000'010 : 999'990);
        if (!done) {
            state.SkipWithError("edit failed");
            return;
        }
    }
    report(state, *scene);
}
BENCHMARK(BM_SpliceMoveInAFlatGrid)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vorlin_scene::scene
