// Character classes the engine decides faces by: combining marks, invisible characters, white space,
// the emoji table, the script classes with their fallback families, and the serif families.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlin_text_own::characters {

// A fixed table of 24 ranges (not a Unicode property): the marks that stay with the face of the
// character before them when that face can draw them.
bool is_combining_mark(char32_t c);

// U+00AD, U+200B to U+200F, U+2060 to U+2064, U+FE00 to U+FE0F and U+FEFF.
bool is_invisible(char32_t c);


// The characters that count as emoji before every other class.
bool is_emoji(char32_t c);

enum class ScriptClass : std::uint8_t {
    Emoji,
    Arabic,
    Hebrew,
    Devanagari,
    Bengali,
    Tamil,
    Thai,
    Kana,
    Han,
    Hangul,
    Symbols,
    Other,
};

// The first class in table order that holds `c`.
ScriptClass script_class(char32_t c);

// The families to try, in order, for a character of `script` (empty for Other).
std::span<const std::string_view> fallback_families(ScriptClass script, bool serif);

// The colour emoji families, in the order they are tried.
std::span<const std::string_view> emoji_families();

// Georgia, Times and the other serif families (compared ignoring ASCII case).
bool is_serif_family(std::string_view family);

// A-Z lowered, every other byte kept.
std::string ascii_lower(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Full Unicode lowercasing of a UTF-8 text (the root locale's rules).
std::string unicode_lower(std::string_view text);

}  // namespace vorlin_text_own::characters
