// JSON Schema of declared types: the context, the shapes of records, words and unions, the
// built-in kinds and the nullable rule.
#include "vorlin_json/schema/schema.hpp"

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_json::schema {

using record::Kind;
using record::TypeDesc;

namespace {

Value type_schema(std::string_view type) { return value::Object{{"type", std::string(type)}}; }

// A record's member as its own type writes it when default-constructed.
Value default_of(const TypeDesc& type, const record::FieldDesc& field) {
    vorlin_foundation::check(type.construct != nullptr, "schema: a record with defaults cannot be constructed");
    std::vector<std::max_align_t> storage((type.size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) + 1);
    void* at = storage.data();
    type.construct(at);
    Value v = field.kind->write(*field.kind, field.at_const(at));
    type.destroy(at);
    return v;
}

Value record_schema(SchemaContext& context, const TypeDesc& type) {
    Value schema = type_schema("object");
    if (!type.skips_unknown_keys) schema.as_object()->push_back("additionalProperties", false);
    for (const record::FieldDesc& field : type.fields) {
        Value property = embed_schema(context, *field.kind);
        set_description(property, field.doc);
        if (field.publishes_default()) as_object_schema(property).insert("default", default_of(type, field));
        add_property(schema, field.key, field.presence != record::Presence::required, std::move(property));
    }
    set_description(schema, type.doc);
    return schema;
}

Value words_schema(const TypeDesc& type) {
    value::Array undocumented;
    value::Array documented;
    for (const record::WordDesc& w : type.words) {
        if (w.doc.empty()) {
            undocumented.push_back(std::string(w.word));
        } else {
            Value member = word_const_schema(w.word);
            set_description(member, w.doc);
            documented.push_back(std::move(member));
        }
    }
    Value schema;
    if (documented.empty()) {
        schema = value::Object{{"type", "string"}, {"enum", std::move(undocumented)}};
    } else {
        value::Array members;
        if (!undocumented.empty()) {
            members.push_back(value::Object{{"type", "string"}, {"enum", std::move(undocumented)}});
        }
        for (Value& m : documented) members.push_back(std::move(m));
        schema = value::Object{{"oneOf", std::move(members)}};
    }
    set_description(schema, type.doc);
    return schema;
}

Value untagged_schema(SchemaContext& context, const TypeDesc& type) {
    value::Array members;
    for (const record::AlternativeDesc& alternative : type.alternatives) {
        members.push_back(embed_schema(context, *alternative.kind));
    }
    Value schema = value::Object{{"anyOf", std::move(members)}};
    set_description(schema, type.doc);
    return schema;
}

bool admits_null(const Value& schema) {
    const Value* type = schema.find("type");
    if (type == nullptr) return false;
    if (const std::string* word = type->as_string()) return *word == "null";
    if (const value::Array* words = type->as_array()) {
        for (const Value& w : *words) {
            if (const std::string* s = w.as_string(); s != nullptr && *s == "null") return true;
        }
    }
    return false;
}

}  // namespace

const std::string* SchemaContext::name_of(std::string_view type_key) const {
    auto it = names_by_key_.find(type_key);
    return it == names_by_key_.end() ? nullptr : &it->second;
}

Value SchemaContext::reference(const TypeDesc& type) {
    auto ref = [](std::string_view name) {
        return Value(value::Object{{"$ref", fmt::format("#{}/{}", definitions_path, name)}});
    };
    if (const std::string* name = name_of(type_key(type))) return ref(*name);
    std::string name(definition_name(type));
    for (int suffix = 2; names_in_use_.contains(name); ++suffix) name = fmt::format("{}{}", definition_name(type), suffix);
    names_by_key_.emplace(std::string(type_key(type)), name);
    names_in_use_.insert(name);
    definitions_.push_back(name, false);
    const std::size_t place = definitions_.size() - 1;
    Value built = build_schema(*this, type);
    definitions_[place].value = std::move(built);
    return ref(name);
}

Value SchemaContext::document(Value root, std::string_view title) const {
    value::Object& object = as_object_schema(root);
    if (!object.contains("title")) object.push_back("title", std::string(title));
    object.push_back("$schema", std::string(meta_schema));
    if (!definitions_.empty()) object.push_back("$defs", definitions_);
    return root;
}

Value embed_schema(SchemaContext& context, const Kind& kind) { return kind.schema(kind, context); }

Value build_schema(SchemaContext& context, const TypeDesc& type) {
    switch (type.shape) {
        case record::Shape::record:
            return record_schema(context, type);
        case record::Shape::words:
            return words_schema(type);
        case record::Shape::untagged:
            return untagged_schema(context, type);
        case record::Shape::custom:
            return type.schema(type, context);
        case record::Shape::pending:
            break;
    }
    return true;
}

value::Object& as_object_schema(Value& schema) {
    if (const std::optional<bool> b = schema.as_bool()) {
        schema = *b ? value::Object{} : value::Object{{"not", value::Object{}}};
    }
    return *schema.as_object();
}

void make_nullable(Value& schema) {
    if (const std::optional<bool> b = schema.as_bool()) {
        if (!*b) schema = type_schema("null");
        return;
    }
    value::Object* object = schema.as_object();
    if (object == nullptr) return;
    if (object->size() == 1 && (*object)[0].key == "anyOf") {
        if (const value::Array* alternatives = (*object)[0].value.as_array()) {
            for (const Value& a : *alternatives) {
                if (admits_null(a)) return;
            }
        }
    }
    for (std::string_view combining : {"if", "allOf", "anyOf", "oneOf", "$ref"}) {
        if (object->contains(combining)) {
            Value old = std::move(schema);
            schema = value::Object{{"anyOf", value::Array{std::move(old), type_schema("null")}}};
            return;
        }
    }
    if (Value* type = object->find("type")) {
        if (const std::string* word = type->as_string()) {
            if (*word != "null") *type = value::Array{*word, "null"};
        } else if (value::Array* words = type->as_array()) {
            if (!admits_null(schema)) words->push_back("null");
        }
    }
    // A constant keeps its place as an enumeration of itself and null.
    for (value::Member& m : *object) {
        if (m.key != "const") continue;
        if (m.value.is_null()) {
            object->remove("const");
        } else {
            m.key = "enum";
            m.value = value::Array{std::move(m.value), nullptr};
        }
        return;
    }
    if (Value* words = object->find("enum")) {
        if (value::Array* list = words->as_array()) {
            if (std::find(list->begin(), list->end(), Value(nullptr)) == list->end()) list->push_back(nullptr);
        }
    }
}

void set_description(Value& schema, std::string_view text) {
    if (text.empty()) return;
    as_object_schema(schema).insert("description", std::string(text));
}

void add_property(Value& schema, std::string_view key, bool optional, Value property) {
    value::Object& object = as_object_schema(schema);
    Value* properties = object.find("properties");
    if (properties == nullptr) properties = &object.push_back("properties", value::Object{});
    properties->as_object()->insert(std::string(key), std::move(property));
    if (optional) return;
    Value* required = object.find("required");
    if (required == nullptr) required = &object.push_back("required", value::Array{});
    required->as_array()->push_back(std::string(key));
}

Value word_const_schema(std::string_view word) {
    return value::Object{{"type", "string"}, {"const", std::string(word)}};
}

}  // namespace vorlin_json::schema

namespace vorlin_json::record::detail {

using schema::SchemaContext;
using value::Value;

Value schema_boolean(const Kind&, SchemaContext&) { return value::Object{{"type", "boolean"}}; }

Value schema_string(const Kind&, SchemaContext&) { return value::Object{{"type", "string"}}; }

// Bounds as integers; the 32- and 64-bit widths and usize have no maximum.
Value schema_unsigned(const Kind& kind, SchemaContext&) {
    value::Object out{{"type", "integer"}};
    if (kind.expected == "usize") {
        out.push_back("format", "uint");
    } else {
        out.push_back("format", fmt::format("uint{}", kind.length * 8));
    }
    out.push_back("minimum", 0);
    if (kind.length <= 2) out.push_back("maximum", kind.max);
    return out;
}

Value schema_f64(const Kind&, SchemaContext&) { return value::Object{{"type", "number"}, {"format", "double"}}; }

Value schema_json(const Kind&, SchemaContext&) { return true; }

Value schema_optional(const Kind& kind, SchemaContext& context) {
    Value inner = schema::embed_schema(context, *kind.inner);
    schema::make_nullable(inner);
    return inner;
}

Value schema_list(const Kind& kind, SchemaContext& context) {
    return value::Object{{"type", "array"}, {"items", schema::embed_schema(context, *kind.inner)}};
}

Value schema_fixed(const Kind& kind, SchemaContext& context) {
    return value::Object{{"type", "array"},
                         {"items", schema::embed_schema(context, *kind.inner)},
                         {"minItems", kind.length},
                         {"maxItems", kind.length}};
}

Value schema_map(const Kind& kind, SchemaContext& context) {
    return value::Object{{"type", "object"}, {"additionalProperties", schema::embed_schema(context, *kind.inner)}};
}

Value schema_named(const Kind& kind, SchemaContext& context) { return context.reference(kind.type()); }

}  // namespace vorlin_json::record::detail
