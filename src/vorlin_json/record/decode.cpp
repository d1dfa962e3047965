// Decoding declared types: the object and array forms of records, words, untagged unions, and the
// scalar kinds' readers and writers.
#include "vorlin_json/record/decode.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_json::record {

namespace {

using value::Value;

std::string integer_text(const value::Number& n) {
    if (auto u = n.as_u64()) return fmt::format("integer `{}`", *u);
    return fmt::format("integer `{}`", *n.as_i64());
}

// A required field, and a strict optional one unless the record lets optional fields end early,
// must have its element in the array form.
bool needs_element(const TypeDesc& type, const FieldDesc& field) {
    switch (field.presence) {
        case Presence::required:
            return true;
        case Presence::optional_strict:
            return !type.optional_may_end_early;
        case Presence::defaulted:
            return false;
    }
    return true;
}

// Fills the fields of one record from its entries, in request order: a repeated field fails
// before its value is read; a failing value ends the decoding.
class FieldFill {
public:
    FieldFill(const TypeDesc& type, void* out, ReadMode mode) : type_(type), out_(out), mode_{mode.keep_input, false} {}

    Status take(std::size_t index, Value& v) {
        const std::uint64_t bit = std::uint64_t{1} << index;
        const FieldDesc& field = type_.fields[index];
        if ((seen_ & bit) != 0) return duplicate_field(field.key);
        seen_ |= bit;
        return field.kind->read(*field.kind, v, field.at(out_), mode_);
    }

    // The absent fields in declaration order: the first required one fails; the others keep
    // their initial values.
    Status finish() const {
        for (std::size_t i = 0; i < type_.fields.size(); ++i) {
            if ((seen_ & (std::uint64_t{1} << i)) == 0 && type_.fields[i].presence == Presence::required) {
                return missing_field(type_.fields[i].key);
            }
        }
        return {};
    }

    std::unexpected<DecodeError> unknown(std::string_view key) const {
        if (type_.fields.empty()) return unknown_field_no_fields(key);
        const std::vector<std::string_view> keys = accepted_keys(type_);
        return unknown_field(key, keys);
    }

private:
    const TypeDesc& type_;
    void* out_;
    ReadMode mode_;
    std::uint64_t seen_ = 0;
};

Status decode_object(const TypeDesc& type, value::Object& members, void* out, ReadMode mode) {
    FieldFill fill(type, out, mode);
    // Requests mostly give keys in declaration order: the field after the last one matched is
    // tried before the scan. Field keys are unique, so the result is the scan's.
    std::size_t next = 0;
    for (value::Member& m : members) {
        std::optional<std::size_t> index;
        if (next < type.fields.size() && type.fields[next].key == m.key) {
            index = next;
        } else {
            index = match_key(type, m.key);
        }
        if (!index) {
            if (type.skips_unknown_keys) continue;
            return fill.unknown(m.key);
        }
        if (Status s = fill.take(*index, m.value); !s) return s;
        next = *index + 1;
    }
    return fill.finish();
}

Status decode_array(const TypeDesc& type, std::span<Value> elements, void* out, ReadMode mode) {
    const ReadMode field_mode{mode.keep_input, false};
    const std::size_t n = type.fields.size();
    for (std::size_t i = 0; i < n; ++i) {
        const FieldDesc& field = type.fields[i];
        if (i >= elements.size()) {
            if (needs_element(type, field)) return invalid_length(i, with_elements(type.self_description, n));
            continue;
        }
        if (Status s = field.kind->read(*field.kind, elements[i], field.at(out), field_mode); !s) return s;
    }
    if (elements.size() > n) return invalid_length(elements.size(), elements_in_sequence(n));
    return {};
}

Status read_record(const TypeDesc& type, Value& in, void* out, ReadMode mode) {
    if (value::Object* members = in.as_object()) return decode_object(type, *members, out, mode);
    if (value::Array* elements = in.as_array()) return decode_array(type, *elements, out, mode);
    return invalid_type(in, type.self_description);
}

std::optional<std::size_t> match_word(const TypeDesc& type, std::string_view word) {
    for (std::size_t i = 0; i < type.words.size(); ++i) {
        const std::string_view w = type.words[i].word;
        if (w.size() == word.size() && std::memcmp(w.data(), word.data(), w.size()) == 0) return i;
    }
    return std::nullopt;
}

std::unexpected<DecodeError> unknown_word(const TypeDesc& type, std::string_view word) {
    std::vector<std::string_view> names;
    names.reserve(type.words.size());
    for (const WordDesc& w : type.words) names.push_back(w.word);
    return unknown_variant(word, names);
}

// A word: its text, or an object whose one key is the word and whose value is null or, outside
// an untagged union, an empty object. The word is checked before the value under it.
Status read_word(const TypeDesc& type, Value& in, void* out, ReadMode mode) {
    std::optional<std::size_t> index;
    if (const std::string* text = in.as_string()) {
        index = match_word(type, *text);
        if (!index) return unknown_word(type, *text);
    } else if (const value::Object* members = in.as_object()) {
        if (members->size() != 1) return invalid_value("map", "map with a single key");
        const value::Member& only = (*members)[0];
        index = match_word(type, only.key);
        if (!index) return unknown_word(type, only.key);
        const value::Object* under = only.value.as_object();
        const bool unit = only.value.is_null() || (under != nullptr && under->empty() && !mode.union_alternative);
        if (!unit) return invalid_type(only.value, "unit");
    } else {
        return invalid_type(in, "string or map");
    }
    *static_cast<std::uint8_t*>(out) = static_cast<std::uint8_t>(*index);
    return {};
}

// Whether a value of this JSON kind can be read as the kind at all. An alternative that cannot is
// skipped without being tried, so that the common mismatch (a text tried as a number first) costs
// no error message, and no allocation, per element.
bool may_match(const Kind& kind, const Value& in) {
    switch (kind.tag) {
        case KindTag::boolean:
            return in.as_bool().has_value();
        case KindTag::string:
        case KindTag::path_text:
            return in.as_string() != nullptr;
        case KindTag::unsigned_integer: {
            const value::Number* n = in.as_number();
            return n != nullptr && n->is_integer();
        }
        case KindTag::f64:
            return in.as_number() != nullptr;
        case KindTag::optional:
            return in.is_null() || may_match(*kind.inner, in);
        case KindTag::list:
        case KindTag::fixed:
            return in.as_array() != nullptr;
        case KindTag::map:
            return in.as_object() != nullptr;
        case KindTag::named:
            switch (kind.type().shape) {
                case Shape::record:
                    return in.as_object() != nullptr || in.as_array() != nullptr;
                case Shape::words:
                    return in.as_string() != nullptr || in.as_object() != nullptr;
                default:
                    return true;
            }
        case KindTag::json:
        case KindTag::custom:
            return true;
    }
    return true;
}

// Alternatives in declaration order on the same value, which stays intact for the next try; the
// last may consume it. The errors of failed tries are dropped.
Status read_untagged(const TypeDesc& type, Value& in, void* out, ReadMode mode) {
    const std::size_t n = type.alternatives.size();
    for (std::size_t i = 0; i < n; ++i) {
        const AlternativeDesc& alternative = type.alternatives[i];
        if (!may_match(*alternative.kind, in)) continue;
        void* slot = type.select(out, i);
        const ReadMode try_mode{mode.keep_input || i + 1 < n, true};
        if (alternative.kind->read(*alternative.kind, in, slot, try_mode)) return {};
    }
    return no_variant_matched(type.name);
}

}  // namespace

std::optional<std::size_t> match_key(const TypeDesc& type, std::string_view key) {
    if (key.empty()) {
        for (std::size_t i = 0; i < type.fields.size(); ++i) {
            if (type.fields[i].key.empty()) return i;
        }
    } else {
        // Lengths and first bytes rule out most fields without a call to compare the rest.
        for (std::size_t i = 0; i < type.fields.size(); ++i) {
            const std::string_view k = type.fields[i].key;
            if (k.size() == key.size() && k[0] == key[0] && std::memcmp(k.data(), key.data(), k.size()) == 0) return i;
        }
    }
    for (const AliasDesc& alias : type.aliases) {
        if (alias.key.size() == key.size() && std::memcmp(alias.key.data(), key.data(), key.size()) == 0) {
            return alias.field;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> accepted_keys(const TypeDesc& type) {
    std::vector<std::string_view> keys;
    keys.reserve(type.fields.size() + type.aliases.size());
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
        const std::size_t first = keys.size();
        keys.push_back(type.fields[i].key);
        for (const AliasDesc& alias : type.aliases) {
            if (alias.field == i) keys.push_back(alias.key);
        }
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end());
    }
    return keys;
}

Status decode_record(const TypeDesc& type, Body body, void* out) {
    if (value::Array* elements = body.value.as_array()) {
        const std::size_t first = std::min(body.first_element, elements->size());
        return decode_array(type, std::span<Value>(*elements).subspan(first), out, {});
    }
    if (value::Object* members = body.value.as_object()) return decode_object(type, *members, out, {});
    return invalid_type(body.value, type.self_description);
}

Status decode_entries(const TypeDesc& type, std::span<KeyedValue> entries, void* out) {
    FieldFill fill(type, out, {});
    for (KeyedValue& entry : entries) {
        std::optional<std::size_t> index;
        switch (entry.key.form) {
            case Key::Form::text:
                index = match_key(type, entry.key.text);
                if (!index && !type.skips_unknown_keys) return fill.unknown(entry.key.text);
                break;
            case Key::Form::bytes:
                index = match_key(type, entry.key.text);
                if (!index && !type.skips_unknown_keys) {
                    return fill.unknown(
                        vorlin_foundation::utf8::make_valid(entry.key.text, vorlin_foundation::utf8::Replacement::maximal_subpart));
                }
                break;
            case Key::Form::index:
                if (entry.key.index < type.fields.size()) {
                    index = static_cast<std::size_t>(entry.key.index);
                } else if (!type.skips_unknown_keys) {
                    return invalid_value(fmt::format("integer `{}`", entry.key.index),
                                         fmt::format("field index 0 <= i < {}", type.fields.size()));
                }
                break;
            case Key::Form::other:
                return invalid_type(entry.key.other, "field identifier");
        }
        if (!index) continue;
        if (Status s = fill.take(*index, entry.value); !s) return s;
    }
    return fill.finish();
}

value::Value write_value(const TypeDesc& type, const void* in) {
    switch (type.shape) {
        case Shape::record: {
            value::Object out;
            out.reserve(type.fields.size());
            for (const FieldDesc& field : type.fields) {
                const void* member = field.at_const(in);
                if (field.write == Write::omit_when_empty && field.kind->empty != nullptr &&
                    field.kind->empty(*field.kind, member)) {
                    continue;
                }
                out.push_back(std::string(field.key), field.kind->write(*field.kind, member));
            }
            return out;
        }
        case Shape::words:
            return std::string(type.words[*static_cast<const std::uint8_t*>(in)].word);
        case Shape::untagged: {
            const std::size_t i = type.active(in);
            const Kind& kind = *type.alternatives[i].kind;
            return kind.write(kind, type.get(in, i));
        }
        case Shape::custom:
            return type.write(type, in);
        case Shape::pending:
            return nullptr;
    }
    return nullptr;
}

namespace detail {

Status read_boolean(const Kind& kind, Value& in, void* out, ReadMode) {
    const std::optional<bool> b = in.as_bool();
    if (!b) return invalid_type(in, kind.expected);
    *static_cast<bool*>(out) = *b;
    return {};
}

Status read_string(const Kind& kind, Value& in, void* out, ReadMode mode) {
    std::string* text = in.as_string();
    if (text == nullptr) return invalid_type(in, kind.expected);
    if (mode.keep_input) {
        *static_cast<std::string*>(out) = *text;
    } else {
        *static_cast<std::string*>(out) = std::move(*text);
    }
    return {};
}

// An integer that fits the width; a negative or larger one is an invalid value, a float (even a
// whole one) and every other kind an invalid type.
Status read_unsigned(const Kind& kind, Value& in, void* out, ReadMode) {
    const value::Number* n = in.as_number();
    if (n == nullptr || !n->is_integer()) return invalid_type(in, kind.expected);
    const std::optional<std::uint64_t> u = n->as_u64();
    if (!u || *u > kind.max) return invalid_value(integer_text(*n), kind.expected);
    switch (kind.length) {
        case 1:
            *static_cast<std::uint8_t*>(out) = static_cast<std::uint8_t>(*u);
            break;
        case 2:
            *static_cast<std::uint16_t*>(out) = static_cast<std::uint16_t>(*u);
            break;
        case 4:
            *static_cast<std::uint32_t*>(out) = static_cast<std::uint32_t>(*u);
            break;
        default:
            *static_cast<std::uint64_t*>(out) = *u;
            break;
    }
    return {};
}

Status read_f64(const Kind& kind, Value& in, void* out, ReadMode) {
    const value::Number* n = in.as_number();
    if (n == nullptr) return invalid_type(in, kind.expected);
    *static_cast<double*>(out) = n->as_f64();
    return {};
}

Status read_json(const Kind&, Value& in, void* out, ReadMode mode) {
    if (mode.keep_input) {
        *static_cast<Value*>(out) = in;
    } else {
        *static_cast<Value*>(out) = std::move(in);
    }
    return {};
}

Status read_named(const Kind& kind, Value& in, void* out, ReadMode mode) {
    const TypeDesc& type = kind.type();
    switch (type.shape) {
        case Shape::record:
            return read_record(type, in, out, mode);
        case Shape::words:
            return read_word(type, in, out, mode);
        case Shape::untagged:
            return read_untagged(type, in, out, mode);
        case Shape::custom:
            return type.read(type, in, out, mode);
        case Shape::pending:
            break;
    }
    return fail(fmt::format("decoding {} is not supported yet", type.name));
}

value::Value write_boolean(const Kind&, const void* in) { return *static_cast<const bool*>(in); }

value::Value write_string(const Kind&, const void* in) { return *static_cast<const std::string*>(in); }

value::Value write_unsigned(const Kind& kind, const void* in) {
    switch (kind.length) {
        case 1:
            return *static_cast<const std::uint8_t*>(in);
        case 2:
            return *static_cast<const std::uint16_t*>(in);
        case 4:
            return *static_cast<const std::uint32_t*>(in);
        default:
            return *static_cast<const std::uint64_t*>(in);
    }
}

value::Value write_f64(const Kind&, const void* in) {
    const double v = *static_cast<const double*>(in);
    if (!std::isfinite(v)) return nullptr;
    return v;
}

value::Value write_json(const Kind&, const void* in) { return *static_cast<const Value*>(in); }

value::Value write_named(const Kind& kind, const void* in) { return write_value(kind.type(), in); }

bool is_false(const Kind&, const void* in) { return !*static_cast<const bool*>(in); }

bool is_empty(const Kind& kind, const void* in) { return kind.access->size(in) == 0; }

Status read_optional(const Kind& kind, Value& in, void* out, ReadMode mode) {
    if (in.is_null()) {
        kind.access->clear(out);
        return {};
    }
    return kind.inner->read(*kind.inner, in, kind.access->append(out), mode);
}

Status read_list(const Kind& kind, Value& in, void* out, ReadMode mode) {
    value::Array* elements = in.as_array();
    if (elements == nullptr) return invalid_type(in, kind.expected);
    const Access& access = *kind.access;
    access.clear(out);
    access.reserve(out, reservation(elements->size(), kind.element_size));
    const ReadMode element_mode{mode.keep_input, false};
    for (Value& element : *elements) {
        if (Status s = kind.inner->read(*kind.inner, element, access.append(out), element_mode); !s) return s;
    }
    return {};
}

// Elements are read in order before the length is judged; a short array fails at its end.
Status read_fixed(const Kind& kind, Value& in, void* out, ReadMode mode) {
    value::Array* elements = in.as_array();
    if (elements == nullptr) return invalid_type(in, kind.expected);
    const ReadMode element_mode{mode.keep_input, false};
    for (std::size_t i = 0; i < kind.length; ++i) {
        if (i >= elements->size()) return invalid_length(elements->size(), kind.expected);
        void* slot = static_cast<char*>(out) + i * kind.element_size;
        if (Status s = kind.inner->read(*kind.inner, (*elements)[i], slot, element_mode); !s) return s;
    }
    if (elements->size() > kind.length) return invalid_length(elements->size(), elements_in_sequence(kind.length));
    return {};
}

// Every entry in order, each value read as the inner kind; a key given twice keeps its later value.
Status read_map(const Kind& kind, Value& in, void* out, ReadMode mode) {
    value::Object* members = in.as_object();
    if (members == nullptr) return invalid_type(in, kind.expected);
    const Access& access = *kind.access;
    access.clear(out);
    access.reserve(out, reservation(members->size(), kind.element_size));
    const ReadMode element_mode{mode.keep_input, false};
    for (value::Member& m : *members) {
        void* slot = access.append_keyed(out, mode.keep_input ? std::string(m.key) : std::move(m.key));
        if (Status s = kind.inner->read(*kind.inner, m.value, slot, element_mode); !s) return s;
    }
    access.settle(out);
    return {};
}

Value write_optional(const Kind& kind, const void* in) {
    if (kind.access->size(in) == 0) return nullptr;
    return kind.inner->write(*kind.inner, kind.access->element(in, 0));
}

Value write_list(const Kind& kind, const void* in) {
    const std::size_t n = kind.access->size(in);
    value::Array out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(kind.inner->write(*kind.inner, kind.access->element(in, i)));
    return out;
}

Value write_fixed(const Kind& kind, const void* in) {
    value::Array out;
    out.reserve(kind.length);
    for (std::size_t i = 0; i < kind.length; ++i) {
        out.push_back(kind.inner->write(*kind.inner, static_cast<const char*>(in) + i * kind.element_size));
    }
    return out;
}

// Keys in ascending byte order, as the map holds them.
Value write_map(const Kind& kind, const void* in) {
    const std::size_t n = kind.access->size(in);
    value::Object out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(std::string(kind.access->key(in, i)), kind.inner->write(*kind.inner, kind.access->element(in, i)));
    }
    return out;
}

}  // namespace detail

}  // namespace vorlin_json::record
