// Speed of path interning, bounds and flattening at the sizes a document may hold.
#include "vorlin_scene/path.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace vorlin_scene::path {
namespace {

PathValue random_path(std::mt19937_64& rng, std::size_t points) {
    std::uniform_real_distribution<double> coord(-1000, 1000);
    Contour c;
    c.closed = true;
    for (std::size_t i = 0; i < points; ++i) {
        c.points.push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}, false});
    }
    return *PathValue::compound(std::vector<Contour>{c});
}

// Interning n distinct small paths, then interning each again (all hits).
void BM_PathTableIntern(benchmark::State& state) {
    std::mt19937_64 rng(1);
    std::vector<std::shared_ptr<const PathValue>> values;
    for (int i = 0; i < state.range(0); ++i) values.push_back(std::make_shared<const PathValue>(random_path(rng, 8)));
    for (auto _ : state) {
        PathTable table;
        for (const auto& v : values) benchmark::DoNotOptimize(table.intern(std::make_shared<const PathValue>(*v)));
        for (const auto& v : values) benchmark::DoNotOptimize(table.intern(v));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_PathTableIntern)->Arg(1000)->Arg(100000);

void BM_PathBounds(benchmark::State& state) {
    std::mt19937_64 rng(2);
    const PathValue path = random_path(rng, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(path.bounds());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PathBounds)->Arg(64)->Arg(max_path_points);

void BM_FlattenAll(benchmark::State& state) {
    std::mt19937_64 rng(3);
    const PathValue path = random_path(rng, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(path.flatten_all(0.1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlattenAll)->Arg(64)->Arg(4096);

void BM_NearestOnCubic(benchmark::State& state) {
    const std::array<Point, 4> curve = {Point{0, 0}, Point{30, 100}, Point{70, -100}, Point{100, 0}};
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nearest_on_cubic(curve, {x, 10}));
        x = x > 100 ? 0 : x + 0.37;
    }
}
BENCHMARK(BM_NearestOnCubic);

}  // namespace
}  // namespace vorlin_scene::path
