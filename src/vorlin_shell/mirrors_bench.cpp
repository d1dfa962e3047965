// The mirror refresh after a plain layer moves on a page of 1,000 instances: scoped (the refresh
// sees that no component was reached and keeps the baseline) against every instance mirrored
// again, as VORLIN_COMPONENTS_SCOPED=0 asks.
#include <benchmark/benchmark.h>

#include <chrono>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace testing;
using vorlin_scene::components::Components;
using vorlin_scene::components::Instance;

constexpr NodeId instances = 1'000;
constexpr NodeId plain = 5'000;

Model page_of_instances() {
    std::vector<Node> nodes = {make_node(1, std::nullopt, NodeKind::Rectangle, rect(0, -200, 100, -100))};
    std::map<NodeId, Instance> records;
    for (NodeId i = 0; i < instances; ++i) {
        const NodeId id = 2 + i;
        const double x = static_cast<double>(i % 40) * 120.0;
        const double y = static_cast<double>(i / 40) * 120.0;
        nodes.push_back(make_node(id, std::nullopt, NodeKind::Rectangle, rect(x, y, x + 100, y + 100)));
        records.emplace(id, Instance::create(1, id));
    }
    nodes.push_back(make_node(plain, std::nullopt, NodeKind::Rectangle, rect(-500, -500, -400, -400)));
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("bench page refused");
    Model m = model(std::move(*scene), inert_services());
    m.adopt_components(Components::from_parts({{1, {}}}, {}, std::move(records)));
    return m;
}

void refresh_after_plain_move(benchmark::State& state, bool scoped) {
    Model m = page_of_instances();
    m.scoped_components = scoped;
    double dx = 1.0;
    for (auto _ : state) {
        if (!m.scene.move_by(plain, {dx, 0})) state.SkipWithError("move refused");
        dx = -dx;
        // Only the refresh is timed, by hand: pausing and resuming the benchmark's timers costs a
        // few microseconds an iteration, more than the scoped refresh itself.
        const auto start = std::chrono::steady_clock::now();
        m.refresh_mirrors();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(m.mirror_baseline.nodes().size());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_MirrorRefreshScoped(benchmark::State& state) { refresh_after_plain_move(state, true); }
void BM_MirrorRefreshEveryInstance(benchmark::State& state) { refresh_after_plain_move(state, false); }

BENCHMARK(BM_MirrorRefreshScoped)->UseManualTime();
BENCHMARK(BM_MirrorRefreshEveryInstance)->UseManualTime();

}  // namespace
}  // namespace vorlin_shell::model
