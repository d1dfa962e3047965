// Flow settling on a page of 100,000 layers without flows, wrapping layers or story threads,
// against building the page's scene: settling must cost next to nothing there.
#include <benchmark/benchmark.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace testing;

constexpr NodeId layers = 100'000;

const std::vector<Node>& page_nodes() {
    static const std::vector<Node> nodes = grid_page(layers);
    return nodes;
}

void BM_SceneBuildHundredThousandLayers(benchmark::State& state) {
    const auto& nodes = page_nodes();
    for (auto _ : state) {
        auto scene = Scene::from_nodes(nodes);
        benchmark::DoNotOptimize(scene);
    }
}

void BM_SettleFlowsWithoutFlowsWrapsOrThreads(benchmark::State& state) {
    auto scene = Scene::from_nodes(page_nodes());
    if (!scene) vorlin_foundation::fatal("bench page refused");
    Model m = model(std::move(*scene), inert_services());
    const auto mark = m.scene.snapshot();
    if (!m.scene.move_by(1, {1, 0})) vorlin_foundation::fatal("bench move refused");
    m.editor.record_structure(m.scene, mark, m.editor.selection(), m.editor.scope());
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.settle_flows({}));
    }
}

BENCHMARK(BM_SceneBuildHundredThousandLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleFlowsWithoutFlowsWrapsOrThreads)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace vorlin_shell::model
