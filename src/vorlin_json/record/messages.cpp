// Decoding failures: the message templates and the descriptions of values found.
#include "vorlin_json/record/messages.hpp"

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_json::record {

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026

// The writer's escaped string body (without quotes), at most max_echoed_bytes long, never cut
// inside an escape or a character.
std::string escaped_echo(std::string_view text) {
    std::string out;
    out.reserve(std::min(text.size(), max_echoed_bytes) + 8);
    std::string one;
    std::size_t at = 0;
    while (at < text.size()) {
        const vorlin_foundation::utf8::Decoded d = vorlin_foundation::utf8::decode(text, at);
        one.clear();
        writer::write_string(one, text.substr(at, d.length));
        const std::string_view body = std::string_view(one).substr(1, one.size() - 2);
        if (out.size() + body.size() > max_echoed_bytes) {
            out += ellipsis;
            return out;
        }
        out += body;
        at += d.length;
    }
    return out;
}

}  // namespace

std::string DecodeError::to_string() const {
    if (!has_position()) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

std::string echoed(std::string_view text) {
    if (text.size() <= max_echoed_bytes) return std::string(text);
    const std::size_t cut = vorlin_foundation::utf8::previous_boundary(text, max_echoed_bytes + 1);
    std::string out(text.substr(0, cut));
    out += ellipsis;
    return out;
}

std::string describe(const value::Value& v) {
    switch (v.kind()) {
        case value::Kind::Null:
            return "null";
        case value::Kind::Bool:
            return *v.as_bool() ? "boolean `true`" : "boolean `false`";
        case value::Kind::Number: {
            std::string out;
            const value::Number n = *v.as_number();
            out += n.is_integer() ? "integer `" : "floating point `";
            writer::write_number(out, n);
            out += '`';
            return out;
        }
        case value::Kind::String:
            return "string \"" + escaped_echo(*v.as_string()) + "\"";
        case value::Kind::Array:
            return "sequence";
        case value::Kind::Object:
            return "map";
    }
    return "map";
}

std::string name_list(std::span<const std::string_view> names) {
    std::string out;
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

std::string elements_in_sequence(std::size_t n) {
    return n == 1 ? std::string("1 element in sequence") : fmt::format("{} elements in sequence", n);
}

std::string with_elements(std::string_view self_description, std::size_t n) {
    return n == 1 ? fmt::format("{} with 1 element", self_description)
                  : fmt::format("{} with {} elements", self_description, n);
}

std::unexpected<DecodeError> invalid_type(const value::Value& found, std::string_view expected) {
    return fail(fmt::format("invalid type: {}, expected {}", describe(found), expected));
}

std::unexpected<DecodeError> invalid_value(std::string_view found, std::string_view expected) {
    return fail(fmt::format("invalid value: {}, expected {}", found, expected));
}

std::unexpected<DecodeError> invalid_length(std::size_t length, std::string_view expected) {
    return fail(fmt::format("invalid length {}, expected {}", length, expected));
}

std::unexpected<DecodeError> missing_field(std::string_view key) {
    return fail(fmt::format("missing field `{}`", key));
}

std::unexpected<DecodeError> duplicate_field(std::string_view key) {
    return fail(fmt::format("duplicate field `{}`", key));
}

std::unexpected<DecodeError> unknown_field(std::string_view key, std::span<const std::string_view> keys) {
    return fail(fmt::format("unknown field `{}`, expected {}", echoed(key), name_list(keys)));
}

std::unexpected<DecodeError> unknown_field_no_fields(std::string_view key) {
    return fail(fmt::format("unknown field `{}`, there are no fields", echoed(key)));
}

std::unexpected<DecodeError> unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    return fail(fmt::format("unknown variant `{}`, expected {}", echoed(name), name_list(names)));
}

std::unexpected<DecodeError> no_variant_matched(std::string_view union_name) {
    return fail(fmt::format("data did not match any variant of untagged enum {}", union_name));
}

}  // namespace vorlin_json::record
