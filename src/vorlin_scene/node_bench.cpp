// Speed and size of node records at page scale: validating 2,000,000 descriptions into a node
// list, comparing two such lists, and the visual outset of styled nodes.
#include <vector>

#include <benchmark/benchmark.h>

#include "vorlin_scene/node.hpp"

namespace vorlin_scene::node {
namespace {

constexpr int page_nodes = 2'000'000;

NodeSpec spec_for(int i) {
    NodeSpec spec;
    spec.id = static_cast<NodeId>(i) + 1;
    if (i % 100 != 0) spec.parent = static_cast<NodeId>(i / 100 * 100) + 1;
    spec.kind = i % 100 == 0 ? NodeKind::Frame : NodeKind::Rectangle;
    const double x = (i % 1000) * 12.0;
    const double y = (i / 1000) * 12.0;
    spec.local_bounds = {0.0, 0.0, 10.0, 10.0};
    spec.transform = Affine::translate(x, y);
    spec.color = 0xFF33'66CCu;
    if (i % 10 == 0) spec.properties.style.stroke = style::Stroke{};
    return spec;
}

void BM_CreatePageOfNodes(benchmark::State& state) {
    std::vector<NodeSpec> specs;
    specs.reserve(page_nodes);
    for (int i = 0; i < page_nodes; ++i) specs.push_back(spec_for(i));
    // The list is reserved once, as a decoder or a full build reuses its buffers: this measures
    // validation and copying, not the first touch of 550 MiB.
    std::vector<Node> nodes;
    nodes.reserve(page_nodes);
    for (const NodeSpec& spec : specs) nodes.push_back(*Node::create(spec));
    for (auto _ : state) {
        nodes.clear();
        for (const NodeSpec& spec : specs) nodes.push_back(*Node::create(spec));
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * page_nodes);
    state.counters["bytes_per_node"] = sizeof(Node);
    state.counters["list_MiB"] = double(sizeof(Node)) * page_nodes / (1024.0 * 1024.0);
}
BENCHMARK(BM_CreatePageOfNodes)->Unit(benchmark::kMillisecond);

void BM_CompareNodeLists(benchmark::State& state) {
    std::vector<Node> a;
    a.reserve(page_nodes);
    for (int i = 0; i < page_nodes; ++i) a.push_back(*Node::create(spec_for(i)));
    const std::vector<Node> b = a;
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
    state.SetItemsProcessed(state.iterations() * page_nodes);
}
BENCHMARK(BM_CompareNodeLists)->Unit(benchmark::kMillisecond);

void BM_VisualOutset(benchmark::State& state) {
    std::vector<Node> nodes;
    nodes.reserve(page_nodes);
    for (int i = 0; i < page_nodes; ++i) nodes.push_back(*Node::create(spec_for(i)));
    for (auto _ : state) {
        double sum = 0.0;
        for (const Node& node : nodes) sum += NodeStyle::visual_outset_of(node.properties().style, node.kind());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * page_nodes);
}
BENCHMARK(BM_VisualOutset)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_scene::node
