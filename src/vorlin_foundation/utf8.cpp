// UTF-8 decoding of whole texts, validation, encoding and White_Space trimming.
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_foundation::utf8 {

std::u32string decode_all(std::string_view text, Replacement replacement) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) out.push_back(next_or_replacement(text, at, replacement));
    return out;
}

std::string make_valid(std::string_view text, Replacement replacement) {
    if (is_valid(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const Decoded d = decode(text, at);
        if (d.well_formed) {
            out.append(text.substr(start, d.length));
            at += d.length;
        } else {
            out += "\xEF\xBF\xBD";
            at += replacement == Replacement::maximal_subpart ? d.length : 1;
        }
    }
    return out;
}

bool is_valid(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Decoded d = decode(text, at);
        if (!d.well_formed) return false;
        at += d.length;
    }
    return true;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string_view trim_start(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decode(text, begin);
        if (!d.well_formed || !is_white_space(d.scalar)) break;
        begin += d.length;
    }
    return text.substr(begin);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // The last sequence starts at the nearest byte before `end` that is not a continuation byte;
        // it counts only when it decodes to exactly the bytes up to `end`.
        const std::size_t start = previous_boundary(text, end);
        const Decoded d = decode(text, start);
        if (!d.well_formed || d.length != end - start || !is_white_space(d.scalar)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace vorlin_foundation::utf8
