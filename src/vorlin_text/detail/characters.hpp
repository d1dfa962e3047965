// The few character classes the text model checks itself; UTF-8 itself is the foundation's.
#pragma once

#include <cstddef>
#include <string_view>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_text::detail {

// C0 and C1 control characters.
inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A name check shared by family and style names: valid UTF-8, not empty, no white space at either
// end, at most `max_chars` code points, no control characters.
inline bool is_plain_name(std::string_view name, std::size_t max_chars) {
    namespace utf8 = vorlin_foundation::utf8;
    if (name.empty()) return false;
    std::size_t at = 0;
    std::size_t count = 0;
    char32_t first = 0;
    char32_t last = 0;
    while (at < name.size()) {
        auto c = utf8::next_scalar(name, at);
        if (!c || is_control(*c)) return false;
        if (count == 0) first = *c;
        last = *c;
        if (++count > max_chars) return false;
    }
    return !utf8::is_white_space(first) && !utf8::is_white_space(last);
}

}  // namespace vorlin_text::detail
