// The encoding walk over descriptions, for the two sinks (included by their sources only, so
// that the walk is instantiated once per sink and calls its sink without indirection).
//
// A sink has the Emitter's member functions, not virtual. The walk decides everything the JSON
// form depends on (order, omission, nulls, the path check); the sinks only lay the events out.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "vorlin_control/session/command.hpp"
#include "vorlin_control/session/encode.hpp"
#include "vorlin_control/session/op_table.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::session::walk {

namespace record = vorlin_json::record;

// Text handed to a writer is valid UTF-8: the readers only let valid text in, and commands built
// from other bytes must be made valid where they are built. Checked in debug builds only, since
// every string of every request passes here.
inline void check_text([[maybe_unused]] std::string_view text) {
#ifndef NDEBUG
    if (!vorlin_foundation::utf8::is_valid(text)) {
        std::fputs("encoding a text that is not valid UTF-8\n", stderr);
        std::abort();
    }
#endif
}

// Keys of declared fields are plain printable ASCII without quotation marks or backslashes, so the
// text sink writes them as they are. Checked in debug builds.
inline void check_field_key([[maybe_unused]] std::string_view key) {
#ifndef NDEBUG
    for (const char c : key) {
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            std::fputs("a declared key that JSON text must escape\n", stderr);
            std::abort();
        }
    }
#endif
}

// An Emitter over a sink, for write policies.
template <class Sink>
class EmitterOf final : public Emitter {
public:
    explicit EmitterOf(Sink& sink) : sink_(sink) {}
    void begin_object() override { sink_.begin_object(); }
    void key(std::string_view key) override { sink_.key(key); }
    void end_object() override { sink_.end_object(); }
    void begin_array() override { sink_.begin_array(); }
    void end_array() override { sink_.end_array(); }
    void null() override { sink_.null(); }
    void boolean(bool b) override { sink_.boolean(b); }
    void unsigned_integer(std::uint64_t v) override { sink_.unsigned_integer(v); }
    void number(double v) override { sink_.number(v); }
    void string(std::string_view text) override {
        check_text(text);
        sink_.string(text);
    }
    void json(const vorlin_json::value::Value& v) override { sink_.json(v); }

private:
    Sink& sink_;
};

template <class Sink>
EncodeStatus write_type(const record::TypeDesc& type, const void* in, Sink& sink);

template <class Sink>
EncodeStatus write_kind(const record::Kind& kind, const void* in, Sink& sink) {
    using record::KindTag;
    switch (kind.tag) {
        case KindTag::boolean:
            sink.boolean(*static_cast<const bool*>(in));
            return {};
        case KindTag::string: {
            const std::string& text = *static_cast<const std::string*>(in);
            check_text(text);
            sink.string(text);
            return {};
        }
        case KindTag::path_text: {
            const std::string& text = *static_cast<const std::string*>(in);
            if (!vorlin_foundation::utf8::is_valid(text)) return std::unexpected(std::string(invalid_path_message));
            sink.string(text);
            return {};
        }
        case KindTag::unsigned_integer:
            switch (kind.length) {
                case 1: sink.unsigned_integer(*static_cast<const std::uint8_t*>(in)); break;
                case 2: sink.unsigned_integer(*static_cast<const std::uint16_t*>(in)); break;
                case 4: sink.unsigned_integer(*static_cast<const std::uint32_t*>(in)); break;
                default: sink.unsigned_integer(*static_cast<const std::uint64_t*>(in)); break;
            }
            return {};
        case KindTag::f64:
            sink.number(*static_cast<const double*>(in));
            return {};
        case KindTag::json:
            sink.json(*static_cast<const vorlin_json::value::Value*>(in));
            return {};
        case KindTag::optional:
            if (kind.access->size(in) == 0) {
                sink.null();
                return {};
            }
            return write_kind(*kind.inner, kind.access->element(in, 0), sink);
        case KindTag::list: {
            // A vector: elements lie element_size apart, and a declared element type is looked up once.
            const std::size_t n = kind.access->size(in);
            sink.begin_array();
            if (n != 0) {
                const char* first = static_cast<const char*>(kind.access->element(in, 0));
                if (kind.inner->tag == KindTag::named) {
                    const record::TypeDesc& type = kind.inner->type();
                    for (std::size_t i = 0; i < n; ++i) {
                        if (auto s = write_type(type, first + i * kind.element_size, sink); !s) return s;
                    }
                } else {
                    for (std::size_t i = 0; i < n; ++i) {
                        if (auto s = write_kind(*kind.inner, first + i * kind.element_size, sink); !s) return s;
                    }
                }
            }
            sink.end_array();
            return {};
        }
        case KindTag::fixed:
            sink.begin_array();
            for (std::size_t i = 0; i < kind.length; ++i) {
                if (auto s = write_kind(*kind.inner, static_cast<const char*>(in) + i * kind.element_size, sink); !s) {
                    return s;
                }
            }
            sink.end_array();
            return {};
        case KindTag::map: {
            // Held in ascending byte order of the keys, so written in it.
            const std::size_t n = kind.access->size(in);
            sink.begin_object();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view key = kind.access->key(in, i);
                check_text(key);
                sink.key(key);
                if (auto s = write_kind(*kind.inner, kind.access->element(in, i), sink); !s) return s;
            }
            sink.end_object();
            return {};
        }
        case KindTag::named:
            return write_type(kind.type(), in, sink);
        case KindTag::custom:
            // Kinds with readers of their own hold plain texts and integers.
            if (kind.write == &record::detail::write_string) {
                const std::string& text = *static_cast<const std::string*>(in);
                check_text(text);
                sink.string(text);
            } else if (kind.write == &record::detail::write_unsigned) {
                sink.unsigned_integer(*static_cast<const std::uint64_t*>(in));
            } else {
                sink.json(kind.write(kind, in));
            }
            return {};
    }
    return {};
}

template <class Sink>
EncodeStatus write_fields(const record::TypeDesc& type, const void* in, Sink& sink) {
    for (const record::FieldDesc& field : type.fields) {
        const void* member = field.at_const(in);
        if (field.write == record::Write::omit_when_empty && field.kind->empty != nullptr) {
            // Containers (most omitted fields are absent optionals) asked for their size directly.
            const bool empty = field.kind->empty == &record::detail::is_empty ? field.kind->access->size(member) == 0
                                                                              : field.kind->empty(*field.kind, member);
            if (empty) continue;
        }
        check_field_key(field.key);
        sink.field_key(field.key);
        if (auto s = write_kind(*field.kind, member, sink); !s) return s;
    }
    return {};
}

template <class Sink>
EncodeStatus write_type(const record::TypeDesc& type, const void* in, Sink& sink) {
    switch (type.shape) {
        case record::Shape::record: {
            sink.begin_object();
            if (auto s = write_fields(type, in, sink); !s) return s;
            sink.end_object();
            return {};
        }
        case record::Shape::words:
            sink.string(type.words[*static_cast<const std::uint8_t*>(in)].word);
            return {};
        case record::Shape::untagged: {
            const std::size_t i = type.active(in);
            return write_kind(*type.alternatives[i].kind, type.get(in, i), sink);
        }
        case record::Shape::custom:
            if (const WritePolicy* policy = write_policy(type)) {
                EmitterOf<Sink> emitter(sink);
                return policy->write(in, emitter);
            }
            // A custom type without a policy goes through the JSON value it builds.
            sink.json(type.write(type, in));
            return {};
        case record::Shape::pending:
            // A declared type whose form is not built yet holds nothing to write.
            sink.null();
            return {};
    }
    return {};
}

template <class Sink>
EncodeStatus write_command(const Command& command, Sink& sink) {
    sink.begin_object();
    sink.field_key("op");
    sink.string(op_name(command.op()));
    if (auto s = write_fields(op_type(command.op()), command.fields(), sink); !s) return s;
    sink.end_object();
    return {};
}

}  // namespace vorlin_control::session::walk
