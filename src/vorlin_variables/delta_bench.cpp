// Cost of the delta at the store's 1,000,000-entry limit: after one rename, against two equal stores
// that share nothing (the full comparison it avoids), and the whole edit step the model takes.
#include <benchmark/benchmark.h>

#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/delta.hpp"
#include "vorlin_variables/detail/bench_stores.hpp"

namespace {

using namespace vorlin_variables;
using delta::VariablesDelta;
using detail::full_store;
using store::Variables;

// The store after renaming one variable through the store's operation.
const Variables& renamed_store() {
    static const Variables renamed = [] {
        Variables copy = full_store();
        vorlin_foundation::check(copy.rename_variable(4 + 12345, "colors/renamed").has_value(), "the rename works");
        return copy;
    }();
    return renamed;
}

void BM_BetweenAfterOneRename(benchmark::State& state) {
    const Variables& before = full_store();
    const Variables& after = renamed_store();
    for (auto _ : state) {
        auto delta = VariablesDelta::between(before, after);
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_BetweenAfterOneRename)->Unit(benchmark::kMicrosecond);

// Equal contents, nothing shared: a reopened copy of the same store.
void BM_BetweenUnsharedEqualStores(benchmark::State& state) {
    static const Variables reopened = *codec::decode(codec::encode(full_store()));
    const Variables& before = full_store();
    for (auto _ : state) {
        auto delta = VariablesDelta::between(before, reopened);
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_BetweenUnsharedEqualStores)->Unit(benchmark::kMillisecond);

// What the model does for one edit: copy the store, rename, record the delta. The rename duplicates
// the variables map that the copy shares.
void BM_EditStepRename(benchmark::State& state) {
    Variables store = full_store();
    int n = 0;
    for (auto _ : state) {
        const Variables before = store;
        auto renamed = store.rename_variable(4 + 777, (n++ % 2) ? "colors/a" : "colors/b");
        auto delta = VariablesDelta::between(before, store);
        benchmark::DoNotOptimize(renamed);
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_EditStepRename)->Unit(benchmark::kMillisecond);

// A bindings-only edit step: one chunk is duplicated and compared.
void BM_EditStepBind(benchmark::State& state) {
    Variables store = full_store();
    int n = 0;
    for (auto _ : state) {
        const Variables before = store;
        auto bound = store.bind(1, 123, (n++ % 2) ? model::NamedField::Width : model::NamedField::Height, 4 + 100001);
        auto delta = VariablesDelta::between(before, store);
        auto undone = delta.apply(store, true);
        benchmark::DoNotOptimize(bound);
        benchmark::DoNotOptimize(undone);
    }
}
BENCHMARK(BM_EditStepBind)->Unit(benchmark::kMicrosecond);

}  // namespace
