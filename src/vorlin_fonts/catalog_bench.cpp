// Speed of the built-in catalog: decoding it once, and looking families up by name as the font
// picker, the search and the provisioning service do for every row they show.
#include <benchmark/benchmark.h>

#include "vorlin_fonts/catalog.hpp"

namespace {

using vorlin_fonts::catalog::Catalog;

void BM_DecodeBuiltinCatalog(benchmark::State& state) {
    for (auto _ : state) {
        auto catalog = Catalog::decode(vorlin_fonts::catalog::builtin_bytes());
        benchmark::DoNotOptimize(catalog);
    }
}
BENCHMARK(BM_DecodeBuiltinCatalog)->Unit(benchmark::kMillisecond);

// Every family of the built-in catalog looked up under a differently written name.
void BM_GetEveryFamily(benchmark::State& state) {
    const auto catalog = Catalog::decode(vorlin_fonts::catalog::builtin_bytes());
    std::vector<std::string> names;
    for (const auto& family : catalog->families()) {
        std::string name = family.name;
        for (char& ch : name) ch = ch == ' ' ? '-' : ch;
        names.push_back(std::move(name));
    }
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& name : names) found += catalog->get(name) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_GetEveryFamily)->Unit(benchmark::kMicrosecond);

void BM_EncodeCatalog(benchmark::State& state) {
    const auto catalog = Catalog::decode(vorlin_fonts::catalog::builtin_bytes());
    for (auto _ : state) benchmark::DoNotOptimize(catalog->encode());
}
BENCHMARK(BM_EncodeCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
