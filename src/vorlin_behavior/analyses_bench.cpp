// Speed of the analyses against the machine work they are made of: exploring to the limit of 500
// configurations against the same machine steps taken alone (the search's own cost is keys, a
// hash lookup per step and the configurations' views), and sampling a 50-step replay timeline
// against building it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/machine.hpp"
#include "vorlin_behavior/plays.hpp"
#include "vorlin_behavior/replay.hpp"

namespace {

using namespace vorlin_behavior;

// A panel and tabs side by side over a counter and a mode: many more than 500 configurations.
constexpr std::string_view wide_chart = R"({"id":"wide","initial":"ui","axes":{"theme":["light","dark"]},
    "context":{"count":0,"mode":"edit","items":[1,2,3]},"states":{"ui":{"type":"parallel",
    "overrides":[{"set":{"title":"Panel"}}],
    "states":{
    "panel":{"initial":"closed","states":{
        "closed":{"view":"Closed","on":{"open":{"target":"ui.panel.open","guard":"items.length > 0"}}},
        "open":{"view":"Open","overrides":[{"guard":"count > 2","set":{"badge":"many"}}],
                "on":{"close":{"target":"ui.panel.closed"},"add":{"target":"ui.panel.open","guard":"count < 10000","assign":{"count":"count + 1"}}}}}},
    "tabs":{"initial":"a","states":{
        "a":{"on":{"next":{"target":"ui.tabs.b"},"toggle":{"target":"ui.tabs.a","assign":{"mode":"mode == 'edit' ? 'view' : 'edit'"}}}},
        "b":{"on":{"next":{"target":"ui.tabs.c"},"toggle":{"target":"ui.tabs.b","assign":{"mode":"mode == 'edit' ? 'view' : 'edit'"}}}},
        "c":{"always":[{"target":"ui.tabs.a","guard":"mode == 'view' && count > 50"}],
             "on":{"next":{"target":"ui.tabs.a"},"toggle":{"target":"ui.tabs.c","assign":{"mode":"mode == 'edit' ? 'view' : 'edit'"}}}}}}}}}})";

const chart::Chart& chart() {
    static const chart::Chart c = *chart::Chart::parse(wide_chart);
    return c;
}

const chart::Scenario scenario = {{"theme", "dark"}};

void BM_Explore500(benchmark::State& state) {
    std::size_t configurations = 0;
    for (auto _ : state) {
        auto e = explore::explore(chart(), scenario, 500);
        if (!e) state.SkipWithError(e.error().to_string().c_str());
        configurations = e->configurations.size();
        benchmark::DoNotOptimize(e);
    }
    state.counters["configurations"] = static_cast<double>(configurations);
}
BENCHMARK(BM_Explore500)->Unit(benchmark::kMicrosecond);

// The steps the exploration above takes: every event from every configuration it expands.
void BM_StepsOfExplore500(benchmark::State& state) {
    auto e = explore::explore(chart(), scenario, 500);
    std::vector<machine::Snapshot> expanded;
    std::vector<std::string> seen;
    for (const auto& edge : e->edges) {
        if (!seen.empty() && seen.back() == edge.from) continue;
        seen.push_back(edge.from);
        for (const auto& c : e->configurations) {
            if (c.key != edge.from) continue;
            expanded.push_back(plays::run(chart(), scenario, "", c.path)->final_snapshot);
            break;
        }
    }
    const std::vector<std::string> events = chart().events();
    std::size_t steps = 0;
    for (auto _ : state) {
        steps = 0;
        std::vector<machine::Blocked> blocked;
        for (const machine::Snapshot& s : expanded) {
            for (const std::string& event : events) {
                auto next = machine::step(chart(), s, event, blocked);
                benchmark::DoNotOptimize(next);
                ++steps;
            }
        }
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_StepsOfExplore500)->Unit(benchmark::kMicrosecond);

// Both of the above in one loop, alternately, so that a busy machine slows both alike; the
// counter "ratio" is the time of the exploration over the time of its steps.
void BM_ExploreOverItsSteps500(benchmark::State& state) {
    auto e = explore::explore(chart(), scenario, 500);
    std::vector<machine::Snapshot> expanded;
    std::string last;
    for (const auto& edge : e->edges) {
        if (edge.from == last) continue;
        last = edge.from;
        for (const auto& c : e->configurations) {
            if (c.key == edge.from) {
                expanded.push_back(plays::run(chart(), scenario, "", c.path)->final_snapshot);
                break;
            }
        }
    }
    const std::vector<std::string> events = chart().events();
    using Clock = std::chrono::steady_clock;
    Clock::duration exploring{};
    Clock::duration stepping{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto again = explore::explore(chart(), scenario, 500);
        benchmark::DoNotOptimize(again);
        const auto t1 = Clock::now();
        std::vector<machine::Blocked> blocked;
        for (const machine::Snapshot& s : expanded) {
            for (const std::string& event : events) {
                auto next = machine::step(chart(), s, event, blocked);
                benchmark::DoNotOptimize(next);
            }
        }
        const auto t2 = Clock::now();
        exploring += t1 - t0;
        stepping += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(exploring.count()) / static_cast<double>(stepping.count());
}
BENCHMARK(BM_ExploreOverItsSteps500)->Unit(benchmark::kMillisecond);

// A bound feature and a play of 50 events: typing, pointer, shortcut and plain steps.
const library::Feature& bound_feature() {
    static const library::Feature f = [] {
        const std::string text = std::string(R"({"chart":)") + std::string(wide_chart) +
                                 R"(,"binding":{"component":"Panel","targets":{"open":"Button","close":"Scrim"},)"
                                 R"("typing":{"add":{"layer":"Field","text":"hello"}},"keys":{"toggle":"T"},)"
                                 R"("transitions":{"default":{"duration":250}}}})";
        return *library::Feature::from_json(*json::Json::parse(text));
    }();
    return f;
}

std::vector<std::string> fifty_events() {
    const std::vector<std::string> cycle = {"open", "add", "add", "next", "toggle", "close", "next", "open", "add", "close"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < 50; ++i) out.push_back(cycle[i % cycle.size()]);
    return out;
}

void BM_TimelineBuild50(benchmark::State& state) {
    const auto events = fifty_events();
    for (auto _ : state) {
        auto t = replay::Timeline::build(bound_feature(), scenario, "play", events, replay::Pacing::standard());
        if (!t || !t->completed) state.SkipWithError("the play does not complete");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_TimelineBuild50)->Unit(benchmark::kMicrosecond);

// One sample per iteration, at times spread over the whole timeline.
void BM_TimelineSample50(benchmark::State& state) {
    const auto t = *replay::Timeline::build(bound_feature(), scenario, "play", fifty_events(), replay::Pacing::standard());
    double at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.sample(at));
        at += 37.0;
        if (at > t.total_ms) at -= t.total_ms;
    }
}
BENCHMARK(BM_TimelineSample50)->Unit(benchmark::kMicrosecond);

// A build and 1,000 samples alternately; the counter "ratio" is the time of one build over the
// time of one sample.
void BM_TimelineBuildOverSample50(benchmark::State& state) {
    const auto events = fifty_events();
    using Clock = std::chrono::steady_clock;
    Clock::duration building{};
    Clock::duration sampling{};
    constexpr int samples = 1000;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto t = replay::Timeline::build(bound_feature(), scenario, "play", events, replay::Pacing::standard());
        benchmark::DoNotOptimize(t);
        const auto t1 = Clock::now();
        for (int i = 0; i < samples; ++i) benchmark::DoNotOptimize(t->sample(t->total_ms * i / samples));
        const auto t2 = Clock::now();
        building += t1 - t0;
        sampling += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(building.count()) * samples / static_cast<double>(sampling.count());
}
BENCHMARK(BM_TimelineBuildOverSample50)->Unit(benchmark::kMillisecond);

}  // namespace
