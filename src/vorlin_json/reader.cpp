// Reading JSON text: tokens, strings, numbers, the iterative tree parser and the pull reader.
#include "vorlin_json/reader.hpp"

#include <charconv>
#include <iterator>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_json::reader {

using value::Array;
using value::Member;
using value::Number;
using value::Object;

namespace {

constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";

// Positions count bytes; a line ends with a line feed only (a carriage return is an ordinary byte
// of its line).
ParseError error_at(std::string_view text, std::size_t offset, std::string_view message) {
    ParseError e;
    e.message = std::string(message);
    e.offset = offset;
    std::size_t line_start = 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    e.line = line;
    e.column = offset - line_start;
    return e;
}

std::unexpected<ParseError> fail_at(std::string_view text, std::size_t offset, std::string_view message) {
    return std::unexpected<ParseError>(error_at(text, offset, message));
}

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_whitespace(std::string_view t, std::size_t& pos) {
    while (pos < t.size() && is_whitespace(t[pos])) ++pos;
}

// Four hexadecimal digits of a \u escape.
ParseResult<std::uint32_t> read_hex4(std::string_view t, std::size_t& pos) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= t.size()) return fail_at(t, t.size(), eof_string);
        char c = t[pos++];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return fail_at(t, pos, "invalid escape");
        }
        v = (v << 4) | digit;
    }
    return v;
}

// One escape after its backslash; appends what it stands for.
ParseResult<void> read_escape(std::string_view t, std::size_t& pos, std::string& out) {
    if (pos >= t.size()) return fail_at(t, t.size(), eof_string);
    char e = t[pos++];
    switch (e) {
        case '"': out.push_back('"'); return {};
        case '\\': out.push_back('\\'); return {};
        case '/': out.push_back('/'); return {};
        case 'b': out.push_back('\b'); return {};
        case 'f': out.push_back('\f'); return {};
        case 'n': out.push_back('\n'); return {};
        case 'r': out.push_back('\r'); return {};
        case 't': out.push_back('\t'); return {};
        case 'u': break;
        default: return fail_at(t, pos, "invalid escape");
    }
    ParseResult<std::uint32_t> first = read_hex4(t, pos);
    if (!first) return std::unexpected(std::move(first.error()));
    std::uint32_t cp = *first;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(t, pos, "invalid unicode code point");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A leading surrogate must be followed at once by the escape of a trailing one.
        for (char expected : {'\\', 'u'}) {
            if (pos >= t.size()) return fail_at(t, t.size(), eof_string);
            if (t[pos++] != expected) return fail_at(t, pos, "unexpected end of hex escape");
        }
        ParseResult<std::uint32_t> second = read_hex4(t, pos);
        if (!second) return std::unexpected(std::move(second.error()));
        if (*second < 0xDC00 || *second > 0xDFFF) return fail_at(t, pos, "lone leading surrogate in hex escape");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
    }
    vorlin_foundation::utf8::append(out, static_cast<char32_t>(cp));
    return {};
}

// The length of the well-formed UTF-8 sequence starting at a byte of 0x80 or above, or the
// failure: a sequence cut by the end of the text, or a byte that may not stand where it does.
ParseResult<std::size_t> utf8_sequence(std::string_view t, std::size_t pos) {
    const vorlin_foundation::utf8::Decoded d = vorlin_foundation::utf8::decode(t, pos);
    if (d.well_formed) return d.length;
    // A byte that starts no sequence is the fault itself; after a valid lead it is the byte that
    // follows the well-formed start, or the end of the text.
    const auto lead = static_cast<unsigned char>(t[pos]);
    if (lead < 0xC2 || lead > 0xF4) return fail_at(t, pos + 1, "invalid unicode code point");
    if (pos + d.length >= t.size()) return fail_at(t, t.size(), eof_string);
    return fail_at(t, pos + d.length + 1, "invalid unicode code point");
}

// The rest of a string after its opening quotation mark, up to and including the closing one.
ParseResult<void> read_string_body(std::string_view t, std::size_t& pos, std::string& out) {
    out.clear();
    while (true) {
        std::size_t run = pos;
        while (pos < t.size()) {
            auto c = static_cast<unsigned char>(t[pos]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            if (c < 0x80) {
                ++pos;
                continue;
            }
            ParseResult<std::size_t> len = utf8_sequence(t, pos);
            if (!len) return std::unexpected(std::move(len.error()));
            pos += *len;
        }
        out.append(t.data() + run, pos - run);
        if (pos >= t.size()) return fail_at(t, t.size(), eof_string);
        char c = t[pos++];
        if (c == '"') return {};
        if (c == '\\') {
            ParseResult<void> escaped = read_escape(t, pos, out);
            if (!escaped) return escaped;
            continue;
        }
        return fail_at(t, pos, "control character (\\u0000-\\u001F) found while parsing a string");
    }
}

// The exponent of the first significant digit of a decimal number text (d.ddd times ten to it),
// saturated far beyond the range of doubles. Only called for texts with a non-zero digit.
std::int64_t leading_exponent(std::string_view number) {
    std::size_t i = number[0] == '-' ? 1 : 0;
    std::int64_t lead = 0;
    bool found = false;
    std::int64_t integer_digits_after = 0;
    for (; i < number.size() && is_digit(number[i]); ++i) {
        if (found) {
            ++integer_digits_after;
        } else if (number[i] != '0') {
            found = true;
        }
    }
    if (found) lead = integer_digits_after;
    if (i < number.size() && number[i] == '.') {
        ++i;
        std::int64_t place = 0;
        for (; i < number.size() && is_digit(number[i]); ++i) {
            --place;
            if (!found && number[i] != '0') {
                found = true;
                lead = place;
            }
        }
    }
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
        for (; i < number.size(); ++i) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return lead + exponent;
}

// A number starting at a minus sign or a digit: an integer without fraction or exponent that fits
// is held as an integer (negative ones as i64), everything else as the correctly rounded double.
ParseResult<Number> read_number(std::string_view t, std::size_t& pos) {
    std::size_t start = pos;
    bool negative = false;
    if (t[pos] == '-') {
        negative = true;
        ++pos;
        if (pos >= t.size()) return fail_at(t, t.size(), eof_value);
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (t[pos] == '0') {
        ++pos;
        if (pos < t.size() && is_digit(t[pos])) return fail_at(t, pos + 1, "invalid number");
    } else if (is_digit(t[pos])) {
        while (pos < t.size() && is_digit(t[pos])) {
            auto digit = static_cast<std::uint64_t>(t[pos] - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                overflow = true;
            } else {
                magnitude = magnitude * 10 + digit;
            }
            ++pos;
        }
    } else {
        return fail_at(t, pos + 1, "invalid number");
    }
    bool is_float = false;
    auto digits = [&]() -> ParseResult<void> {
        if (pos >= t.size()) return fail_at(t, t.size(), eof_value);
        if (!is_digit(t[pos])) return fail_at(t, pos + 1, "invalid number");
        while (pos < t.size() && is_digit(t[pos])) ++pos;
        return {};
    };
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        is_float = true;
        if (ParseResult<void> r = digits(); !r) return std::unexpected(std::move(r.error()));
    }
    if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
        ++pos;
        is_float = true;
        if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
        if (ParseResult<void> r = digits(); !r) return std::unexpected(std::move(r.error()));
    }
    if (!is_float && !overflow) {
        if (!negative) return Number::from_u64(magnitude);
        // "-0" keeps its sign as a float: an integer zero has none.
        if (magnitude == 0) return Number::from_f64(-0.0);
        constexpr auto min_magnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        if (magnitude == min_magnitude) return Number::from_i64(std::numeric_limits<std::int64_t>::min());
        if (magnitude < min_magnitude) return Number::from_i64(-static_cast<std::int64_t>(magnitude));
    }
    std::string_view text = t.substr(start, pos - start);
    double v = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports underflow like overflow; a value too small for a double is zero.
        if (leading_exponent(text) < 0) return Number::from_f64(negative ? -0.0 : 0.0);
        return fail_at(t, pos, "number out of range");
    }
    if (ec != std::errc() || end != text.data() + text.size()) return fail_at(t, pos, "invalid number");
    return Number::from_f64(v);
}

// The rest of true, false or null after its first letter.
ParseResult<void> read_literal(std::string_view t, std::size_t& pos, std::string_view word) {
    ++pos;
    for (std::size_t k = 1; k < word.size(); ++k) {
        if (pos >= t.size()) return fail_at(t, t.size(), eof_value);
        if (t[pos++] != word[k]) return fail_at(t, pos, "expected ident");
    }
    return {};
}

// After a quotation mark was found where a key must stand: the key, then the colon.
ParseResult<void> read_key_and_colon(std::string_view t, std::size_t& pos, std::string& key) {
    ++pos;
    if (ParseResult<void> r = read_string_body(t, pos, key); !r) return r;
    skip_whitespace(t, pos);
    if (pos >= t.size()) return fail_at(t, t.size(), eof_object);
    if (t[pos] != ':') return fail_at(t, pos + 1, "expected `:`");
    ++pos;
    return {};
}

// Map reading: each repeated key's last value moves to the member of its first occurrence.
void merge_repeated(Object& object) {
    std::size_t n = object.size();
    if (n < 2) return;
    std::vector<std::size_t> first(n);
    bool any = false;
    if (n <= 16) {
        for (std::size_t i = 0; i < n; ++i) {
            first[i] = i;
            for (std::size_t j = 0; j < i; ++j) {
                if (object[j].key == object[i].key) {
                    first[i] = j;
                    any = true;
                    break;
                }
            }
        }
    } else {
        std::unordered_map<std::string_view, std::size_t> seen;
        seen.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto [it, inserted] = seen.emplace(object[i].key, i);
            first[i] = it->second;
            any = any || !inserted;
        }
    }
    if (!any) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (first[i] != i) object[first[i]].value = std::move(object[i].value);
    }
    Object merged;
    merged.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (first[i] == i) merged.push_back(std::move(object[i].key), std::move(object[i].value));
    }
    object = std::move(merged);
}

// One whole value from `pos`, with containers already open at `base_depth` levels. Iterative, so
// the nesting limit, not the call stack, bounds how deep the text may go.
ParseResult<Value> parse_tree(std::string_view t, std::size_t& pos, std::size_t base_depth,
                              const ParseOptions& options) {
    // Elements and members of every open container wait on two shared stacks and move into a
    // container of the exact size when it closes: no regrowth of each container as it fills.
    struct Open {
        bool object;
        std::size_t first;  // where this container's items start on its stack
        std::string key;    // the key whose value is being read
    };
    std::vector<Open> stack;
    std::vector<Value> elements;
    std::vector<Member> members;
    Value current;
    while (true) {
        skip_whitespace(t, pos);
        if (pos >= t.size()) return fail_at(t, t.size(), eof_value);
        bool complete = true;
        char c = t[pos];
        switch (c) {
            case '{':
            case '[': {
                ++pos;
                if (base_depth + stack.size() + 1 >= options.nesting_limit) {
                    return fail_at(t, pos, "recursion limit exceeded");
                }
                skip_whitespace(t, pos);
                if (c == '{') {
                    if (pos >= t.size()) return fail_at(t, t.size(), eof_object);
                    if (t[pos] == '}') {
                        ++pos;
                        current = Object{};
                        break;
                    }
                    if (t[pos] != '"') return fail_at(t, pos + 1, "key must be a string");
                    Open open{true, members.size(), {}};
                    if (ParseResult<void> r = read_key_and_colon(t, pos, open.key); !r) {
                        return std::unexpected(std::move(r.error()));
                    }
                    stack.push_back(std::move(open));
                } else {
                    if (pos >= t.size()) return fail_at(t, t.size(), eof_list);
                    if (t[pos] == ']') {
                        ++pos;
                        current = Array{};
                        break;
                    }
                    stack.push_back(Open{false, elements.size(), {}});
                }
                complete = false;
                break;
            }
            case '"': {
                ++pos;
                std::string s;
                if (ParseResult<void> r = read_string_body(t, pos, s); !r) return std::unexpected(std::move(r.error()));
                current = std::move(s);
                break;
            }
            case 't':
                if (ParseResult<void> r = read_literal(t, pos, "true"); !r) return std::unexpected(std::move(r.error()));
                current = true;
                break;
            case 'f':
                if (ParseResult<void> r = read_literal(t, pos, "false"); !r) return std::unexpected(std::move(r.error()));
                current = false;
                break;
            case 'n':
                if (ParseResult<void> r = read_literal(t, pos, "null"); !r) return std::unexpected(std::move(r.error()));
                current = nullptr;
                break;
            default: {
                if (c != '-' && !is_digit(c)) return fail_at(t, pos + 1, "expected value");
                ParseResult<Number> n = read_number(t, pos);
                if (!n) return std::unexpected(std::move(n.error()));
                current = *n;
                break;
            }
        }
        // Hand each finished value to the container it belongs to, closing containers as their
        // closing bracket comes, until one needs another value.
        while (complete) {
            if (stack.empty()) return current;
            Open& top = stack.back();
            skip_whitespace(t, pos);
            if (!top.object) {
                elements.push_back(std::move(current));
                if (pos >= t.size()) return fail_at(t, t.size(), eof_list);
                char d = t[pos++];
                if (d == ',') {
                    skip_whitespace(t, pos);
                    if (pos < t.size() && t[pos] == ']') return fail_at(t, pos + 1, "trailing comma");
                    complete = false;
                } else if (d == ']') {
                    auto from = elements.begin() + static_cast<std::ptrdiff_t>(top.first);
                    current = Array(std::make_move_iterator(from), std::make_move_iterator(elements.end()));
                    elements.erase(from, elements.end());
                    stack.pop_back();
                } else {
                    return fail_at(t, pos, "expected `,` or `]`");
                }
            } else {
                members.push_back(Member{std::move(top.key), std::move(current)});
                if (pos >= t.size()) return fail_at(t, t.size(), eof_object);
                char d = t[pos++];
                if (d == ',') {
                    skip_whitespace(t, pos);
                    if (pos >= t.size()) return fail_at(t, t.size(), eof_object);
                    if (t[pos] == '}') return fail_at(t, pos + 1, "trailing comma");
                    if (t[pos] != '"') return fail_at(t, pos + 1, "key must be a string");
                    if (ParseResult<void> r = read_key_and_colon(t, pos, top.key); !r) {
                        return std::unexpected(std::move(r.error()));
                    }
                    complete = false;
                } else if (d == '}') {
                    auto from = members.begin() + static_cast<std::ptrdiff_t>(top.first);
                    Object object(std::vector<Member>(std::make_move_iterator(from), std::make_move_iterator(members.end())));
                    members.erase(from, members.end());
                    if (options.merge_repeated_keys) merge_repeated(object);
                    current = std::move(object);
                    stack.pop_back();
                } else {
                    return fail_at(t, pos, "expected `,` or `}`");
                }
            }
        }
    }
}

}  // namespace

std::string ParseError::to_string() const { return fmt::format("{} at line {} column {}", message, line, column); }

ParseResult<Value> parse(std::string_view text, ParseOptions options) {
    Reader reader(text, options);
    ParseResult<Value> v = reader.read_value();
    if (!v) return v;
    if (ParseResult<void> end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return v;
}

Reader::Reader(std::string_view text, ParseOptions options) : text_(text), options_(options) {
    vorlin_foundation::check(options.nesting_limit <= max_nesting_limit, "json nesting limit above its maximum");
}

std::optional<char> Reader::peek() {
    skip_whitespace(text_, pos_);
    if (!frames_.empty()) {
        Frame& top = frames_.back();
        if (top.object && top.value_pending && !top.colon_taken && pos_ < text_.size() && text_[pos_] == ':') {
            ++pos_;
            top.colon_taken = true;
            skip_whitespace(text_, pos_);
        }
    }
    if (pos_ >= text_.size()) return std::nullopt;
    return text_[pos_];
}

ParseError Reader::error(std::string message) const { return error_at(text_, pos_, message); }

ParseResult<void> Reader::before_value() {
    if (frames_.empty()) {
        vorlin_foundation::check(!top_read_, "json reader: a second top-level value was read");
        top_read_ = true;
        return {};
    }
    Frame& top = frames_.back();
    vorlin_foundation::check(top.value_pending, "json reader: a value was read before its key or element");
    top.value_pending = false;
    if (top.object && !top.colon_taken) {
        skip_whitespace(text_, pos_);
        if (pos_ >= text_.size()) return fail_at(text_, text_.size(), eof_object);
        if (text_[pos_] != ':') return fail_at(text_, pos_ + 1, "expected `:`");
        ++pos_;
    }
    return {};
}

ParseResult<void> Reader::open(char bracket) {
    if (ParseResult<void> r = before_value(); !r) return r;
    skip_whitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail_at(text_, text_.size(), eof_value);
    if (text_[pos_] != bracket) return fail_at(text_, pos_ + 1, "expected value");
    ++pos_;
    if (frames_.size() + 1 >= options_.nesting_limit) return fail_at(text_, pos_, "recursion limit exceeded");
    frames_.push_back(Frame{bracket == '{', false, false, false});
    return {};
}

ParseResult<void> Reader::begin_object() { return open('{'); }

ParseResult<void> Reader::begin_array() { return open('['); }

ParseResult<std::optional<std::string>> Reader::next_key() {
    vorlin_foundation::check(!frames_.empty() && frames_.back().object && !frames_.back().value_pending,
                             "json reader: next_key outside an object or before the member's value");
    Frame& top = frames_.back();
    skip_whitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail_at(text_, text_.size(), eof_object);
    char c = text_[pos_];
    if (top.started) {
        if (c == '}') {
            ++pos_;
            frames_.pop_back();
            return std::optional<std::string>();
        }
        if (c != ',') return fail_at(text_, pos_ + 1, "expected `,` or `}`");
        ++pos_;
        skip_whitespace(text_, pos_);
        if (pos_ >= text_.size()) return fail_at(text_, text_.size(), eof_object);
        c = text_[pos_];
        if (c == '}') return fail_at(text_, pos_ + 1, "trailing comma");
    } else if (c == '}') {
        ++pos_;
        frames_.pop_back();
        return std::optional<std::string>();
    }
    if (c != '"') return fail_at(text_, pos_ + 1, "key must be a string");
    ++pos_;
    std::string key;
    if (ParseResult<void> r = read_string_body(text_, pos_, key); !r) return std::unexpected(std::move(r.error()));
    top.started = true;
    top.value_pending = true;
    top.colon_taken = false;
    return std::optional<std::string>(std::move(key));
}

ParseResult<bool> Reader::next_element() {
    vorlin_foundation::check(!frames_.empty() && !frames_.back().object && !frames_.back().value_pending,
                             "json reader: next_element outside an array or before the element was read");
    Frame& top = frames_.back();
    skip_whitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail_at(text_, text_.size(), eof_list);
    char c = text_[pos_];
    if (c == ']') {
        ++pos_;
        frames_.pop_back();
        return false;
    }
    if (top.started) {
        if (c != ',') return fail_at(text_, pos_ + 1, "expected `,` or `]`");
        ++pos_;
        skip_whitespace(text_, pos_);
        if (pos_ < text_.size() && text_[pos_] == ']') return fail_at(text_, pos_ + 1, "trailing comma");
    }
    top.started = true;
    top.value_pending = true;
    return true;
}

ParseResult<Value> Reader::read_value() {
    if (ParseResult<void> r = before_value(); !r) return std::unexpected(std::move(r.error()));
    return parse_tree(text_, pos_, frames_.size(), options_);
}

ParseResult<void> Reader::finish() {
    vorlin_foundation::check(frames_.empty(), "json reader: finish inside an open container");
    skip_whitespace(text_, pos_);
    if (pos_ < text_.size()) return fail_at(text_, pos_ + 1, "trailing characters");
    return {};
}

}  // namespace vorlin_json::reader
