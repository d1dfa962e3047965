// A copy of a model showing a 200,000-layer page, against cloning that page's scene: everything
// but the scene is shared or small, so the two should cost about the same.
#include <benchmark/benchmark.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace testing;

constexpr NodeId layers = 200'000;

Model large_model() {
    auto scene = Scene::from_nodes(grid_page(layers));
    if (!scene) vorlin_foundation::fatal("bench page refused");
    return model(std::move(*scene));
}

void BM_CloneSceneTwoHundredThousandLayers(benchmark::State& state) {
    const Model m = large_model();
    for (auto _ : state) {
        auto copy = vorlin_scene::scene::clone_scene(m.scene);
        benchmark::DoNotOptimize(copy);
    }
}

void BM_DocumentCopyTwoHundredThousandLayers(benchmark::State& state) {
    const Model m = large_model();
    for (auto _ : state) {
        auto copy = m.document_copy();
        benchmark::DoNotOptimize(copy);
    }
}

void BM_PageCopyTwoHundredThousandLayers(benchmark::State& state) {
    const Model m = large_model();
    for (auto _ : state) {
        auto copy = m.page_copy(m.page_id);
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(BM_CloneSceneTwoHundredThousandLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentCopyTwoHundredThousandLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageCopyTwoHundredThousandLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_shell::model
