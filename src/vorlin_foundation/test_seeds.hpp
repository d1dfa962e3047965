// Seeds for random tests: a fixed set plus one fresh seed per run, or the one seed that
// VORLIN_TEST_SEED names, to replay a failure. Used by tests only.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin_foundation::testing {

// With VORLIN_TEST_SEED set to a decimal number, that seed alone; otherwise `fixed` followed by
// one seed drawn from the system's random source.
inline std::vector<std::uint64_t> test_seeds(std::initializer_list<std::uint64_t> fixed) {
    if (const char* value = std::getenv("VORLIN_TEST_SEED")) {
        const std::string_view text(value);
        std::uint64_t seed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
        if (error == std::errc{} && end == text.data() + text.size()) return {seed};
    }
    std::vector<std::uint64_t> seeds(fixed);
    std::random_device device;
    seeds.push_back((std::uint64_t{device()} << 32) ^ device());
    return seeds;
}

// What a failing run prints so that it can be replayed.
inline std::string seed_note(std::uint64_t seed) {
    return "seed " + std::to_string(seed) + " (replay with VORLIN_TEST_SEED=" + std::to_string(seed) + ")";
}

}  // namespace vorlin_foundation::testing
