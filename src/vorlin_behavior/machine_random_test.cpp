// Random event sequences over fixture charts with parallel regions, guards, eventless transitions
// and swaps by assignment: the machine never changes what it is given, every result is settled and
// free of duplicates, and every exploration path replays to a configuration of its key.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/machine.hpp"
#include "vorlin_behavior/plays.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_behavior {
namespace {

using chart::Chart;
using machine::Snapshot;

constexpr std::string_view fixtures[] = {
    R"j({"id":"mix","initial":"root","axes":{"side":["l","r"]},"context":{"a":1,"b":2,"n":0,"flag":false},
        "states":{"root":{"type":"parallel","states":{
        "left":{"initial":"off","states":{
            "off":{"on":{"toggle":{"target":"root.left.on","assign":{"n":"n + 1"}},
                         "swap":{"target":"root.left.off","assign":{"a":"b","b":"a"}}}},
            "on":{"always":[{"target":"root.left.off","guard":"n > 3 && flag"}],
                  "on":{"toggle":{"target":"root.left.off"},"flag":{"target":"root.left.on","assign":{"flag":"!flag"}}}}}},
        "right":{"initial":"idle","states":{
            "idle":{"on":{"go":[{"target":"root.right.busy","guard":"a < b && side == 'l'"},{"target":"root.right.wait"}],
                          "toggle":{"target":"root.right.idle"}}},
            "busy":{"always":{"target":"root.right.done","guard":"n > 1"},"on":{"go":{"target":"root.right.idle","assign":{"n":"n - 1"}}}},
            "wait":{"on":{"swap":{"target":"root.right.idle","assign":{"a":"b","b":"a"}}}},
            "done":{"type":"final","on":{"reset":{"target":"root","assign":{"n":"0"}}}}}}}}}})j",
    R"j({"id":"nest","initial":"a","context":{"x":0},"states":{
        "a":{"initial":"a1","on":{"jump":{"target":"b.b2"}},"states":{
            "a1":{"on":{"next":{"target":"a.a2","assign":{"x":"x + 1"}}}},
            "a2":{"always":[{"target":"b","guard":"x % 3 == 0"}],"on":{"next":{"target":"a.a1"}}}}},
        "b":{"initial":"b1","states":{
            "b1":{"on":{"next":{"target":"b.b2"}}},
            "b2":{"on":{"next":{"target":"a","guard":"in('b.b2')"},"jump":{"target":"b.b2","assign":{"x":"x + 2"}}}}}}}})j",
};

Chart read(std::string_view text) {
    auto chart = Chart::parse(text);
    if (!chart) ADD_FAILURE() << chart.error().to_string();
    return chart.value_or(Chart{});
}

// No active state has an enabled eventless transition.
bool settled(const Chart& chart, const Snapshot& s) {
    const machine::SnapshotScope scope(s);
    for (const std::string& path : s.active) {
        auto node = chart.node(path);
        if (!node) return false;
        for (const auto& t : (*node)->always) {
            if (!t.guard) return false;
            const auto holds = t.guard->test(scope);
            if (!holds || *holds) return false;
        }
    }
    return true;
}

bool free_of_duplicates(const Snapshot& s) {
    return std::set<std::string>(s.active.begin(), s.active.end()).size() == s.active.size();
}

TEST(MachineRandom, StepsKeepTheirInputAndSettle) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 2, 3, 20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        for (const std::string_view text : fixtures) {
            const Chart chart = read(text);
            std::vector<std::string> events = chart.events();
            events.push_back("unknown");
            for (const chart::Scenario& scenario : chart.scenarios()) {
                std::vector<machine::Blocked> blocked;
                auto current = machine::start(chart, machine::initial_context(chart, scenario), blocked);
                ASSERT_TRUE(current) << current.error().to_string();
                ASSERT_TRUE(settled(chart, *current));
                for (int i = 0; i < 60; ++i) {
                    const std::string& event = events[random() % events.size()];
                    const Snapshot before = *current;
                    auto next = machine::step(chart, *current, event, blocked);
                    ASSERT_TRUE(next) << next.error().to_string();
                    ASSERT_EQ(*current, before) << "step changed its input at " << event;
                    if (!*next) continue;
                    ASSERT_TRUE(settled(chart, (*next)->snapshot)) << (*next)->label;
                    ASSERT_TRUE(free_of_duplicates((*next)->snapshot)) << (*next)->label;
                    *current = std::move((*next)->snapshot);
                }
            }
        }
    }
}

TEST(MachineRandom, ExplorationPathsReplayToTheirKeys) {
    for (const std::string_view text : fixtures) {
        const Chart chart = read(text);
        for (const chart::Scenario& scenario : chart.scenarios()) {
            auto e = explore::explore(chart, scenario, 120);
            ASSERT_TRUE(e) << e.error().to_string();
            EXPECT_GT(e->configurations.size(), 3u);
            for (const auto& c : e->configurations) {
                auto run = plays::run(chart, scenario, "path", c.path);
                ASSERT_TRUE(run) << run.error().to_string();
                ASSERT_TRUE(run->completed);
                EXPECT_EQ(explore::key(chart, run->final_snapshot), c.key);
                EXPECT_EQ(run->final_snapshot.leaves(), c.leaves);
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_behavior
