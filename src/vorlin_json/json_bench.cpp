// Speed of reading and writing an 8 MiB document (the largest request line) of mixed content.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"

namespace {

using vorlin_json::value::Array;
using vorlin_json::value::Object;
using vorlin_json::value::Value;

constexpr std::size_t document_bytes = 8 * 1024 * 1024;

// Node-like records: ids, names with escapes and non-ASCII, floats, nested paints and points.
const std::string& document() {
    static const std::string text = [] {
        std::string out = "[";
        std::uint64_t state = 0x9E3779B97F4A7C15u;
        for (std::uint64_t i = 0; out.size() < document_bytes; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            double x = static_cast<double>(state >> 40) / 97.0;
            Value node(Object{
                {"id", i},
                {"name", "Layer \"" + std::to_string(i) + "\" caf\xc3\xa9\t"},
                {"position", Array{x, -x / 3.0}},
                {"size", Array{100.0, 0.5 + static_cast<double>(i % 7)}},
                {"visible", i % 3 != 0},
                {"fills", Array{Object{{"type", "solid"}, {"color", "#FF8800"}, {"opacity", 0.75}}}},
                {"parent", i == 0 ? Value(nullptr) : Value(i - 1)},
                {"offset", -static_cast<std::int64_t>(i % 1000)},
            });
            if (i > 0) out.push_back(',');
            vorlin_json::writer::write_compact(out, node);
        }
        out.push_back(']');
        return out;
    }();
    return text;
}

void BM_Parse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto v = vorlin_json::reader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_WriteCompact(benchmark::State& state) {
    auto v = vorlin_json::reader::parse(document());
    std::string out;
    for (auto _ : state) {
        out.clear();
        vorlin_json::writer::write_compact(out, *v);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);

void BM_WritePretty(benchmark::State& state) {
    auto v = vorlin_json::reader::parse(document());
    std::string out;
    for (auto _ : state) {
        out.clear();
        vorlin_json::writer::write_pretty(out, *v);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WritePretty)->Unit(benchmark::kMillisecond);

// Numbers alone: the shortest-digit float text dominates most encoders' output.
void BM_WriteFloats(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        double v = 0.1;
        for (int i = 0; i < 100000; ++i) {
            vorlin_json::writer::write_f64(out, v);
            v = v * 1.37 + 0.001;
            if (v > 1e300) v = 1e-300;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_WriteFloats)->Unit(benchmark::kMillisecond);

}  // namespace
