// Decoding requests from text against reading the same bytes into a JSON value: the frame, the
// body and the typed fields should cost little beyond the read itself, and grow linearly.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/reader.hpp"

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

template <std::string (*Make)(std::int64_t)>
void decode(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    for (auto _ : state) {
        auto c = vorlin_control::session::decode_command_text(text);
        if (!c) state.SkipWithError(c.error().to_string().c_str());
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <std::string (*Make)(std::int64_t)>
void parse(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    for (auto _ : state) {
        auto v = vorlin_json::reader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(decode<fit>)->Name("decode_command_text/fit")->Arg(1);
BENCHMARK(parse<fit>)->Name("parse/fit")->Arg(1);
BENCHMARK(decode<add_path>)->Name("decode_command_text/add_path")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<add_path>)->Name("parse/add_path")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode<select_many>)->Name("decode_command_text/select_many")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<select_many>)->Name("parse/select_many")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode<create_variable>)->Name("decode_command_text/create_variable")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<create_variable>)->Name("parse/create_variable")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
