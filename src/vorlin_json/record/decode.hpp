// Decoding declared types from JSON values: records in their object and array forms, word lists,
// untagged unions, and the keys that sources other than JSON text may hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/record/messages.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_json::record {

// The buffered fields of one record: an object (fields by key), or an array whose elements from
// `first_element` on are the fields by position (the elements before it were a tag).
struct Body {
    value::Value value;
    std::size_t first_element = 0;
};

// Reads a record from its body into `out` (an object of the record's type, holding its initial
// values). A body that is neither an object nor an array fails with the invalid-type error naming
// the record; decoders of whole requests only ever pass one or the other.
Status decode_record(const TypeDesc& type, Body body, void* out);

// A key of a map-form body. JSON gives text; other sources may give a field index, raw bytes
// (compared like text, shown with invalid UTF-8 replaced) or a value of another kind.
struct Key {
    enum class Form : std::uint8_t { text, index, bytes, other };
    Form form = Form::text;
    std::string text;       // text and bytes
    std::uint64_t index = 0;
    value::Value other;     // what stood there, for the message

    static Key from_text(std::string text) { return Key{Form::text, std::move(text), 0, {}}; }
    static Key from_index(std::uint64_t index) { return Key{Form::index, {}, index, {}}; }
    static Key from_bytes(std::string bytes) { return Key{Form::bytes, std::move(bytes), 0, {}}; }
    static Key from_other(value::Value v) { return Key{Form::other, {}, 0, std::move(v)}; }
};

struct KeyedValue {
    Key key;
    value::Value value;
};

// Reads a record from map-form entries whose keys may take any form of Key.
Status decode_entries(const TypeDesc& type, std::span<KeyedValue> entries, void* out);

// The field a text key names (its own key or an alias), compared by length first, then bytes.
std::optional<std::size_t> match_key(const TypeDesc& type, std::string_view key);

// Every key a record accepts, for the unknown-field message: the fields in declaration order, a
// field with aliases giving all its keys in byte order.
std::vector<std::string_view> accepted_keys(const TypeDesc& type);

// The value of a declared type, written as JSON: records with their fields in declaration order
// (each write policy applied), words as their text, unions as their active alternative.
value::Value write_value(const TypeDesc& type, const void* in);

}  // namespace vorlin_json::record
