// Decoding failures of typed records: the error value and the fixed message templates, with the
// description of a value found in the input and the lists of accepted names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "vorlin_json/value.hpp"

namespace vorlin_json::record {

// One decoding failure. Errors found while the frame of a request is read from text carry the
// line and column (both from 1) at which reading stood; errors of the decoders carry none.
struct DecodeError {
    std::string message;
    std::size_t line = 0;  // 0: no position
    std::size_t column = 0;

    bool has_position() const { return line != 0; }
    // The message, followed by " at line L column C" when it has a position.
    std::string to_string() const;

    friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

template <class T>
using Decoded = std::expected<T, DecodeError>;
using Status = std::expected<void, DecodeError>;

inline std::unexpected<DecodeError> fail(std::string message) {
    return std::unexpected<DecodeError>(DecodeError{std::move(message)});
}

// Client text echoed inside a message is cut after this many bytes (on a character boundary)
// and marked with "…": an escaped request near the size limit would otherwise make a reply
// larger than any reader accepts, and a known failure would arrive as an unknown outcome.
inline constexpr std::size_t max_echoed_bytes = 1024;

// The client text itself, cut as above (keys and words, which messages quote unescaped).
std::string echoed(std::string_view text);

// What a message says about a value found: "null", "boolean `true`", "integer `-1`",
// "floating point `1.0`" (the writer's number form), "string \"a\\\"b\"" (the writer's escapes,
// cut as above), "sequence" or "map".
std::string describe(const value::Value& v);

// "`a`"; "`a` or `b`"; "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

// "N elements in sequence", "1 element in sequence".
std::string elements_in_sequence(std::size_t n);
// "{self} with N elements", "{self} with 1 element".
std::string with_elements(std::string_view self_description, std::size_t n);

// The templates, each with its fixed wording.
std::unexpected<DecodeError> invalid_type(const value::Value& found, std::string_view expected);
std::unexpected<DecodeError> invalid_value(std::string_view found, std::string_view expected);
std::unexpected<DecodeError> invalid_length(std::size_t length, std::string_view expected);
std::unexpected<DecodeError> missing_field(std::string_view key);
std::unexpected<DecodeError> duplicate_field(std::string_view key);
std::unexpected<DecodeError> unknown_field(std::string_view key, std::span<const std::string_view> keys);
std::unexpected<DecodeError> unknown_field_no_fields(std::string_view key);
std::unexpected<DecodeError> unknown_variant(std::string_view name, std::span<const std::string_view> names);
std::unexpected<DecodeError> no_variant_matched(std::string_view union_name);

}  // namespace vorlin_json::record
