// Building the exported token document: groups along "/" names, tokens with their per-mode values,
// colour and dimension objects, and the styles group.
#include "vorlin_variables/tokens.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <variant>
#include <vector>

#include <fmt/core.h>

namespace vorlin_variables::tokens {

namespace {

using model::Alias;
using model::EffectStyle;
using model::LetterSpacing;
using model::LineHeight;
using model::ModeValue;
using model::PaintStyle;
using model::TextStyle;
using model::Value;
using model::ValueType;

double round4(double x) { return std::round(x * 10000.0) / 10000.0; }

Json color_object(model::Color color) {
    const unsigned r = color & 0xFF;
    const unsigned g = (color >> 8) & 0xFF;
    const unsigned b = (color >> 16) & 0xFF;
    const unsigned a = color >> 24;
    return Json::Object{
        {"colorSpace", "srgb"},
        {"components", Json::Array{round4(r / 255.0), round4(g / 255.0), round4(b / 255.0)}},
        {"alpha", round4(a / 255.0)},
        {"hex", fmt::format("#{:02x}{:02x}{:02x}", r, g, b)},
    };
}

Json dimension(double value) { return Json::Object{{"value", value}, {"unit", "px"}}; }

Json own_extension(Json data) { return Json::Object{{std::string(extension_key), std::move(data)}}; }

Json mode_value(const store::Variables& store, const ModeValue& value) {
    if (const auto* alias = std::get_if<Alias>(&value)) return reference(store, alias->target).value_or("{}");
    const Value& literal = std::get<Value>(value);
    switch (literal.kind()) {
        case ValueType::Color: return color_object(*literal.if_color());
        case ValueType::Number: return *literal.if_number();
        case ValueType::String: return *literal.if_string();
        case ValueType::Boolean: return *literal.if_boolean();
    }
    return Json();
}

// The document under construction: objects that export creates, found by key through an index so that
// wide groups cost linear time, and leaf members (whole values) set in place. Keys keep the order of
// their first appearance, and setting a member replaces its value where it stands.
class Builder {
public:
    using NodeId = std::size_t;
    static constexpr NodeId root = 0;

    Builder() : nodes_(1) {}

    // The object under `key`, appended when missing; none when a leaf value is there already.
    std::optional<NodeId> child(NodeId parent, const std::string& key) {
        if (auto found = nodes_[parent].position.find(key); found != nodes_[parent].position.end()) {
            const Slot& slot = nodes_[parent].members[found->second].second;
            if (const auto* node = std::get_if<NodeId>(&slot)) return *node;
            return std::nullopt;
        }
        const NodeId created = nodes_.size();
        nodes_.emplace_back();
        append(parent, key, created);
        return created;
    }

    // The object a "/" name leads to from `parent`, creating groups on the way; none when a piece meets
    // a leaf member.
    std::optional<NodeId> walk(NodeId parent, std::string_view name) {
        std::optional<NodeId> at = parent;
        std::size_t start = 0;
        while (at) {
            const std::size_t slash = name.find('/', start);
            at = child(*at, std::string(name.substr(start, slash == std::string_view::npos ? slash : slash - start)));
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        return at;
    }

    void set(NodeId parent, const std::string& key, Json value) {
        Node& node = nodes_[parent];
        if (auto found = node.position.find(key); found != node.position.end()) {
            node.members[found->second].second = std::move(value);
            return;
        }
        append(parent, key, std::move(value));
    }

    Json take(NodeId id = root) {
        Json::Object members;
        members.reserve(nodes_[id].members.size());
        for (auto& [key, slot] : nodes_[id].members) {
            if (auto* node = std::get_if<NodeId>(&slot)) {
                members.emplace_back(key, take(*node));
            } else {
                members.emplace_back(key, std::move(std::get<Json>(slot)));
            }
        }
        return Json(std::move(members));
    }

private:
    using Slot = std::variant<NodeId, Json>;
    struct Node {
        std::vector<std::pair<std::string, Slot>> members;
        std::unordered_map<std::string, std::size_t> position;
    };

    void append(NodeId parent, const std::string& key, Slot slot) {
        Node& node = nodes_[parent];
        node.position.emplace(key, node.members.size());
        node.members.emplace_back(key, std::move(slot));
    }

    std::vector<Node> nodes_;
};

void write_style(Builder& out, Builder::NodeId token, const store::Variables& store, const model::Style& style) {
    if (const auto* paint = std::get_if<PaintStyle>(&style.value)) {
        out.set(token, "$type", "color");
        std::optional<std::string> followed = paint->variable ? reference(store, *paint->variable) : std::nullopt;
        out.set(token, "$value", followed ? Json(*followed) : color_object(paint->color));
    } else if (const auto* text = std::get_if<TextStyle>(&style.value)) {
        out.set(token, "$type", "typography");
        Json::Object value{
            {"fontFamily", text->font_family},
            {"fontWeight", static_cast<double>(text->font_weight)},
            {"fontSize", dimension(text->font_size)},
        };
        if (text->line_height.kind == LineHeight::Kind::Percent) {
            value.emplace_back("lineHeight", round4(text->line_height.value / 100.0));
        } else if (text->line_height.kind == LineHeight::Kind::Pixels) {
            value.emplace_back("lineHeight", round4(text->line_height.value / text->font_size));
        }
        const double spacing = text->letter_spacing.kind == LetterSpacing::Kind::Pixels
                                   ? text->letter_spacing.value
                                   : text->font_size * text->letter_spacing.value / 100.0;
        value.emplace_back("letterSpacing", dimension(round4(spacing)));
        out.set(token, "$value", Json(std::move(value)));
        if (text->line_height.is_auto()) out.set(token, "$extensions", own_extension(Json::Object{{"lineHeight", "auto"}}));
    } else {
        const auto& effect = std::get<EffectStyle>(style.value);
        if (effect.shadow) {
            out.set(token, "$type", "shadow");
            const auto& s = *effect.shadow;
            out.set(token, "$value",
                    Json::Object{
                        {"color", color_object(s.color)},
                        {"offsetX", dimension(static_cast<double>(s.x))},
                        {"offsetY", dimension(static_cast<double>(s.y))},
                        {"blur", dimension(static_cast<double>(s.blur))},
                        {"spread", dimension(static_cast<double>(s.spread))},
                    });
        }
        if (effect.layer_blur) {
            out.set(token, "$extensions",
                    own_extension(Json::Object{{"layerBlur", dimension(static_cast<double>(*effect.layer_blur))}}));
        }
    }
}

}  // namespace

std::optional<std::string> reference(const store::Variables& store, model::Id id) {
    const model::Variable* variable = store.variable(id);
    if (!variable) return std::nullopt;
    const model::Collection* owner = store.collection(variable->collection);
    if (!owner) return std::nullopt;
    std::string text = "{" + owner->name + ".";
    for (char c : variable->name) text += c == '/' ? '.' : c;
    text += '}';
    return text;
}

Json export_tokens(const store::Variables& store, std::optional<std::string_view> mode) {
    Builder out;
    // Each collection's variables in the order of `variables_in`, gathered in one walk.
    std::unordered_map<model::Id, std::vector<std::pair<model::Id, const model::Variable*>>> members;
    for (const auto& [id, variable] : store.variables()) members[variable.collection].emplace_back(id, &variable);
    for (auto& [collection, list] : members) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second->name < b.second->name; });
    }
    std::vector<std::string_view> collection_names;
    for (const auto& [id, collection] : store.collections()) {
        collection_names.push_back(collection.name);
        const model::Mode* exported = &collection.modes.front();
        if (mode) {
            for (const auto& m : collection.modes) {
                if (m.name == *mode) {
                    exported = &m;
                    break;
                }
            }
        }
        auto group = out.child(Builder::root, collection.name);
        if (!group) continue;
        Json::Array names;
        for (const auto& m : collection.modes) names.push_back(m.name);
        if (auto extensions = out.child(*group, "$extensions")) {
            out.set(*extensions, std::string(extension_key),
                    Json::Object{{"modes", std::move(names)}, {"exportedMode", exported->name}});
        }
        for (const auto& [variable_id, variable] : members[id]) {
            auto token = out.walk(*group, variable->name);
            if (!token) continue;
            out.set(*token, "$type", std::string(model::type_name(variable->type)));
            out.set(*token, "$value", mode_value(store, variable->values.at(exported->id)));
            Json::Object per_mode;
            for (const auto& m : collection.modes) per_mode.emplace_back(m.name, mode_value(store, variable->values.at(m.id)));
            out.set(*token, "$extensions", own_extension(Json::Object{{"modes", Json(std::move(per_mode))}}));
        }
    }
    if (!store.styles().empty()) {
        std::string name = "Styles";
        auto taken = [&](std::string_view candidate) {
            return std::find(collection_names.begin(), collection_names.end(), candidate) != collection_names.end();
        };
        for (unsigned n = 2; taken(name); ++n) name = fmt::format("Styles ({})", n);
        if (auto group = out.child(Builder::root, name)) {
            for (const auto& [id, style] : store.styles()) {
                if (auto token = out.walk(*group, style.name)) write_style(out, *token, store, style);
            }
        }
    }
    return out.take();
}

}  // namespace vorlin_variables::tokens
