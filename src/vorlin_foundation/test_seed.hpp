// Seeds for random tests: a fixed set plus one fresh seed per run, or the one seed that
// VORLIN_TEST_SEED replays, and the trace that names the seed when a test fails or stops. Included
// by tests only (it reports through GoogleTest).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_foundation/error.hpp"

namespace vorlin_foundation::test_seed {

// The name of the variable that replays a seed.
inline constexpr std::string_view replay_variable = "VORLIN_TEST_SEED";

// One seed of a random test. Streamed (SCOPED_TRACE(seed), or << seed into a failure message) it
// says how to replay itself: "seed 42 (VORLIN_TEST_SEED=42 replays it)".
struct Seed {
    std::uint64_t value = 0;

    friend bool operator==(const Seed&, const Seed&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Seed& seed) {
        return out << "seed " << seed.value << " (" << replay_variable << '=' << seed.value << " replays it)";
    }
};

// This run's fresh seed, drawn once per process so that every test of a run reports the same one.
inline std::uint64_t fresh() {
    static const std::uint64_t seed = [] {
        std::random_device device;
        return static_cast<std::uint64_t>(device());
    }();
    return seed;
}

// A value of VORLIN_TEST_SEED as a seed: decimal, or hexadecimal after "0x"; none for anything else.
inline std::optional<std::uint64_t> parse(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The seeds a random test runs: `fixed` in order, then this run's fresh seed. With VORLIN_TEST_SEED
// set, only that seed; a value that is not a seed fails the calling test and runs none.
inline std::vector<Seed> seeds(std::initializer_list<std::uint64_t> fixed) {
    if (const char* replay = std::getenv(std::string(replay_variable).c_str())) {
        if (const auto value = parse(replay)) return {Seed{*value}};
        ADD_FAILURE() << replay_variable << " is \"" << replay << "\", not a seed: give a decimal number or 0x and "
                      << "hexadecimal digits.";
        return {};
    }
    std::vector<Seed> all;
    all.reserve(fixed.size() + 1);
    for (const std::uint64_t value : fixed) all.push_back(Seed{value});
    all.push_back(Seed{fresh()});
    return all;
}

// The seed each thread runs, for the stop handler below.
inline thread_local const Seed* running_seed = nullptr;

// A broken invariant ends the process before GoogleTest prints its traces: name the seed here.
[[noreturn]] inline void stop_naming_the_seed(std::string_view message) {
    std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
    if (const Seed* seed = running_seed) {
        const auto value = static_cast<unsigned long long>(seed->value);
        std::fprintf(stderr, "while running seed %llu (%.*s=%llu replays it)\n", value,
                     static_cast<int>(replay_variable.size()), replay_variable.data(), value);
    }
    std::fflush(stderr);
    std::abort();
}

// For the scope of one seed's run on the calling thread: a failure's message names the seed (as
// SCOPED_TRACE would), and so does a fatal stop.
//     for (const auto seed : test_seed::seeds({7, 11})) {
//         const test_seed::Trace trace(seed);
//         std::mt19937 random(seed.value);
class Trace {
public:
    explicit Trace(Seed seed, std::source_location where = std::source_location::current())
        : seed_(seed), outer_(running_seed), trace_(where.file_name(), static_cast<int>(where.line()), seed) {
        static std::once_flag installed;
        std::call_once(installed, [] { set_fatal_handler(&stop_naming_the_seed); });
        running_seed = &seed_;
    }
    ~Trace() { running_seed = outer_; }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

private:
    Seed seed_;
    const Seed* outer_;
    ::testing::ScopedTrace trace_;
};

}  // namespace vorlin_foundation::test_seed
