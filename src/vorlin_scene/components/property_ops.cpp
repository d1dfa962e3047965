// Property checks, owners, bound-layer lookups, bindings and natural values.
#include "vorlin_scene/components/property_ops.hpp"

#include "vorlin_scene/components/queries.hpp"

namespace vorlin_scene::components::property_ops {

using ops::ComponentError;
using ops::refuse;
using Kind = ComponentError::Kind;

ComponentResult<void> check_value(const Sources& sources, const Components& components, const PropertyValue& value) {
    if (const std::string* text = value.as_text()) {
        if (text->size() > max_text_value_bytes)
            return refuse(vorlin_foundation::Error(vorlin_foundation::ErrorKind::Capacity));
        return {};
    }
    if (const auto component = value.as_swap()) {
        if (!components.is_main(*component) || sources.find(*component) == nullptr) return refuse(Kind::NotMainComponent);
    }
    return {};
}

ComponentResult<NodeId> owner_of(const Sources& sources, const Components& components, NodeId layer) {
    if (components.is_set(layer)) return layer;
    if (!components.is_main(layer)) return refuse(Kind::NotMainComponent);
    return properties::property_holder(components, sources, layer);
}

std::vector<NodeId> mains_of(const Sources& sources, const Components& components, NodeId layer) {
    if (components.is_set(layer)) return set_variants(components, sources, layer);
    return {layer};
}

ComponentResult<NodeId> main_of_layer(const Sources& sources, const Components& components, NodeId layer) {
    const auto index = components.index();
    if (index->owns(layer) && components.instance(layer) == nullptr) return refuse(Kind::InsideInstance);
    const scene::Node* node = sources.find(layer);
    auto up = node != nullptr ? node->parent() : scene::OptionalNodeId{};
    while (up) {
        if (components.is_main(*up)) return *up;
        if (index->owns(*up)) return refuse(Kind::InsideInstance);
        const scene::Node* parent = sources.find(*up);
        if (parent == nullptr) break;
        up = parent->parent();
    }
    return refuse(Kind::NotInMainComponent);
}

void store_binding(Components& components, NodeId layer, Binding binding) {
    if (binding.is_empty()) {
        if (components.binding(layer) != nullptr) components.bindings_mut().erase(layer);
        return;
    }
    components.bindings_mut().insert_or_assign(layer, std::move(binding));
}

std::optional<PropertyValue> natural_value(const Sources& sources, const Components& components,
                                           const Instance& instance, const BoundEntries& entries,
                                           std::optional<NodeId> nested, PropertyId key, NodeId main) {
    const auto index = components.index();
    for (const auto& [at, bound] : entries) {
        if (bound.property != key) continue;
        const bool names_nested = bound.source == properties::Bound::Source::Nested;
        if (names_nested != nested.has_value() || (names_nested && bound.layer != *nested)) continue;
        const auto [layer, field] = at;
        if (field == 2) {
            if (const auto swap = instance.swaps.find(layer); swap != instance.swaps.end())
                return PropertyValue::swap(swap->second);
            if (const auto shown = source_layer(components, *index, layer, 0)) return PropertyValue::swap(*shown);
            continue;
        }
        if (auto value = components.field_value(sources, layer, field)) return value;
    }
    const Definitions& definitions = properties::definitions_of(components, sources, main);
    const PropertyDefinition* definition = nullptr;
    for (const PropertyDefinition& d : definitions) {
        if (d.id == key) {
            definition = &d;
            break;
        }
    }
    if (definition == nullptr) return std::nullopt;
    for (const NodeId layer : subtree(sources, main)) {
        const Binding* binding = components.binding(layer);
        if (binding == nullptr) continue;
        for (int field = 0; field < 3; ++field) {
            if (binding->field(field) != key) continue;
            auto value = components.field_value(sources, layer, field);
            if (value && value->kind() == definition->kind()) return value;
        }
    }
    return definition->default_value;
}

}  // namespace vorlin_scene::components::property_ops
