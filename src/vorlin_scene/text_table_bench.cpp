// Speed of interning texts into a scene's text table, new values and repeated ones.
#include "vorlin_scene/text_table.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace vorlin_scene::text {
namespace {

void BM_TextTableIntern(benchmark::State& state) {
    std::vector<std::shared_ptr<const TextValue>> values;
    for (int i = 0; i < state.range(0); ++i) {
        TextValue v;
        v.content = "Label number " + std::to_string(i);
        v.style.family = "Inter";
        values.push_back(std::make_shared<const TextValue>(std::move(v)));
    }
    for (auto _ : state) {
        TextTable table;
        for (const auto& v : values) benchmark::DoNotOptimize(table.intern(std::make_shared<const TextValue>(*v)));
        for (const auto& v : values) benchmark::DoNotOptimize(table.intern(v));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_TextTableIntern)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace vorlin_scene::text
