// The descriptions of the new node inputs, and the adjacently tagged reader, writer and schema of
// `ParentReference`, whose keys may come in either order and whose array form takes the tag as a
// word or as the alternative's position.
#include "vorlin_control/node_input/node_inputs.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/kinds.hpp"
#include "vorlin_json/schema/schema.hpp"

namespace vorlin_control::node_input {

namespace {

namespace record = vorlin_json::record;
using vorlin_json::value::Value;
namespace value = vorlin_json::value;

constexpr std::string_view self_description = "adjacently tagged enum ParentReference";
constexpr std::string_view root_content = "unit variant ParentReference::Root";
constexpr std::array<std::string_view, 3> tag_words = {"root", "existing", "inserted"};

// The tag, read as any word is: a string, or a one-key object whose value is null or {}.
enum class Tag : std::uint8_t { root, existing, inserted };

constexpr record::WordDesc tag_word_descs[] = {{"root", ""}, {"existing", ""}, {"inserted", ""}};
constexpr record::TypeDesc tag_type = record::words_type(
    "ParentReference", "vorlin_control::node_input::ParentReference::kind", "", std::span(tag_word_descs));

const record::TypeDesc& describe(std::type_identity<Tag>) { return tag_type; }

record::Status read_tag_word(Value& in, Tag& out) {
    const record::Kind& kind = record::kinds::rec<Tag>::kind;
    return kind.read(kind, in, &out, {true, false});
}

// The array form's tag: a word, or the alternative's position as an integer.
record::Status read_tag_element(Value& in, Tag& out) {
    if (in.as_string() != nullptr) return read_tag_word(in, out);
    const value::Number* n = in.as_number();
    if (n != nullptr && n->is_integer()) {
        if (const std::optional<std::uint64_t> u = n->as_u64()) {
            if (*u < tag_words.size()) {
                out = static_cast<Tag>(*u);
                return {};
            }
            return record::invalid_value(fmt::format("integer `{}`", *u),
                                         fmt::format("variant index 0 <= i < {}", tag_words.size()));
        }
    }
    return record::invalid_type(in, "variant identifier");
}

record::Status read_content(Tag tag, Value& in, ParentReference& out, record::ReadMode mode) {
    switch (tag) {
        case Tag::root:
            if (!in.is_null()) return record::invalid_type(in, root_content);
            out = ParentReference::root();
            return {};
        case Tag::existing: {
            std::uint64_t id = 0;
            const record::Kind& k = record::kinds::u64::kind;
            if (record::Status s = k.read(k, in, &id, mode); !s) return s;
            out = ParentReference::existing(id);
            return {};
        }
        case Tag::inserted: {
            std::size_t position = 0;
            const record::Kind& k = record::kinds::usize::kind;
            if (record::Status s = k.read(k, in, &position, mode); !s) return s;
            out = ParentReference::inserted(position);
            return {};
        }
    }
    return {};
}

// Object form: the keys in the order given; a `value` before `kind` waits until the tag is known.
record::Status read_object(value::Object& members, ParentReference& out, record::ReadMode mode) {
    std::optional<Tag> tag;
    Value* waiting = nullptr;
    bool value_seen = false;
    for (value::Member& m : members) {
        if (m.key == "kind") {
            if (tag) return record::duplicate_field("kind");
            Tag t = Tag::root;
            if (record::Status s = read_tag_word(m.value, t); !s) return s;
            tag = t;
            if (waiting != nullptr) {
                if (record::Status s = read_content(*tag, *waiting, out, mode); !s) return s;
            }
        } else if (m.key == "value") {
            if (value_seen) return record::duplicate_field("value");
            value_seen = true;
            if (tag) {
                if (record::Status s = read_content(*tag, m.value, out, mode); !s) return s;
            } else {
                waiting = &m.value;
            }
        } else {
            return record::invalid_value(record::describe(Value(m.key)), "\"kind\" or \"value\"");
        }
    }
    if (!tag) return record::missing_field("kind");
    if (!value_seen) {
        if (*tag != Tag::root) return record::missing_field("value");
        out = ParentReference::root();
    }
    return {};
}

record::Status read_array(value::Array& elements, ParentReference& out, record::ReadMode mode) {
    if (elements.size() < 2) return record::invalid_length(elements.size(), self_description);
    Tag tag = Tag::root;
    if (record::Status s = read_tag_element(elements[0], tag); !s) return s;
    if (record::Status s = read_content(tag, elements[1], out, mode); !s) return s;
    if (elements.size() > 2) return record::invalid_length(elements.size(), record::elements_in_sequence(2));
    return {};
}

record::Status read_parent(const record::TypeDesc&, Value& in, void* out, record::ReadMode mode) {
    ParentReference& parent = *static_cast<ParentReference*>(out);
    const record::ReadMode inner{mode.keep_input, false};
    if (value::Object* members = in.as_object()) return read_object(*members, parent, inner);
    if (value::Array* elements = in.as_array()) return read_array(*elements, parent, inner);
    return record::invalid_type(in, self_description);
}

Value write_parent(const record::TypeDesc&, const void* in) { return static_cast<const ParentReference*>(in)->to_value(); }

Value schema_parent(const record::TypeDesc&, vorlin_json::schema::SchemaContext& context) {
    value::Array members;
    for (std::size_t i = 0; i < tag_words.size(); ++i) {
        value::Object properties{{"kind", vorlin_json::schema::word_const_schema(tag_words[i])}};
        value::Array required{Value("kind")};
        if (i != 0) {
            const record::Kind& k = i == 1 ? record::kinds::u64::kind : record::kinds::usize::kind;
            properties.push_back("value", vorlin_json::schema::embed_schema(context, k));
            required.push_back(Value("value"));
        }
        members.push_back(value::Object{{"type", "object"},
                                        {"properties", std::move(properties)},
                                        {"required", std::move(required)},
                                        {"additionalProperties", false}});
    }
    return value::Object{{"oneOf", std::move(members)}};
}

constexpr record::TypeDesc parent_type = [] {
    record::TypeDesc t;
    t.shape = record::Shape::custom;
    t.name = "ParentReference";
    t.self_description = self_description;
    t.type_key = "vorlin_control::node_input::ParentReference";
    t.size = sizeof(ParentReference);
    t.align = alignof(ParentReference);
    t.construct = &record::construct_at<ParentReference>;
    t.destroy = &record::destroy_at<ParentReference>;
    t.read = &read_parent;
    t.write = &write_parent;
    t.schema = &schema_parent;
    return t;
}();

}  // namespace

Value ParentReference::to_value() const {
    vorlin_json::value::Object out{{"kind", std::string(tag_words[static_cast<std::size_t>(kind)])}};
    if (kind != Kind::Root) out.push_back("value", value);
    return out;
}

const record::TypeDesc& describe(std::type_identity<ParentReference>) { return parent_type; }

#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/node_input/node_inputs.def"
#include "vorlin_json/record/declare_end.inc"

Value to_value(const LocalTransform& transform) { return record::write_value(describe(std::type_identity<LocalTransform>{}), &transform); }
Value to_value(const NodeOptions& options) { return record::write_value(describe(std::type_identity<NodeOptions>{}), &options); }
Value to_value(const NewNode& node) { return record::write_value(describe(std::type_identity<NewNode>{}), &node); }

}  // namespace vorlin_control::node_input
