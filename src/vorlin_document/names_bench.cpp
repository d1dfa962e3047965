// The named-chunk container on a page of 100,000 nodes with a name on every tenth: reading it
// against the scene codec's reading of the same page's scene (the aim is at most 1.2x), timed in
// turn within each iteration so both meet the same load. x_scene is the container over the scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>

#include "vorlin_document/names.hpp"

namespace {

using namespace vorlin_document::names;
using vorlin_foundation::affine::Affine;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeSpec;

constexpr std::size_t page_nodes = 100'000;

struct Page {
    Bytes container;
    Bytes scene;
};

const Page& page() {
    static const Page made = [] {
        std::vector<Node> nodes;
        nodes.reserve(page_nodes);
        LayerNames names;
        for (std::uint64_t id = 1; id <= page_nodes; ++id) {
            NodeSpec spec;
            spec.id = id;
            const bool frame = id % 101 == 1;
            if (!frame) spec.parent = id - (id - 1) % 101;
            spec.kind = frame ? NodeKind::Frame : NodeKind::Rectangle;
            spec.local_bounds = {0, 0, 40 + double(id % 7), 30};
            spec.transform = Affine::translate(double(id % 40) * 10, double(id / 40));
            nodes.push_back(*Node::create(spec));
            if (id % 10 == 0) names[id] = "Layer " + std::to_string(id);
        }
        const Scene scene = *Scene::build(nodes, false, nullptr, {}, false);
        const Camera camera = *Camera::create(0, 0, 0.05, 1920, 1080);
        return Page{*encode_named_with_exports(scene, camera, {}, names, Components{}),
                    *vorlin_document::codec::encode_document(scene, camera, {})};
    }();
    return made;
}

double seconds_of(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeNamedAgainstScene(benchmark::State& state) {
    const Page& p = page();
    double named = std::numeric_limits<double>::infinity();
    double scene = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        named = std::min(named, seconds_of([&] { benchmark::DoNotOptimize(decode_named(p.container)); }));
        scene = std::min(scene, seconds_of([&] { benchmark::DoNotOptimize(vorlin_document::codec::decode(p.scene)); }));
    }
    state.counters["named_ms"] = named * 1e3;
    state.counters["scene_ms"] = scene * 1e3;
    state.counters["x_scene"] = named / scene;
}
BENCHMARK(BM_DecodeNamedAgainstScene)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
