// Small text helpers the fonts package shares: UTF-8 walking with replacement, Unicode white-space
// trimming, debug-style quoting, and the number readers that accept a leading "+".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin_fonts::detail {

inline constexpr char32_t replacement_char = 0xFFFD;

// Decodes the code point at `at` and advances past it. A byte that starts no valid sequence (or a
// sequence cut short) gives U+FFFD and advances past the longest valid prefix, at least one byte.
char32_t next_code_point(std::string_view text, std::size_t& at);

void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view bytes);
// The bytes with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

bool is_white_space(char32_t c);
// Without Unicode white space at either end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
// Pieces between runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text);

// The text between double quotes as a debug printer writes it: \" \\ \t \n \r, other control
// characters as \u{hex}.
std::string quoted(std::string_view text);

// Unsigned decimals, optionally preceded by one "+"; nothing else (no spaces, no "-").
std::optional<std::uint16_t> parse_u16(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);
// A decimal float as the standard reader takes it: sign, fraction, exponent, inf, infinity and nan;
// values beyond the range become infinity or zero.
std::optional<float> parse_f32(std::string_view text);

// Lower-cases with the full Unicode mappings (several characters for some).
std::string to_lower(std::string_view text);

}  // namespace vorlin_fonts::detail
