// Text helpers of the behaviour package: its UTF-8 decoding rule, UTF-16 views, Unicode classes, quoting,
// the one decimal-to-float conversion every reader of the package uses and the hash of its tables. UTF-8 validation,
// encoding and trimming come from vorlin_foundation::utf8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_behavior::text {

// Decodes UTF-8; every byte that does not start a well-formed sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

bool is_alphabetic(char32_t c);  // the Unicode Alphabetic property
bool is_numeric(char32_t c);     // general categories Nd, Nl and No

// Empty or only White_Space characters.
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

// The hash of tables keyed by texts that come from documents. Seeded once per process, so that no
// document can choose names that all fall into one bucket; never use it for anything stored.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const;
};

// Exact equality for KeyHash tables, so that they look up string views without copying.
struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

}  // namespace vorlin_behavior::text
