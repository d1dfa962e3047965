// Speed of validating, resolving, copying and coding a store at its 1,000,000-entry limit.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"
#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/detail/bench_stores.hpp"
#include "vorlin_variables/resolve.hpp"
#include "vorlin_variables/store.hpp"

namespace {

using namespace vorlin_variables;
using model::Alias;
using model::Collection;
using model::Id;
using model::Mode;
using model::NamedField;
using model::NodeBindings;
using model::PaintStyle;
using model::Style;
using model::StyleSlot;
using model::Value;
using model::ValueType;
using model::Variable;
using store::Variables;

using detail::full_store;
using detail::node_count;

void BM_ValidateFullStore(benchmark::State& state) {
    const Variables& store = full_store();
    for (auto _ : state) {
        auto valid = store.validate();
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * store.size());
}
BENCHMARK(BM_ValidateFullStore)->Unit(benchmark::kMillisecond);

// A single alias chain through 999,998 variables: the cycle check stays linear.
void BM_ValidateLongestAliasChain(benchmark::State& state) {
    static const Variables store = [] {
        constexpr std::uint64_t count = store::capacity - 2;
        store::VariableMap variables;
        for (std::uint64_t i = 0; i < count; ++i) {
            Id id = 3 + i;
            Variable variable{fmt::format("n{}", i), 1, ValueType::Number, {}};
            if (i + 1 < count) {
                variable.values[2] = Alias{id + 1};
            } else {
                variable.values[2] = Value::number(1);
            }
            variables.emplace_hint(variables.end(), id, std::move(variable));
        }
        auto built = Variables::from_parts({{1, Collection{"C", {Mode{2, "M"}}}}}, std::move(variables), {}, {}, 3 + count);
        vorlin_foundation::check(built.has_value(), "the chain store is valid");
        return std::move(*built);
    }();
    for (auto _ : state) {
        auto valid = store.validate();
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * store.size());
}
BENCHMARK(BM_ValidateLongestAliasChain)->Unit(benchmark::kMillisecond);

// One collection holding half the entries as modes, the other half nodes that each pick one of them:
// checking a node's mode is a search, not a scan of the modes.
void BM_ValidateManyModesPickedByNodes(benchmark::State& state) {
    static const Variables store = [] {
        constexpr std::uint64_t modes = store::capacity / 2 - 1;
        Collection collection{"C", {}};
        collection.modes.reserve(modes);
        for (std::uint64_t m = 0; m < modes; ++m) collection.modes.push_back(Mode{2 + m, fmt::format("m{}", m)});
        store::PageParts pages;
        auto& nodes = pages[1];
        for (std::uint64_t n = 0; n < store::capacity / 2; ++n) {
            NodeBindings node;
            node.modes[1] = 2 + (n * 7919) % modes;
            nodes.emplace_hint(nodes.end(), n, std::move(node));
        }
        auto built = Variables::from_parts({{1, std::move(collection)}}, {}, {}, std::move(pages), 2 + modes);
        vorlin_foundation::check(built.has_value() && built->size() == store::capacity, "the modes store is full and valid");
        return std::move(*built);
    }();
    for (auto _ : state) {
        auto valid = store.validate();
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * store.size());
}
BENCHMARK(BM_ValidateManyModesPickedByNodes)->Unit(benchmark::kMillisecond);

void BM_ResolveEveryVariable(benchmark::State& state) {
    const Variables& store = full_store();
    const resolve::Modes modes;  // Light: the aliasing variables follow their chains
    for (auto _ : state) {
        std::uint64_t found = 0;
        for (const auto& [id, variable] : store.variables()) found += resolve::resolve_variable(store, id, modes) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * store.variables().size());
}
BENCHMARK(BM_ResolveEveryVariable)->Unit(benchmark::kMillisecond);

void BM_ResolveEveryBoundNode(benchmark::State& state) {
    const Variables& store = full_store();
    for (auto _ : state) {
        std::uint64_t fields = 0;
        for (const auto& [page, bindings] : store.pages()) {
            bindings.for_each([&](model::NodeId, const NodeBindings& node) {
                resolve::Modes modes(node.modes.begin(), node.modes.end());
                fields += resolve::resolve_entry(store, node, modes).fields.size();
            });
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * node_count);
}
BENCHMARK(BM_ResolveEveryBoundNode)->Unit(benchmark::kMillisecond);

// A copy shares everything; binding one node duplicates one chunk of at most 64 entries.
void BM_CopyAndBindOneNode(benchmark::State& state) {
    const Variables& store = full_store();
    NodeBindings node;
    node.fields[NamedField::Fill] = 4;
    for (auto _ : state) {
        Variables copy = store;
        copy.pages_mut().at(1).insert(12345, node);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyAndBindOneNode)->Unit(benchmark::kMicrosecond);

void BM_EncodeFullStore(benchmark::State& state) {
    const Variables& store = full_store();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto chunk = codec::encode(store);
        bytes = chunk.size();
        benchmark::DoNotOptimize(chunk);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_EncodeFullStore)->Unit(benchmark::kMillisecond);

// Reading includes assembling and validating the whole store.
void BM_DecodeFullStore(benchmark::State& state) {
    const auto chunk = codec::encode(full_store());
    for (auto _ : state) {
        auto store = codec::decode(chunk);
        benchmark::DoNotOptimize(store);
    }
    state.SetBytesProcessed(state.iterations() * chunk.size());
}
BENCHMARK(BM_DecodeFullStore)->Unit(benchmark::kMillisecond);

}  // namespace
