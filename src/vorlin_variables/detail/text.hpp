// The few Unicode rules of store names and strings: UTF-8 scalars, White_Space trimming, quoted literals.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_variables::detail {

// Decodes the scalar value at `at` and moves past it; nothing (and `at` moved by one byte) for a
// malformed, overlong, surrogate or out-of-range sequence.
std::optional<char32_t> next_scalar(std::string_view text, std::size_t& at);

bool is_utf8(std::string_view text);

// Scalar values in valid UTF-8 text.
std::size_t count_scalars(std::string_view text);

bool is_white_space(char32_t c);

// `text` without White_Space characters at either end; `text` must be valid UTF-8.
std::string_view trim(std::string_view text);

// The text between double quotes, with \\ \" \t \n \r \0 escapes, other unprintable characters as
// \u{x}, and malformed bytes shown as U+FFFD.
std::string quoted(std::string_view text);

}  // namespace vorlin_variables::detail
