// Text helpers of the fonts package.
#include "vorlin_fonts/detail/text.hpp"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <fmt/core.h>

namespace vorlin_fonts::detail {

char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        ++at;
        return b0;
    }
    std::size_t need = 0;
    char32_t c = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++at;
        return replacement_char;
    }
    std::size_t i = at + 1;
    for (std::size_t k = 0; k < need; ++k, ++i) {
        if (i >= text.size()) {
            at = i;
            return replacement_char;
        }
        const unsigned char b = byte(i);
        const unsigned char min = k == 0 ? lo : 0x80;
        const unsigned char max = k == 0 ? hi : 0xBF;
        if (b < min || b > max) {
            at = i;
            return replacement_char;
        }
        c = (c << 6) | (b & 0x3F);
    }
    at = i;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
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

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t start = at;
        const char32_t c = next_code_point(bytes, at);
        // A real U+FFFD takes three bytes; a replaced fault never does.
        if (c == replacement_char && at - start != 3) return false;
        if (c == replacement_char && bytes.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t at = 0;
    while (at < bytes.size()) append_utf8(out, next_code_point(bytes, at));
    return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string_view trim_start(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        if (!is_white_space(next_code_point(text, next))) break;
        at = next;
    }
    return text.substr(at);
}

std::string_view trim(std::string_view text) {
    text = trim_start(text);
    // Walk forward, remembering where the last non-space character ended.
    std::size_t end = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = next_code_point(text, at);
        if (!is_white_space(c)) end = at;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    std::size_t start = std::string_view::npos;
    while (at < text.size()) {
        const std::size_t here = at;
        const bool space = is_white_space(next_code_point(text, at));
        if (space && start != std::string_view::npos) {
            words.push_back(text.substr(start, here - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = here;
        }
    }
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = next_code_point(text, at);
        switch (c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\t': out += "\\t"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        default:
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
            } else {
                append_utf8(out, c);
            }
        }
    }
    out += '"';
    return out;
}

namespace {

template <class T>
std::optional<T> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool starts_with_nan_payload(std::string_view text) {
    if (text.size() < 4) return false;
    const bool nan = (text[0] == 'n' || text[0] == 'N') && (text[1] == 'a' || text[1] == 'A') &&
                     (text[2] == 'n' || text[2] == 'N');
    return nan && text[3] == '(';
}

}  // namespace

std::optional<std::uint16_t> parse_u16(std::string_view text) { return parse_unsigned<std::uint16_t>(text); }
std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_unsigned<std::uint32_t>(text); }

std::optional<float> parse_f32(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    if (starts_with_nan_payload(digits)) return std::nullopt;
    const char* first = digits.data();
    const char* last = first + digits.size();
    float value = 0.0f;
    auto [end, error] = std::from_chars(first, last, value);
    if (end != last) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        double wide = 0.0;
        auto [wide_end, wide_error] = std::from_chars(first, last, wide);
        if (wide_end != last) return std::nullopt;
        if (wide_error == std::errc()) {
            value = static_cast<float>(wide);
        } else {
            // Beyond even a double: the exponent's sign says which way it went.
            const std::size_t e = digits.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
            value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
        }
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string to_lower(std::string_view text) {
    bool ascii = true;
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(text);
        for (char& ch : out) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return out;
    }
    std::u16string source;
    source.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = next_code_point(text, at);
        if (c < 0x10000) {
            source.push_back(static_cast<char16_t>(c));
        } else {
            source.push_back(static_cast<char16_t>(U16_LEAD(c)));
            source.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    std::u16string lowered(source.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), static_cast<int32_t>(lowered.size()),
                                        reinterpret_cast<const UChar*>(source.data()),
                                        static_cast<int32_t>(source.size()), "", &status);
    if (U_FAILURE(status) || length < 0) return std::string(text);
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(lowered.data(), i, length, c);
        append_utf8(out, static_cast<char32_t>(c));
    }
    return out;
}

}  // namespace vorlin_fonts::detail
