// Small text helpers the fonts package shares: its UTF-8 replacement rule, splitting at Unicode white
// space, debug-style quoting, and the number readers that accept a leading "+". Validation, encoding
// and trimming come from vorlin_foundation::utf8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_fonts::detail {

// Decodes the code point at `at` and advances past it. A byte that starts no valid sequence (or a
// sequence cut short) gives U+FFFD and advances past the longest valid prefix, at least one byte.
inline char32_t next_code_point(std::string_view text, std::size_t& at) {
    using vorlin_foundation::utf8::Replacement;
    return vorlin_foundation::utf8::next_or_replacement(text, at, Replacement::maximal_subpart);
}

// The bytes with every invalid sequence replaced by U+FFFD, by the same rule.
inline std::string lossy_utf8(std::string_view bytes) {
    using vorlin_foundation::utf8::Replacement;
    return vorlin_foundation::utf8::make_valid(bytes, Replacement::maximal_subpart);
}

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
