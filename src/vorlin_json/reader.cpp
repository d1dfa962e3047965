// Reading JSON text: tokens, strings, numbers, the iterative tree parser and the pull reader.
#include "vorlin_json/reader.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fast_float/fast_float.h>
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

bool is_whitespace(char c) {
    constexpr std::uint64_t bits = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((bits >> u) & 1) != 0;
}

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Where reading stopped and why. Helpers take the reading position by value and give the new one,
// so that the parser keeps it in a register; a failure gives nullptr after recording itself here.
// It becomes a ParseError (with line and column) only when reading stops on it.
struct Fault {
    const char* at = nullptr;
    std::string_view message;

    const char* set(const char* where, std::string_view why) {
        at = where;
        message = why;
        return nullptr;
    }
};

const char* skip_whitespace(const char* p, const char* end) {
    while (p < end && is_whitespace(*p)) ++p;
    return p;
}

// The first byte from `p` that a string body cannot simply copy: a quotation mark, a backslash, a
// control byte or a non-ASCII byte; `end` when there is none. Sixteen bytes at a time where the
// machine has the instructions for it.
const char* find_special(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed bytes: both the control bytes and the non-ASCII ones (negative) lie below a space.
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), _mm_cmplt_epi8(v, space));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return p;
    }
    return end;
}

// Four hexadecimal digits of a \u escape.
const char* read_hex4(Fault& f, const char* p, const char* end, std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return f.set(end, eof_string);
        char c = *p++;
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return f.set(p, "invalid escape");
        }
        v = (v << 4) | digit;
    }
    return p;
}

// One escape after its backslash; appends what it stands for.
const char* read_escape(Fault& f, const char* p, const char* end, std::string& out) {
    if (p >= end) return f.set(end, eof_string);
    char e = *p++;
    switch (e) {
        case '"': out.push_back('"'); return p;
        case '\\': out.push_back('\\'); return p;
        case '/': out.push_back('/'); return p;
        case 'b': out.push_back('\b'); return p;
        case 'f': out.push_back('\f'); return p;
        case 'n': out.push_back('\n'); return p;
        case 'r': out.push_back('\r'); return p;
        case 't': out.push_back('\t'); return p;
        case 'u': break;
        default: return f.set(p, "invalid escape");
    }
    std::uint32_t cp = 0;
    if (p = read_hex4(f, p, end, cp); p == nullptr) return nullptr;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return f.set(p, "invalid unicode code point");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A leading surrogate must be followed at once by the escape of a trailing one.
        for (char expected : {'\\', 'u'}) {
            if (p >= end) return f.set(end, eof_string);
            if (*p++ != expected) return f.set(p, "unexpected end of hex escape");
        }
        std::uint32_t second = 0;
        if (p = read_hex4(f, p, end, second); p == nullptr) return nullptr;
        if (second < 0xDC00 || second > 0xDFFF) return f.set(p, "lone leading surrogate in hex escape");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (second - 0xDC00);
    }
    vorlin_foundation::utf8::append(out, static_cast<char32_t>(cp));
    return p;
}

// Steps over the well-formed UTF-8 sequence at `p` (a byte of 0x80 or above), or fails: on a
// sequence cut by the end of the text, or at a byte that may not stand where it does.
const char* skip_utf8_sequence(Fault& f, const char* p, const char* end) {
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    const vorlin_foundation::utf8::Decoded d = vorlin_foundation::utf8::decode(rest, 0);
    if (d.well_formed) return p + d.length;
    // A byte that starts no sequence is the fault itself; after a valid lead it is the byte that
    // follows the well-formed start, or the end of the text.
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0xC2 || lead > 0xF4) return f.set(p + 1, "invalid unicode code point");
    if (d.length >= rest.size()) return f.set(end, eof_string);
    return f.set(p + d.length + 1, "invalid unicode code point");
}

// The rest of a string after its opening quotation mark, up to and including the closing one.
// `body` is the string's value: a view of the text when it holds no escape (the common case, read
// without copying), else of `scratch`, which then holds the bytes with the escapes resolved.
// `p` may stand past `start` on bytes already known to be plain.
const char* read_string_from(Fault& f, const char* start, const char* p, const char* end, std::string& scratch,
                             std::string_view& body) {
    const char* run = start;  // first byte not yet copied to scratch
    bool escaped = false;
    while (true) {
        p = find_special(p, end);
        if (p >= end) return f.set(end, eof_string);
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            if (escaped) {
                scratch.append(run, p);
                body = scratch;
            } else {
                body = std::string_view(start, static_cast<std::size_t>(p - start));
            }
            return p + 1;
        }
        if (c >= 0x80) {
            if (p = skip_utf8_sequence(f, p, end); p == nullptr) return nullptr;
            continue;
        }
        if (c == '\\') {
            if (!escaped) {
                scratch.clear();
                escaped = true;
            }
            scratch.append(run, p);
            if (p = read_escape(f, p + 1, end, scratch); p == nullptr) return nullptr;
            run = p;
            continue;
        }
        return f.set(p + 1, "control character (\\u0000-\\u001F) found while parsing a string");
    }
}

// Most strings hold no escape and no byte beyond ASCII: those are read here, inline, and the others
// go on where this stopped.
inline const char* read_string(Fault& f, const char* p, const char* end, std::string& scratch, std::string_view& body) {
    const char* special = find_special(p, end);
    if (special < end && *special == '"') {
        body = std::string_view(p, static_cast<std::size_t>(special - p));
        return special + 1;
    }
    return read_string_from(f, p, special, end, scratch, body);
}

// Powers of ten that doubles hold exactly.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Decimal digits from `p` on, gathered into `mantissa` (which wraps past 19 digits: the caller
// counts them); eight at a time while eight are there. Gives the first byte after them.
const char* gather_digits(const char* p, const char* end, std::uint64_t& mantissa) {
    std::uint64_t m = mantissa;
    while (end - p >= 8 && fast_float::is_made_of_eight_digits_fast(p)) {
        m = m * 100'000'000 + fast_float::parse_eight_digits_unrolled(p);
        p += 8;
    }
    while (p < end && is_digit(*p)) {
        m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    mantissa = m;
    return p;
}

// A number starting at a minus sign or a digit: an integer without fraction or exponent that fits
// is held as an integer (negative ones as i64), everything else as the correctly rounded double.
// One pass checks the form and gathers the digits and the exponent; only a double of more than 19
// significant digits, or one whose conversion from them is too close to call, reads the text again.
const char* read_number(Fault& f, const char* p, const char* end, Number& out) {
    const char* start = p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
        if (p >= end) return f.set(end, eof_value);
    }
    // Digits gathered as one integer, exact while there are at most 19 of them.
    std::uint64_t mantissa = 0;
    std::size_t integer_digits = 0;
    bool overflow = false;
    if (*p == '0') {
        ++p;
        if (p < end && is_digit(*p)) return f.set(p + 1, "invalid number");
    } else if (is_digit(*p)) {
        const char* first = p;
        p = gather_digits(p, end, mantissa);
        integer_digits = static_cast<std::size_t>(p - first);
        if (integer_digits > 20) {
            overflow = true;
        } else if (integer_digits == 20) {
            // Nineteen digits always fit; the twentieth may carry past 2^64.
            std::uint64_t head = 0;
            for (const char* d = first; d < p - 1; ++d) head = head * 10 + static_cast<std::uint64_t>(*d - '0');
            const auto last = static_cast<std::uint64_t>(p[-1] - '0');
            overflow = head > (std::numeric_limits<std::uint64_t>::max() - last) / 10;
        }
    } else {
        return f.set(p + 1, "invalid number");
    }
    bool is_float = false;
    std::size_t fraction_digits = 0;
    if (p < end && *p == '.') {
        ++p;
        is_float = true;
        if (p >= end) return f.set(end, eof_value);
        if (!is_digit(*p)) return f.set(p + 1, "invalid number");
        const char* first = p;
        p = gather_digits(p, end, mantissa);
        fraction_digits = static_cast<std::size_t>(p - first);
    }
    std::int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        is_float = true;
        bool negative_exponent = false;
        if (p < end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
        if (p >= end) return f.set(end, eof_value);
        if (!is_digit(*p)) return f.set(p + 1, "invalid number");
        while (p < end && is_digit(*p)) {
            // Saturates far beyond the range of doubles.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative_exponent) exponent = -exponent;
    }
    if (!is_float && !overflow) {
        if (!negative) {
            out = Number::from_u64(mantissa);
            return p;
        }
        // "-0" keeps its sign as a float: an integer zero has none.
        if (mantissa == 0) {
            out = Number::from_f64(-0.0);
            return p;
        }
        constexpr auto min_magnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        if (mantissa <= min_magnitude) {
            out = Number::from_i64(static_cast<std::int64_t>(0 - mantissa));
            return p;
        }
    }
    double v = 0.0;
    bool converted = false;
    if (!overflow && integer_digits + fraction_digits <= 19) {
        // Every digit is in `mantissa`: the value is mantissa times ten to `scale`. Zero is zero
        // whatever the exponent; a mantissa and a power of ten that doubles hold exactly give the
        // correctly rounded double in one operation; else the 128-bit product of the mantissa and
        // the power of ten settles it, unless it falls too close to halfway between two doubles.
        const std::int64_t scale = exponent - static_cast<std::int64_t>(fraction_digits);
        if (mantissa == 0) {
            v = negative ? -0.0 : 0.0;
            converted = true;
        } else if (mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            const auto m = static_cast<double>(mantissa);
            v = scale >= 0 ? m * exact_powers_of_ten[scale] : m / exact_powers_of_ten[-scale];
            if (negative) v = -v;
            converted = true;
        } else {
            const fast_float::adjusted_mantissa am =
                fast_float::compute_float<fast_float::binary_format<double>>(scale, mantissa);
            if (am.power2 >= 0) {
                fast_float::to_float(negative, am, v);
                converted = true;
            }
        }
    }
    if (!converted) {
        const fast_float::from_chars_result r = fast_float::from_chars(start, p, v);
        if (r.ec != std::errc() || r.ptr != p) return f.set(p, "invalid number");
    }
    // Beyond the largest double is an error; below the smallest it is zero, with the sign kept.
    if (std::isinf(v)) return f.set(p, "number out of range");
    out = Number::from_f64(v);
    return p;
}

// true, false or null, from its first letter.
const char* read_literal(Fault& f, const char* p, const char* end, std::string_view word) {
    if (static_cast<std::size_t>(end - p) >= word.size() && std::memcmp(p, word.data(), word.size()) == 0) {
        return p + word.size();
    }
    ++p;
    for (std::size_t k = 1; k < word.size(); ++k) {
        if (p >= end) return f.set(end, eof_value);
        if (*p++ != word[k]) return f.set(p, "expected ident");
    }
    return p;
}

// After a quotation mark was found where a key must stand: the key, then the colon.
const char* read_key_and_colon(Fault& f, const char* p, const char* end, std::string& scratch, std::string_view& key) {
    if (p = read_string(f, p + 1, end, scratch, key); p == nullptr) return nullptr;
    p = skip_whitespace(p, end);
    if (p >= end) return f.set(end, eof_object);
    if (*p != ':') return f.set(p + 1, "expected `:`");
    return p + 1;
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

// A container of this many items or more that holds the whole of its stack takes the stack's
// storage instead of a copy; smaller ones are copied, so the stack keeps its storage for the next.
constexpr std::size_t take_stack_items = 4096;

// The items of one container, from `first` to the end of its stack, in storage of their own.
template <class Item>
std::vector<Item> take_items(std::vector<Item>& stack, std::size_t first) {
    if (first == 0 && stack.size() >= take_stack_items) return std::exchange(stack, {});
    auto from = stack.begin() + static_cast<std::ptrdiff_t>(first);
    std::vector<Item> items(std::make_move_iterator(from), std::make_move_iterator(stack.end()));
    stack.erase(from, stack.end());
    return items;
}

// Puts a value into a place that holds null, without the checks an assignment needs.
template <class T>
void place(Value& slot, T&& v) {
    std::destroy_at(&slot);
    std::construct_at(&slot, std::forward<T>(v));
}

// A member read but not yet in its object: the key stays where it was read (a view of the text,
// or of the parser's own copy when it held an escape), so that it is built once, in its place.
struct PendingMember {
    const char* text = nullptr;  // the key in the text; null when it is in the copies
    std::size_t offset = 0;      // else where it starts in the copies
    std::size_t size = 0;
    Value value;
};

// Builds a key in the empty string of a new member.
void set_key(std::string& key, std::string_view text) {
    if (text.size() <= key.capacity()) {
        // Fits the empty string's own storage, so building it cannot fail; that is quicker than
        // an assignment, which must allow for any size.
        std::destroy_at(&key);
        std::construct_at(&key, text.data(), text.size());
    } else {
        key.assign(text.data(), text.size());
    }
}

// The members of one object, from `first` to the end of the stack, with their keys built.
std::vector<Member> take_members(std::vector<PendingMember>& stack, std::size_t first, std::string_view copies) {
    std::vector<Member> members;
    members.reserve(stack.size() - first);
    auto from = stack.begin() + static_cast<std::ptrdiff_t>(first);
    for (auto it = from; it != stack.end(); ++it) {
        Member& m = members.emplace_back();
        set_key(m.key, it->text != nullptr ? std::string_view(it->text, it->size) : copies.substr(it->offset, it->size));
        place(m.value, std::move(it->value));
    }
    stack.erase(from, stack.end());
    return members;
}

// Where the tree parser keeps the items of open containers. Each thread keeps one between texts,
// so that reading many small texts allocates only for the values it gives; storage beyond what a
// typical text needs is let go after each text.
struct Stacks {
    struct Open {
        bool object;
        std::size_t first;  // where this container's items start on its stack
    };
    std::vector<Open> open;
    std::vector<Value> elements;
    std::vector<PendingMember> members;
    std::string scratch;
    std::string key_copies;  // keys that held escapes, resolved
    bool in_use = false;

    static constexpr std::size_t kept_items = 256;

    void reset() {
        open.clear();
        elements.clear();
        members.clear();
        if (open.capacity() > kept_items) open = {};
        if (elements.capacity() > kept_items) elements = {};
        if (members.capacity() > kept_items) members = {};
        key_copies.clear();
        if (scratch.capacity() > kept_items * 16) scratch = {};
        if (key_copies.capacity() > kept_items * 16) key_copies = {};
    }
};

// The calling thread's stacks while `lease` lives; fresh ones should a read ever run inside
// another on the same thread.
class StacksLease {
public:
    StacksLease() {
        thread_local Stacks kept;
        stacks_ = kept.in_use ? &own_.emplace() : &kept;
        stacks_->in_use = true;
    }
    ~StacksLease() {
        stacks_->reset();
        stacks_->in_use = false;
    }
    StacksLease(const StacksLease&) = delete;
    StacksLease& operator=(const StacksLease&) = delete;
    Stacks& operator*() { return *stacks_; }

private:
    Stacks* stacks_;
    std::optional<Stacks> own_;  // built only for a read inside another
};

// A value that is not a container (`p` is at its first byte, before `end`) into `slot`; gives where
// it ends. A string with escapes is resolved in `scratch`.
[[gnu::always_inline]] inline const char* read_scalar(Fault& f, const char* p, const char* end, std::string& scratch,
                                                     Value& slot) {
    const char c = *p;
    switch (c) {
        case '"': {
            std::string_view text;
            if (p = read_string(f, p + 1, end, scratch, text); p == nullptr) return nullptr;
            place(slot, text);
            return p;
        }
        case 't':
            if (p = read_literal(f, p, end, "true"); p == nullptr) return nullptr;
            place(slot, true);
            return p;
        case 'f':
            if (p = read_literal(f, p, end, "false"); p == nullptr) return nullptr;
            place(slot, false);
            return p;
        case 'n':
            if (p = read_literal(f, p, end, "null"); p == nullptr) return nullptr;
            place(slot, nullptr);
            return p;
        default: {
            if (c != '-' && !is_digit(c)) return f.set(p + 1, "expected value");
            Number n;
            if (p = read_number(f, p, end, n); p == nullptr) return nullptr;
            place(slot, n);
            return p;
        }
    }
}

// One whole value from `p` into `root`, with containers already open at `base_depth` levels; gives
// where the value ends. Iterative, so the nesting limit, not the call stack, bounds how deep the
// text may go.
const char* parse_tree(Fault& f, const char* p, const char* end, std::size_t base_depth, const ParseOptions& options,
                       Value& root) {
    // Elements and members of every open container wait on two shared stacks and move into a
    // container of the exact size when it closes: no regrowth of each container as it fills. Each
    // value is read straight into its place: the root, the last element or the last member.
    using Open = Stacks::Open;
    StacksLease lease;
    std::vector<Open>& open = (*lease).open;
    std::vector<Value>& elements = (*lease).elements;
    std::vector<PendingMember>& members = (*lease).members;
    std::string& scratch = (*lease).scratch;
    std::string& key_copies = (*lease).key_copies;
    // A new last member with this key; its value is read into it. A key read with escapes is in
    // `scratch`, which the next string overwrites: it is copied.
    auto add_member = [&](std::string_view key) -> Value& {
        PendingMember& m = members.emplace_back();
        m.size = key.size();
        if (key.data() == scratch.data()) {
            m.offset = key_copies.size();
            key_copies.append(key);
        } else {
            m.text = key.data();
        }
        return m.value;
    };
    std::string_view text;
    Value* slot = &root;
    while (true) {
        p = skip_whitespace(p, end);
        if (p >= end) return f.set(end, eof_value);
        const char c = *p;
        switch (c) {
            case '{':
            case '[': {
                ++p;
                if (base_depth + open.size() + 1 >= options.nesting_limit) return f.set(p, "recursion limit exceeded");
                p = skip_whitespace(p, end);
                if (c == '{') {
                    if (p >= end) return f.set(end, eof_object);
                    if (*p == '}') {
                        ++p;
                        place(*slot, Object{});
                        break;
                    }
                    if (*p != '"') return f.set(p + 1, "key must be a string");
                    open.push_back(Open{true, members.size()});
                    if (p = read_key_and_colon(f, p, end, scratch, text); p == nullptr) return nullptr;
                    slot = &add_member(text);
                } else {
                    if (p >= end) return f.set(end, eof_list);
                    if (*p == ']') {
                        ++p;
                        place(*slot, Array{});
                        break;
                    }
                    open.push_back(Open{false, elements.size()});
                    slot = &elements.emplace_back();
                }
                continue;
            }
            default:
                if (p = read_scalar(f, p, end, scratch, *slot); p == nullptr) return nullptr;
                break;
        }
        // The value is in place: close containers as their closing brackets come, until one needs
        // another value.
        while (true) {
            if (open.empty()) return p;
            const Open top = open.back();
            p = skip_whitespace(p, end);
            if (p >= end) return f.set(end, top.object ? eof_object : eof_list);
            const char d = *p++;
            if (!top.object) {
                if (d == ',') {
                    p = skip_whitespace(p, end);
                    if (p < end && *p == ']') return f.set(p + 1, "trailing comma");
                    slot = &elements.emplace_back();
                    break;
                }
                if (d != ']') return f.set(p, "expected `,` or `]`");
                Array items = take_items(elements, top.first);
                open.pop_back();
                Value& target = open.empty() ? root : open.back().object ? members.back().value : elements.back();
                place(target, std::move(items));
            } else {
                if (d == ',') {
                    p = skip_whitespace(p, end);
                    if (p >= end) return f.set(end, eof_object);
                    if (*p == '}') return f.set(p + 1, "trailing comma");
                    if (*p != '"') return f.set(p + 1, "key must be a string");
                    if (p = read_key_and_colon(f, p, end, scratch, text); p == nullptr) return nullptr;
                    slot = &add_member(text);
                    break;
                }
                if (d != '}') return f.set(p, "expected `,` or `}`");
                Object object(take_members(members, top.first, key_copies));
                if (options.merge_repeated_keys) merge_repeated(object);
                open.pop_back();
                Value& target = open.empty() ? root : open.back().object ? members.back().value : elements.back();
                place(target, std::move(object));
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

const char* Reader::at() const { return text_.data() + pos_; }

const char* Reader::text_end() const { return text_.data() + text_.size(); }

void Reader::move_to(const char* p) { pos_ = static_cast<std::size_t>(p - text_.data()); }

std::unexpected<ParseError> Reader::fail_at(std::size_t offset, std::string_view message) const {
    return std::unexpected<ParseError>(error_at(text_, offset, message));
}

std::optional<char> Reader::peek() {
    const char* end = text_end();
    const char* p = skip_whitespace(at(), end);
    if (!frames_.empty()) {
        Frame& top = frames_.back();
        if (top.object && top.value_pending && !top.colon_taken && p < end && *p == ':') {
            top.colon_taken = true;
            p = skip_whitespace(p + 1, end);
        }
    }
    move_to(p);
    if (p >= end) return std::nullopt;
    return *p;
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
        move_to(skip_whitespace(at(), text_end()));
        if (pos_ >= text_.size()) return fail_at(text_.size(), eof_object);
        if (text_[pos_] != ':') return fail_at(pos_ + 1, "expected `:`");
        ++pos_;
    }
    return {};
}

ParseResult<void> Reader::open(char bracket) {
    if (ParseResult<void> r = before_value(); !r) return r;
    move_to(skip_whitespace(at(), text_end()));
    if (pos_ >= text_.size()) return fail_at(text_.size(), eof_value);
    if (text_[pos_] != bracket) return fail_at(pos_ + 1, "expected value");
    ++pos_;
    if (frames_.size() + 1 >= options_.nesting_limit) return fail_at(pos_, "recursion limit exceeded");
    frames_.push_back(Frame{bracket == '{', false, false, false});
    return {};
}

ParseResult<void> Reader::begin_object() { return open('{'); }

ParseResult<void> Reader::begin_array() { return open('['); }

ParseResult<std::optional<std::string_view>> Reader::next_key_view() {
    vorlin_foundation::check(!frames_.empty() && frames_.back().object && !frames_.back().value_pending,
                             "json reader: next_key outside an object or before the member's value");
    Frame& top = frames_.back();
    move_to(skip_whitespace(at(), text_end()));
    if (pos_ >= text_.size()) return fail_at(text_.size(), eof_object);
    char c = text_[pos_];
    if (top.started) {
        if (c == '}') {
            ++pos_;
            frames_.pop_back();
            return std::optional<std::string_view>();
        }
        if (c != ',') return fail_at(pos_ + 1, "expected `,` or `}`");
        move_to(skip_whitespace(at() + 1, text_end()));
        if (pos_ >= text_.size()) return fail_at(text_.size(), eof_object);
        c = text_[pos_];
        if (c == '}') return fail_at(pos_ + 1, "trailing comma");
    } else if (c == '}') {
        ++pos_;
        frames_.pop_back();
        return std::optional<std::string_view>();
    }
    if (c != '"') return fail_at(pos_ + 1, "key must be a string");
    Fault f;
    std::string_view key;
    const char* p = read_string(f, at() + 1, text_end(), key_buffer_, key);
    if (p == nullptr) {
        move_to(f.at);
        return fail_at(pos_, f.message);
    }
    move_to(p);
    top.started = true;
    top.value_pending = true;
    top.colon_taken = false;
    return std::optional<std::string_view>(key);
}

ParseResult<std::optional<std::string>> Reader::next_key() {
    ParseResult<std::optional<std::string_view>> key = next_key_view();
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) return std::optional<std::string>();
    return std::optional<std::string>(std::string(**key));
}

ParseResult<bool> Reader::next_element() {
    vorlin_foundation::check(!frames_.empty() && !frames_.back().object && !frames_.back().value_pending,
                             "json reader: next_element outside an array or before the element was read");
    Frame& top = frames_.back();
    move_to(skip_whitespace(at(), text_end()));
    if (pos_ >= text_.size()) return fail_at(text_.size(), eof_list);
    char c = text_[pos_];
    if (c == ']') {
        ++pos_;
        frames_.pop_back();
        return false;
    }
    if (top.started) {
        if (c != ',') return fail_at(pos_ + 1, "expected `,` or `]`");
        move_to(skip_whitespace(at() + 1, text_end()));
        if (pos_ < text_.size() && text_[pos_] == ']') return fail_at(pos_ + 1, "trailing comma");
    }
    top.started = true;
    top.value_pending = true;
    return true;
}

ParseResult<Value> Reader::read_value() {
    if (ParseResult<void> r = before_value(); !r) return std::unexpected(std::move(r.error()));
    Fault f;
    Value v;
    // A member or element that is not a container (most of them) needs none of the tree's stacks.
    const char* start = skip_whitespace(at(), text_end());
    const char* p = start < text_end() && *start != '{' && *start != '['
                        ? read_scalar(f, start, text_end(), value_buffer_, v)
                        : parse_tree(f, at(), text_end(), frames_.size(), options_, v);
    if (p == nullptr) {
        move_to(f.at);
        return fail_at(pos_, f.message);
    }
    move_to(p);
    return v;
}

ParseResult<void> Reader::finish() {
    vorlin_foundation::check(frames_.empty(), "json reader: finish inside an open container");
    move_to(skip_whitespace(at(), text_end()));
    if (pos_ < text_.size()) return fail_at(pos_ + 1, "trailing characters");
    return {};
}

}  // namespace vorlin_json::reader
