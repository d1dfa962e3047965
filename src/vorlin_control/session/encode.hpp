// Encoding operations and their input values as JSON: one walk over the descriptions that the
// decoders read, handing events to a sink. The value sink builds a JSON value; the text sink
// (vorlin_control/transport/encode_text.hpp) appends compact text to a caller's buffer. Both
// sinks see the same events, so the value written compactly is the text byte for byte.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::session {

class Command;

// The one encoding failure, as its text.
inline constexpr std::string_view invalid_path_message = "path contains invalid UTF-8 characters";
using EncodeStatus = std::expected<void, std::string>;

// A receiver of JSON events, for write policies of single types (the walk itself calls the
// sinks directly). Objects are begin_object, then key and one value per entry, then end_object.
class Emitter {
public:
    virtual void begin_object() = 0;
    virtual void key(std::string_view key) = 0;
    virtual void end_object() = 0;
    virtual void begin_array() = 0;
    virtual void end_array() = 0;
    virtual void null() = 0;
    virtual void boolean(bool b) = 0;
    virtual void unsigned_integer(std::uint64_t v) = 0;
    // Null when not finite.
    virtual void number(double v) = 0;
    // Valid UTF-8 (checked in debug builds).
    virtual void string(std::string_view text) = 0;
    // A held JSON value, written unchanged.
    virtual void json(const vorlin_json::value::Value& v) = 0;

protected:
    ~Emitter() = default;
};

// Writes the value at `in` (of `kind`) through `out`; what a write policy calls for its members.
EncodeStatus emit_kind(const vorlin_json::record::Kind& kind, const void* in, Emitter& out);

// A type whose JSON form is not the one its description gives (custom shapes) writes itself
// through its policy, never through a JSON value built on the side.
struct WritePolicy {
    const vorlin_json::record::TypeDesc& (*type)();
    EncodeStatus (*write)(const void* in, Emitter& out);
};
// The policy of `type`, if it has one.
const WritePolicy* write_policy(const vorlin_json::record::TypeDesc& type);

// The JSON value of a value of `kind` (or of a declared type), by the one walk.
std::expected<vorlin_json::value::Value, std::string> encode_kind_value(const vorlin_json::record::Kind& kind,
                                                                        const void* in);
std::expected<vorlin_json::value::Value, std::string> encode_type_value(const vorlin_json::record::TypeDesc& type,
                                                                        const void* in);

// A declared input type's JSON value. Only path texts can fail, and no input type holds one.
template <class T>
vorlin_json::value::Value value_of(const T& v) {
    auto out = encode_type_value(describe(std::type_identity<T>{}), &v);
    return out ? std::move(*out) : vorlin_json::value::Value();
}
// A value held as `K::type` (a list, an optional, ...), by its kind.
template <class K>
vorlin_json::value::Value value_of_kind(const vorlin_json::record::kind_t<K>& v) {
    auto out = encode_kind_value(K::kind, &v);
    return out ? std::move(*out) : vorlin_json::value::Value();
}

// The operation as a JSON object: "op" first, then its fields in table order; absent optional
// fields are null, except "to" of "save", which is left out. Fails only with
// invalid_path_message ("export_version" with a path that is not valid UTF-8).
std::expected<vorlin_json::value::Value, std::string> encode_command_value(const Command& command);

}  // namespace vorlin_control::session
