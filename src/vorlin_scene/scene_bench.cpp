// Speed and size of whole scenes: the full build and the commit of a 2,000,000-rectangle grid and
// of nested 100,000-node trees, with the scene's bytes per node.
#include <benchmark/benchmark.h>

#include <map>

#include "vorlin_scene/grid.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {
namespace {

const std::vector<Node>& grid_nodes(std::size_t count) {
    static std::map<std::size_t, std::vector<Node>> cache;
    auto& nodes = cache[count];
    if (nodes.empty()) nodes = *grid(count);
    return nodes;
}

Node make(NodeId id, std::optional<NodeId> parent, NodeKind kind, const Affine& transform) {
    NodeSpec spec;
    spec.id = id;
    spec.parent = parent ? node::OptionalNodeId{*parent} : node::OptionalNodeId{};
    spec.kind = kind;
    spec.local_bounds = Rect{0, 0, 20, 10};
    spec.transform = transform;
    spec.color = 0xFF336699u;
    return *Node::create(spec);
}

// Shape 0: a binary tree of groups (node i under node i / 2) whose leaves are rectangles, so the
// build re-fits every group. Shape 1: a chain of frames 100,000 deep.
const std::vector<Node>& nested_nodes(int shape) {
    static std::vector<Node> trees[2];
    auto& nodes = trees[shape];
    if (!nodes.empty()) return nodes;
    constexpr NodeId count = 100'000;
    nodes.reserve(count);
    for (NodeId id = 1; id <= count; ++id) {
        const std::optional<NodeId> parent = id == 1 ? std::nullopt : std::optional<NodeId>(shape == 0 ? id / 2 : id - 1);
        const bool container = shape == 1 ? id < count : 2 * id <= count;
        const NodeKind kind = !container ? NodeKind::Rectangle : shape == 0 ? NodeKind::Group : NodeKind::Frame;
        nodes.push_back(make(id, parent, kind, Affine::translate(double(id % 7), double(id % 5))));
    }
    return nodes;
}

void report_size(benchmark::State& state, const Scene& scene) {
    state.counters["nodes"] = double(scene.node_count());
    state.counters["bytes_per_node"] = double(scene.memory_bytes()) / double(std::max<std::size_t>(1, scene.node_count()));
}

void BM_BuildGrid(benchmark::State& state) {
    const auto& nodes = grid_nodes(std::size_t(state.range(0)));
    std::optional<Scene> scene;
    for (auto _ : state) {
        scene.reset();
        auto built = Scene::from_nodes(nodes);
        if (!built) state.SkipWithError("build failed");
        scene.emplace(std::move(*built));
    }
    report_size(state, *scene);
}
BENCHMARK(BM_BuildGrid)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildNested(benchmark::State& state) {
    const auto& nodes = nested_nodes(int(state.range(0)));
    std::optional<Scene> scene;
    for (auto _ : state) {
        scene.reset();
        auto built = Scene::from_nodes(nodes);
        if (!built) state.SkipWithError("build failed");
        scene.emplace(std::move(*built));
    }
    report_size(state, *scene);
}
BENCHMARK(BM_BuildNested)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Installing an edited state: revision, stamps, marks and journal carried, one journal entry.
void commit_of(benchmark::State& state, const std::vector<Node>& nodes) {
    auto scene = Scene::from_nodes(nodes);
    const Node& last = nodes.back();
    for (auto _ : state) {
        state.PauseTiming();
        Scene edited = clone_scene(*scene);
        SceneDelta delta;
        delta.before.push_back({last, nodes.size() - 1});
        delta.after.push_back({last, nodes.size() - 1});
        state.ResumeTiming();
        auto done = scene->commit(std::move(edited), {last.id()}, std::move(delta));
        benchmark::DoNotOptimize(done);
    }
}

void BM_CommitGrid(benchmark::State& state) { commit_of(state, grid_nodes(2'000'000)); }
BENCHMARK(BM_CommitGrid)->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_CommitNested(benchmark::State& state) { commit_of(state, nested_nodes(int(state.range(0)))); }
BENCHMARK(BM_CommitNested)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20);

// One structural edit the whole way: edited list, full build, comparison, commit.
void BM_SetNodeGrid(benchmark::State& state) {
    auto scene = Scene::from_nodes(grid_nodes(2'000'000));
    NodeSpec spec = scene->nodes()[1000].spec();
    double x = 0.0;
    for (auto _ : state) {
        spec.transform = Affine::translate(x += 1.0, 0.0);
        auto done = scene->set_node(*Node::create(spec));
        if (!done) state.SkipWithError("edit failed");
    }
}
BENCHMARK(BM_SetNodeGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

// A geometry edit patched in place (no rebuild) and a root translation.
void BM_ApplyGeometryGrid(benchmark::State& state) {
    auto scene = Scene::from_nodes(grid_nodes(2'000'000));
    double x = 0.0;
    for (auto _ : state) {
        const GeometryUpdate update{Rect{0, 0, 80, 60}, Affine::translate(x += 1.0, 0.0), 1000};
        auto done = scene->apply_geometries(std::span<const GeometryUpdate>(&update, 1));
        if (!done) state.SkipWithError("edit failed");
    }
}
BENCHMARK(BM_ApplyGeometryGrid)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A drag publishing one rectangle's geometry in place, frame after frame; with Arg(1) a reader
// holds a snapshot the whole time, so nothing it may need is trimmed.
void BM_PublishGeometryGrid(benchmark::State& state) {
    auto scene = Scene::from_nodes(grid_nodes(2'000'000));
    std::optional<SceneSnapshot> reader;
    if (state.range(0) == 1) reader = scene->snapshot();
    double x = 0.0;
    for (auto _ : state) {
        auto done = scene->publish_geometry(1000, LocalGeometry{Rect{0, 0, 80, 60 + x}, Affine::translate(x += 1.0, 0.0)});
        if (!done) state.SkipWithError("publish failed");
    }
}
BENCHMARK(BM_PublishGeometryGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_TranslateRootsGrid(benchmark::State& state) {
    auto scene = Scene::from_nodes(grid_nodes(2'000'000));
    const std::vector<NodeId> roots{10, 20, 30, 40};
    for (auto _ : state) {
        auto done = scene->translate_roots(roots, Point{1.0, 0.5});
        if (!done) state.SkipWithError("edit failed");
    }
}
BENCHMARK(BM_TranslateRootsGrid)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace vorlin_scene::scene
