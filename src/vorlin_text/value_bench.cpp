// Cost of the largest rich texts: rebuilding, splicing, style edits and interning (hash, equality).
#include <benchmark/benchmark.h>

#include "vorlin_text/value.hpp"

namespace vorlin_text::value {
namespace {

// 65,536 bytes and 16,384 spans: every other 2-byte stretch bold.
TextValue largest_text() {
    TextStyle style;
    style.family = "Inter";
    RunStyle bold = style.run_style();
    bold.weight = 700;
    std::vector<StyleSpan> spans;
    for (std::size_t i = 0; i < 16384; ++i) spans.push_back(StyleSpan{{i * 4, i * 4 + 2}, bold});
    return *TextValue::create(std::string(65536, 'a'), style, std::move(spans));
}

void BM_Create(benchmark::State& state) {
    const TextValue v = largest_text();
    for (auto _ : state) benchmark::DoNotOptimize(TextValue::create(v.content, v.style, v.spans));
}
BENCHMARK(BM_Create);

void BM_SpliceMiddle(benchmark::State& state) {
    const TextValue v = largest_text();
    for (auto _ : state) benchmark::DoNotOptimize(v.splice(32768, 32770, "xy"));
}
BENCHMARK(BM_SpliceMiddle);

void BM_EditRange(benchmark::State& state) {
    const TextValue v = largest_text();
    RunStyleEdit edit;
    edit.italic = true;
    for (auto _ : state) benchmark::DoNotOptimize(v.edit_range(1000, 2000, edit));
}
BENCHMARK(BM_EditRange);

void BM_StyleOfCharAtEnd(benchmark::State& state) {
    const TextValue v = largest_text();
    for (auto _ : state) benchmark::DoNotOptimize(v.style_of_char(65535));
}
BENCHMARK(BM_StyleOfCharAtEnd);

void BM_HashAndEqual(benchmark::State& state) {
    const TextValue a = largest_text();
    const TextValue b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.hash());
        benchmark::DoNotOptimize(a == b);
    }
}
BENCHMARK(BM_HashAndEqual);

}  // namespace
}  // namespace vorlin_text::value
