// The little Unicode that component names and layer labels need: stepping through UTF-8, the
// White_Space property, control characters and trimming. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorlin_scene::components::detail {

// One decoded character and the bytes it took; an invalid sequence reads as U+FFFD of one byte.
struct Decoded {
    char32_t c = 0;
    std::size_t length = 1;
};

inline Decoded decode_at(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    if (lead < 0x80) return {lead, 1};
    std::size_t n = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) n = 2, c = lead & 0x1F, min = 0x80;
    else if ((lead & 0xF0) == 0xE0) n = 3, c = lead & 0x0F, min = 0x800;
    else if ((lead & 0xF8) == 0xF0) n = 4, c = lead & 0x07, min = 0x10000;
    else return {0xFFFD, 1};
    if (i + n > s.size()) return {0xFFFD, 1};
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1};
    return {c, n};
}

// The Unicode White_Space property.
inline bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// C0 and C1 control characters.
inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// `s` without White_Space characters at either end.
inline std::string_view trim_white_space(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        const Decoded d = decode_at(s, start);
        if (!is_white_space(d.c)) break;
        start += d.length;
    }
    // Scan forward and remember where the last non-space character ended.
    std::size_t end = start;
    for (std::size_t i = start; i < s.size();) {
        const Decoded d = decode_at(s, i);
        i += d.length;
        if (!is_white_space(d.c)) end = i;
    }
    return s.substr(start, end - start);
}

}  // namespace vorlin_scene::components::detail
