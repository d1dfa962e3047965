// The JSON views of the analyses over one fixture feature, compared with the files in testdata:
// exploration, full and summary report, play run, skeletons, timeline and frames. Set
// VORLIN_WRITE_GOLDEN=1 to write the files anew after a deliberate change, and review the diff.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/plays.hpp"
#include "vorlin_behavior/replay.hpp"
#include "vorlin_behavior/report.hpp"
#include "vorlin_behavior/test_support.hpp"

namespace vorlin_behavior {
namespace {

using json::Json;

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

library::Feature fixture() {
    const auto value = Json::parse(file_text(test_support::testdata() / "signup_feature.json"));
    if (!value) ADD_FAILURE() << value.error().to_string();
    auto feature = library::Feature::from_json(value.value_or(Json()));
    if (!feature) ADD_FAILURE() << feature.error().to_string();
    return feature.value_or(library::Feature{});
}

// The view written as the command-line reports write it: indented, one space per level.
void expect_golden(const Json& view, const char* name) {
    std::string text;
    view.write(text, true, 1);
    text += '\n';
    const auto path = test_support::testdata() / name;
    if (const char* write = std::getenv("VORLIN_WRITE_GOLDEN"); write != nullptr && std::string_view(write) == "1") {
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_EQ(text, file_text(path)) << name;
}

const chart::Scenario free_plan = {{"plan", "free"}};
const std::vector<std::string> happy = {"type_email", "submit", "ok"};

TEST(JsonViews, ExplorationAndReports) {
    const library::Feature feature = fixture();
    auto e = explore::explore(feature.chart, free_plan, 500);
    ASSERT_TRUE(e) << e.error().to_string();
    expect_golden(e->to_json(), "signup_exploration.json");

    auto r = report::report_with_limit(feature.chart, 500);
    ASSERT_TRUE(r) << r.error().to_string();
    expect_golden(r->to_json(), "signup_report.json");
    expect_golden(r->summary_json(), "signup_report_summary.json");

    auto s = plays::skeletons(feature.chart, r->explorations);
    ASSERT_TRUE(s) << s.error().to_string();
    Json list = Json::array();
    for (const auto& skeleton : *s) list.push(skeleton.to_json());
    expect_golden(list, "signup_skeletons.json");
}

TEST(JsonViews, PlayRunTimelineAndFrames) {
    const library::Feature feature = fixture();
    auto run = plays::run(feature.chart, free_plan, "Happy path", happy);
    ASSERT_TRUE(run) << run.error().to_string();
    expect_golden(run->to_json(), "signup_play_run.json");

    auto t = replay::Timeline::build(feature, free_plan, "Happy path", happy, replay::Pacing::standard());
    ASSERT_TRUE(t) << t.error().to_string();
    expect_golden(t->to_json(), "signup_timeline.json");

    // Mid typing, travelling to Send, pressing it, travelling to Confirm (a progress with more
    // than three decimals), and the end.
    Json frames = Json::array();
    for (double at : {500.0, 1500.0, 1700.0, 2400.0, t->total_ms}) frames.push(t->sample(at).to_json());
    expect_golden(frames, "signup_frames.json");
}

}  // namespace
}  // namespace vorlin_behavior
