// One component operation on a large page: a records-only change and a change that moves a layer,
// each through the whole frame (copies, label capture, scope, undo step, refresh), on pages of
// 1,000 and 1,000,000 layers; against the components refresh that rebuilds from the whole page.
#include <benchmark/benchmark.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace testing;
using vorlin_scene::components::MainComponent;
using vorlin_scene::components::ops::ComponentResult;
using vorlin_shell::components::ComponentEdit;

Model large_page(NodeId layers) {
    auto scene = Scene::from_nodes(grid_page(layers));
    if (!scene) vorlin_foundation::fatal("bench page refused");
    Model m = model(std::move(*scene), inert_services());
    m.adopt_components(Components::from_parts({{1, MainComponent{}}}, {}, {}));
    return m;
}

void BM_ComponentEditRecordsOnly(benchmark::State& state) {
    Model m = large_page(static_cast<NodeId>(state.range(0)));
    bool on = false;
    for (auto _ : state) {
        on = !on;
        auto done = m.component_edit([on](ComponentEdit& e) -> ComponentResult<void> {
            e.working.mains_mut()[1].values["state"] = on ? "on" : "off";
            return {};
        });
        if (!done) state.SkipWithError(done.error().c_str());
    }
}

void BM_ComponentEditMovingALayer(benchmark::State& state) {
    Model m = large_page(static_cast<NodeId>(state.range(0)));
    double dx = 1.0;
    for (auto _ : state) {
        dx = -dx;
        auto done = m.component_edit([dx](ComponentEdit& e) -> ComponentResult<void> {
            if (auto moved = e.scene.move_by(2, {dx, 0}); !moved) return std::unexpected(moved.error());
            e.working.mains_mut()[1].values["x"] = dx > 0 ? "right" : "left";
            return {};
        });
        if (!done) state.SkipWithError(done.error().c_str());
    }
}

void BM_ComponentsRefreshWholePage(benchmark::State& state) {
    Model m = large_page(static_cast<NodeId>(state.range(0)));
    for (auto _ : state) m.refresh_components();
}

BENCHMARK(BM_ComponentEditRecordsOnly)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComponentEditMovingALayer)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComponentsRefreshWholePage)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_shell::model
