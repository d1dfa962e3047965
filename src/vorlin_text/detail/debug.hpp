// Pieces of the debug texts: floats in shortest round-trip form, quoted strings, optionals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace vorlin_text::detail {

// -0 prints as 0: the two compare equal, and equal values should print alike.
inline std::string debug_float(double v) { return fmt::format("{}", v == 0.0 ? 0.0 : v); }

inline std::string debug_quoted(std::string_view s) { return fmt::format("{:?}", s); }

template <class T, class F>
std::string debug_optional(const std::optional<T>& v, F&& print) {
    return v ? fmt::format("Some({})", print(*v)) : std::string("None");
}

}  // namespace vorlin_text::detail
