// The frame of tagged requests on the value and text roads, the collapse of repeated keys and the
// nesting check of values.
#include "vorlin_json/record/frame.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace vorlin_json::record {

namespace {

using value::Value;

DecodeError at(const reader::Reader& reader, std::string message) { return positioned(reader.error(std::move(message))); }

std::string missing_tag(const TaggedType& type) { return "missing field `" + std::string(type.tag_key) + "`"; }

std::string duplicate_tag(const TaggedType& type) { return "duplicate field `" + std::string(type.tag_key) + "`"; }

std::string not_identifier(const Value& found) { return "invalid type: " + describe(found) + ", expected variant identifier"; }

// The tag value: a text naming one of the variants.
Decoded<std::size_t> match_tag(const TaggedType& type, const Value& tag) {
    const std::string* name = tag.as_string();
    if (name == nullptr) return fail(not_identifier(tag));
    return type.match(*name);
}

void collapse_object(value::Object& object) {
    const std::size_t n = object.size();
    if (n < 2) return;
    std::vector<std::size_t> first(n);
    bool any = false;
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto [it, inserted] = seen.emplace(object[i].key, i);
        first[i] = it->second;
        any = any || !inserted;
    }
    if (!any) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (first[i] != i) object[first[i]].value = std::move(object[i].value);
    }
    std::vector<value::Member> kept;
    kept.reserve(seen.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (first[i] == i) kept.push_back(std::move(object[i]));
    }
    object = value::Object(std::move(kept));
}

// Takes a value apart level by level: its own destructor recurses once per level, which a value
// nested deeper than the reader allows (refused here, but built by a caller) would overflow.
void drop_flat(Value& v) {
    std::vector<Value> pending;
    pending.push_back(std::move(v));
    while (!pending.empty()) {
        Value current = std::move(pending.back());
        pending.pop_back();
        if (value::Object* object = current.as_object()) {
            for (value::Member& m : *object) {
                if (m.value.is_object() || m.value.is_array()) pending.push_back(std::move(m.value));
            }
        } else if (value::Array* array = current.as_array()) {
            for (Value& e : *array) {
                if (e.is_object() || e.is_array()) pending.push_back(std::move(e));
            }
        }
    }
}

}  // namespace

DecodeError positioned(const reader::ParseError& error) { return DecodeError{error.message, error.line, error.column}; }

Decoded<Tagged> read_tagged(Value request, const TaggedType& type, const Road& road) {
    if (nests_too_deep(request)) {
        drop_flat(request);
        return fail("recursion limit exceeded");
    }
    if (road.repeats == Repeats::collapse) collapse_repeated_keys(request);
    Tagged out;
    if (value::Object* members = request.as_object()) {
        std::optional<std::size_t> tag_at;
        for (std::size_t i = 0; i < members->size(); ++i) {
            const value::Member& m = (*members)[i];
            if (m.key != type.tag_key) continue;
            if (tag_at) return fail(duplicate_tag(type));
            Decoded<std::size_t> variant = match_tag(type, m.value);
            if (!variant) return std::unexpected(std::move(variant.error()));
            out.variant = *variant;
            tag_at = i;
        }
        if (!tag_at) return fail(missing_tag(type));
        // The body is the object itself without its tag: nothing else is moved.
        members->remove(type.tag_key);
        out.body.value = std::move(request);
        return out;
    }
    if (value::Array* elements = request.as_array()) {
        if (elements->empty()) return fail(missing_tag(type));
        Decoded<std::size_t> variant = match_tag(type, elements->front());
        if (!variant) return std::unexpected(std::move(variant.error()));
        out.variant = *variant;
        out.body.value = std::move(request);
        out.body.first_element = 1;
        return out;
    }
    return invalid_type(request, type.self_description);
}

Decoded<Tagged> read_tagged_text(reader::Reader& reader, const TaggedType& type, const Road&) {
    Tagged out;
    const std::optional<char> first = reader.peek();
    if (first == '{') {
        if (auto r = reader.begin_object(); !r) return std::unexpected(positioned(r.error()));
        value::Object body;
        body.reserve(16);  // most requests have fewer members: no regrowth while reading them
        bool tagged = false;
        while (true) {
            reader::ParseResult<std::optional<std::string>> key = reader.next_key();
            if (!key) return std::unexpected(positioned(key.error()));
            if (!*key) break;
            if (**key == type.tag_key) {
                if (tagged) return std::unexpected(at(reader, duplicate_tag(type)));
                reader::ParseResult<Value> tag = reader.read_value();
                if (!tag) return std::unexpected(positioned(tag.error()));
                Decoded<std::size_t> variant = match_tag(type, *tag);
                if (!variant) return std::unexpected(at(reader, std::move(variant.error().message)));
                out.variant = *variant;
                tagged = true;
                continue;
            }
            reader::ParseResult<Value> v = reader.read_value();
            if (!v) return std::unexpected(positioned(v.error()));
            body.push_back(std::move(**key), std::move(*v));
        }
        if (!tagged) return std::unexpected(at(reader, missing_tag(type)));
        out.body.value = std::move(body);
        return out;
    }
    if (first == '[') {
        if (auto r = reader.begin_array(); !r) return std::unexpected(positioned(r.error()));
        reader::ParseResult<bool> more = reader.next_element();
        if (!more) return std::unexpected(positioned(more.error()));
        if (!*more) return std::unexpected(at(reader, missing_tag(type)));
        reader::ParseResult<Value> tag = reader.read_value();
        if (!tag) return std::unexpected(positioned(tag.error()));
        Decoded<std::size_t> variant = match_tag(type, *tag);
        if (!variant) return std::unexpected(at(reader, std::move(variant.error().message)));
        out.variant = *variant;
        value::Array body;
        while (true) {
            more = reader.next_element();
            if (!more) return std::unexpected(positioned(more.error()));
            if (!*more) break;
            reader::ParseResult<Value> v = reader.read_value();
            if (!v) return std::unexpected(positioned(v.error()));
            body.push_back(std::move(*v));
        }
        out.body.value = std::move(body);
        return out;
    }
    reader::ParseResult<Value> v = reader.read_value();
    if (!v) return std::unexpected(positioned(v.error()));
    return std::unexpected(at(reader, invalid_type(*v, type.self_description).error().message));
}

Status finish_text(reader::Reader& reader) {
    if (auto r = reader.finish(); !r) return std::unexpected(positioned(r.error()));
    return {};
}

void collapse_repeated_keys(Value& v) {
    std::vector<Value*> pending{&v};
    while (!pending.empty()) {
        Value* current = pending.back();
        pending.pop_back();
        if (value::Object* object = current->as_object()) {
            collapse_object(*object);
            for (value::Member& m : *object) {
                if (m.value.is_object() || m.value.is_array()) pending.push_back(&m.value);
            }
        } else if (value::Array* array = current->as_array()) {
            for (Value& e : *array) {
                if (e.is_object() || e.is_array()) pending.push_back(&e);
            }
        }
    }
}

bool nests_too_deep(const Value& v, std::size_t limit) {
    std::vector<std::pair<const Value*, std::size_t>> pending{{&v, 1}};
    while (!pending.empty()) {
        auto [current, depth] = pending.back();
        pending.pop_back();
        auto visit = [&](const Value& child) {
            if (child.is_object() || child.is_array()) pending.emplace_back(&child, depth + 1);
        };
        if (const value::Object* object = current->as_object()) {
            if (depth >= limit) return true;
            for (const value::Member& m : *object) visit(m.value);
        } else if (const value::Array* array = current->as_array()) {
            if (depth >= limit) return true;
            for (const Value& e : *array) visit(e);
        }
    }
    return false;
}

}  // namespace vorlin_json::record
