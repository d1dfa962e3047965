// UTF-8 decoding, encoding and validation, character boundaries, and the Unicode White_Space property
// with trimming: the one decoder every package that reads text uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_foundation::utf8 {

inline constexpr char32_t replacement_character = U'\uFFFD';

// What one step of decoding found at a position.
struct Decoded {
    // The scalar value; U+FFFD when the bytes are not well-formed.
    char32_t scalar = 0;
    // Bytes of the sequence. For a malformed one: the longest start of a well-formed sequence found
    // there (its maximal subpart), at least one byte.
    std::size_t length = 0;
    // False for a malformed, overlong, surrogate, out-of-range or cut-short sequence.
    bool well_formed = false;
};

// Decodes the sequence starting at `at` (which must be below `text.size()`).
inline Decoded decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t need = 0;
    char32_t value = 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {replacement_character, 1, false};
    }
    std::size_t length = 1;
    for (; length <= need; ++length) {
        if (at + length >= text.size()) return {replacement_character, length, false};
        const unsigned char next = byte(at + length);
        if (next < low || next > high) return {replacement_character, length, false};
        value = (value << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {value, length, true};
}

// The scalar value at `at`, with `at` moved past it; nothing, and `at` moved by one byte, when the
// bytes there are not well-formed.
inline std::optional<char32_t> next_scalar(std::string_view text, std::size_t& at) {
    const Decoded d = decode(text, at);
    if (!d.well_formed) {
        ++at;
        return std::nullopt;
    }
    at += d.length;
    return d.scalar;
}

// How much of a malformed sequence one U+FFFD stands for.
enum class Replacement : unsigned char {
    each_byte,        // every byte that starts no well-formed sequence
    maximal_subpart,  // the longest start of a well-formed sequence (the Unicode recommendation)
};

// The scalar value at `at` or U+FFFD, with `at` moved past what it stands for.
inline char32_t next_or_replacement(std::string_view text, std::size_t& at, Replacement replacement) {
    const Decoded d = decode(text, at);
    at += d.well_formed || replacement == Replacement::maximal_subpart ? d.length : 1;
    return d.scalar;
}

// Every scalar value of the text, malformed bytes replaced by U+FFFD.
std::u32string decode_all(std::string_view text, Replacement replacement);

// The text itself when it is valid UTF-8, else with malformed bytes replaced by U+FFFD.
std::string make_valid(std::string_view text, Replacement replacement);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool is_valid(std::string_view text);

// Appends the UTF-8 form of the scalar value `c`.
void append(std::string& out, char32_t c);

// Scalar values in valid UTF-8 text: every one has exactly one byte that is not a continuation byte.
std::size_t count_scalars(std::string_view text);

// True at the end and before any byte that is not a continuation byte.
inline bool is_boundary(std::string_view text, std::size_t offset) {
    if (offset == text.size()) return true;
    if (offset > text.size()) return false;
    return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The start of the character that ends at or contains byte `offset - 1`; 0 for offset 0.
inline std::size_t previous_boundary(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    std::size_t at = offset - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

// The Unicode White_Space property: a fixed set of 25 code points.
inline bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The text without White_Space characters at the start, at the end, or at both. Trimming stops at
// the first malformed byte it meets, which stays.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace vorlin_foundation::utf8
