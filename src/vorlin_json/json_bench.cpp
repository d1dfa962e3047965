// Speed of reading and writing JSON against RapidJSON (a benchmark-only yardstick) on the same
// texts: an 8 MiB document (the largest request line) of mixed content, a million numbers, a text
// of escaped and non-ASCII strings, and a small request read many times.
//
// Each comparison times both readers (or writers) in the same iteration, one after the other, so
// that the ratio holds on a busy machine: `speed_vs_rapidjson` is RapidJSON's time over ours
// (above 1 is faster than RapidJSON), and the headline time is ours alone.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"

namespace {

using vorlin_json::value::Array;
using vorlin_json::value::Number;
using vorlin_json::value::Object;
using vorlin_json::value::Value;

constexpr std::size_t document_bytes = 8 * 1024 * 1024;
constexpr std::size_t number_count = 1'000'000;
constexpr int small_request_reads = 100'000;

std::uint64_t next_random(std::uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
}

// Node-like records: ids, names with escapes and non-ASCII, floats, nested paints and points.
const std::string& mixed_text() {
    static const std::string text = [] {
        std::string out = "[";
        std::uint64_t state = 0x9E3779B97F4A7C15u;
        for (std::uint64_t i = 0; out.size() < document_bytes; ++i) {
            double x = static_cast<double>(next_random(state) >> 40) / 97.0;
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

// One array of a million numbers: full-precision doubles over the whole range, short decimals,
// and integers of both signs and every length.
const std::string& numbers_text() {
    static const std::string text = [] {
        std::string out = "[";
        std::uint64_t state = 0x2545F4914F6CDD1Du;
        for (std::size_t i = 0; i < number_count; ++i) {
            if (i > 0) out.push_back(',');
            std::uint64_t r = next_random(state);
            switch (i % 4) {
                case 0: {
                    double mantissa = static_cast<double>(r >> 11) / 9007199254740992.0;
                    int exponent = static_cast<int>(r % 61) - 30;
                    vorlin_json::writer::write_f64(out, std::ldexp(mantissa, exponent * 3));
                    break;
                }
                case 1:
                    vorlin_json::writer::write_f64(out, static_cast<double>(static_cast<std::int64_t>(r >> 44) - 500000) / 64.0);
                    break;
                case 2:
                    vorlin_json::writer::write_u64(out, r >> (r % 64));
                    break;
                default:
                    vorlin_json::writer::write_i64(out, -static_cast<std::int64_t>(r >> (1 + r % 63)) - 1);
                    break;
            }
        }
        out.push_back(']');
        return out;
    }();
    return text;
}

// About 8 MiB of strings: prose with every kind of escape, raw two-, three- and four-byte UTF-8,
// and keys alongside, as labels and text contents come.
const std::string& strings_text() {
    static const std::string text = [] {
        constexpr std::string_view fragments[] = {
            "Lorem ipsum dolor sit amet, ", "consectetur adipiscing elit ", "\\\"quoted\\\" ",
            "back\\\\slash ", "line\\nbreak ", "tab\\there ", "\\u00e9t\\u00E9 ", "\\ud83d\\ude00 ",
            "caf\xc3\xa9 ", "\xe2\x82\xac 12,50 ", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ", "\xf0\x9f\x8e\xa8 ",
            "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ", "a\\/b ", "x",
        };
        std::string out = "[";
        std::uint64_t state = 0x853C49E6748FEA9Bu;
        for (std::size_t i = 0; out.size() < document_bytes; ++i) {
            if (i > 0) out.push_back(',');
            out += "{\"text\":\"";
            for (std::uint64_t n = 1 + next_random(state) % 12; n > 0; --n) out += fragments[next_random(state) % std::size(fragments)];
            out += "\",\"label\":\"";
            out += fragments[next_random(state) % std::size(fragments)];
            out += "\"}";
        }
        out.push_back(']');
        return out;
    }();
    return text;
}

// A typical control request of about 300 bytes.
constexpr std::string_view small_request =
    R"({"jsonrpc":"2.0","id":48213,"method":"scene.set_properties","params":{"document":"d-8f2c91",)"
    R"("nodes":["12:345","12:346","12:401"],"properties":{"x":120.5,"y":-48.25,"width":320,"height":200,)"
    R"("rotation":0.0,"opacity":0.85,"fill":"#FF8800","visible":true,"locked":false,)"
    R"("name":"Primary button \u2013 hover","constraints":null}}})";

using Clock = std::chrono::steady_clock;

// Times `ours` and `theirs` in turn each iteration; the headline time is ours.
template <class Ours, class Theirs>
void compare(benchmark::State& state, std::size_t bytes, Ours ours, Theirs theirs) {
    double our_seconds = 0.0;
    double their_seconds = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        ours();
        auto middle = Clock::now();
        theirs();
        auto end = Clock::now();
        double mine = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(mine);
        our_seconds += mine;
        their_seconds += std::chrono::duration<double>(end - middle).count();
    }
    auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["rapidjson_ms"] = their_seconds * 1000.0 / iterations;
    state.counters["speed_vs_rapidjson"] = their_seconds / our_seconds;
}

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "json_bench: %s\n", what);
        std::abort();
    }
}

void read_ours(std::string_view text) {
    auto v = vorlin_json::reader::parse(text);
    require(v.has_value(), "our reader refused a benchmark text");
    benchmark::DoNotOptimize(v);
}

void read_theirs(std::string_view text) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    require(!d.HasParseError(), "RapidJSON refused a benchmark text");
    benchmark::DoNotOptimize(d);
}

void compare_reading(benchmark::State& state, const std::string& text) {
    compare(state, text.size(), [&] { read_ours(text); }, [&] { read_theirs(text); });
}

void BM_ReadMixed(benchmark::State& state) { compare_reading(state, mixed_text()); }
void BM_ReadNumbers(benchmark::State& state) { compare_reading(state, numbers_text()); }
void BM_ReadStrings(benchmark::State& state) { compare_reading(state, strings_text()); }
BENCHMARK(BM_ReadMixed)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ReadNumbers)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ReadStrings)->Unit(benchmark::kMillisecond)->UseManualTime();

// Each request read on its own, as a server reads one line after another.
void BM_ReadSmallRequest(benchmark::State& state) {
    compare(
        state, small_request.size() * small_request_reads,
        [] {
            for (int i = 0; i < small_request_reads; ++i) read_ours(small_request);
        },
        [] {
            for (int i = 0; i < small_request_reads; ++i) read_theirs(small_request);
        });
}
BENCHMARK(BM_ReadSmallRequest)->Unit(benchmark::kMillisecond)->UseManualTime();

// A decoder's walk through the pull reader: keys as views, values read whole. Against reading the
// same text into a tree.
void BM_PullReaderKeys(benchmark::State& state) {
    const std::string& text = mixed_text();
    for (auto _ : state) {
        vorlin_json::reader::Reader r(text);
        require(r.begin_array().has_value(), "pull reader");
        std::size_t keys = 0;
        while (*r.next_element()) {
            require(r.begin_object().has_value(), "pull reader");
            while (auto key = *r.next_key_view()) {
                keys += key->size();
                require(r.read_value().has_value(), "pull reader");
            }
        }
        require(r.finish().has_value(), "pull reader");
        benchmark::DoNotOptimize(keys);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PullReaderKeys)->Unit(benchmark::kMillisecond);

template <class TheirWriter>
void compare_writing(benchmark::State& state, const std::string& text, bool pretty) {
    auto ours = vorlin_json::reader::parse(text);
    require(ours.has_value(), "our reader refused a benchmark text");
    rapidjson::Document theirs;
    theirs.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    require(!theirs.HasParseError(), "RapidJSON refused a benchmark text");
    std::string out;
    rapidjson::StringBuffer buffer;
    compare(
        state, text.size(),
        [&] {
            out.clear();
            if (pretty) {
                vorlin_json::writer::write_pretty(out, *ours);
            } else {
                vorlin_json::writer::write_compact(out, *ours);
            }
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            buffer.Clear();
            TheirWriter writer(buffer);
            if constexpr (std::is_same_v<TheirWriter, rapidjson::PrettyWriter<rapidjson::StringBuffer>>) {
                writer.SetIndent(' ', 2);
            }
            theirs.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetString());
        });
}

using CompactWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using PrettyWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void BM_WriteCompactMixed(benchmark::State& state) { compare_writing<CompactWriter>(state, mixed_text(), false); }
void BM_WriteCompactNumbers(benchmark::State& state) { compare_writing<CompactWriter>(state, numbers_text(), false); }
void BM_WriteCompactStrings(benchmark::State& state) { compare_writing<CompactWriter>(state, strings_text(), false); }
void BM_WritePrettyMixed(benchmark::State& state) { compare_writing<PrettyWriter>(state, mixed_text(), true); }
void BM_WritePrettyNumbers(benchmark::State& state) { compare_writing<PrettyWriter>(state, numbers_text(), true); }
void BM_WritePrettyStrings(benchmark::State& state) { compare_writing<PrettyWriter>(state, strings_text(), true); }
BENCHMARK(BM_WriteCompactMixed)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WriteCompactNumbers)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WriteCompactStrings)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WritePrettyMixed)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WritePrettyNumbers)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WritePrettyStrings)->Unit(benchmark::kMillisecond)->UseManualTime();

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
