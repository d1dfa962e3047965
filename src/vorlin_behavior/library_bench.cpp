// Speed of reading and writing the largest stored behaviour library: 16 MiB of ordinary features,
// and 16 MiB of the shapes that cost quadratic time when names are looked up one by one.
#include <benchmark/benchmark.h>

#include <string>

#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/test_support.hpp"

namespace {

using vorlin_behavior::library::Library;
using vorlin_behavior::library::max_stored_bytes;

// Features like the ones people make: a dozen states with guarded transitions, a context, two
// axes and a play, repeated (under distinct names) up to the size limit.
std::string ordinary_library() {
    std::string out = R"({"version":1,"features":[)";
    const std::string body =
        R"(","axes":{"theme":["light","dark"],"size":{"values":["s","m","l"],"when":{"theme":"dark"}}},)"
        R"("context":{"count":0,"name":"guest","items":[1,2,3]},"initial":"idle","states":{)"
        R"("idle":{"on":{"OPEN":{"target":"open","guard":"count < 3"},"RESET":{"target":"idle","assign":{"count":"0"}}}},)"
        R"("open":{"initial":"menu","states":{"menu":{"view":"Menu","on":{"PICK":[{"target":"open.item","guard":"name != 'x'","assign":{"count":"count + 1"}},{"target":"idle"}]}},)"
        R"("item":{"view":"Item","overrides":[{"guard":"count > 1","set":{"opacity":"0.5","label":"Hi"}}],"on":{"BACK":{"target":"open.menu"}}}},)"
        R"("on":{"CLOSE":{"target":"idle"}}},"done":{"type":"final"}},)"
        R"("plays":[{"name":"open and pick","events":["OPEN","PICK"],"expect":[{"after":2,"state":"open.item"}]}]})";
    for (std::size_t i = 0;; ++i) {
        const std::string feature = std::string(i > 0 ? "," : "") + R"({"id":"feature)" + std::to_string(i) + body;
        if (out.size() + feature.size() + 2 > max_stored_bytes) break;
        out += feature;
    }
    out += "]}";
    out.resize(max_stored_bytes, ' ');
    return out;
}

void read(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto library = Library::decode(text);
        if (!library) state.SkipWithError(library.error().to_string().c_str());
        benchmark::DoNotOptimize(library);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void write(benchmark::State& state, const std::string& text) {
    const auto library = Library::decode(text);
    if (!library) {
        state.SkipWithError(library.error().to_string().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(library->encode());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DecodeOrdinary16MiB(benchmark::State& state) { read(state, ordinary_library()); }
BENCHMARK(BM_DecodeOrdinary16MiB)->Unit(benchmark::kMillisecond);

void BM_DecodeWide16MiB(benchmark::State& state) { read(state, vorlin_behavior::test_support::wide_library(max_stored_bytes)); }
BENCHMARK(BM_DecodeWide16MiB)->Unit(benchmark::kMillisecond);

void BM_EncodeOrdinary16MiB(benchmark::State& state) { write(state, ordinary_library()); }
BENCHMARK(BM_EncodeOrdinary16MiB)->Unit(benchmark::kMillisecond);

void BM_EncodeWide16MiB(benchmark::State& state) { write(state, vorlin_behavior::test_support::wide_library(max_stored_bytes)); }
BENCHMARK(BM_EncodeWide16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
