// What the package's tests share: the seeds of random tests (a fixed list plus one fresh seed each run,
// or the one seed that VORLIN_TEST_SEED names, to replay a failure) and the text of a result.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "vorlin_variables/error.hpp"

namespace vorlin_variables::detail {

inline std::vector<std::uint64_t> test_seeds(std::initializer_list<std::uint64_t> fixed) {
    if (const char* replay = std::getenv("VORLIN_TEST_SEED")) return {std::stoull(replay)};
    std::vector<std::uint64_t> seeds(fixed);
    std::random_device fresh;
    seeds.push_back((std::uint64_t{fresh()} << 32) | fresh());
    return seeds;
}

// "ok", or the error's message.
template <class T>
std::string message(const error::VariableResult<T>& result) {
    return result ? "ok" : result.error().to_string();
}

// The result without its value.
template <class T>
error::VariableResult<void> done(const error::VariableResult<T>& result) {
    if (!result) return error::fail(result.error());
    return {};
}

}  // namespace vorlin_variables::detail
