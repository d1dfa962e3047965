// The unsaved test on an unchanged page of a million named layers: the first, full comparison
// against a second one answered from the kept answers.
#include <benchmark/benchmark.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace testing;

constexpr NodeId named_layers = 1'000'000;

Model& named_model() {
    static Model m = [] {
        const std::vector<Node> nodes = grid_page(named_layers);
        std::map<NodeId, std::string> names;
        for (NodeId i = 1; i <= named_layers; ++i) names.emplace(i, fmt::format("Layer {}", i));
        auto scene = Scene::from_nodes(nodes);
        if (!scene) vorlin_foundation::fatal("bench page refused");
        Model made = model(std::move(*scene), inert_services());
        made.adopt_layer_names(std::move(names));
        made.mark_saved();
        return made;
    }();
    return m;
}

void BM_ContentUnsavedFirst(benchmark::State& state) {
    Model& m = named_model();
    for (auto _ : state) {
        m.names_answer.reset();
        m.styles_answer.reset();
        benchmark::DoNotOptimize(m.content_unsaved());
    }
}

void BM_ContentUnsavedAgain(benchmark::State& state) {
    Model& m = named_model();
    (void)m.content_unsaved();
    for (auto _ : state) benchmark::DoNotOptimize(m.content_unsaved());
}

BENCHMARK(BM_ContentUnsavedFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentUnsavedAgain)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace vorlin_shell::model
