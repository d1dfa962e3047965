// JSON Schema (dialect 2020-12) of declared types, built through one context per document: every
// named type defined once under "$defs" in first-met order and referenced wherever it is used.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_json::schema {

using value::Value;

// The published identifier of the 2020-12 meta-schema.
inline constexpr std::string_view meta_schema = "https://json-schema.org/draft/2020-12/schema";

// The state of one schema document while it is built. Used by one thread from the start of a
// document to its end; two contexts share nothing.
class SchemaContext {
public:
    // "/$defs": a reference is "#/$defs/" followed by the definition name.
    static constexpr std::string_view definitions_path = "/$defs";

    // The definitions collected so far, in the order their types were first met.
    const value::Object& definitions() const { return definitions_; }

    // The name a type key received, or nothing.
    const std::string* name_of(std::string_view type_key) const;

    // A reference to the named type's definition, building the definition the first time: the
    // type's own name, or that name followed by 2, 3, ... while the name is taken by another type.
    // The definition's place is fixed before its parts are met.
    Value reference(const record::TypeDesc& type);

    // A root document: `root`, then "title" (unless the root has one), "$schema" and "$defs"
    // (when any definition was collected).
    Value document(Value root, std::string_view title) const;

private:
    value::Object definitions_;
    std::map<std::string, std::string, std::less<>> names_by_key_;
    std::set<std::string, std::less<>> names_in_use_;
};

// A named type's name in "$defs" (before the clash rule numbers it) and its full path, which no
// other type shares.
inline std::string_view definition_name(const record::TypeDesc& type) { return type.name; }
inline std::string_view type_key(const record::TypeDesc& type) { return type.type_key; }
// Built-in kinds are written in place; declared types are always referenced.
inline bool always_inline(const record::Kind& kind) { return kind.tag != record::KindTag::named; }

// The schema to write wherever a value of the kind stands: the full schema of a built-in kind, a
// reference for a named type.
Value embed_schema(SchemaContext& context, const record::Kind& kind);

// The full schema of a named type: record, word list or untagged alternatives.
Value build_schema(SchemaContext& context, const record::TypeDesc& type);

// Rewrites a schema so that it also accepts null.
void make_nullable(Value& schema);

// Sets "description" (replacing one already there); nothing for an empty text.
void set_description(Value& schema, std::string_view text);

// Enters `property` under "properties" at `key`; a non-optional one is also appended to "required".
void add_property(Value& schema, std::string_view key, bool optional, Value property);

// {"type": "string", "const": word}.
Value word_const_schema(std::string_view word);

// A truth-value schema turned into the object form before a keyword is added: true becomes {},
// false {"not": {}}.
value::Object& as_object_schema(Value& schema);

}  // namespace vorlin_json::schema
