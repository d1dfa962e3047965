// Writing JSON text: escapes, numbers, compact and pretty layouts.
#include "vorlin_json/writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

namespace vorlin_json::writer {

using value::Array;
using value::Kind;
using value::Member;
using value::NumberKind;
using value::Object;

namespace {

// What each byte is written as; empty for bytes copied unchanged.
constexpr std::array<std::string_view, 256> escapes = [] {
    std::array<std::string_view, 256> table{};
    constexpr std::string_view control[32] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
    };
    for (int i = 0; i < 32; ++i) table[static_cast<std::size_t>(i)] = control[i];
    table['"'] = "\\\"";
    table['\\'] = "\\\\";
    return table;
}();

// Whether each byte must be escaped: one load per byte where the escape texts take two.
constexpr std::array<bool, 256> needs_escape = [] {
    std::array<bool, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = !escapes[i].empty();
    return table;
}();

// The first byte from `p` that a string must escape (a quotation mark, a backslash or a byte below
// 0x20), or `end`; sixteen bytes at a time where the machine has the instructions for it.
const char* find_escape(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i last_control = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned: a byte is at most 0x1F when the smaller of it and 0x1F is itself.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (needs_escape[static_cast<unsigned char>(*p)]) return p;
    }
    return end;
}

// Output written straight into the caller's string: room is made in steps that double with what
// this sink has written (the string's size runs ahead of the text) and the size is cut back to the
// text at the end, so a token costs a bounds test rather than a string append.
class Sink {
public:
    Sink(std::string& out, std::size_t first_room) : out_(out), start_(out.size()), written_(out.size()) {
        grow(first_room);
    }
    ~Sink() { out_.resize(written()); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Room for at least `n` more bytes at `at()`.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(limit_ - at_) < n) grow(n);
        return at_;
    }
    char* at() { return at_; }
    void advance_to(char* p) { at_ = p; }
    void put(char c) {
        room(1);
        *at_++ = c;
    }
    void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        at_ += text.size();
    }

private:
    std::size_t written() const { return at_ == nullptr ? written_ : static_cast<std::size_t>(at_ - out_.data()); }
    void grow(std::size_t n) {
        const std::size_t used = written();
        out_.resize(used + std::max(n, used - start_));
        at_ = out_.data() + used;
        limit_ = out_.data() + out_.size();
    }

    std::string& out_;
    std::size_t start_;
    std::size_t written_;
    char* at_ = nullptr;
    char* limit_ = nullptr;
};

void put_string(Sink& sink, std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    sink.room(text.size() + 2);
    sink.put('"');
    while (true) {
        const char* special = find_escape(p, end);
        const auto run = static_cast<std::size_t>(special - p);
        if (run > 0) {  // an empty view may have no data at all
            std::memcpy(sink.room(run + 1), p, run);
            sink.advance_to(sink.at() + run);
        }
        if (special == end) break;
        // Room for the escape and all that is left, so the runs after it need no test of their own.
        sink.put(escapes[static_cast<unsigned char>(*special)]);
        p = special + 1;
        sink.room(static_cast<std::size_t>(end - p) + 1);
    }
    sink.put('"');
}

// A double in the layout write_f64 describes, at `out` (at most 32 bytes); gives the end.
char* format_f64(char* out, double v) {
    if (!std::isfinite(v)) return std::copy_n("null", 4, out);
    if (v == 0.0) return std::signbit(v) ? std::copy_n("-0.0", 4, out) : std::copy_n("0.0", 3, out);
    if (std::signbit(v)) *out++ = '-';
    // The shortest digits that read back as the same double (the nearest of them when several
    // are as short), without trailing zeros: fmt's implementation of the Dragonbox method, several
    // times quicker than the standard library's, with the same digits.
    const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(v));
    char digits[24];
    auto n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, decimal.significand).ptr - digits);
    // The decimal exponent of the first digit.
    const int exponent = decimal.exponent + static_cast<int>(n) - 1;
    while (n > 1 && digits[n - 1] == '0') --n;
    if (exponent >= -5 && exponent <= 15) {
        if (exponent < 0) {
            out = std::copy_n("0.", 2, out);
            out = std::fill_n(out, -exponent - 1, '0');
            return std::copy_n(digits, n, out);
        }
        auto whole = static_cast<std::size_t>(exponent) + 1;
        if (n <= whole) {
            out = std::copy_n(digits, n, out);
            out = std::fill_n(out, whole - n, '0');
            return std::copy_n(".0", 2, out);
        }
        out = std::copy_n(digits, whole, out);
        *out++ = '.';
        return std::copy_n(digits + whole, n - whole, out);
    }
    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        out = std::copy_n(digits + 1, n - 1, out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    return std::to_chars(out, out + 8, exponent < 0 ? -exponent : exponent).ptr;
}

// The longest text of a number: a double as "-d.ddddddddddddddddde-XXX", or 20 digits and a sign.
constexpr std::size_t max_number_bytes = 32;

char* format_number(char* out, Number n) {
    switch (n.kind()) {
        case NumberKind::U64:
            return std::to_chars(out, out + max_number_bytes, *n.as_u64()).ptr;
        case NumberKind::I64:
            return std::to_chars(out, out + max_number_bytes, *n.as_i64()).ptr;
        case NumberKind::F64:
            return format_f64(out, n.as_f64());
    }
    return out;
}

void put_indent(Sink& sink, std::size_t depth) {
    char* p = sink.room(depth * 2 + 1);
    *p++ = '\n';
    std::memset(p, ' ', depth * 2);
    sink.advance_to(p + depth * 2);
}

void put_value(Sink& sink, const Value& v, bool pretty, std::size_t depth);

// Brackets around the items with commas between; the pretty layout puts each item on a line of its
// own one level deeper and the closing bracket back at `depth`. An empty list stays on one line.
template <class Items, class PutItem>
void put_list(Sink& sink, const Items& items, char open, char close, bool pretty, std::size_t depth, PutItem put_item) {
    sink.put(open);
    if (items.empty()) {
        sink.put(close);
        return;
    }
    bool first = true;
    for (const auto& item : items) {
        if (!first) sink.put(',');
        first = false;
        if (pretty) put_indent(sink, depth + 1);
        put_item(item);
    }
    if (pretty) put_indent(sink, depth);
    sink.put(close);
}

void put_value(Sink& sink, const Value& v, bool pretty, std::size_t depth) {
    switch (v.kind()) {
        case Kind::Null:
            sink.put("null");
            return;
        case Kind::Bool:
            sink.put(*v.as_bool() ? std::string_view("true") : std::string_view("false"));
            return;
        case Kind::Number:
            sink.advance_to(format_number(sink.room(max_number_bytes), *v.as_number()));
            return;
        case Kind::String:
            put_string(sink, *v.as_string());
            return;
        case Kind::Array:
            put_list(sink, *v.as_array(), '[', ']', pretty, depth,
                     [&](const Value& element) { put_value(sink, element, pretty, depth + 1); });
            return;
        case Kind::Object:
            put_list(sink, *v.as_object(), '{', '}', pretty, depth, [&](const Member& m) {
                put_string(sink, m.key);
                sink.put(pretty ? std::string_view(": ") : std::string_view(":"));
                put_value(sink, m.value, pretty, depth + 1);
            });
            return;
    }
}

}  // namespace

void write_string(std::string& out, std::string_view text) {
    // Most texts (keys, names) need no escape: appended as they are, without a sink's room.
    if (find_escape(text.data(), text.data() + text.size()) == text.data() + text.size()) {
        // Written from the old end: g++ 12's resize_and_overwrite may hand over more room than asked.
        const std::size_t at = out.size();
        const std::size_t n = text.size();
        out.resize_and_overwrite(at + n + 2, [&](char* p, std::size_t) {
            p[at] = '"';
            if (n != 0) std::memcpy(p + at + 1, text.data(), n);
            p[at + n + 1] = '"';
            return at + n + 2;
        });
        return;
    }
    Sink sink(out, text.size() + 2);
    put_string(sink, text);
}

// Formatted in place, in room for the longest number, written from the old end (g++ 12's
// resize_and_overwrite may hand over more room than asked).
void write_f64(std::string& out, double v) {
    const std::size_t at = out.size();
    out.resize_and_overwrite(at + max_number_bytes, [at, v](char* p, std::size_t) {
        return static_cast<std::size_t>(format_f64(p + at, v) - p);
    });
}

void write_u64(std::string& out, std::uint64_t v) {
    const std::size_t at = out.size();
    out.resize_and_overwrite(at + max_number_bytes, [at, v](char* p, std::size_t) {
        return static_cast<std::size_t>(std::to_chars(p + at, p + at + max_number_bytes, v).ptr - p);
    });
}

void write_i64(std::string& out, std::int64_t v) {
    char buf[max_number_bytes];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void write_number(std::string& out, Number n) {
    char buf[max_number_bytes];
    out.append(buf, format_number(buf, n));
}

// Room made for a value at first; it doubles as the text grows.
constexpr std::size_t first_room_bytes = 256;

void write_compact(std::string& out, const Value& v) {
    Sink sink(out, first_room_bytes);
    put_value(sink, v, false, 0);
}

std::string to_compact(const Value& v) {
    std::string out;
    write_compact(out, v);
    return out;
}

void write_pretty(std::string& out, const Value& v) {
    Sink sink(out, first_room_bytes);
    put_value(sink, v, true, 0);
}

std::string to_pretty(const Value& v) {
    std::string out;
    write_pretty(out, v);
    return out;
}

}  // namespace vorlin_json::writer
