// The readers, writers and schemas of the gesture phases. A phase set is internally tagged: its
// tag is taken out of the object (or off the front of the array) before the rest is read.
#include "vorlin_navigation/phases.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "vorlin_json/record/kinds.hpp"
#include "vorlin_json/schema/schema.hpp"

namespace vorlin_navigation::phases {

namespace {

namespace record = vorlin_json::record;
namespace value = vorlin_json::value;
using value::Value;

constexpr std::string_view self_description = "internally tagged enum PhaseSet";
constexpr std::string_view tag_key = "state";
constexpr std::array<std::string_view, 2> state_words = {"unknown", "known"};
constexpr std::string_view description =
    "Known-empty differs from unavailable. Combined flags have no precedence.\nOpaque source bits are preserved; "
    "future policies must reject unrecognized bits.";

// The fields of the known state, read as a record of their own.
struct KnownFields {
    std::uint8_t bits = 0;
    std::uint64_t unknown_bits = 0;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr record::FieldDesc known_fields[] = {
    record::field<record::kinds::u8, record::presence::Required>("bits", "bits", "", VORLIN_FIELD_OFFSET(KnownFields, bits)),
    record::field<record::kinds::u64, record::presence::Required>("unknown_bits", "unknown_bits", "",
                                                                  VORLIN_FIELD_OFFSET(KnownFields, unknown_bits)),
};
#pragma GCC diagnostic pop

constexpr record::TypeDesc known_type = record::record_type<KnownFields>(
    "Known", "struct variant PhaseSet::Known", "vorlin_navigation::phases::PhaseSet::Known", "",
    std::span(known_fields), false, false);

Decoded<PhaseSet> decode_known(Body body) {
    KnownFields fields;
    if (record::Status s = record::decode_record(known_type, std::move(body), &fields); !s) {
        return std::unexpected(std::move(s.error()));
    }
    return PhaseSet::known(fields.bits, fields.unknown_bits);
}

Decoded<PhaseSet> decode_body(PhaseSet::State state, Body body) {
    if (state == PhaseSet::State::Unknown) return decode_phase_set_unknown(std::move(body));
    return decode_known(std::move(body));
}

record::Status read_phase_set(const record::TypeDesc&, Value& in, void* out, record::ReadMode mode) {
    Value copy;
    Value& source = mode.keep_input ? (copy = in) : in;
    Decoded<PhaseSet> set = decode_phase_set(source);
    if (!set) return std::unexpected(std::move(set.error()));
    *static_cast<PhaseSet*>(out) = *set;
    return {};
}

Value write_phase_set(const record::TypeDesc&, const void* in) { return to_value(*static_cast<const PhaseSet*>(in)); }

Value schema_phase_set(const record::TypeDesc&, vorlin_json::schema::SchemaContext& context) {
    using vorlin_json::schema::word_const_schema;
    value::Object unknown_properties{{"state", word_const_schema(state_words[0])}};
    value::Object known_properties{{"state", word_const_schema(state_words[1])}};
    known_properties.push_back("bits", vorlin_json::schema::embed_schema(context, record::kinds::u8::kind));
    known_properties.push_back("unknown_bits", vorlin_json::schema::embed_schema(context, record::kinds::u64::kind));
    value::Array members;
    members.push_back(value::Object{{"type", "object"},
                                    {"properties", std::move(unknown_properties)},
                                    {"required", value::Array{Value("state")}},
                                    {"additionalProperties", false}});
    members.push_back(value::Object{{"type", "object"},
                                    {"properties", std::move(known_properties)},
                                    {"required", value::Array{Value("state"), Value("bits"), Value("unknown_bits")}},
                                    {"additionalProperties", false}});
    return value::Object{{"oneOf", std::move(members)}, {"description", std::string(description)}};
}

constexpr record::TypeDesc phase_set_type = [] {
    record::TypeDesc t;
    t.shape = record::Shape::custom;
    t.name = "PhaseSet";
    t.self_description = self_description;
    t.type_key = "vorlin_navigation::phases::PhaseSet";
    t.size = sizeof(PhaseSet);
    t.align = alignof(PhaseSet);
    t.construct = &record::construct_at<PhaseSet>;
    t.destroy = &record::destroy_at<PhaseSet>;
    t.read = &read_phase_set;
    t.write = &write_phase_set;
    t.schema = &schema_phase_set;
    return t;
}();

}  // namespace

const record::TypeDesc& describe(std::type_identity<PhaseSet>) { return phase_set_type; }

#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_navigation/phases.def"
#include "vorlin_json/record/declare_end.inc"

Decoded<GesturePhases> decode_gesture_phases(Value& in) {
    GesturePhases out;
    const record::Kind& kind = record::kinds::rec<GesturePhases>::kind;
    if (record::Status s = kind.read(kind, in, &out, {}); !s) return std::unexpected(std::move(s.error()));
    return out;
}

Decoded<PhaseSet::State> decode_phase_set_state(const Value& in) {
    if (const std::string* word = in.as_string()) {
        for (std::size_t i = 0; i < state_words.size(); ++i) {
            if (*word == state_words[i]) return static_cast<PhaseSet::State>(i);
        }
        return record::unknown_variant(*word, state_words);
    }
    if (const value::Number* n = in.as_number(); n != nullptr && n->is_integer()) {
        if (const std::optional<std::uint64_t> u = n->as_u64()) {
            if (*u < state_words.size()) return static_cast<PhaseSet::State>(*u);
            return record::invalid_value(fmt::format("integer `{}`", *u),
                                         fmt::format("variant index 0 <= i < {}", state_words.size()));
        }
    }
    return record::invalid_type(in, "variant identifier");
}

Decoded<PhaseSet> decode_phase_set(Value& in) {
    if (value::Object* members = in.as_object()) {
        std::optional<PhaseSet::State> state;
        for (const value::Member& m : *members) {
            if (m.key != tag_key) continue;
            if (state) return record::duplicate_field(tag_key);
            Decoded<PhaseSet::State> s = decode_phase_set_state(m.value);
            if (!s) return std::unexpected(std::move(s.error()));
            state = *s;
        }
        if (!state) return record::missing_field(tag_key);
        members->remove(tag_key);
        return decode_body(*state, Body{std::move(in), 0});
    }
    if (value::Array* elements = in.as_array()) {
        if (elements->empty()) return record::missing_field(tag_key);
        Decoded<PhaseSet::State> s = decode_phase_set_state(elements->front());
        if (!s) return std::unexpected(std::move(s.error()));
        return decode_body(*s, Body{std::move(in), 1});
    }
    return record::invalid_type(in, self_description);
}

Decoded<PhaseSet> decode_phase_set_unknown(Body body) {
    if (const value::Array* elements = body.value.as_array()) {
        const std::size_t left = elements->size() > body.first_element ? elements->size() - body.first_element : 0;
        if (left != 0) return record::invalid_length(left, record::elements_in_sequence(0));
    }
    return PhaseSet::unknown();
}

Value to_value(const PhaseSet& set) {
    value::Object out{{"state", std::string(state_words[static_cast<std::size_t>(set.state)])}};
    if (set.state == PhaseSet::State::Known) {
        out.push_back("bits", static_cast<std::uint64_t>(set.bits));
        out.push_back("unknown_bits", set.unknown_bits);
    }
    return out;
}

Value to_value(const GesturePhases& phases) {
    return record::write_value(describe(std::type_identity<GesturePhases>{}), &phases);
}

}  // namespace vorlin_navigation::phases
