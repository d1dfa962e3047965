// Speed of planning the copy of one frame of 10 nodes on a page of 2,000,000 nodes (less the
// room the copy needs): the positioned plan, which carries only the copies, against the default
// plan, which carries the whole new node list.
#include <cmath>

#include <benchmark/benchmark.h>

#include "vorlin_scene/copying.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::copying {
namespace {

using scene::Scene;

constexpr std::size_t frame_size = 10;  // a frame and 9 rectangles
constexpr std::size_t nodes = scene::max_nodes - frame_size;

const Scene& page() {
    static const Scene scene = [] {
        std::vector<Node> list;
        list.reserve(nodes);
        for (NodeId id = 1; list.size() < nodes; ++id) {
            node::NodeSpec spec;
            spec.id = id;
            const bool frame = (id - 1) % frame_size == 0;
            spec.kind = frame ? node::NodeKind::Frame : node::NodeKind::Rectangle;
            if (!frame) spec.parent = id - (id - 1) % frame_size;
            const double cell = double((id - 1) / frame_size);
            spec.local_bounds = frame ? scene::Rect{0, 0, 100, 100} : scene::Rect{0, 0, 10, 10};
            spec.transform = frame ? Affine::translate(std::fmod(cell, 1'000.0) * 120.0, std::floor(cell / 1'000.0) * 120.0)
                                   : Affine::translate(double((id - 1) % frame_size) * 11.0, 5);
            spec.color = 0xFF808080u;
            list.push_back(*Node::create(spec));
        }
        auto built = Scene::from_nodes(list);
        if (!built) vorlin_foundation::fatal("the benchmark page");
        return std::move(*built);
    }();
    return scene;
}

// Argument 1: positioned; 0: the default plan.
void BM_CopyPlanOfTenNodes(benchmark::State& state) {
    const Scene& scene = page();
    const bool positioned = state.range(0) != 0;
    const NodeId root = scene.nodes()[scene.node_count() / 2 / frame_size * frame_size].id();
    const CopyPlacement placement{root, Affine::translate(0, 130)};
    std::size_t listed = 0;
    for (auto _ : state) {
        auto plan = prepare(scene, std::span<const CopyPlacement>(&placement, 1), scene.next_id(), positioned);
        if (!plan) {
            state.SkipWithError("the plan was refused");
            return;
        }
        listed = plan->nodes.size();
        benchmark::DoNotOptimize(plan->nodes.data());
    }
    state.counters["nodes"] = double(scene.node_count());
    state.counters["planned_nodes"] = double(listed);
}
BENCHMARK(BM_CopyPlanOfTenNodes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_scene::copying
