// The readers of the operation field kinds with rules of their own: agent arguments, behaviour
// JSON texts and page ids; and the raw-byte key matcher of "agent_session".
#include "vorlin_control/session/op_kinds.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <string_view>

#include <fmt/core.h>

#include "vorlin_behavior/json.hpp"
#include "vorlin_control/session/op_table.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::session {

namespace {

namespace record = vorlin_json::record;
namespace utf8 = vorlin_foundation::utf8;
using vorlin_json::value::Kind;
using vorlin_json::value::Value;

// Objects whose keys repeat keep one member per key, at the first place with the last value.
// Recursion is bounded by the reader's nesting limit, which every value here passed through.
void merge_repeated_keys(Value& v) {
    if (vorlin_json::value::Array* elements = v.as_array()) {
        for (Value& e : *elements) merge_repeated_keys(e);
        return;
    }
    vorlin_json::value::Object* members = v.as_object();
    if (members == nullptr) return;
    bool repeats = false;
    for (std::size_t i = 0; i < members->size() && !repeats; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if ((*members)[j].key == (*members)[i].key) {
                repeats = true;
                break;
            }
        }
    }
    if (repeats) {
        vorlin_json::value::Object merged;
        merged.reserve(members->size());
        for (vorlin_json::value::Member& m : *members) merged.insert(std::move(m.key), std::move(m.value));
        *members = std::move(merged);
    }
    for (vorlin_json::value::Member& m : *members) merge_repeated_keys(m.value);
}

// The quoted literal of a page id text in messages: quotes, backslashes, \t \r \n \0 escaped,
// characters that do not print and combining marks (Grapheme_Extend) as \u{hex}.
std::string quoted_literal(std::string_view text) {
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = utf8::next_or_replacement(text, at, utf8::Replacement::maximal_subpart);
        switch (c) {
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\0': out += "\\0"; continue;
            default: break;
        }
        const auto category = u_charType(static_cast<UChar32>(c));
        const bool hidden = category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
                            category == U_PARAGRAPH_SEPARATOR || (category == U_SPACE_SEPARATOR && c != U' ') ||
                            category == U_UNASSIGNED || category == U_PRIVATE_USE_CHAR || category == U_SURROGATE ||
                            u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
        if (hidden) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
            utf8::append(out, c);
        }
    }
    out += '"';
    return out;
}

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A value other than a string as compact text (the field's text form).
std::string written_back(Value& in, record::ReadMode mode) {
    if (mode.keep_input) {
        Value copy = in;
        merge_repeated_keys(copy);
        return vorlin_json::writer::to_compact(copy);
    }
    merge_repeated_keys(in);
    return vorlin_json::writer::to_compact(in);
}

}  // namespace

std::string compact_json_text(const Value& v) {
    Value copy = v;
    merge_repeated_keys(copy);
    return vorlin_json::writer::to_compact(copy);
}

record::Decoded<std::string> read_agent_args(Value value) {
    if (std::string* text = value.as_string()) {
        std::string args = std::move(*text);
        // The one place where text changes on the way in: agents send arguments written over
        // several lines, and a request is one line.
        std::replace(args.begin(), args.end(), '\r', ' ');
        std::replace(args.begin(), args.end(), '\n', ' ');
        if (auto parsed = vorlin_json::reader::parse(args); !parsed) {
            return record::fail(parsed.error().to_string());
        }
        return args;
    }
    return written_back(value, {});
}

record::Decoded<std::uint64_t> read_page_id(const Value& value) {
    if (auto id = value.as_u64()) return *id;
    if (const std::string* text = value.as_string()) {
        if (auto id = parse_decimal(utf8::trim(*text))) return *id;
        return record::fail(fmt::format("page id {} is not a number", quoted_literal(record::echoed(*text))));
    }
    return record::no_variant_matched("Id");
}

record::Decoded<std::size_t> agent_session_field_from_bytes(std::string_view bytes) {
    const record::TypeDesc& type = op_type(Op::AgentSession);
    if (auto index = record::match_key(type, bytes)) return *index;
    const std::vector<std::string_view> keys = record::accepted_keys(type);
    return record::unknown_field(utf8::make_valid(bytes, utf8::Replacement::maximal_subpart), keys);
}

namespace detail {

record::Status read_agent_args(const record::Kind&, Value& in, void* out, record::ReadMode mode) {
    auto args = session::read_agent_args(mode.keep_input ? Value(in) : std::move(in));
    if (!args) return std::unexpected(std::move(args.error()));
    *static_cast<std::string*>(out) = std::move(*args);
    return {};
}

record::Status read_json_text(const record::Kind&, Value& in, void* out, record::ReadMode mode) {
    std::string& held = *static_cast<std::string*>(out);
    if (std::string* text = in.as_string()) {
        // Only checked here: the operation reads the text again and keeps its key order.
        if (auto parsed = vorlin_behavior::json::Json::parse(*text); !parsed) {
            return record::fail(fmt::format("{} at byte {}", parsed.error().message, parsed.error().offset));
        }
        held = mode.keep_input ? *text : std::move(*text);
        return {};
    }
    held = written_back(in, mode);
    return {};
}

record::Status read_page_id(const record::Kind&, Value& in, void* out, record::ReadMode) {
    auto id = session::read_page_id(in);
    if (!id) return std::unexpected(std::move(id.error()));
    *static_cast<std::uint64_t*>(out) = *id;
    return {};
}

Value schema_any(const record::Kind&, vorlin_json::schema::SchemaContext&) { return true; }

}  // namespace detail

}  // namespace vorlin_control::session

namespace vorlin_control {

// The same reader as every four-number field (the "ignore" rectangles of "oracle").
vorlin_json::record::Decoded<std::array<double, 4>> read_four_numbers(vorlin_json::value::Value& value) {
    std::array<double, 4> out{};
    using quad = vorlin_json::record::kinds::quad_f64;
    if (auto s = quad::kind.read(quad::kind, value, &out, {true, false}); !s) return std::unexpected(std::move(s.error()));
    return out;
}

}  // namespace vorlin_control
