// The mirror baseline and its incremental retake.
#include "vorlin_scene/components/overrides.hpp"

#include <bit>
#include <cmath>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/queries.hpp"

namespace vorlin_scene::components::overrides {

std::map<NodeId, scene::Node> baseline(const scene::Scene& scene, const Components& components) {
    std::map<NodeId, scene::Node> nodes;
    for (const auto& [id, record] : components.instances()) {
        for (const auto& [main_layer, layer] : record->layers) {
            if (const scene::Node* node = scene.find(layer)) nodes.try_emplace(layer, *node);
        }
    }
    return nodes;
}

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::Result;

constexpr double size_tolerance = 1e-9;

double width(const scene::Node& n) { return n.local_bounds().max_x - n.local_bounds().min_x; }
double height(const scene::Node& n) { return n.local_bounds().max_y - n.local_bounds().min_y; }

bool near(double a, double b) { return std::abs(a - b) <= size_tolerance; }

bool same_stroke(const std::optional<Stroke>& a, const std::optional<Stroke>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->align == b->align && std::bit_cast<std::uint32_t>(a->weight) == std::bit_cast<std::uint32_t>(b->weight) &&
           a->color == b->color;
}

bool resized(const scene::Node& current, const scene::Node& snapshot) {
    return width(current) != width(snapshot) || height(current) != height(snapshot);
}

vorlin_foundation::Error text_error(const vorlin_text::error::TextError& e) {
    return e.kind() == vorlin_text::error::TextErrorKind::ContentTooLong ? ErrorKind::Capacity
                                                                         : ErrorKind::InvalidDocument;
}

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, typename Map::key_type key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool touched(const scene::Scene& scene, const Instance& instance, const std::map<NodeId, scene::Node>& baseline) {
    for (const auto& [main_layer, layer] : instance.layers) {
        const scene::Node* current = scene.find(layer);
        const scene::Node* snapshot = find_in(baseline, layer);
        if (current == nullptr || snapshot == nullptr) continue;
        if (!(*current == *snapshot)) return true;
    }
    return false;
}

Result<void> detect(const Sources& sources, Instance& instance, const properties::BoundFields& bindings,
                    const std::map<NodeId, scene::Node>& baseline) {
    const scene::Scene& scene = sources.scene();
    const scene::Node* main_root = sources.find(instance.main);
    if (main_root == nullptr) return {};
    const double scale = effective_scale(instance.scale);

    bool root_resized = false;
    if (const NodeId* root = find_in(instance.layers, instance.main)) {
        const scene::Node* current = scene.find(*root);
        const scene::Node* snapshot = find_in(baseline, *root);
        root_resized = current != nullptr && snapshot != nullptr && !current->properties().flow &&
                       resized(*current, *snapshot);
    }

    for (const auto& [main_layer, layer] : instance.layers) {
        const scene::Node* current = scene.find(layer);
        const scene::Node* snapshot = find_in(baseline, layer);
        if (current == nullptr || snapshot == nullptr || *current == *snapshot) continue;
        const bool is_root = main_layer == instance.main;
        NodeId natural_id = main_layer;
        if (!is_root) {
            if (const NodeId* source = find_in(bindings.swaps, main_layer)) natural_id = *source;
        }
        const scene::Node* natural = sources.find(natural_id);
        if (natural == nullptr) continue;

        Override part;
        if (auto stored = instance.overrides.extract(main_layer)) part = std::move(stored.mapped());
        const node::NodeProperties& now = current->properties();
        const node::NodeProperties& before = snapshot->properties();
        const node::NodeProperties& plain = natural->properties();

        if (is_root) {
            if (resized(*current, *snapshot)) {
                if (near(width(*current), width(*natural) * scale) && near(height(*current), height(*natural) * scale))
                    instance.size.reset();
                else
                    instance.size = Size{width(*current), height(*current)};
            }
        } else if (!current->kind().is_text() && now.flow_item.sizing.width == vorlin_layout::auto_layout::Sizing::Fixed &&
                   now.flow_item.sizing.height == vorlin_layout::auto_layout::Sizing::Fixed && !root_resized &&
                   resized(*current, *snapshot)) {
            const double w = width(*current) / scale;
            const double h = height(*current) / scale;
            if (near(w, width(*natural)) && near(h, height(*natural)))
                part.size.reset();
            else
                part.size = Size{w, h};
        }

        if (current->color() != snapshot->color()) {
            if (current->color() == natural->color())
                part.color.reset();
            else
                part.color = current->color();
        }

        if (!same_stroke(now.style.stroke, before.style.stroke)) {
            const auto& stroke = now.style.stroke;
            const auto& natural_stroke = plain.style.stroke;
            if (!stroke) {
                if (natural_stroke)
                    part.stroke = std::optional<Stroke>{};
                else
                    part.stroke.reset();
            } else {
                Stroke unscaled = *stroke;
                unscaled.weight = static_cast<float>(stroke->weight / scale);
                if (same_stroke(unscaled, natural_stroke))
                    part.stroke.reset();
                else
                    part.stroke = std::optional<Stroke>{unscaled};
            }
        }

        if (now.paint != before.paint) {
            const auto record = now.paint ? scene.paint(*now.paint) : nullptr;
            const auto natural_record = sources.node_paint(natural_id);
            if (record) {
                if (natural_record && *record == *natural_record)
                    part.paint.reset();
                else
                    part.paint = std::optional<PaintId>{*now.paint};
            } else if (natural_record) {
                part.paint = std::optional<PaintId>{};
            } else {
                part.paint.reset();
            }
        }

        if (!(now.image == before.image)) {
            if (now.image == plain.image)
                part.image.reset();
            else
                part.image = now.image.to_optional();
        }

        if (now.hidden != before.hidden) {
            if (const auto* bound = find_in(bindings.fields, std::pair<NodeId, int>{main_layer, 1})) {
                part.hidden.reset();
                std::optional<PropertyValue> value;
                if (now.hidden != plain.hidden) value = PropertyValue::boolean(!now.hidden);
                set_value(instance, bound->source, bound->layer, bound->property, std::move(value));
            } else if (now.hidden == plain.hidden) {
                part.hidden.reset();
            } else {
                part.hidden = now.hidden;
            }
        }

        const auto text_id = current->kind().text_id();
        const auto snapshot_text_id = snapshot->kind().text_id();
        if (text_id && snapshot_text_id && *text_id != *snapshot_text_id) {
            const auto now_text = scene.node_text(layer);
            const auto before_text = scene.texts().get(*snapshot_text_id);
            if (now_text) {
                auto current_text = unscaled_text(now_text, scale);
                if (!current_text) return std::unexpected(text_error(current_text.error()));
                std::shared_ptr<const TextValue> previous;
                if (before_text) {
                    auto unscaled = unscaled_text(before_text, scale);
                    if (!unscaled) return std::unexpected(text_error(unscaled.error()));
                    previous = std::move(*unscaled);
                }
                const Size box{width(*current) / scale, height(*current) / scale};
                if (previous && **current_text == *previous) {
                    if (part.text && !(current->local_bounds() == snapshot->local_bounds())) part.text->box = box;
                } else {
                    const auto natural_text = sources.holder(natural_id)->node_text(natural_id);
                    if (const auto* bound = find_in(bindings.fields, std::pair<NodeId, int>{main_layer, 0})) {
                        std::optional<PropertyValue> value;
                        if (!natural_text || natural_text->content != (*current_text)->content)
                            value = PropertyValue::text((*current_text)->content);
                        set_value(instance, bound->source, bound->layer, bound->property, std::move(value));
                        if (!natural_text || !(natural_text->base_style() == (*current_text)->base_style()))
                            part.text = OverrideText{*current_text, box};
                        else
                            part.text.reset();
                    } else if (natural_text && *natural_text == **current_text) {
                        part.text.reset();
                    } else {
                        part.text = OverrideText{*current_text, box};
                    }
                }
            }
        }

        if (!part.is_empty()) instance.overrides.insert_or_assign(main_layer, std::move(part));
    }
    return {};
}

void set_value(Instance& instance, properties::Bound::Source scope, NodeId layer, PropertyId property,
               std::optional<PropertyValue> value) {
    if (scope == properties::Bound::Source::Own) {
        if (value)
            instance.values.insert_or_assign(property, std::move(*value));
        else
            instance.values.erase(property);
        return;
    }
    if (value) {
        instance.nested_values[layer].insert_or_assign(property, std::move(*value));
        return;
    }
    const auto nested = instance.nested_values.find(layer);
    if (nested == instance.nested_values.end()) return;
    nested->second.erase(property);
    if (nested->second.empty()) instance.nested_values.erase(nested);
}

}  // namespace vorlin_scene::components::overrides

namespace vorlin_scene::components {

void MirrorBaseline::retake(const scene::Scene& scene, const Components& components) {
    auto index = components.index();
    std::optional<std::vector<NodeId>> changed;
    if (index_) changed = scene.changed_since(generation_);
    if (changed) {
        std::set<NodeId> ids(changed->begin(), changed->end());
        if (index != index_) {
            for (const NodeId layer : ComponentIndex::relisted(*index, *index_)) ids.insert(layer);
        }
        for (const NodeId id : ids) {
            const scene::Node* node = scene.find(id);
            if (node != nullptr && index->owns(id))
                nodes_.insert_or_assign(id, *node);
            else
                nodes_.erase(id);
        }
    } else {
        nodes_ = overrides::baseline(scene, components);
    }
    if (vorlin_foundation::env::enabled("VORLIN_COMPONENTS_CHECK")) {
        if (!(overrides::baseline(scene, components) == nodes_))
            vorlin_foundation::fatal("a retaken baseline differs from a fresh one");
    }
    generation_ = scene.change_stamp();
    index_ = std::move(index);
}

}  // namespace vorlin_scene::components
