// What the package's tests share: the text of a result.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "vorlin_variables/error.hpp"

namespace vorlin_variables::detail {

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
