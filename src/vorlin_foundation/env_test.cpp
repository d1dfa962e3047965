// The switch registry, the two value readings, and reading once against reading at each use.
// Values come from setenv inside the test or from an injected lookup, never from the caller's shell.
#include "vorlin_foundation/env.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vorlin_foundation::env;

TEST(EnvRegistry, HoldsTheSceneSwitchesWithTheirListingTexts) {
    struct Row { const char* name; const char* description; Sense sense; Reading reading; };
    const Row expected[] = {
        {"VORLIN_SCENE_PATCH", "0 rebuilds the scene's index whole instead of patching it", Sense::OnUnlessZero,
         Reading::OncePerProcess},
        {"VORLIN_SCENE_PATCH_CHECK", "check scene patches against a rebuild", Sense::AnyValue,
         Reading::OncePerProcess},
        {"VORLIN_SPLICE_CHECK", "check scene splices against a rebuild", Sense::AnyValue, Reading::OncePerProcess},
        {"VORLIN_SPLICE_WRAP", "set: experimental adjacent subtree wrapping; default off", Sense::AnyValue,
         Reading::EachUse},
        {"VORLIN_SPLICE_COPY", "set: experimental compact copy planning and direct insertion; default off",
         Sense::AnyValue, Reading::EachUse},
        {"VORLIN_RETAIN_INDEX_LEAVES", "set: experimental surviving spatial-index reuse; default off",
         Sense::AnyValue, Reading::EachUse},
        {"VORLIN_JOURNAL_CHECK", "check the scene journal against a rebuild", Sense::AnyValue,
         Reading::OncePerProcess},
        {"VORLIN_ARRANGE_SCOPED", "0 arranges every flow on a settle, not only those an edit reached",
         Sense::OnUnlessZero, Reading::OncePerProcess},
        {"VORLIN_ARRANGE_CHECK", "check incremental arrangement against a full one", Sense::AnyValue,
         Reading::EachUse},
        {"VORLIN_REUSE_LAYOUT", "set: experimental equivalent layout-solution reuse; default off", Sense::AnyValue,
         Reading::OncePerProcess},
        {"VORLIN_LAYOUT_CHECK", "check the layout solve against a fresh one", Sense::AnyValue,
         Reading::OncePerProcess},
        {"VORLIN_COMPONENTS_CHECK", "check incremental component updates against a rebuild", Sense::AnyValue,
         Reading::EachUse},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        const Switch* s = find_switch(row.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->description, row.description);
        EXPECT_EQ(s->sense, row.sense);
        EXPECT_EQ(s->reading, row.reading);
        EXPECT_EQ(s->on_by_default(), row.sense == Sense::OnUnlessZero);
    }
    EXPECT_EQ(find_switch("VORLIN_NO_SUCH_SWITCH"), nullptr);
}

TEST(EnvRegistry, NamesAreUniqueAndRowsComplete) {
    std::set<std::string_view> names;
    for (const auto& s : switches()) {
        EXPECT_TRUE(names.insert(s.name).second) << "registered twice: " << s.name;
        EXPECT_FALSE(s.description.empty()) << s.name;
        EXPECT_EQ(find_switch(s.name), &s);
    }
}

TEST(EnvReading, TheTwoSensesOfAValue) {
    struct Case { const char* name; std::optional<std::string> value; bool unless_zero; bool anything; };
    const Case cases[] = {
        {"unset", std::nullopt, true, false},
        {"exactly 0", "0", false, true},
        {"empty", "", true, true},
        {"1", "1", true, true},
        {"00", "00", true, true},
        {"0 with a space", " 0", true, true},
        {"off", "off", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_unless_zero(c.value), c.unless_zero);
        EXPECT_EQ(set_to_anything(c.value), c.anything);
    }
}

TEST(EnvReading, ReadEachTimeFollowsTheProcessEnvironment) {
    set_lookup(nullptr);
    const char* name = "VORLIN_SPLICE_WRAP";
    ::unsetenv(name);
    EXPECT_EQ(read_each_time(name), std::nullopt);
    EXPECT_FALSE(enabled(name));
    ::setenv(name, "", 1);
    EXPECT_EQ(read_each_time(name), std::optional<std::string>(""));
    EXPECT_TRUE(enabled(name));  // even empty turns it on
    ::setenv(name, "0", 1);
    EXPECT_TRUE(enabled(name));  // and so does "0"
    ::unsetenv(name);
    EXPECT_FALSE(enabled(name));
}

// An injected environment for the tests below.
std::mutex fake_mutex;
std::string fake_value;
std::atomic<int> fake_calls{0};

std::optional<std::string> fake_lookup(std::string_view) {
    fake_calls.fetch_add(1);
    std::lock_guard lock(fake_mutex);
    return fake_value;
}

void set_fake(std::string v) {
    std::lock_guard lock(fake_mutex);
    fake_value = std::move(v);
}

struct FakeEnvironment : ::testing::Test {
    void SetUp() override {
        set_fake("");
        fake_calls = 0;
        set_lookup(&fake_lookup);
    }
    void TearDown() override { set_lookup(nullptr); }
};

TEST_F(FakeEnvironment, ReadOnceKeepsTheFirstAnswer) {
    // Each once-read switch can be used by one test only: its first answer stays for the process.
    const char* name = "VORLIN_JOURNAL_CHECK";
    set_fake("first");
    EXPECT_EQ(read_once(name), std::optional<std::string>("first"));
    set_fake("second");
    EXPECT_EQ(read_once(name), std::optional<std::string>("first"));
    EXPECT_EQ(read_each_time(name), std::optional<std::string>("second"));
}

TEST_F(FakeEnvironment, ReadOnceFromManyThreadsLooksUpOnce) {
    const char* name = "VORLIN_LAYOUT_CHECK";
    set_fake("x");
    std::vector<std::thread> threads;
    std::vector<std::optional<std::string>> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 100; ++k) seen[i] = read_once(name);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(fake_calls.load(), 1);
    for (const auto& v : seen) EXPECT_EQ(v, std::optional<std::string>("x"));
}

TEST_F(FakeEnvironment, EnabledReadsAsTheRowSays) {
    // On unless exactly "0", read once.
    set_fake("0");
    EXPECT_FALSE(enabled("VORLIN_ARRANGE_SCOPED"));
    set_fake("1");
    EXPECT_FALSE(enabled("VORLIN_ARRANGE_SCOPED"));  // kept from the first read
    // Any value, read at each use.
    set_fake("0");
    EXPECT_TRUE(enabled("VORLIN_ARRANGE_CHECK"));
}

TEST(EnvReadingDeathTest, AnUnregisteredNameStopsTheProcess) {
    EXPECT_DEATH((void)read_each_time("VORLIN_NOT_REGISTERED"), "environment switch not registered: VORLIN_NOT_REGISTERED");
    EXPECT_DEATH((void)enabled("VORLIN_NOT_REGISTERED"), "not registered");
}

}  // namespace
