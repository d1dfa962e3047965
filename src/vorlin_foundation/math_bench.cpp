// Speed of the deterministic arc tangent next to the platform's.
#include "vorlin_foundation/math.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> samples() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    std::vector<double> v(4096);
    for (auto& x : v) x = d(rng);
    return v;
}

void BM_Atan2Deterministic(benchmark::State& state) {
    const auto v = samples();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorlin_foundation::math::atan2(v[i], v[i + 1]));
        i = (i + 2) & 4095;
    }
}
BENCHMARK(BM_Atan2Deterministic);

void BM_Atan2Platform(benchmark::State& state) {
    const auto v = samples();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::atan2(v[i], v[i + 1]));
        i = (i + 2) & 4095;
    }
}
BENCHMARK(BM_Atan2Platform);

}  // namespace
