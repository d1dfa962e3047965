// The scene codec on a page of 100,000 nodes (nested frames and groups of rectangles and ellipses,
// strokes, shared paint records). Each run is reported against the floors of the format: a memcpy
// of the same bytes and one FNV-1a pass over them, and for decoding the scene build of the same
// nodes with the two checksum passes of its two layers.
//   x_memcpy, x_fnv: the run over one memcpy, over one FNV-1a pass;
//   x_floor: encoding over (memcpy + one FNV-1a pass), decoding over (build + two FNV-1a passes).
// Every time is the fastest of its iterations; an iteration also times the floors, so that the
// ratios compare runs made under the same load. (The reported time per iteration includes them.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>

#include "vorlin_document/codec.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_scene/scene.hpp"

namespace {

using namespace vorlin_document::codec;
using vorlin_foundation::affine::Affine;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeSpec;
using vorlin_scene::paints::Paint;
using vorlin_scene::paints::PaintRecord;
using vorlin_scene::paints::PaintTable;

constexpr std::size_t page_nodes = 100'000;

struct Page {
    Scene scene;
    std::vector<Node> nodes;
    vorlin_scene::scene::SceneTables tables;
};

// Frames of 4 groups of 24 shapes each (a fifth of them strokes, half painted), 101 nodes a frame.
const Page& page() {
    static const Page made = [] {
        Page p;
        PaintTable paints;
        for (std::uint64_t k = 0; k < 16; ++k) {
            PaintRecord r;
            r.fills.push_back(Paint::solid(static_cast<std::uint8_t>(k * 16), 40, 200, 0.5f));
            if (k % 2) r.strokes.push_back(Paint::solid(0, 0, 0));
            r.layer.opacity = 0.75f;
            paints.insert(k, r);
        }
        p.tables.paints = std::make_shared<const PaintTable>(std::move(paints));
        std::uint64_t id = 1;
        const auto add = [&](std::optional<std::uint64_t> parent, NodeKind kind, double x, double y, int i) {
            NodeSpec spec;
            spec.id = id++;
            spec.parent = parent;
            spec.kind = kind;
            spec.local_bounds = {0, 0, 40 + double(i % 7), 30};
            spec.transform = Affine::translate(x, y);
            spec.color = 0xFF336699u + static_cast<std::uint32_t>(i);
            if (kind != NodeKind::Group && i % 5 == 0) spec.properties.style.stroke = vorlin_scene::style::Stroke{};
            if (kind != NodeKind::Group && i % 2 == 0) spec.properties.paint = static_cast<std::uint64_t>(i % 16);
            if (kind == NodeKind::Frame) spec.properties.clip_children = i % 3 == 0;
            p.nodes.push_back(*Node::create(spec));
            return spec.id;
        };
        for (int f = 0; p.nodes.size() + 101 <= page_nodes; ++f) {
            const auto frame = add(std::nullopt, NodeKind::Frame, 500.0 * (f % 40), 400.0 * (f / 40), f);
            for (int g = 0; g < 4; ++g) {
                const auto group = add(frame, NodeKind::Group, 120.0 * g, 10, g);
                for (int s = 0; s < 24; ++s) {
                    add(group, s % 3 == 0 ? NodeKind::Ellipse : NodeKind::Rectangle, 10.0 * (s % 6), 12.0 * (s / 6), s);
                }
            }
        }
        while (p.nodes.size() < page_nodes) add(std::nullopt, NodeKind::Rectangle, 0, -100, int(p.nodes.size()));
        p.scene = *Scene::build(p.nodes, false, nullptr, p.tables, false);
        p.nodes.assign(p.scene.nodes().begin(), p.scene.nodes().end());
        return p;
    }();
    return made;
}

const Camera& camera() {
    static const Camera c = *Camera::create(0, 0, 0.05, 1920, 1080);
    return c;
}

const Bytes& page_bytes() {
    static const Bytes bytes = *encode_document(page().scene, camera(), {});
    return bytes;
}

double seconds_of(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest time of each of the runs, taken in turn within every iteration so that the run and
// its floors meet the same load on a shared machine.
struct Fastest {
    double run = std::numeric_limits<double>::infinity();
    double memcpy_s = std::numeric_limits<double>::infinity();
    double fnv_s = std::numeric_limits<double>::infinity();
    double build_s = std::numeric_limits<double>::infinity();
};

void time_floors(Fastest& f, Bytes& copy, bool with_build) {
    const Bytes& bytes = page_bytes();
    f.memcpy_s = std::min(f.memcpy_s, seconds_of([&] {
                              std::memcpy(copy.data(), bytes.data(), bytes.size());
                              benchmark::DoNotOptimize(copy.data());
                              benchmark::ClobberMemory();
                          }));
    f.fnv_s =
        std::min(f.fnv_s, seconds_of([&] { benchmark::DoNotOptimize(vorlin_foundation::checksum::fnv1a(bytes)); }));
    if (with_build) {
        f.build_s = std::min(f.build_s, seconds_of([&] {
                                 auto scene = Scene::build(page().nodes, false, nullptr, page().tables, true);
                                 benchmark::DoNotOptimize(scene);
                             }));
    }
}

void report(benchmark::State& state, const Fastest& f, double floor) {
    state.counters["bytes"] = static_cast<double>(page_bytes().size());
    state.counters["run_ms"] = f.run * 1e3;
    state.counters["memcpy_ms"] = f.memcpy_s * 1e3;
    state.counters["fnv_ms"] = f.fnv_s * 1e3;
    state.counters["x_memcpy"] = f.run / f.memcpy_s;
    state.counters["x_fnv"] = f.run / f.fnv_s;
    state.counters["x_floor"] = f.run / floor;
}

void BM_EncodePage(benchmark::State& state) {
    const Scene& scene = page().scene;
    Bytes copy(page_bytes().size());
    Fastest f;
    for (auto _ : state) {
        f.run = std::min(f.run, seconds_of([&] {
                             auto bytes = encode_document(scene, camera(), {});
                             benchmark::DoNotOptimize(bytes);
                         }));
        time_floors(f, copy, false);
    }
    report(state, f, f.memcpy_s + f.fnv_s);
}
BENCHMARK(BM_EncodePage)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_DecodePage(benchmark::State& state) {
    const Bytes& bytes = page_bytes();
    Bytes copy(bytes.size());
    Fastest f;
    for (auto _ : state) {
        bool decoded = false;
        f.run = std::min(f.run, seconds_of([&] {
                             auto document = decode_document(bytes);
                             decoded = document.has_value();
                             benchmark::DoNotOptimize(document);
                         }));
        if (!decoded) state.SkipWithError("the page did not decode");
        time_floors(f, copy, true);
    }
    report(state, f, f.build_s + 2 * f.fnv_s);
    state.counters["build_ms"] = f.build_s * 1e3;
}
BENCHMARK(BM_DecodePage)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
