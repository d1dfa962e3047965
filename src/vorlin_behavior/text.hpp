// Text helpers of the behaviour package: UTF-8 and UTF-16 views, Unicode classes, trimming, quoting
// and the one decimal-to-float conversion every reader of the package uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_behavior::text {

// Decodes UTF-8; every byte that does not start a well-formed sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t c);
// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool is_utf8(std::string_view bytes);

bool is_white_space(char32_t c);  // the Unicode White_Space property
bool is_alphabetic(char32_t c);   // the Unicode Alphabetic property
bool is_numeric(char32_t c);      // general categories Nd, Nl and No

// The text without leading and trailing White_Space characters.
std::string_view trim(std::string_view s);
bool is_blank(std::string_view s);

// Length in UTF-16 code units, and the order of two texts as sequences of UTF-16 code units.
std::size_t utf16_length(std::string_view s);
int utf16_compare(std::string_view a, std::string_view b);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// The text as a quoted string literal with escapes, as messages show user-written names:
// "a.b", "it's", "tab\there", "\u{7f}". Backslash, quote, \t \r \n and \0 get short escapes; other
// control, format, separator (but the space) and unassigned characters get \u{hex}.
std::string quoted(std::string_view s);

// Reads a decimal float the way the package's readers share: an optional sign, then digits with an
// optional fractional part (a leading or a trailing point is allowed, a lone point is not), an
// optional exponent with digits; or, when `words` is set, inf, infinity or nan in any letter case.
// The result is correctly rounded; magnitudes past the float range give an infinity or zero. Any
// other text gives nothing.
std::optional<double> parse_float(std::string_view s, bool words = false);

}  // namespace vorlin_behavior::text
