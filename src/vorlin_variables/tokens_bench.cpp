// Cost of token import and export as files grow: typed tokens, half of them aliases, at 10,000 and
// 20,000 tokens (the import should cost about twice as much for twice the tokens).
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/core.h>

#include "vorlin_variables/import.hpp"
#include "vorlin_variables/tokens.hpp"

namespace {

using namespace vorlin_variables;
using store::Variables;

// `count` typed tokens in groups of 100: the first half colours, the second half aliases to them
// (each to a colour in another group, so the references spread over the file).
std::string token_file(int count) {
    std::string text = "{\"Tokens\": {\n";
    const int half = count / 2;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0) text += fmt::format("{}\"g{}\": {{\n", i == 0 ? "" : "},\n", i / 100);
        else text += ",\n";
        if (i < half) {
            text += fmt::format("\"t{}\": {{\"$type\": \"color\", \"$value\": \"#{:06x}\"}}", i, (i * 2654435761u) & 0xFFFFFF);
        } else {
            const int target = (i * 7919) % half;
            text += fmt::format("\"t{}\": {{\"$type\": \"color\", \"$value\": \"{{Tokens.g{}.t{}}}\"}}", i, target / 100, target);
        }
    }
    text += "}\n}}\n";
    return text;
}

void BM_ImportTypedTokens(benchmark::State& state) {
    const std::string file = token_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Variables store;
        auto summary = import::import(store, file);
        if (!summary || summary->variables_created != static_cast<std::uint64_t>(state.range(0))) {
            state.SkipWithError("the import failed");
            break;
        }
        benchmark::DoNotOptimize(store);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportTypedTokens)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One chain of aliases written from its far end first, each token typed through the next: the order
// in which checking every new alias by a search from its target costs quadratic time.
void BM_ImportAliasChain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string text = "{\"C\": {\n";
    for (int i = count - 1; i > 0; --i) text += fmt::format("\"t{}\": {{\"$value\": \"{{C.t{}}}\"}},\n", i, i - 1);
    text += "\"t0\": {\"$type\": \"number\", \"$value\": 1}}}\n";
    for (auto _ : state) {
        Variables store;
        auto summary = import::import(store, text);
        if (!summary || summary->variables_created != static_cast<std::uint64_t>(count)) {
            state.SkipWithError("the import failed");
            break;
        }
        benchmark::DoNotOptimize(store);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportAliasChain)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same chain closed into a cycle by its last alias: the import fails, naming that reference.
void BM_ImportAliasChainWithACycle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string text = "{\"C\": {\n";
    for (int i = count - 1; i > 0; --i) text += fmt::format("\"t{}\": {{\"$value\": \"{{C.t{}}}\"}},\n", i, i - 1);
    text += fmt::format("\"t0\": {{\"$type\": \"number\", \"$value\": \"{{C.t{}}}\"}}}}}}\n", count - 1);
    for (auto _ : state) {
        Variables store;
        auto summary = import::import(store, text);
        if (summary) {
            state.SkipWithError("the import did not fail");
            break;
        }
        benchmark::DoNotOptimize(summary);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportAliasChainWithACycle)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ExportTokens(benchmark::State& state) {
    Variables store;
    (void)import::import(store, token_file(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::string text;
        tokens::Json::write(tokens::export_tokens(store, std::nullopt), text, 0);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportTokens)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
