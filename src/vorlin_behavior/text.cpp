// Text helpers of the behaviour package: its UTF-8 decoding rule, UTF-16 views, Unicode classes,
// quoting, the decimal-to-float conversion and the hash of tables.
#include "vorlin_behavior/text.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <random>

#include <fmt/core.h>
#include <unicode/uchar.h>

#include "vorlin_foundation/hash.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_behavior::text {

namespace utf8 = vorlin_foundation::utf8;

std::u32string decode_utf8(std::string_view bytes) { return utf8::decode_all(bytes, utf8::Replacement::each_byte); }

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_blank(std::string_view s) { return utf8::trim(s).empty(); }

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
            utf8::append(out, c);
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

std::size_t KeyHash::operator()(std::string_view key) const {
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }();
    vorlin_foundation::hash::Hasher hasher;
    hasher.add_u64(seed);
    hasher.add_bytes(key);
    return static_cast<std::size_t>(hasher.finish());
}

}  // namespace vorlin_behavior::text
