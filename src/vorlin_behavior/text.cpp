// Text helpers of the behaviour package: UTF-8 and UTF-16 views, Unicode classes, trimming, quoting
// and the decimal-to-float conversion.
#include "vorlin_behavior/text.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

#include <fmt/core.h>
#include <unicode/uchar.h>

namespace vorlin_behavior::text {

namespace {

// Length of the well-formed sequence starting at `at`, with its code point; 0 when malformed.
std::size_t utf8_sequence(std::string_view s, std::size_t at, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return length;
}

}  // namespace

std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t c = 0;
        const std::size_t length = utf8_sequence(bytes, at, c);
        if (length == 0) {
            out.push_back(U'\uFFFD');
            ++at;
        } else {
            out.push_back(c);
            at += length;
        }
    }
    return out;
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

bool is_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t c = 0;
        const std::size_t length = utf8_sequence(bytes, at, c);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c = 0;
        const std::size_t length = utf8_sequence(s, begin, c);
        if (length == 0 || !is_white_space(c)) break;
        begin += length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back over continuation bytes to the start of the last sequence.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        char32_t c = 0;
        const std::size_t length = utf8_sequence(s, start, c);
        if (length != end - start || !is_white_space(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

std::size_t utf16_length(std::string_view s) {
    std::size_t units = 0;
    for (char32_t c : decode_utf8(s)) units += c >= 0x10000 ? 2 : 1;
    return units;
}

int utf16_compare(std::string_view a, std::string_view b) {
    // Code point order equals UTF-16 order except that characters past U+FFFF (surrogate pairs,
    // first unit D800..DBFF) sort below U+E000..U+FFFF. Map each code point to a key that has
    // the UTF-16 order: the first code unit decides between the two groups.
    const auto key = [](char32_t c) -> std::uint32_t {
        if (c >= 0x10000) return 0xD800u * 0x10000u + (c - 0x10000);
        return c * 0x10000u;
    };
    const std::u32string x = decode_utf8(a);
    const std::u32string y = decode_utf8(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t kx = key(x[i]);
        const std::uint32_t ky = key(y[i]);
        if (kx != ky) return kx < ky ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char32_t c : decode_utf8(s)) {
        switch (c) {
            case U'\\': out += "\\\\"; continue;
            case U'"': out += "\\\""; continue;
            case U'\t': out += "\\t"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\0': out += "\\0"; continue;
            default: break;
        }
        const auto category = u_charType(static_cast<UChar32>(c));
        const bool hidden = category == U_CONTROL_CHAR || category == U_FORMAT_CHAR ||
                            category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR ||
                            (category == U_SPACE_SEPARATOR && c != U' ') || category == U_UNASSIGNED ||
                            category == U_PRIVATE_USE_CHAR || category == U_SURROGATE;
        if (hidden) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
            append_utf8(out, c);
        }
    }
    out += '"';
    return out;
}

std::optional<double> parse_float(std::string_view s, bool words) {
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (words) {
        if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
            const double inf = std::numeric_limits<double>::infinity();
            return negative ? -inf : inf;
        }
        if (equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
    }
    const auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    std::size_t at = 0;
    const std::size_t int_begin = at;
    while (at < body.size() && is_digit(body[at])) ++at;
    const std::string_view int_digits = body.substr(int_begin, at - int_begin);
    std::string_view frac_digits;
    if (at < body.size() && body[at] == '.') {
        ++at;
        const std::size_t frac_begin = at;
        while (at < body.size() && is_digit(body[at])) ++at;
        frac_digits = body.substr(frac_begin, at - frac_begin);
    }
    if (int_digits.empty() && frac_digits.empty()) return std::nullopt;
    std::string_view exp_digits;
    bool exp_negative = false;
    if (at < body.size() && (body[at] == 'e' || body[at] == 'E')) {
        ++at;
        if (at < body.size() && (body[at] == '+' || body[at] == '-')) {
            exp_negative = body[at] == '-';
            ++at;
        }
        const std::size_t exp_begin = at;
        while (at < body.size() && is_digit(body[at])) ++at;
        exp_digits = body.substr(exp_begin, at - exp_begin);
        if (exp_digits.empty()) return std::nullopt;
    }
    if (at != body.size()) return std::nullopt;

    // A normal form from_chars reads: digits on both sides of the point.
    std::string normal;
    normal.reserve(body.size() + 4);
    normal += int_digits.empty() ? std::string_view("0") : int_digits;
    normal += '.';
    normal += frac_digits.empty() ? std::string_view("0") : frac_digits;
    if (!exp_digits.empty()) {
        normal += exp_negative ? "e-" : "e";
        normal += exp_digits;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the decimal exponent of the first significant digit decides.
        std::int64_t exponent = 0;
        for (char ch : exp_digits) {
            exponent = std::min<std::int64_t>(exponent * 10 + (ch - '0'), std::int64_t{1} << 40);
        }
        if (exp_negative) exponent = -exponent;
        std::int64_t lead = 0;  // decimal exponent of the first non-zero digit before the exponent
        std::size_t first = int_digits.find_first_not_of('0');
        if (first != std::string_view::npos) {
            lead = static_cast<std::int64_t>(int_digits.size() - first) - 1;
        } else {
            first = frac_digits.find_first_not_of('0');
            lead = first == std::string_view::npos ? std::numeric_limits<std::int32_t>::min()
                                                   : -static_cast<std::int64_t>(first) - 1;
        }
        value = lead + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != normal.data() + normal.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace vorlin_behavior::text
