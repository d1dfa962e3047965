// Speed of the per-node flow values at page scale: interning grids while a page is decoded,
// validating items as nodes are built, and counting the non-default items of a page.
#include <vector>

#include <benchmark/benchmark.h>

#include "vorlin_layout/auto_layout.hpp"

namespace vorlin_layout::auto_layout {
namespace {

constexpr int page_nodes = 2'000'000;

GridTracks tracks_for(int i) {
    const std::vector<GridTrack> tracks = {{TrackKind::Fixed, static_cast<float>(i % 64)}, {TrackKind::Flex, 1.0f},
                                           {TrackKind::Hug, 0.0f}};
    return *GridTracks::create(tracks);
}

// Most grids of a page repeat a few values: each intern is a lookup under the pool's lock.
void BM_InternRepeatedGrids(benchmark::State& state) {
    std::vector<GridTracks> values;
    for (int i = 0; i < 64; ++i) values.push_back(tracks_for(i));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (int i = 0; i < page_nodes; ++i) sum += GridRef(values[i % 64]).handle();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * page_nodes);
}
BENCHMARK(BM_InternRepeatedGrids)->Unit(benchmark::kMillisecond);

void BM_ValidateItems(benchmark::State& state) {
    std::vector<FlowItem> items(page_nodes);
    for (int i = 0; i < page_nodes; i += 3) {
        items[i].margin.top = static_cast<float>(i % 17);
        items[i].max.width = 400.0f;
    }
    for (auto _ : state) {
        int valid = 0;
        for (const FlowItem& item : items) valid += item.validated().has_value();
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * page_nodes);
    state.counters["bytes_per_item"] = sizeof(FlowItem);
    state.counters["bytes_per_layout"] = sizeof(std::optional<FlowLayout>);
}
BENCHMARK(BM_ValidateItems)->Unit(benchmark::kMillisecond);

// The scene's flow member count compares every node's item with the default one.
void BM_CountNonDefaultItems(benchmark::State& state) {
    std::vector<FlowItem> items(page_nodes);
    for (int i = 0; i < page_nodes; i += 5) items[i].sizing.width = Sizing::Fill;
    for (auto _ : state) {
        int count = 0;
        for (const FlowItem& item : items) count += !item.is_default();
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * page_nodes);
}
BENCHMARK(BM_CountNonDefaultItems)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_layout::auto_layout
