// Decoding requests from text against reading the same bytes into a JSON value: the frame, the
// body and the typed fields should cost little beyond the read itself, and grow linearly.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/reader.hpp"

// Every allocation of the process is counted, so that a run shows how many a decoding makes beyond
// reading the same bytes: an untagged union that copied the value per tried alternative would add
// one or more per element.
namespace vorlin_control::bench {
std::atomic<std::uint64_t> allocations{0};  // also read by the encoding benchmarks
}  // namespace vorlin_control::bench
using vorlin_control::bench::allocations;

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string fit(std::int64_t) { return R"({"op":"fit"})"; }

std::string add_path(std::int64_t points) {
    std::string s = R"({"op":"add_path","path":{"points":[)";
    for (std::int64_t i = 0; i < points; ++i) {
        if (i) s += ',';
        s += R"({"anchor":[)" + std::to_string(i) + ".5," + std::to_string(i % 97) + R"(.25],"handle_in":[1.5,2.5],"mirrored":false})";
    }
    return s + R"(],"closed":true},"fill":"#336699"})";
}

std::string select_many(std::int64_t ids) {
    std::string s = R"({"op":"select_many","ids":[)";
    for (std::int64_t i = 0; i < ids; ++i) {
        if (i) s += ',';
        s += std::to_string(1000000 + i * 7);
    }
    return s + "]}";
}

std::string create_variable(std::int64_t values) {
    std::string s = R"({"op":"create_variable","collection":"Brand","name":"Action/Primary","type":"color","values":{)";
    for (std::int64_t i = 0; i < values; ++i) {
        if (i) s += ',';
        s += "\"Mode " + std::to_string(100000 + i) + "\":\"#" + std::to_string(100000 + i) + "\"";
    }
    return s + "}}";
}

// A flat forest whose every fourth node is a path of six points, its parents given in the three
// forms of a parent reference.
std::string insert_forest(std::int64_t nodes) {
    std::string s = R"({"op":"insert_forest","nodes":[)";
    for (std::int64_t i = 0; i < nodes; ++i) {
        if (i) s += ',';
        const std::string n = std::to_string(i);
        switch (i % 4) {
            case 0:
                s += R"({"kind":"frame","local_bounds":[)" + n + R"(,0,100,50],"color":[255,0,0,255]})";
                break;
            case 1:
                s += R"({"parent":{"kind":"inserted","value":)" + std::to_string(i - 1) +
                     R"(},"kind":"rectangle","local_bounds":[0.5,1.5,10,20],"local_transform":{"tx":)" + n +
                     R"(,"ty":2.5},"color":[0,128,255,255],"options":{"locked":true,"horizontal_constraint":"scale"}})";
                break;
            case 2:
                s += R"([{"kind":"existing","value":)" + std::to_string(1000000 + i) +
                     R"(},"ellipse",[1,2,3,4],{},[1,2,3,4],{"hidden":true}])";
                break;
            default:
                s += R"({"parent":{"value":)" + std::to_string(i - 3) +
                     R"(,"kind":"inserted"},"kind":"path","local_bounds":[0,0,64,64],"color":[9,9,9,255],"path":{"points":[)"
                     R"({"anchor":[0,0]},{"anchor":[64,0],"handle_in":[60,2]},{"anchor":[64,64]},{"anchor":[0,64]},)"
                     R"({"anchor":[10,30],"handle_out":[12,31],"mirrored":true},{"anchor":[5,5]}],"closed":true}})";
                break;
        }
    }
    return s + "]}";
}

// Tracks that try both alternatives of their union: numbers take the first, texts the second.
std::string grid_columns(std::int64_t tracks) {
    std::string s = R"({"op":"grid_columns","columns":[)";
    for (std::int64_t i = 0; i < tracks; ++i) {
        if (i) s += ',';
        switch (i % 4) {
            case 0: s += std::to_string(40 + i % 200); break;
            case 1: s += R"("1fr")"; break;
            case 2: s += R"("fill")"; break;
            default: s += R"("hug")"; break;
        }
    }
    return s + "]}";
}

template <std::string (*Make)(std::int64_t)>
void decode(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        auto c = vorlin_control::session::decode_command_text(text);
        if (!c) state.SkipWithError(c.error().to_string().c_str());
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(allocations.load(std::memory_order_relaxed) - before), benchmark::Counter::kAvgIterations);
}

template <std::string (*Make)(std::int64_t)>
void parse(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        auto v = vorlin_json::reader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(allocations.load(std::memory_order_relaxed) - before), benchmark::Counter::kAvgIterations);
}

BENCHMARK(decode<fit>)->Name("decode_command_text/fit")->Arg(1);
BENCHMARK(parse<fit>)->Name("parse/fit")->Arg(1);
BENCHMARK(decode<add_path>)->Name("decode_command_text/add_path")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<add_path>)->Name("parse/add_path")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode<select_many>)->Name("decode_command_text/select_many")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<select_many>)->Name("parse/select_many")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode<insert_forest>)->Name("decode_command_text/insert_forest")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<insert_forest>)->Name("parse/insert_forest")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode<grid_columns>)->Name("decode_command_text/grid_columns")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<grid_columns>)->Name("parse/grid_columns")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode<create_variable>)->Name("decode_command_text/create_variable")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<create_variable>)->Name("parse/create_variable")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
