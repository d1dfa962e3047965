// Writing JSON text: escapes, numbers, compact and pretty layouts.
#include "vorlin_json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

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

void write_indent(std::string& out, std::size_t depth) { out.append(depth * 2, ' '); }

// Brackets around the items with commas between; the pretty layout puts each item on a line of its
// own one level deeper and the closing bracket back at `depth`. An empty list stays on one line.
template <class Items, class WriteItem>
void write_list(std::string& out, const Items& items, char open, char close, bool pretty, std::size_t depth,
                WriteItem write_item) {
    out.push_back(open);
    if (items.empty()) {
        out.push_back(close);
        return;
    }
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.push_back(',');
        first = false;
        if (pretty) {
            out.push_back('\n');
            write_indent(out, depth + 1);
        }
        write_item(item);
    }
    if (pretty) {
        out.push_back('\n');
        write_indent(out, depth);
    }
    out.push_back(close);
}

void write_value(std::string& out, const Value& v, bool pretty, std::size_t depth) {
    switch (v.kind()) {
        case Kind::Null:
            out += "null";
            return;
        case Kind::Bool:
            out += *v.as_bool() ? "true" : "false";
            return;
        case Kind::Number:
            write_number(out, *v.as_number());
            return;
        case Kind::String:
            write_string(out, *v.as_string());
            return;
        case Kind::Array:
            write_list(out, *v.as_array(), '[', ']', pretty, depth,
                       [&](const Value& element) { write_value(out, element, pretty, depth + 1); });
            return;
        case Kind::Object:
            write_list(out, *v.as_object(), '{', '}', pretty, depth, [&](const Member& m) {
                write_string(out, m.key);
                out += pretty ? ": " : ":";
                write_value(out, m.value, pretty, depth + 1);
            });
            return;
    }
}

}  // namespace

void write_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view escape = escapes[static_cast<unsigned char>(text[i])];
        if (escape.empty()) continue;
        out.append(text.data() + run, i - run);
        out.append(escape);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

void write_f64(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    if (v == 0.0) {
        out += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    // Shortest round-trip digits in scientific form ("-d.ddde+XX"), then laid out by the exponent.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    (void)ec;  // 64 bytes hold every double in this form
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    std::size_t e_at = sci.find('e');
    char digits[32];
    std::size_t n = 0;
    for (char c : sci.substr(0, e_at)) {
        if (c != '.') digits[n++] = c;
    }
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_at + 1);
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);
    if (exponent >= -5 && exponent <= 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits, n);
        } else {
            auto whole = static_cast<std::size_t>(exponent) + 1;
            if (n <= whole) {
                out.append(digits, n);
                out.append(whole - n, '0');
                out += ".0";
            } else {
                out.append(digits, whole);
                out.push_back('.');
                out.append(digits + whole, n - whole);
            }
        }
        return;
    }
    out.push_back(digits[0]);
    if (n > 1) {
        out.push_back('.');
        out.append(digits + 1, n - 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    char exp_buf[8];
    auto [exp_end, exp_ec] = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, exponent < 0 ? -exponent : exponent);
    (void)exp_ec;
    out.append(exp_buf, exp_end);
}

void write_u64(std::string& out, std::uint64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

void write_i64(std::string& out, std::int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

void write_number(std::string& out, Number n) {
    switch (n.kind()) {
        case NumberKind::U64:
            write_u64(out, *n.as_u64());
            return;
        case NumberKind::I64:
            write_i64(out, *n.as_i64());
            return;
        case NumberKind::F64:
            write_f64(out, n.as_f64());
            return;
    }
}

void write_compact(std::string& out, const Value& v) { write_value(out, v, false, 0); }

std::string to_compact(const Value& v) {
    std::string out;
    write_compact(out, v);
    return out;
}

void write_pretty(std::string& out, const Value& v) { write_value(out, v, true, 0); }

std::string to_pretty(const Value& v) {
    std::string out;
    write_pretty(out, v);
    return out;
}

}  // namespace vorlin_json::writer
