// Speed of gesture work against the full builds it avoids: a drag step on a flat page of
// 1,000,000 rectangles against building that page, and preparing a gesture's alignment after one
// layer moved on a 100,000-rectangle page against measuring the whole page again.
#include <benchmark/benchmark.h>

#include "vorlin_editing/editor.hpp"

namespace vorlin_editing::editor {
namespace {

using vorlin_scene::node::Node;
using vorlin_scene::node::NodeSpec;

// Rectangles of 10 x 10 on a grid of 1,000 columns.
std::vector<Node> flat_page(std::size_t count) {
    std::vector<Node> nodes;
    nodes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        NodeSpec spec;
        spec.id = i + 1;
        spec.kind = NodeKind::Rectangle;
        const double x = static_cast<double>(i % 1000) * 20.0;
        const double y = static_cast<double>(i / 1000) * 20.0;
        spec.local_bounds = Rect{x, y, x + 10.0, y + 10.0};
        spec.color = 0xFF336699u;
        nodes.push_back(*Node::create(spec));
    }
    return nodes;
}

const std::vector<Node>& million() {
    static const std::vector<Node> nodes = flat_page(1'000'000);
    return nodes;
}

const std::vector<Node>& hundred_thousand() {
    static const std::vector<Node> nodes = flat_page(100'000);
    return nodes;
}

const Camera unit_view = *Camera::create(400.0, 300.0, 1.0, 800.0, 600.0);

void BM_BuildOfTheMillionPage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Scene::from_nodes(million()));
}
BENCHMARK(BM_BuildOfTheMillionPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// One step of a move drag of one rectangle, past the slop; steps alternate between two points so
// that each one moves the layer.
void BM_DragStepOnTheMillionPage(benchmark::State& state) {
    Scene scene = *Scene::from_nodes(million());
    Editor e;
    if (!e.start_target_gesture(scene, PointerPress{{5, 5}, unit_view, 1, 0, false}, {}, false, 0)) {
        state.SkipWithError("press refused");
        return;
    }
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        auto moved = e.drag(scene, PointerDrag{unit_view, {odd ? 40.0 : 60.0, 5.0}});
        if (!moved || *moved != DragOutcome::Applied) state.SkipWithError("the step moved nothing");
    }
}
BENCHMARK(BM_DragStepOnTheMillionPage)->Unit(benchmark::kMicrosecond);

void BM_RetainedAlignmentBuild(benchmark::State& state) {
    const Scene scene = *Scene::from_nodes(hundred_thousand());
    for (auto _ : state) benchmark::DoNotOptimize(alignment::RetainedAlignment::build(scene, false));
}
BENCHMARK(BM_RetainedAlignmentBuild)->Unit(benchmark::kMillisecond);

// A Move gesture's alignment after one other layer moved since the page was measured.
void BM_BeginAlignmentAfterOneMove(benchmark::State& state) {
    Scene scene = *Scene::from_nodes(hundred_thousand());
    EditPolicy policy;
    policy.alignment = alignment::AlignmentSettings{};
    Editor e(policy);
    if (!e.prepare_alignment(scene)) {
        state.SkipWithError("alignment refused");
        return;
    }
    // A press on rectangle 500 (x 9,980 .. 9,990) leaves a Move gesture of it.
    if (!e.start_target_gesture(scene, PointerPress{{9985, 5}, unit_view, 1, 0, false}, {}, false, 0) ||
        e.gesture() != Gesture::Move(500)) {
        state.SkipWithError("press refused");
        return;
    }
    const Affine frame = Affine::identity();
    const Rect bounds = scene.find(500)->local_bounds();
    double dx = 1.0;
    for (auto _ : state) {
        state.PauseTiming();
        dx = -dx;
        if (!scene.translate_roots(std::vector<NodeId>{7}, {dx, 0.0})) state.SkipWithError("move refused");
        state.ResumeTiming();
        auto session = e.begin_alignment(scene, frame, bounds);
        if (!session || !*session) state.SkipWithError("no session");
    }
}
BENCHMARK(BM_BeginAlignmentAfterOneMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_editing::editor
