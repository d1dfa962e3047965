// Text helpers of the fonts package.
#include "vorlin_fonts/detail/text.hpp"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <fmt/core.h>

namespace vorlin_fonts::detail {

namespace utf8 = vorlin_foundation::utf8;

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    std::size_t start = std::string_view::npos;
    while (at < text.size()) {
        const std::size_t here = at;
        const bool space = utf8::is_white_space(next_code_point(text, at));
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
                utf8::append(out, c);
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
        utf8::append(out, static_cast<char32_t>(c));
    }
    return out;
}

}  // namespace vorlin_fonts::detail
