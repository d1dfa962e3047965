// Speed of undo and redo against the full build they avoid, on a page of 1,000,000 nodes: 10,000
// frames, each holding 9 groups of 10 rectangles and one more rectangle. The edits change 10
// nodes in the middle of the page.
#include <benchmark/benchmark.h>

#include <chrono>

#include "vorlin_editing/editor.hpp"

namespace vorlin_editing::editor {
namespace {

using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::ForestNode;
using vorlin_scene::node::ForestParent;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeSpec;

constexpr std::size_t frames = 10'000;
constexpr std::size_t groups_per_frame = 9;
constexpr std::size_t leaves_per_group = 10;
constexpr std::size_t frame_size = 1 + groups_per_frame * (1 + leaves_per_group) + 1;

Node make(NodeId id, std::optional<NodeId> parent, NodeKind kind, const Rect& bounds, const Affine& transform) {
    NodeSpec spec;
    spec.id = id;
    spec.parent = parent ? vorlin_scene::node::OptionalNodeId{*parent} : vorlin_scene::node::OptionalNodeId{};
    spec.kind = kind;
    spec.local_bounds = bounds;
    spec.transform = transform;
    spec.color = 0xFF336699u;
    return *Node::create(spec);
}

const std::vector<Node>& page_nodes() {
    static const std::vector<Node> nodes = [] {
        std::vector<Node> out;
        out.reserve(frames * frame_size);
        NodeId id = 1;
        for (std::size_t f = 0; f < frames; ++f) {
            const NodeId frame = id++;
            const double x = static_cast<double>(f % 100) * 1200.0;
            const double y = static_cast<double>(f / 100) * 400.0;
            out.push_back(make(frame, std::nullopt, NodeKind::Frame, Rect{0, 0, 1100, 300}, Affine::translate(x, y)));
            for (std::size_t g = 0; g < groups_per_frame; ++g) {
                const NodeId group = id++;
                out.push_back(make(group, frame, NodeKind::Group, Rect{0, 0, 100, 280},
                                   Affine::translate(10.0 + 120.0 * static_cast<double>(g), 10)));
                for (std::size_t l = 0; l < leaves_per_group; ++l)
                    out.push_back(make(id++, group, NodeKind::Rectangle, Rect{0, 0, 100, 20},
                                       Affine::translate(0, 28.0 * static_cast<double>(l))));
            }
            out.push_back(make(id++, frame, NodeKind::Rectangle, Rect{0, 0, 30, 30}, Affine::translate(1090, 10)));
        }
        return out;
    }();
    return nodes;
}

NodeId frame_id(std::size_t k) { return 1 + k * frame_size; }

// The seconds of one full build of the page: the best of three.
double build_seconds() {
    static const double seconds = [] {
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto built = Scene::from_nodes(page_nodes());
            benchmark::DoNotOptimize(built);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

Scene& page() {
    static Scene scene = *Scene::from_nodes(page_nodes());
    return scene;
}

void BM_FullBuildOfThePage(benchmark::State& state) {
    for (auto _ : state) {
        auto built = Scene::from_nodes(page_nodes());
        benchmark::DoNotOptimize(built);
    }
    state.counters["nodes"] = static_cast<double>(page_nodes().size());
}
BENCHMARK(BM_FullBuildOfThePage)->Unit(benchmark::kMillisecond)->Iterations(3);

// Undo followed by redo of a recorded edit, per iteration; the ratio counter says how many times
// cheaper the pair is than one full build of the page.
template <class Edit>
void undo_redo(benchmark::State& state, Edit edit) {
    const double build = build_seconds();
    Scene scene = page();
    Editor e;
    edit(e, scene);
    if (e.undo_stack().size() != 1) {
        state.SkipWithError("the edit was not recorded");
        return;
    }
    double spent = 0.0;
    std::size_t pairs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool undone = *e.undo(scene);
        const bool redone = *e.redo(scene);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++pairs;
        if (!undone || !redone) {
            state.SkipWithError("undo or redo refused");
            return;
        }
    }
    state.counters["nodes"] = static_cast<double>(scene.node_count());
    state.counters["build_ms"] = build * 1e3;
    state.counters["times_cheaper_than_build"] = build / (spent / static_cast<double>(pairs));
}

void BM_UndoRedoOfATenNodeInsertion(benchmark::State& state) {
    undo_redo(state, [](Editor& e, Scene& scene) {
        ForestRequest forest;
        for (int i = 0; i < 10; ++i) {
            ForestNode n;
            n.parent = ForestParent::existing(frame_id(frames / 2));
            n.local_bounds = Rect{0, 0, 10, 10};
            n.transform = Affine::translate(20.0 * i, 290);
            forest.nodes.push_back(n);
        }
        (void)e.insert_forest(scene, forest);
    });
}
BENCHMARK(BM_UndoRedoOfATenNodeInsertion)->Unit(benchmark::kMicrosecond);

// One rectangle of each group of the frame in the middle of the page, and the frame's own.
std::vector<NodeId> ten_leaves(const Scene& scene) {
    const NodeId frame = frame_id(frames / 2);
    std::vector<NodeId> out;
    for (const NodeId child : scene.children(frame)) {
        const auto below = scene.children(child);
        out.push_back(below.empty() ? child : below[below.size() / 2]);
    }
    return out;
}

void BM_UndoRedoOfATenNodeDeletion(benchmark::State& state) {
    undo_redo(state, [](Editor& e, Scene& scene) {
        e.replace_selection(ten_leaves(scene));
        (void)e.delete_selection(scene);
    });
}
BENCHMARK(BM_UndoRedoOfATenNodeDeletion)->Unit(benchmark::kMicrosecond);

void BM_UndoRedoOfWrappingTenNodes(benchmark::State& state) {
    undo_redo(state, [](Editor& e, Scene& scene) {
        const NodeId group = frame_id(frames / 2) + 1;
        const auto leaves = scene.children(group);
        e.replace_selection({leaves.begin(), leaves.end()});
        (void)e.wrap_selection(scene, NodeKind::Group);
    });
}
BENCHMARK(BM_UndoRedoOfWrappingTenNodes)->Unit(benchmark::kMicrosecond);

void BM_UndoRedoOfATenNodeMove(benchmark::State& state) {
    undo_redo(state, [](Editor& e, Scene& scene) {
        const auto leaves = ten_leaves(scene);
        const SceneSnapshot mark = scene.snapshot();
        for (const NodeId id : leaves) (void)scene.move_by(id, {3, 4});
        e.record_structure(scene, mark, leaves, std::nullopt);
    });
}
BENCHMARK(BM_UndoRedoOfATenNodeMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_editing::editor
