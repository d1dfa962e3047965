// Kinds of operation fields that have readers of their own: the arguments of an agent tool call
// and the JSON texts of behaviour operations (both held as one JSON text), and a page id (a
// number or a decimal text).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::session {

namespace detail {
vorlin_json::record::Status read_agent_args(const vorlin_json::record::Kind& kind, vorlin_json::value::Value& in,
                                            void* out, vorlin_json::record::ReadMode mode);
vorlin_json::record::Status read_json_text(const vorlin_json::record::Kind& kind, vorlin_json::value::Value& in,
                                           void* out, vorlin_json::record::ReadMode mode);
vorlin_json::record::Status read_page_id(const vorlin_json::record::Kind& kind, vorlin_json::value::Value& in,
                                         void* out, vorlin_json::record::ReadMode mode);
// Any JSON value: the field's reader takes every kind of value.
vorlin_json::value::Value schema_any(const vorlin_json::record::Kind& kind,
                                     vorlin_json::schema::SchemaContext& context);
}  // namespace detail

// A JSON value other than a string written as compact text, each object's repeated key keeping
// the place of its first member and the value of its last.
std::string compact_json_text(const vorlin_json::value::Value& v);

// The arguments of an agent tool call as one JSON text: a string taken as the text (every CR and
// LF turned into a space, then checked to hold exactly one JSON value); any other value written
// as compact_json_text.
vorlin_json::record::Decoded<std::string> read_agent_args(vorlin_json::value::Value value);

// A page id: an unsigned integer, or a text holding an optional `+` and ASCII digits once White_Space
// is cut from both ends.
vorlin_json::record::Decoded<std::uint64_t> read_page_id(const vorlin_json::value::Value& value);

// The key matcher of "agent_session" for keys given as raw bytes: 0 for "active", 1 for "name",
// else the unknown-field error showing the bytes with invalid UTF-8 replaced by U+FFFD.
vorlin_json::record::Decoded<std::size_t> agent_session_field_from_bytes(std::string_view bytes);

namespace kinds {

using vorlin_json::record::Kind;
using vorlin_json::record::KindTag;

struct agent_args {
    using type = std::string;
    static constexpr Kind kind{KindTag::custom, "AgentArgs", &detail::read_agent_args,
                               &vorlin_json::record::detail::write_string, &detail::schema_any};
};

struct json_text {
    using type = std::string;
    static constexpr Kind kind{KindTag::custom, "JsonText", &detail::read_json_text,
                               &vorlin_json::record::detail::write_string, &detail::schema_any};
};

struct page_id {
    using type = std::uint64_t;
    static constexpr Kind kind{KindTag::custom,
                               "Id",
                               &detail::read_page_id,
                               &vorlin_json::record::detail::write_unsigned,
                               &detail::schema_any,
                               nullptr,
                               nullptr,
                               sizeof(std::uint64_t),
                               UINT64_MAX};
};

}  // namespace kinds

}  // namespace vorlin_control::session

namespace vorlin_control {

// Four numbers, such as a rectangle [x0, y0, x1, y1]: an array of exactly four JSON numbers, each
// held as a double ("an array of length 4" when not an array or short, "4 elements in sequence"
// when long, "f64" for an element that is not a number).
vorlin_json::record::Decoded<std::array<double, 4>> read_four_numbers(vorlin_json::value::Value& value);

}  // namespace vorlin_control
