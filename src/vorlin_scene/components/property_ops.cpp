// Property checks, owners, bound-layer lookups, bindings and natural values.
#include "vorlin_scene/components/property_ops.hpp"

#include <cmath>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/components/ops.hpp"
#include "vorlin_scene/components/queries.hpp"

namespace vorlin_scene::components::property_ops {

using ops::ComponentError;
using ops::refuse;
using Kind = ComponentError::Kind;
using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;

namespace {

ComponentResult<void> written(const scene::NodeSpec& spec, scene::Scene& page) {
    auto node = scene::Node::create(spec);
    if (!node) return refuse(node.error());
    if (auto set = page.set_node(*node); !set) return refuse(set.error());
    return {};
}

ComponentResult<void> apply_text(scene::Scene& page, NodeId layer, const std::string& content,
                                 const scene::TextFitter& fitter) {
    const auto text = page.node_text(layer);
    if (!text || text->content == content) return {};
    auto changed = properties::retext(*text, content);
    if (!changed) return refuse(Kind::ValueKindMismatch);
    if (auto replaced = scene::replace_text(page, layer, std::move(*changed), std::nullopt, fitter); !replaced)
        return refuse(replaced.error());
    return {};
}

ComponentResult<void> apply_visibility(scene::Scene& page, NodeId layer, bool visible) {
    const scene::Node* node = page.find(layer);
    if (node == nullptr) return refuse(Error(ErrorKind::MissingId));
    if (node->properties().hidden == !visible) return {};
    scene::NodeSpec spec = node->spec();
    spec.properties.hidden = !visible;
    return written(spec, page);
}

// The checks on the ancestors of an instance (or of a nested instance) that is to show `target`.
ComponentResult<void> check_ancestors(const Sources& sources, const Components& components,
                                      const ComponentIndex& index, NodeId layer, NodeId target, bool nested) {
    const scene::Node* node = sources.find(layer);
    auto up = node != nullptr ? node->parent() : scene::OptionalNodeId{};
    bool direct = true;
    for (; up; direct = false) {
        const scene::Node* ancestor = sources.find(*up);
        if (ancestor == nullptr) {
            if (nested) break;
            return refuse(Error(ErrorKind::MissingId));
        }
        if (!nested) {
            if (direct && components.is_set(*up)) return refuse(Kind::OnlyVariantsInSet);
            if (index.owns(*up)) return refuse(Kind::InsideInstance);
        }
        if (components.is_main(*up) && reaches(components, sources, target, *up)) return refuse(Kind::SelfInstance);
        up = ancestor->parent();
    }
    return {};
}

ComponentResult<void> apply_swap(const Sources& sources, Components& components, NodeId layer, NodeId target) {
    if (const Instance* own = components.instance(layer); own != nullptr && own->main == target) return {};
    if (!components.is_main(target) || sources.find(target) == nullptr) return refuse(Kind::NotMainComponent);
    const auto index = components.index();
    const auto role = layer_role(components, *index, sources, layer);
    const auto* root = role ? std::get_if<LayerRole::InstanceRoot>(&role->value) : nullptr;
    const auto* nested = role ? std::get_if<LayerRole::NestedInstance>(&role->value) : nullptr;
    if (root == nullptr && nested == nullptr) return refuse(Kind::NotInstance);
    if (auto checked = check_ancestors(sources, components, *index, layer, target, nested != nullptr); !checked)
        return checked;

    if (root != nullptr) {
        const Instance* record = components.instance(layer);
        if (record == nullptr) return refuse(Kind::NotInstance);
        Instance copy = *record;
        const NodeId old_main = copy.main;
        ops::remap_node(sources, copy, layer, target);
        copy.layers.erase(old_main);
        copy.layers.insert_or_assign(target, layer);
        if (auto moved = copy.overrides.extract(old_main)) copy.overrides.insert_or_assign(target, std::move(moved.mapped()));
        if (properties::property_holder(components, sources, old_main) !=
            properties::property_holder(components, sources, target))
            copy.values.clear();
        copy.main = target;
        components.insert_instance(layer, std::move(copy));
        return {};
    }

    const Instance* outer = components.instance(nested->owner);
    if (outer == nullptr) return refuse(Kind::NotInstance);
    // What the nested layer shows without the outer instance's swap there.
    Components scratch = components;
    if (Instance* unswapped = scratch.instance_mut(nested->owner)) unswapped->swaps.erase(nested->source);
    const auto natural = source_layer(scratch, *scratch.index(), layer, 0);
    Instance copy = *outer;
    const bool unswap = natural == target;
    if (unswap)
        copy.swaps.erase(nested->source);
    else
        copy.swaps.insert_or_assign(nested->source, target);
    if (properties::property_holder(components, sources, nested->main) !=
        properties::property_holder(components, sources, target))
        copy.nested_values.erase(nested->source);
    ops::remap_node(sources, copy, layer, unswap ? nested->source : target);
    components.insert_instance(nested->owner, std::move(copy));
    return {};
}

}  // namespace

ComponentResult<void> apply_to_layer(scene::Scene& page, const Sources& sources, Components& components, NodeId layer,
                                     std::uint8_t field, const PropertyValue& value, const scene::TextFitter& fitter) {
    if (&sources.scene() != &page) vorlin_foundation::fatal("property values are written to the scene the sources read");
    if (field > 2 || static_cast<int>(value.kind()) != field) return refuse(Kind::ValueKindMismatch);
    if (const std::string* text = value.as_text()) return apply_text(page, layer, *text, fitter);
    if (const bool* visible = value.as_boolean()) return apply_visibility(page, layer, *visible);
    return apply_swap(sources, components, layer, *value.as_swap());
}

ComponentResult<void> write_override(scene::Scene& page, NodeId layer, const Override& part) {
    const scene::Node* node = page.find(layer);
    if (node == nullptr) return refuse(Error(ErrorKind::MissingId));
    scene::NodeSpec spec = node->spec();
    const bool is_text = node->kind().is_text();
    if (part.color) spec.color = *part.color;
    if (part.stroke) {
        const auto tag = node->kind().tag();
        using Tag = scene::NodeKind::Tag;
        if (tag == Tag::Rectangle || tag == Tag::Frame || tag == Tag::Ellipse || tag == Tag::Path)
            spec.properties.style.stroke = *part.stroke;
    }
    if (part.hidden) spec.properties.hidden = *part.hidden;
    if (part.paint) {
        if (!*part.paint)
            spec.properties.paint.reset();
        else if (page.paints().contains(**part.paint))
            spec.properties.paint = **part.paint;
    }
    if (part.size) {
        const double w = part.size->width;
        const double h = part.size->height;
        const double left = spec.local_bounds.min_x;
        const double top = spec.local_bounds.min_y;
        constexpr double limit = vorlin_foundation::geometry::coordinate_limit;
        if (!std::isfinite(w) || !std::isfinite(h)) return refuse(Error(ErrorKind::NonFinite));
        if (w < 0 || h < 0) return refuse(Error(ErrorKind::InvalidRect));
        if (!std::isfinite(left) || !std::isfinite(top)) return refuse(Error(ErrorKind::NonFinite));
        if (std::abs(left) > limit || std::abs(top) > limit) return refuse(Error(ErrorKind::CoordinateRange));
        const double right = left + w;
        const double bottom = top + h;
        if (!std::isfinite(right) || !std::isfinite(bottom)) return refuse(Error(ErrorKind::NonFinite));
        if (std::abs(right) > limit || std::abs(bottom) > limit) return refuse(Error(ErrorKind::CoordinateRange));
        spec.local_bounds.max_x = right;
        spec.local_bounds.max_y = bottom;
    }
    if (auto done = written(spec, page); !done) return done;
    if (part.text && part.text->text && is_text) {
        if (auto replaced = scene::replace_text(page, layer, *part.text->text,
                                                scene::BoxSize{part.text->box.width, part.text->box.height});
            !replaced)
            return refuse(replaced.error());
    }
    return {};
}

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
