// Snapping over a whole page: building the axis index of every layer's lines, and the queries a
// drag asks on every pointer motion.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "vorlin_snapping/index.hpp"
#include "vorlin_snapping/sort.hpp"
#include "vorlin_snapping/targets.hpp"

namespace {

using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using namespace vorlin_snapping;

struct Page {
    std::vector<axis::AxisLine> horizontal;
    std::vector<axis::AxisLine> vertical;
    index::AxisIndex index;
};

// Layers of 40 x 30 in rows of 1,000 on a 50-unit grid, six lines each, as a page snapshot makes.
const Page& page(std::size_t layers) {
    static std::map<std::size_t, std::unique_ptr<Page>> pages;
    auto& slot = pages[layers];
    if (slot) return *slot;
    slot = std::make_unique<Page>();
    slot->horizontal.reserve(layers * 3);
    slot->vertical.reserve(layers * 3);
    for (std::size_t i = 0; i < layers; ++i) {
        const double x = static_cast<double>(i % 1000) * 50;
        const double y = static_cast<double>(i / 1000) * 50;
        const std::array<Point, 4> quad{{{x, y}, {x + 40, y}, {x + 40, y + 30}, {x, y + 30}}};
        for (const auto& line : targets::rectangle_targets(quad, i * 6, false, false)) {
            (line.horizontal ? slot->horizontal : slot->vertical).push_back(line);
        }
    }
    (void)sort::sort_axis_lines_by_guide(slot->horizontal);
    (void)sort::sort_axis_lines_by_guide(slot->vertical);
    slot->index = *index::AxisIndex::from_sorted(slot->horizontal, slot->vertical);
    return *slot;
}

void BM_AxisIndexFromSorted(benchmark::State& state) {
    const Page& p = page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto horizontal = p.horizontal;
        auto vertical = p.vertical;
        state.ResumeTiming();
        auto index = index::AxisIndex::from_sorted(std::move(horizontal), std::move(vertical));
        benchmark::DoNotOptimize(index);
    }
    state.counters["lines"] = static_cast<double>(p.horizontal.size() + p.vertical.size());
}

// A view of 2,000 x 1,500 units in the middle of the page's first rows.
const Rect view{10'000, 100, 12'000, 1'600};

void BM_AxisIndexQueryScalar(benchmark::State& state) {
    const Page& p = page(static_cast<std::size_t>(state.range(0)));
    const auto anchors = scalar::classify_anchors(
        std::vector<Point>{{11'003, 503}, {11'043, 503}, {11'043, 533}, {11'003, 533}, {11'023, 518}}, scalar::Axis::X);
    const scalar::ScalarQuery query{anchors, {1, 0}, 5, view, false};
    for (auto _ : state) benchmark::DoNotOptimize(p.index.query_scalar(query));
}

void BM_AxisIndexQuery(benchmark::State& state) {
    const Page& p = page(static_cast<std::size_t>(state.range(0)));
    const index::PointQuery query{{11'003, 503}, 5, view, index::QueryAxes::Both};
    for (auto _ : state) benchmark::DoNotOptimize(p.index.query(query));
}

// Zoomed out over the whole page: every aligned line answers, and the crossings at one spot merge.
void BM_AxisIndexQueryWholePage(benchmark::State& state) {
    const Page& p = page(static_cast<std::size_t>(state.range(0)));
    const index::PointQuery query{{11'003, 503}, 5, {-1e6, -1e6, 1e6, 1e6}, index::QueryAxes::Both};
    for (auto _ : state) benchmark::DoNotOptimize(p.index.query(query));
}

BENCHMARK(BM_AxisIndexFromSorted)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxisIndexQueryScalar)->Arg(200'000)->Arg(2'000'000);
BENCHMARK(BM_AxisIndexQuery)->Arg(200'000)->Arg(2'000'000);
BENCHMARK(BM_AxisIndexQueryWholePage)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
