// State bindings: reader, writer and the variant of a view.
#include "vorlin_behavior/binding.hpp"

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_behavior::binding {

namespace utf8 = vorlin_foundation::utf8;

using json::Json;

namespace {

// An object of texts: strings as written, booleans and numbers as their compact JSON text. The
// label of messages is `label` followed by `name`, joined only for a message.
Result<TextPairs> read_text_map(const Json& value, std::string_view label, std::string_view name = {}) {
    const auto* members = value.as_object();
    if (members == nullptr) return invalid(fmt::format("{}{} must be an object", label, name));
    TextPairs out;
    for (const auto& [key, v] : *members) {
        if (v.is_string()) {
            out.emplace_back(key, *v.as_string());
        } else if (v.is_bool() || v.is_number()) {
            out.emplace_back(key, v.compact());
        } else {
            return invalid(fmt::format("{}{}.{} must be text", label, name, key));
        }
    }
    return out;
}

Json text_map(const TextPairs& pairs) {
    Json out = Json::object();
    for (const auto& [k, v] : pairs) out.as_object()->emplace_back(k, Json(v));
    return out;
}

Result<ViewBinding> read_view(const std::string& view, const Json& value, const std::string& property) {
    ViewBinding out;
    if (value.is_string()) {
        out.variant.emplace_back(property, *value.as_string());
        return out;
    }
    if (!value.is_object()) return invalid(fmt::format("views.{} must be a value or an object", view));
    for (const auto& [key, member] : *value.as_object()) {
        if (key == "component") {
            if (member.is_string() && !text::is_blank(*member.as_string())) {
                out.component = std::string(utf8::trim(*member.as_string()));
            }
        } else if (key == "instances") {
            const auto* instances = member.as_object();
            if (instances == nullptr) return invalid(fmt::format("views.{}.instances must be an object", view));
            const std::string label = fmt::format("views.{}.instances.", view);
            for (const auto& [instance, spec] : *instances) {
                auto read = read_text_map(spec, label, instance);
                if (!read) return std::unexpected(read.error());
                out.instances.emplace_back(instance, std::move(*read));
            }
        } else if (key == "variant") {
            auto read = read_text_map(member, fmt::format("views.{}.variant", view));
            if (!read) return std::unexpected(read.error());
            out.variant = std::move(*read);
        } else if (key == "text") {
            auto read = read_text_map(member, fmt::format("views.{}.text", view));
            if (!read) return std::unexpected(read.error());
            out.text = std::move(*read);
        }
    }
    return out;
}

}  // namespace

Result<StateBinding> StateBinding::from_json(const Json& value) {
    static const char* const needs_component = "a binding needs a component name";
    if (!value.is_object()) return invalid(needs_component);
    const Json* component = value.get("component");
    if (component == nullptr || !component->is_string() || text::is_blank(*component->as_string())) {
        return invalid(needs_component);
    }
    StateBinding b;
    b.component = std::string(utf8::trim(*component->as_string()));

    if (const Json* property = value.get("property")) {
        if (!property->is_string() || text::is_blank(*property->as_string())) return invalid("binding.property must be a name");
        b.property = std::string(utf8::trim(*property->as_string()));
    }
    if (const Json* views = value.get("views")) {
        const auto* members = views->as_object();
        if (members == nullptr) return invalid("binding.views must be an object");
        for (const auto& [view, spec] : *members) {
            auto read = read_view(view, spec, b.property);
            if (!read) return std::unexpected(read.error());
            b.views.emplace_back(view, std::move(*read));
        }
    }
    const std::pair<const char*, TextPairs*> maps[] = {{"targets", &b.targets}, {"keys", &b.keys}, {"parts", &b.parts}};
    for (const auto& [key, field] : maps) {
        if (const Json* member = value.get(key)) {
            auto read = read_text_map(*member, fmt::format("binding.{}", key));
            if (!read) return std::unexpected(read.error());
            *field = std::move(*read);
        }
    }
    if (const Json* transitions = value.get("transitions")) {
        const auto* members = transitions->as_object();
        if (members == nullptr) return invalid("binding.transitions must be an object");
        transition::Transition base;  // built-in defaults
        if (const Json* fallback = transitions->get("default")) {
            auto read = transition::Transition::from_json(*fallback, transition::Transition{}, "transitions.default");
            if (!read) return std::unexpected(read.error());
            base = *read;
        }
        for (const auto& [name, spec] : *members) {
            const transition::Transition start = name == "default" ? transition::Transition{} : base;
            auto read = transition::Transition::from_json(spec, start, fmt::format("transitions.{}", name));
            if (!read) return std::unexpected(read.error());
            b.transitions.emplace_back(name, *read);
        }
    }
    if (const Json* typing = value.get("typing")) {
        const auto* members = typing->as_object();
        if (members == nullptr) return invalid("binding.typing must be an object");
        for (const auto& [event, spec] : *members) {
            const Json* layer = spec.get("layer");
            const Json* text_value = spec.get("text");
            if (layer == nullptr || text_value == nullptr || !layer->is_string() || !text_value->is_string()) {
                return invalid(fmt::format("typing.{} needs a layer and a text", event));
            }
            b.typing.emplace_back(event, Typing{*layer->as_string(), *text_value->as_string()});
        }
    }
    return b;
}

Json StateBinding::to_json() const {
    Json out = Json::object({{"component", Json(component)}, {"property", Json(property)}});
    if (!views.empty()) {
        Json views_json = Json::object();
        for (const auto& [name, view] : views) {
            Json v = Json::object();
            if (view.component) v.set("component", Json(*view.component));
            if (!view.instances.empty()) {
                Json instances = Json::object();
                for (const auto& [instance, pairs] : view.instances) instances.as_object()->emplace_back(instance, text_map(pairs));
                v.set("instances", std::move(instances));
            }
            if (!view.variant.empty()) v.set("variant", text_map(view.variant));
            if (!view.text.empty()) v.set("text", text_map(view.text));
            views_json.as_object()->emplace_back(name, std::move(v));
        }
        out.set("views", std::move(views_json));
    }
    if (!targets.empty()) out.set("targets", text_map(targets));
    if (!typing.empty()) {
        Json typing_json = Json::object();
        for (const auto& [event, t] : typing) {
            typing_json.as_object()->emplace_back(event, Json::object({{"layer", Json(t.layer)}, {"text", Json(t.text)}}));
        }
        out.set("typing", std::move(typing_json));
    }
    if (!keys.empty()) out.set("keys", text_map(keys));
    if (!parts.empty()) out.set("parts", text_map(parts));
    if (!transitions.empty()) {
        Json transitions_json = Json::object();
        for (const auto& [name, t] : transitions) transitions_json.as_object()->emplace_back(name, t.to_json());
        out.set("transitions", std::move(transitions_json));
    }
    return out;
}

TextPairs StateBinding::variant(std::string_view view) const {
    for (const auto& [name, binding] : views) {
        if (name == view) {
            if (!binding.variant.empty()) return binding.variant;
            break;
        }
    }
    return TextPairs{{property, std::string(view)}};
}

}  // namespace vorlin_behavior::binding
