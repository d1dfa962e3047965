// Seeds for random tests: the fixed set with a fresh seed, replaying one, values that are no seed,
// and the trace that names the seed in failures and fatal stops.
#include "vorlin_foundation/test_seed.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace vorlin_foundation::test_seed {
namespace {

// Sets VORLIN_TEST_SEED (or clears it, for none) for one scope and puts back what the run had.
class ReplayVariable {
public:
    explicit ReplayVariable(const char* value) {
        if (const char* had = std::getenv(name)) had_ = had;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~ReplayVariable() {
        if (had_) setenv(name, had_->c_str(), 1); else unsetenv(name);
    }
    ReplayVariable(const ReplayVariable&) = delete;
    ReplayVariable& operator=(const ReplayVariable&) = delete;

private:
    static constexpr const char* name = "VORLIN_TEST_SEED";
    std::optional<std::string> had_;
};

TEST(TestSeed, FixedSeedsThenOneFreshSeedPerRun) {
    const ReplayVariable unset(nullptr);
    const auto run = seeds({7, 20240611});
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0], Seed{7});
    EXPECT_EQ(run[1], Seed{20240611});
    EXPECT_EQ(run[2], Seed{fresh()});
    // The same fresh seed for every test of the run, so one value replays any of them.
    EXPECT_EQ(seeds({}), std::vector<Seed>{Seed{fresh()}});
}

TEST(TestSeed, ReplaysOnlyTheGivenSeed) {
    const struct {
        const char* value;
        std::uint64_t seed;
    } cases[] = {{"42", 42}, {"0", 0}, {"0x5eed2101", 0x5eed2101}, {"0XFF", 255}, {"18446744073709551615", ~0ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const ReplayVariable replay(c.value);
        EXPECT_EQ(seeds({7, 8}), std::vector<Seed>{Seed{c.seed}});
    }
}

TEST(TestSeed, AValueThatIsNoSeedFailsTheTestAndRunsNone) {
    for (const char* value : {"", "abc", "12x", "-1", " 42", "0x", "18446744073709551616"}) {
        SCOPED_TRACE(value);
        const ReplayVariable replay(value);
        std::vector<Seed> run{Seed{1}};
        EXPECT_NONFATAL_FAILURE(run = seeds({7}), "not a seed");
        EXPECT_TRUE(run.empty());
    }
}

TEST(TestSeed, PrintsHowToReplayIt) {
    std::ostringstream text;
    text << Seed{20240611};
    EXPECT_EQ(text.str(), "seed 20240611 (VORLIN_TEST_SEED=20240611 replays it)");
    EXPECT_NONFATAL_FAILURE(
        {
            const Trace trace(Seed{42});
            ADD_FAILURE() << "a random case failed";
        },
        "seed 42 (VORLIN_TEST_SEED=42 replays it)");
}

TEST(TestSeedDeathTest, AFatalStopNamesTheSeedOfItsThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const Trace outer(Seed{7});
            {
                const Trace inner(Seed{42});
            }
            std::thread([] {
                const Trace trace(Seed{42});
                vorlin_foundation::fatal("a self-check failed");
            }).join();
        },
        "fatal: a self-check failed\nwhile running seed 42 \\(VORLIN_TEST_SEED=42 replays it\\)");
    // Back on the outer seed once the inner one's scope ends.
    EXPECT_DEATH(
        {
            const Trace outer(Seed{7});
            {
                const Trace inner(Seed{42});
            }
            vorlin_foundation::fatal("a self-check failed");
        },
        "while running seed 7 ");
}

}  // namespace
}  // namespace vorlin_foundation::test_seed
