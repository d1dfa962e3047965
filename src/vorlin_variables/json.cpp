// Reading token JSON: values, numbers in the lenient decimal form, strings with escapes and surrogates.
#include "vorlin_variables/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_variables::json {

namespace {

namespace utf8 = vorlin_foundation::utf8;

std::unexpected<std::string> failure(std::string_view message, std::size_t at) {
    return std::unexpected(fmt::format("{} at byte {}", message, at));
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_space(Reader& r) {
    while (r.at < r.text.size() && is_space(r.text[r.at])) ++r.at;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at the reader's position, consumed; none (nothing consumed) otherwise.
std::optional<unsigned> code_unit(Reader& r) {
    if (r.text.size() - r.at < 4) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = hex_digit(r.text[r.at + i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    r.at += 4;
    return value;
}

// The run in the accepted shape (an optional "-", digits with an optional point and fraction or a
// point and digits, an optional exponent) rewritten as the standard reader takes it: "1." → "1",
// "-.5" → "-0.5". None for any other shape.
std::optional<std::string> canonical_number(std::string_view run) {
    std::size_t i = 0;
    std::string out;
    if (i < run.size() && run[i] == '-') out += run[i++];
    const std::size_t int_start = i;
    while (i < run.size() && is_digit(run[i])) ++i;
    std::string_view integer = run.substr(int_start, i - int_start);
    std::string_view fraction;
    bool point = false;
    if (i < run.size() && run[i] == '.') {
        point = true;
        const std::size_t frac_start = ++i;
        while (i < run.size() && is_digit(run[i])) ++i;
        fraction = run.substr(frac_start, i - frac_start);
    }
    if (integer.empty() && fraction.empty()) return std::nullopt;
    out += integer.empty() ? std::string_view("0") : integer;
    if (point && !fraction.empty()) {
        out += '.';
        out += fraction;
    }
    if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < run.size() && (run[i] == '+' || run[i] == '-')) out += run[i++];
        const std::size_t exp_start = i;
        while (i < run.size() && is_digit(run[i])) ++i;
        if (i == exp_start) return std::nullopt;
        out += run.substr(exp_start, i - exp_start);
    }
    if (i != run.size()) return std::nullopt;
    return out;
}

Read<Json> parse_number(Reader& r) {
    const std::size_t start = r.at;
    while (r.at < r.text.size()) {
        const char c = r.text[r.at];
        if (!is_digit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') break;
        ++r.at;
    }
    auto text = canonical_number(r.text.substr(start, r.at - start));
    if (!text) return failure("bad number", r.at);
    double value = 0;
    auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range either way: overflow is refused, underflow reads as zero (or a subnormal).
        value = std::strtod(text->c_str(), nullptr);
        if (!std::isfinite(value)) return failure("bad number", r.at);
    } else if (result.ec != std::errc() || result.ptr != text->data() + text->size() || !std::isfinite(value)) {
        return failure("bad number", r.at);
    }
    return Json(value);
}

Read<Json> parse_array(Reader& r, unsigned depth) {
    Json::Array items;
    skip_space(r);
    if (r.at < r.text.size() && r.text[r.at] == ']') {
        ++r.at;
        return Json(std::move(items));
    }
    while (true) {
        skip_space(r);
        auto item = parse_value(r, depth + 1);
        if (!item) return item;
        items.push_back(std::move(*item));
        skip_space(r);
        if (r.at < r.text.size() && r.text[r.at] == ',') {
            ++r.at;
            continue;
        }
        if (r.at < r.text.size() && r.text[r.at] == ']') {
            ++r.at;
            return Json(std::move(items));
        }
        return failure("expected ',' or ']'", r.at);
    }
}

Read<Json> parse_object(Reader& r, unsigned depth) {
    Json::Object members;
    // Past a few members, repeated keys are found through an index instead of a scan, so that one
    // object with many members still reads in linear time.
    constexpr std::size_t scan_limit = 8;
    std::unordered_map<std::string, std::size_t> index;
    skip_space(r);
    if (r.at < r.text.size() && r.text[r.at] == '}') {
        ++r.at;
        return Json(std::move(members));
    }
    while (true) {
        skip_space(r);
        auto key = parse_string(r);
        if (!key) return std::unexpected(std::move(key.error()));
        skip_space(r);
        if (r.at >= r.text.size() || r.text[r.at] != ':') return failure("expected ':'", r.at);
        ++r.at;
        skip_space(r);
        auto value = parse_value(r, depth + 1);
        if (!value) return value;
        std::size_t earlier = members.size();
        if (members.size() <= scan_limit) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == *key) earlier = i;
            }
        } else {
            if (index.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
            }
            if (auto found = index.find(*key); found != index.end()) earlier = found->second;
        }
        if (earlier < members.size()) {
            members[earlier].second = std::move(*value);
        } else {
            if (!index.empty()) index.emplace(*key, members.size());
            members.emplace_back(std::move(*key), std::move(*value));
        }
        skip_space(r);
        if (r.at < r.text.size() && r.text[r.at] == ',') {
            ++r.at;
            continue;
        }
        if (r.at < r.text.size() && r.text[r.at] == '}') {
            ++r.at;
            return Json(std::move(members));
        }
        return failure("expected ',' or '}'", r.at);
    }
}

// A literal whose first byte matched: the rest must follow exactly.
Read<Json> parse_literal(Reader& r, std::string_view word, Json value) {
    if (r.text.substr(r.at, word.size()) != word) return failure("unexpected character", r.at);
    r.at += word.size();
    return value;
}

}  // namespace

Read<Json> parse(std::string_view text) {
    Reader r{text, 0};
    skip_space(r);
    auto value = parse_value(r, 0);
    if (!value) return value;
    skip_space(r);
    if (r.at < r.text.size()) return failure("unexpected text after the document", r.at);
    return value;
}

Read<Json> parse_value(Reader& r, unsigned depth) {
    if (depth > max_depth) return failure("nesting is too deep", r.at);
    if (r.at >= r.text.size()) return failure("unexpected end", r.at);
    const char c = r.text[r.at];
    if (c == '"') {
        auto text = parse_string(r);
        if (!text) return std::unexpected(std::move(text.error()));
        return Json(std::move(*text));
    }
    if (c == '-' || is_digit(c)) return parse_number(r);
    if (c == '[') {
        ++r.at;
        return parse_array(r, depth);
    }
    if (c == '{') {
        ++r.at;
        return parse_object(r, depth);
    }
    if (c == 't') return parse_literal(r, "true", Json(true));
    if (c == 'f') return parse_literal(r, "false", Json(false));
    if (c == 'n') return parse_literal(r, "null", Json(Json::Null{}));
    return failure("unexpected character", r.at);
}

Read<std::string> parse_string(Reader& r) {
    if (r.at >= r.text.size() || r.text[r.at] != '"') return failure("expected '\"'", r.at);
    ++r.at;
    std::string out;
    while (true) {
        const std::size_t start = r.at;
        while (r.at < r.text.size()) {
            const auto c = static_cast<unsigned char>(r.text[r.at]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++r.at;
        }
        const std::string_view run = r.text.substr(start, r.at - start);
        if (!utf8::is_valid(run)) return failure("invalid UTF-8", r.at);
        out += run;
        if (r.at >= r.text.size()) return failure("unterminated string", r.text.size());
        const char c = r.text[r.at];
        if (static_cast<unsigned char>(c) < 0x20) return failure("control character in a string", r.at);
        ++r.at;
        if (c == '"') return out;
        // A backslash.
        if (r.at >= r.text.size()) return failure("unexpected end", r.at);
        const char escape = r.text[r.at++];
        switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto unit = code_unit(r);
                if (!unit) return failure("bad \\u escape", r.at);
                char32_t scalar = *unit;
                if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                    if (r.text.substr(r.at, 2) != "\\u") return failure("unpaired surrogate", r.at);
                    r.at += 2;
                    auto low = code_unit(r);
                    if (!low) return failure("bad \\u escape", r.at);
                    if (*low < 0xDC00 || *low > 0xDFFF) return failure("unpaired surrogate", r.at);
                    scalar = 0x10000 + (*unit - 0xD800) * 0x400 + (*low - 0xDC00);
                } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                    return failure("bad \\u escape", r.at);
                }
                utf8::append(out, scalar);
                break;
            }
            default: return failure("bad escape", r.at);
        }
    }
}

}  // namespace vorlin_variables::json
