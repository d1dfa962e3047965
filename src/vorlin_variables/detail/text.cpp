// UTF-8 decoding, trimming and the quoted form of names in messages.
#include "vorlin_variables/detail/text.hpp"

#include <fmt/core.h>

namespace vorlin_variables::detail {

std::optional<char32_t> next_scalar(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return std::nullopt;
    }
    if (text.size() - at < length) {
        ++at;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return std::nullopt;
    }
    at += length;
    return value;
}

bool is_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        if (!next_scalar(text, at)) return false;
    }
    return true;
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // Every scalar has exactly one byte that is not a continuation byte.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

namespace {

// Length of the scalar that ends at `end` (exclusive) in valid UTF-8.
std::size_t previous_length(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return end - start;
}

// Characters shown as \u{x}: controls, and the format and separator characters that would
// otherwise be invisible or move text around in a message.
bool is_unprintable(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c & 0xFFFE) == 0xFFFE ||
           (c >= 0xFDD0 && c <= 0xFDEF);
}

}  // namespace

std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t at = start;
        auto c = next_scalar(text, at);
        if (!c || !is_white_space(*c)) break;
        start = at;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t length = previous_length(text, end);
        std::size_t at = end - length;
        auto c = next_scalar(text, at);
        if (!c || !is_white_space(*c)) break;
        end -= length;
    }
    return text.substr(start, end - start);
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        auto c = next_scalar(text, at);
        if (!c) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        switch (*c) {
            case U'\\': out += "\\\\"; break;
            case U'"': out += "\\\""; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (is_unprintable(*c)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(*c));
                } else {
                    out.append(text.substr(start, at - start));
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace vorlin_variables::detail
