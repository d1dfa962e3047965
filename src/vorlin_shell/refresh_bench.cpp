// The refresh after moving one layer of a page of a million layers without flows, bindings,
// stories or connectors, and the undo and redo of that move, against building the page's scene.
#include <benchmark/benchmark.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace testing;

constexpr NodeId layers = 1'000'000;

const std::vector<Node>& page_nodes() {
    static const std::vector<Node> nodes = grid_page(layers);
    return nodes;
}

Model& big_model() {
    static Model m = [] {
        auto scene = Scene::from_nodes(page_nodes());
        if (!scene) vorlin_foundation::fatal("bench page refused");
        return model(std::move(*scene), inert_services());
    }();
    return m;
}

// Moves layer 1 as one recorded edit, without the refresh.
void recorded_move(Model& m, double dx) {
    const auto mark = m.scene.snapshot();
    if (!m.scene.move_by(1, {dx, 0})) vorlin_foundation::fatal("bench move refused");
    m.editor.record_structure(m.scene, mark, m.editor.selection(), m.editor.scope());
}

void BM_SceneBuildMillionLayers(benchmark::State& state) {
    const auto& nodes = page_nodes();
    for (auto _ : state) {
        auto scene = Scene::from_nodes(nodes);
        benchmark::DoNotOptimize(scene);
    }
}

void BM_SceneChangedAfterMovingOneLayer(benchmark::State& state) {
    Model& m = big_model();
    double dx = 1.0;
    for (auto _ : state) {
        state.PauseTiming();
        recorded_move(m, dx);
        dx = -dx;
        state.ResumeTiming();
        m.scene_changed();
    }
}

void BM_UndoOfAMove(benchmark::State& state) {
    Model& m = big_model();
    recorded_move(m, 1.0);
    m.scene_changed();
    for (auto _ : state) {
        m.undo_move();
        state.PauseTiming();
        m.redo();
        state.ResumeTiming();
    }
}

void BM_RedoOfAMove(benchmark::State& state) {
    Model& m = big_model();
    recorded_move(m, 1.0);
    m.scene_changed();
    for (auto _ : state) {
        state.PauseTiming();
        m.undo_move();
        state.ResumeTiming();
        m.redo();
    }
}

BENCHMARK(BM_SceneBuildMillionLayers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SceneChangedAfterMovingOneLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoOfAMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedoOfAMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_shell::model
