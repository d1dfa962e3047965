// Writing JSON text: the fixed string escapes, the number forms, compact and two-space pretty
// layouts. The pieces append to a caller's buffer, so encoders can write without building values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vorlin_json/value.hpp"

namespace vorlin_json::writer {

using value::Number;
using value::Value;

// A string in quotation marks. Only the quotation mark, the backslash and bytes below 0x20 are
// escaped (\b \t \n \f \r, the others as \u00XX in lower case); every other byte, the solidus,
// 0x7F and non-ASCII bytes included, is copied as it is.
void write_string(std::string& out, std::string_view text);

// A double: null when not finite; 0.0 and -0.0 for zeros; otherwise the shortest digits that read
// back as the same double, plain with a point and at least one digit after it when the exponent of
// the first digit lies in -5..15 (1234567890123456.0, 0.00001), else as d.ddde+X / d.ddde-X
// (1e+16, 1.5e-7, 5e-324).
void write_f64(std::string& out, double v);
void write_u64(std::string& out, std::uint64_t v);
void write_i64(std::string& out, std::int64_t v);
// Integers as integers, floating point by write_f64 (so 2.0 stays 2.0).
void write_number(std::string& out, Number n);

// No whitespace at all; object members in their order, repeated keys included.
void write_compact(std::string& out, const Value& v);
std::string to_compact(const Value& v);

// A line break after "{" or "[" and after each ",", two spaces per level, ": " between a key and
// its value, "{}" and "[]" when empty, and no line break after the last bracket.
void write_pretty(std::string& out, const Value& v);
std::string to_pretty(const Value& v);

}  // namespace vorlin_json::writer
