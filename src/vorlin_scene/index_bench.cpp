// Speed of the spatial index at page scale: build, queries and a small splice over 2,000,000 boxes.
#include <random>

#include <benchmark/benchmark.h>

#include "vorlin_scene/index.hpp"

namespace vorlin_scene::index {
namespace {

constexpr std::size_t page_nodes = 2'000'000;

// A page of small boxes spread over 100,000 × 100,000 units, the same for every run.
const std::vector<Rect>& page_boxes() {
    static const std::vector<Rect> boxes = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> at(0.0, 100'000.0);
        std::uniform_real_distribution<double> size(1.0, 200.0);
        std::vector<Rect> out;
        out.reserve(page_nodes);
        for (std::size_t i = 0; i < page_nodes; ++i) {
            const double x = at(rng);
            const double y = at(rng);
            out.push_back(Rect{x, y, x + size(rng), y + size(rng)});
        }
        return out;
    }();
    return boxes;
}

const SceneIndex& page_index() {
    static const SceneIndex index = SceneIndex::build(page_boxes());
    return index;
}

void BM_IndexBuild(benchmark::State& state) {
    const auto& boxes = page_boxes();
    for (auto _ : state) {
        SceneIndex index = SceneIndex::build(boxes);
        benchmark::DoNotOptimize(index.root());
    }
    state.counters["bytes_per_box"] =
        static_cast<double>(page_index().nodes().capacity() * sizeof(Node) + page_index().leaf_of().capacity() * sizeof(Slot)) /
        static_cast<double>(page_nodes);
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// A viewport-sized query (about 1% of the page) and a point pick; the caller's lists are reused.
void BM_IndexQuery(benchmark::State& state) {
    const SceneIndex& index = page_index();
    const double side = static_cast<double>(state.range(0));
    std::vector<std::size_t> out;
    std::vector<Slot> stack;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> at(0.0, 100'000.0 - side);
    std::size_t found = 0;
    for (auto _ : state) {
        const double x = at(rng);
        const double y = at(rng);
        benchmark::DoNotOptimize(index.query(Rect{x, y, x + side, y + side}, 0.0, out, stack));
        found += out.size();
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IndexQuery)->Arg(0)->Arg(10'000);

// The whole page inside the rectangle: every position without a walk.
void BM_IndexQueryWholePage(benchmark::State& state) {
    const SceneIndex& index = page_index();
    std::vector<std::size_t> out;
    std::vector<Slot> stack;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.query(Rect{-1.0, -1.0, 200'000.0, 200'000.0}, 0.0, out, stack));
    }
}
BENCHMARK(BM_IndexQueryWholePage)->Unit(benchmark::kMillisecond);

// Ten nodes near the middle of the list taken out and ten new ones put in: the work is the
// tail renumbering plus twenty leaf operations, not a rebuild.
void BM_IndexSpliceTen(benchmark::State& state) {
    const auto& boxes = page_boxes();
    const std::size_t first = page_nodes / 2;
    std::vector<std::size_t> remap(page_nodes - first);
    for (std::size_t k = 0; k < remap.size(); ++k) remap[k] = first + k;
    std::vector<std::size_t> inserted;
    for (std::size_t k = 0; k < 10; ++k) {
        remap[k * 3] = removed;  // old positions first, first + 3, ...
        inserted.push_back(first + k * 3);  // new nodes land on the same positions
    }
    SceneIndex index = SceneIndex::build(boxes);
    for (auto _ : state) {
        index.splice(first, remap, inserted, boxes);
        benchmark::DoNotOptimize(index.root());
    }
}
BENCHMARK(BM_IndexSpliceTen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_scene::index
