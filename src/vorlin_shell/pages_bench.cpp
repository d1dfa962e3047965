// Switching back and forth between two decoded pages of 200,000 layers each, against building
// one page's scene: a switch moves the pages' parts and prepared drawing, it rebuilds nothing.
#include <benchmark/benchmark.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace testing;

constexpr NodeId layers = 200'000;

const std::vector<Node>& page_nodes() {
    static const std::vector<Node> nodes = grid_page(layers);
    return nodes;
}

// The same grid with ids from `layers + 1` on, so the two pages share no id.
std::vector<Node> second_page_nodes() {
    std::vector<Node> nodes;
    nodes.reserve(layers);
    for (const Node& node : page_nodes()) {
        auto spec = node.spec();
        spec.id += layers;
        auto made = Node::create(spec);
        if (!made) vorlin_foundation::fatal("bench node refused");
        nodes.push_back(*made);
    }
    return nodes;
}

void BM_SceneBuildTwoHundredThousandLayers(benchmark::State& state) {
    const auto& nodes = page_nodes();
    for (auto _ : state) {
        auto scene = Scene::from_nodes(nodes);
        benchmark::DoNotOptimize(scene);
    }
}

void BM_SwitchBackAndForthBetweenTwoDecodedPages(benchmark::State& state) {
    auto first = Scene::from_nodes(page_nodes());
    auto second = Scene::from_nodes(second_page_nodes());
    if (!first || !second) vorlin_foundation::fatal("bench page refused");
    LoadedDocument doc;
    LoadedPage a;
    a.id = 1;
    a.name = "A";
    a.scene = std::move(*first);
    a.camera = view();
    LoadedPage b;
    b.id = 2;
    b.name = "B";
    b.scene = std::move(*second);
    b.camera = view();
    doc.pages.push_back(std::move(a));
    doc.pages.push_back(std::move(b));
    doc.active_page = 1;
    auto made = Model::from_loaded(std::move(doc), {});
    if (!made) vorlin_foundation::fatal("bench document refused");
    Model& m = *made;
    // Once over, so both pages have been shown and parked.
    if (!m.switch_to(2) || !m.switch_to(1)) vorlin_foundation::fatal("bench switch refused");
    for (auto _ : state) {
        if (!m.switch_to(2) || !m.switch_to(1)) vorlin_foundation::fatal("bench switch refused");
        benchmark::DoNotOptimize(m.scene.node_count());
    }
}

BENCHMARK(BM_SceneBuildTwoHundredThousandLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchBackAndForthBetweenTwoDecodedPages)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_shell::model
