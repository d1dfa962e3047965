// Speed of remapping an instance onto another component, by component size: the old component is
// wide (a root with one chain per 300 layers) and deep (each chain 300 frames, past the 256-level
// limit of counterpart lookups); the new one has the same shape with every 50th chain layer
// renamed, so the layers below it fall back to a search of the whole component. Compare the cost
// at 200,000 layers with the cost at 100,000.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "vorlin_scene/components/ops.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components::ops {
namespace {

using scene::Node;
using scene::NodeKind;
using scene::NodeSpec;
using scene::Scene;

constexpr std::size_t chain_depth = 300;
constexpr std::size_t rename_every = 50;

Node frame(NodeId id, std::optional<NodeId> parent) {
    NodeSpec spec;
    spec.id = id;
    spec.parent = parent ? scene::OptionalNodeId{*parent} : scene::OptionalNodeId{};
    spec.kind = NodeKind::Frame;
    spec.local_bounds = scene::Rect{0, 0, 10, 10};
    auto node = Node::create(spec);
    if (!node) vorlin_foundation::fatal("bench node refused");
    return *node;
}

struct Page {
    Scene scene;
    std::unordered_map<NodeId, std::string> names;
    sources::NameLookup lookup;
    Instance instance;
    NodeId instance_root = 0;
    NodeId new_main = 0;
};

// Three trees of `layers` layers below their roots: the old main, the instance's mirror of it and
// the new main. Layer (c, d) of chain c at depth d is named "L<d>", renamed "X" in the new main
// when d is a multiple of 50.
Page make_page(std::size_t layers) {
    const std::size_t chains = layers / chain_depth;
    const NodeId stride = layers + 1;
    Page page;
    std::vector<Node> nodes;
    nodes.reserve(3 * stride);
    const NodeId roots[] = {1, 1 + stride, 1 + 2 * stride};
    for (int tree = 0; tree < 3; ++tree) {
        const NodeId root = roots[tree];
        nodes.push_back(frame(root, std::nullopt));
        for (std::size_t c = 0; c < chains; ++c) {
            NodeId parent = root;
            for (std::size_t d = 0; d < chain_depth; ++d) {
                const NodeId id = root + 1 + c * chain_depth + d;
                nodes.push_back(frame(id, parent));
                const bool renamed = tree == 2 && d % rename_every == rename_every - 1;
                page.names[id] = renamed ? std::string("X") : "L" + std::to_string(d);
                parent = id;
            }
        }
    }
    auto built = Scene::build(nodes, false, nullptr, {}, false);
    if (!built) vorlin_foundation::fatal("bench scene refused");
    page.scene = std::move(*built);
    page.instance = Instance::create(roots[0], roots[1]);
    for (NodeId i = 1; i <= chains * chain_depth; ++i) page.instance.layers[roots[0] + i] = roots[1] + i;
    page.instance.overrides[roots[0] + chain_depth / 2].color = 0xFF0000FFu;
    page.instance_root = roots[1];
    page.new_main = roots[2];
    return page;
}

void BM_RemapWideAndDeepInstance(benchmark::State& state) {
    Page page = make_page(static_cast<std::size_t>(state.range(0)));
    page.lookup = [&page](NodeId id) -> std::optional<std::string> {
        const auto it = page.names.find(id);
        if (it == page.names.end()) return std::nullopt;
        return it->second;
    };
    const Sources sources(page.scene, nullptr, &page.lookup);
    for (auto _ : state) {
        state.PauseTiming();
        Instance copy = page.instance;
        state.ResumeTiming();
        remap_node(sources, copy, page.instance_root, page.new_main);
        benchmark::DoNotOptimize(copy.layers.size());
    }
    state.counters["layers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RemapWideAndDeepInstance)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_scene::components::ops
