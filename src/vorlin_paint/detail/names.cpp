// Trimming and ASCII lower-casing for the paint name parsers.
#include "vorlin_paint/detail/names.hpp"

#include <cstdint>
#include <optional>

namespace vorlin_paint::detail {

namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point starting at `at` and its byte length; nothing for a malformed sequence.
std::optional<std::pair<char32_t, std::size_t>> decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
    std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || text.size() - at < length) return std::nullopt;
    char32_t value = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    return std::pair<char32_t, std::size_t>{value, length};
}

// Byte length of the white space character ending at `end`, or 0.
std::size_t white_space_before(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const std::size_t start = end - length;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
        auto decoded = decode_at(text, start);
        if (decoded && decoded->second == length && is_white_space(decoded->first)) return length;
        return 0;
    }
    return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        auto decoded = decode_at(text, start);
        if (!decoded || !is_white_space(decoded->first)) break;
        start += decoded->second;
    }
    std::size_t end = text.size();
    while (end > start) {
        const std::size_t length = white_space_before(text, end);
        if (length == 0) break;
        end -= length;
    }
    return text.substr(start, end - start);
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace vorlin_paint::detail
