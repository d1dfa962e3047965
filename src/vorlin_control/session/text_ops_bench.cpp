// Decoding text requests against reading the same bytes into a JSON value: a `text_style` with
// all 30 fields, and an `add_text` whose segments each carry a style; the value road (read, then
// decode the value) beside them.
#include <cstdint>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/reader.hpp"

namespace {

const std::string full_style =
    R"("family":"Inter","weight":700,"italic":true,"size":24,"line_height":"150%","letter_spacing":"2%",)"
    R"("decoration":"underline","case":{"upper":null},"fill":"#112233","align":"justified","sizing":"fixed",)"
    R"("paragraph_spacing":8,"truncate":true,"max_lines":3,"fractional":false,"columns":2,"column_gap":12.5,)"
    R"("drop_cap":{"lines":3,"family":"Lora","weight":400,"fill":"#000000","gap":4},"paragraph_indent":{"size":11,"first":true},)"
    R"("list":{"marker":"bullet","indent":18,"start":1,"gap":2},"hyphenate":true,"vertical_align":"center",)"
    R"("language":"en-GB","features":{"tnum":true,"liga":false,"ss01":1},"baseline_shift":"super",)"
    R"("link":"https://example.org/a","decoration_line":{"style":"wavy","thickness":1.5,"offset":2},)"
    R"("background":{"fill":"#F59E0B","radius":2,"padding":[4,1]})";

std::string text_style(std::int64_t) { return R"({"op":"text_style","id":42,"range":[0,12],)" + full_style + "}"; }

std::string add_text(std::int64_t segments) {
    std::string s = R"({"op":"add_text","position":[100,40],"style":{"family":"Inter","size":16},"segments":[)";
    for (std::int64_t i = 0; i < segments; ++i) {
        if (i) s += ',';
        switch (i % 3) {
            case 0: s += R"({"text":"Segment )" + std::to_string(i) + R"( ","style":{"italic":true,"weight":600}})"; break;
            case 1: s += R"({"text":"plain ","style":{}})"; break;
            default: s += R"(["linked ",{"link":"https://example.org","decoration":"underline","fill":"#0000EE"}])"; break;
        }
    }
    return s + "]}";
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

// The value road: reading the bytes, then decoding the value.
template <std::string (*Make)(std::int64_t)>
void parse_and_decode(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    for (auto _ : state) {
        auto v = vorlin_json::reader::parse(text);
        auto c = vorlin_control::session::decode_command(std::move(*v));
        if (!c) state.SkipWithError(c.error().to_string().c_str());
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(decode<text_style>)->Name("decode_command_text/text_style")->Arg(30);
BENCHMARK(parse<text_style>)->Name("parse/text_style")->Arg(30);
BENCHMARK(parse_and_decode<text_style>)->Name("parse_and_decode_command/text_style")->Arg(30);
BENCHMARK(decode<add_text>)->Name("decode_command_text/add_text_segments")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse<add_text>)->Name("parse/add_text_segments")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse_and_decode<add_text>)->Name("parse_and_decode_command/add_text_segments")->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
