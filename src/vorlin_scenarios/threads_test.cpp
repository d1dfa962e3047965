// The analyses over one shared library from eight threads at once: each thread's answers equal the
// answers computed alone, and nothing is shared but what is read (run under ThreadSanitizer too).
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/report.hpp"
#include "vorlin_scenarios/catalog.hpp"
#include "vorlin_scenarios/variants.hpp"

namespace vorlin_scenarios {
namespace {

namespace behavior = vorlin_behavior;

constexpr std::string_view stored = R"({"version":1,"features":[
    {"chart":{"id":"menu","axes":{"size":["s","m"]},"context":{"count":0},"initial":"closed","states":{
        "closed":{"view":"Closed","on":{"open":{"target":"open","assign":{"count":"count < 3 ? count + 1 : count"}},
                                        "lock":{"target":"locked","guard":"size == 'm'"}}},
        "open":{"view":"Open","overrides":[{"guard":"count > 1","set":{"title":"Again"}}],
                "on":{"close":{"target":"closed","guard":"count < 4"},"pick":{"target":"picked"}}},
        "picked":{"view":"Picked","on":{"close":{"target":"closed"}}},
        "locked":{"view":"Locked"}},
        "plays":[{"name":"Open twice","events":["open","close","open"],"expect":[{"state":"Open","text":{"title":"Again"}}]},
                 {"name":"Lock","events":["lock"],"when":"size == 'm'"}]},
     "binding":{"component":"Menu","targets":{"open":"Button"},"parts":{"icon":"iconf"}},
     "designAxes":[{"name":"theme","values":{"light":[],"dark":[{"variant":{"Theme":"Dark"}}]}}]},
    {"chart":{"id":"iconf","initial":"off","states":{"off":{"view":"Off","on":{"open":{"target":"on"}}},"on":{"view":"On"}}},
     "binding":{"component":"Icon"}}]})";

struct Answers {
    std::vector<behavior::json::Json> explorations;
    std::vector<behavior::json::Json> reports;
    catalog::Catalog catalog;
    std::vector<variants::Variants> variants;

    friend bool operator==(const Answers&, const Answers&) = default;
};

Answers answers(const behavior::library::Library& library) {
    Answers out;
    for (const auto& feature : library.features) {
        for (const auto& scenario : feature.chart.scenarios()) {
            auto e = behavior::explore::explore(feature.chart, scenario, 500);
            out.explorations.push_back(e ? e->to_json() : behavior::json::Json(e.error().to_string()));
        }
        auto r = behavior::report::report_with_limit(feature.chart, 500);
        out.reports.push_back(r ? r->to_json() : behavior::json::Json(r.error().to_string()));
        out.variants.push_back(variants::Variants::of(feature, {{"theme", "dark"}}));
    }
    out.catalog = catalog::Catalog::of(library);
    return out;
}

TEST(SharedLibrary, EightThreadsAnswerAsOne) {
    const auto library = behavior::library::Library::decode(stored);
    ASSERT_TRUE(library) << library.error().to_string();
    const Answers alone = answers(*library);
    ASSERT_EQ(alone.catalog.features.size(), 2u);
    ASSERT_FALSE(alone.catalog.features[0].scenarios.empty());

    constexpr int thread_count = 8;
    std::vector<Answers> results(thread_count);
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) results[i] = answers(*library);
        });
    }
    for (auto& t : threads) t.join();
    for (const Answers& a : results) EXPECT_TRUE(a == alone);
}

}  // namespace
}  // namespace vorlin_scenarios
