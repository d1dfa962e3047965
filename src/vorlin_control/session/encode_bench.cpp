// Writing requests: encode_command_text against writing the same JSON, already built, with the
// JSON writer (the walk over the descriptions should cost no more than the writer's own walk over
// a value), the value encoder, and the allocations each makes: the text encoder only grows its
// buffer. Decoding a long play_input against reading its text into a value.
#include <atomic>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "vorlin_control/input_steps/input_steps.hpp"
#include "vorlin_control/session/command.hpp"
#include "vorlin_control/session/decode.hpp"
#include "vorlin_control/session/encode.hpp"
#include "vorlin_control/transport/encode_text.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::bench {
extern std::atomic<std::uint64_t> allocations;  // counted by the operator new of decode_bench.cpp
}  // namespace vorlin_control::bench

namespace {

using vorlin_control::bench::allocations;
using vorlin_control::session::Command;
namespace node_input = vorlin_control::node_input;

// A flat forest whose every fourth node is a path of six points, parents in all three forms.
Command insert_forest(std::int64_t nodes) {
    Command::InsertForest forest;
    forest.nodes.resize(static_cast<std::size_t>(nodes));
    for (std::size_t i = 0; i < forest.nodes.size(); ++i) {
        node_input::NewNode& n = forest.nodes[i];
        const double x = static_cast<double>(i);
        n.local_bounds = {x, 0.5, 100, 50.25};
        n.color = {255, static_cast<std::uint8_t>(i), 0, 255};
        switch (i % 4) {
            case 0:
                n.kind = node_input::NodeType::Frame;
                break;
            case 1:
                n.kind = node_input::NodeType::Rectangle;
                n.parent = node_input::ParentReference::inserted(i - 1);
                n.local_transform.tx = x;
                n.options.locked = true;
                break;
            case 2:
                n.kind = node_input::NodeType::Ellipse;
                n.parent = node_input::ParentReference::existing(1000000 + i);
                break;
            default: {
                n.kind = node_input::NodeType::Path;
                n.parent = node_input::ParentReference::inserted(i - 3);
                auto& path = n.path.emplace();
                path.closed = true;
                path.points.resize(6);
                for (std::size_t p = 0; p < path.points.size(); ++p) {
                    path.points[p].anchor = {static_cast<double>(p) * 10.5, 64.0 - static_cast<double>(p)};
                }
                path.points[1].handle_in = std::array<double, 2>{60, 2};
                path.points[4].mirrored = true;
                break;
            }
        }
    }
    return forest;
}

// A recorded stream: pointer moves with timing, presses and drags, trackpad scrolls and pinches
// with their native phases, and now and then a key or a typed text.
Command play_input(std::int64_t steps) {
    namespace input_steps = vorlin_control::input_steps;
    using vorlin_navigation::phases::PhaseSet;
    Command::PlayInput play;
    play.events.resize(static_cast<std::size_t>(steps));
    for (std::size_t i = 0; i < play.events.size(); ++i) {
        input_steps::InputStep& step = play.events[i];
        const double t = static_cast<double>(i);
        step.position = {100.5 + t * 0.25, 300.0 - t * 0.125};
        step.at_ms = t * 8.333;
        switch (i % 8) {
            case 0:
                step.mouse = input_steps::MouseAction::Down;
                step.button = input_steps::MouseButtonName::Left;
                step.clicks = 1;
                break;
            case 1:
            case 2:
                step.mouse = input_steps::MouseAction::Move;
                step.button = input_steps::MouseButtonName::Left;
                step.modifiers = "shift";
                break;
            case 3:
                step.mouse = input_steps::MouseAction::Up;
                break;
            case 4:
                step.scroll = std::array<double, 2>{0, -t * 0.5};
                step.phase = input_steps::StepPhase::Began;
                step.native_phases.emplace().contact = PhaseSet::known(1, 0);
                break;
            case 5:
                step.magnify = 0.0125;
                step.native_phases.emplace().contact = PhaseSet::known(2, 1u << 20);
                break;
            case 6:
                step.key_down = "shift-a";
                step.key_char = "A";
                break;
            default:
                step.text = "h\u00e9llo";
                step.into_text = 42 + i;
                break;
        }
    }
    return play;
}

std::uint64_t allocated() { return allocations.load(std::memory_order_relaxed); }

void count(benchmark::State& state, std::uint64_t before, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocated() - before), benchmark::Counter::kAvgIterations);
}

// Into one buffer kept between requests, as a client's connection would: no allocation at all.
template <Command (*Make)(std::int64_t)>
void encode_text(benchmark::State& state) {
    const Command c = Make(state.range(0));
    std::string out;
    (void)vorlin_control::transport::encode_command_text(c, out);
    const std::uint64_t before = allocated();
    for (auto _ : state) {
        out.clear();
        if (!vorlin_control::transport::encode_command_text(c, out)) state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    count(state, before, out.size());
}

// Into a fresh buffer of 128 bytes per request: only its growth allocates.
template <Command (*Make)(std::int64_t)>
void encode_text_fresh(benchmark::State& state) {
    const Command c = Make(state.range(0));
    std::size_t bytes = 0;
    const std::uint64_t before = allocated();
    for (auto _ : state) {
        std::string out;
        out.reserve(128);
        if (!vorlin_control::transport::encode_command_text(c, out)) state.SkipWithError("encoding failed");
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    count(state, before, bytes);
}

// The writer alone, over the same JSON already built, into a kept buffer.
template <Command (*Make)(std::int64_t)>
void write_compact(benchmark::State& state) {
    const auto value = vorlin_control::session::encode_command_value(Make(state.range(0)));
    std::string out;
    vorlin_json::writer::write_compact(out, *value);
    const std::uint64_t before = allocated();
    for (auto _ : state) {
        out.clear();
        vorlin_json::writer::write_compact(out, *value);
        benchmark::DoNotOptimize(out.data());
    }
    count(state, before, out.size());
}

template <Command (*Make)(std::int64_t)>
void encode_value(benchmark::State& state) {
    const Command c = Make(state.range(0));
    const std::uint64_t before = allocated();
    for (auto _ : state) {
        auto v = vorlin_control::session::encode_command_value(c);
        benchmark::DoNotOptimize(v);
    }
    count(state, before, 0);
}

template <Command (*Make)(std::int64_t)>
void decode_text(benchmark::State& state) {
    std::string text;
    (void)vorlin_control::transport::encode_command_text(Make(state.range(0)), text);
    const std::uint64_t before = allocated();
    for (auto _ : state) {
        auto c = vorlin_control::session::decode_command_text(text);
        if (!c) {
            state.SkipWithError(c.error().to_string().c_str());
            break;
        }
        benchmark::DoNotOptimize(c);
    }
    count(state, before, text.size());
}

template <Command (*Make)(std::int64_t)>
void parse_text(benchmark::State& state) {
    std::string text;
    (void)vorlin_control::transport::encode_command_text(Make(state.range(0)), text);
    const std::uint64_t before = allocated();
    for (auto _ : state) {
        auto v = vorlin_json::reader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    count(state, before, text.size());
}

BENCHMARK(encode_text<insert_forest>)->Name("encode_command_text/insert_forest")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(encode_text_fresh<insert_forest>)->Name("encode_command_text_fresh/insert_forest")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(write_compact<insert_forest>)->Name("write_compact/insert_forest")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(encode_value<insert_forest>)->Name("encode_command_value/insert_forest")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(encode_text<play_input>)->Name("encode_command_text/play_input")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(encode_text_fresh<play_input>)->Name("encode_command_text_fresh/play_input")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(write_compact<play_input>)->Name("write_compact/play_input")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode_text<play_input>)->Name("decode_command_text/play_input")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse_text<play_input>)->Name("parse/play_input")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode_text<insert_forest>)->Name("decode_command_text/insert_forest_encoded")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse_text<insert_forest>)->Name("parse/insert_forest_encoded")->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
