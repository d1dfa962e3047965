// The JSON value of operations and input values: the encoding walk into a sink that builds the
// value, and the write policies of types with forms of their own.
#include "vorlin_control/session/encode.hpp"

#include <cmath>
#include <vector>

#include "vorlin_control/node_input/node_inputs.hpp"
#include "vorlin_control/session/encode_walk.hpp"
#include "vorlin_navigation/phases.hpp"

namespace vorlin_control::session {

namespace {

using vorlin_json::value::Value;
namespace value = vorlin_json::value;

// Builds the value: open containers stay on a stack with the key each will take in its parent.
class ValueSink {
public:
    void begin_object() { open(value::Object()); }
    void begin_array() { open(value::Array()); }
    void end_object() { close(); }
    void end_array() { close(); }
    void key(std::string_view key) { key_.assign(key); }
    void field_key(std::string_view key) { key_.assign(key); }
    void null() { put(nullptr); }
    void boolean(bool b) { put(b); }
    void unsigned_integer(std::uint64_t v) { put(v); }
    void number(double v) { put(std::isfinite(v) ? Value(v) : Value()); }
    void string(std::string_view text) { put(Value(text)); }
    void json(const Value& v) { put(v); }

    Value take() { return std::move(result_); }

private:
    struct Open {
        Value container;
        std::string key;  // its key in the enclosing object
    };

    void open(Value container) { stack_.push_back(Open{std::move(container), std::move(key_)}); }
    void close() {
        Open done = std::move(stack_.back());
        stack_.pop_back();
        key_ = std::move(done.key);
        put(std::move(done.container));
    }
    void put(Value v) {
        if (stack_.empty()) {
            result_ = std::move(v);
        } else if (value::Array* elements = stack_.back().container.as_array()) {
            elements->push_back(std::move(v));
        } else {
            stack_.back().container.as_object()->push_back(std::move(key_), std::move(v));
        }
    }

    std::vector<Open> stack_;
    std::string key_;
    Value result_;
};

// An Emitter handed to emit_kind, used as a sink of the walk.
class EmitterSink {
public:
    explicit EmitterSink(Emitter& out) : out_(out) {}
    void begin_object() { out_.begin_object(); }
    void key(std::string_view key) { out_.key(key); }
    void field_key(std::string_view key) { out_.key(key); }
    void end_object() { out_.end_object(); }
    void begin_array() { out_.begin_array(); }
    void end_array() { out_.end_array(); }
    void null() { out_.null(); }
    void boolean(bool b) { out_.boolean(b); }
    void unsigned_integer(std::uint64_t v) { out_.unsigned_integer(v); }
    void number(double v) { out_.number(v); }
    void string(std::string_view text) { out_.string(text); }
    void json(const Value& v) { out_.json(v); }

private:
    Emitter& out_;
};

// {"kind":"root"}, or the tag and "value" with the id or position.
EncodeStatus write_parent_reference(const void* in, Emitter& out) {
    const auto& parent = *static_cast<const node_input::ParentReference*>(in);
    using Kind = node_input::ParentReference::Kind;
    out.begin_object();
    out.key("kind");
    switch (parent.kind) {
        case Kind::Root:
            out.string("root");
            out.end_object();
            return {};
        case Kind::Existing:
            out.string("existing");
            break;
        case Kind::Inserted:
            out.string("inserted");
            break;
    }
    out.key("value");
    out.unsigned_integer(parent.value);
    out.end_object();
    return {};
}

const vorlin_json::record::TypeDesc& parent_reference_type() {
    return describe(std::type_identity<node_input::ParentReference>{});
}

// {"state":"unknown"}, or {"state":"known","bits":N,"unknown_bits":M}: the tag first, as the
// phases package writes it.
EncodeStatus write_phase_set(const void* in, Emitter& out) {
    using vorlin_navigation::phases::PhaseSet;
    const auto& set = *static_cast<const PhaseSet*>(in);
    out.begin_object();
    out.key("state");
    if (set.state == PhaseSet::State::Unknown) {
        out.string("unknown");
    } else {
        out.string("known");
        out.key("bits");
        out.unsigned_integer(set.bits);
        out.key("unknown_bits");
        out.unsigned_integer(set.unknown_bits);
    }
    out.end_object();
    return {};
}

const vorlin_json::record::TypeDesc& phase_set_type() {
    return vorlin_navigation::phases::describe(std::type_identity<vorlin_navigation::phases::PhaseSet>{});
}

constexpr WritePolicy policies[] = {
    {&parent_reference_type, &write_parent_reference},
    {&phase_set_type, &write_phase_set},
};

}  // namespace

const WritePolicy* write_policy(const vorlin_json::record::TypeDesc& type) {
    for (const WritePolicy& p : policies) {
        if (&p.type() == &type) return &p;
    }
    return nullptr;
}

EncodeStatus emit_kind(const vorlin_json::record::Kind& kind, const void* in, Emitter& out) {
    EmitterSink sink(out);
    return walk::write_kind(kind, in, sink);
}

std::expected<Value, std::string> encode_kind_value(const vorlin_json::record::Kind& kind, const void* in) {
    ValueSink sink;
    if (auto s = walk::write_kind(kind, in, sink); !s) return std::unexpected(std::move(s.error()));
    return sink.take();
}

std::expected<Value, std::string> encode_type_value(const vorlin_json::record::TypeDesc& type, const void* in) {
    ValueSink sink;
    if (auto s = walk::write_type(type, in, sink); !s) return std::unexpected(std::move(s.error()));
    return sink.take();
}

std::expected<Value, std::string> encode_command_value(const Command& command) {
    ValueSink sink;
    if (auto s = walk::write_command(command, sink); !s) return std::unexpected(std::move(s.error()));
    return sink.take();
}

}  // namespace vorlin_control::session
