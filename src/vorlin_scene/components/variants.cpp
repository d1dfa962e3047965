// Variant properties, variant switching, the variant matrix and unique variant values.
#include <algorithm>
#include <cmath>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/components/ops.hpp"
#include "vorlin_scene/components/properties.hpp"
#include "vorlin_scene/components/queries.hpp"

namespace vorlin_scene::components::ops {

namespace {

using Kind = ComponentError::Kind;
using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;

bool has_name(const std::vector<std::string>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// The variants' values of `names`, a missing value counting as the empty text.
std::vector<std::string> tuple_of(const Components& components, NodeId variant, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::string& n : names) out.push_back(properties::variant_value(components.mains(), variant, n));
    return out;
}

ComponentResult<void> write_node(scene::Scene& page, const scene::NodeSpec& spec) {
    auto node = scene::Node::create(spec);
    if (!node) return refuse(node.error());
    if (auto set = page.set_node(*node); !set) return refuse(set.error());
    return {};
}

// The component records of copied layers follow their copies.
void carry_records(scene::Scene& page, Components& components, const scene::CopyResult& copied) {
    const Sources sources(page);
    const auto index = components.index();
    std::map<NodeId, NodeId> copy_of;
    for (const scene::NodeCopy& pair : copied.nodes) {
        copy_of.emplace(pair.copied, pair.copy);
        if (const Binding* binding = components.binding(pair.copied))
            components.bindings_mut().insert_or_assign(pair.copy, *binding);
    }
    for (const scene::NodeCopy& pair : copied.nodes) {
        const NodeId from = pair.copied;
        const NodeId to = pair.copy;
        if (const ComponentSet* record = components.set(from)) {
            const ComponentSet kept = *record;
            components.sets_mut().insert_or_assign(to, kept);
            const Definitions definitions = components.definitions(from);
            if (!definitions.empty()) components.definitions_mut().insert_or_assign(to, definitions);
            continue;
        }
        if (const MainComponent* record = components.main(from)) {
            const scene::Node* node = page.find(to);
            const auto parent = node != nullptr ? node->parent() : scene::OptionalNodeId{};
            if (parent && components.is_set(*parent)) {
                MainComponent main = *record;
                // The parent holds a set record, so this cannot be refused.
                (void)unique_variant(components, sources, *parent, main.values);
                components.mains_mut().insert_or_assign(to, std::move(main));
            } else {
                for (const NodeId layer : subtree(sources, to)) components.bindings_mut().erase(layer);
                InstanceParts parts;
                parts.main = from;
                for (const NodeId layer : subtree(sources, from)) {
                    if (const auto c = copy_of.find(layer); c != copy_of.end()) parts.layers.emplace(layer, c->second);
                }
                if (auto instance = instance_from(sources, std::move(parts), to))
                    components.insert_instance(to, std::move(*instance));
            }
            continue;
        }
        if (auto record = correspondence_at(components, *index, sources, from, 0)) {
            InstanceParts parts;
            parts.main = record->main;
            for (const auto& [main_layer, layer] : record->layers) {
                const auto c = copy_of.find(layer);
                parts.layers.emplace(main_layer, c != copy_of.end() ? c->second : layer);
            }
            parts.overrides = std::move(record->overrides);
            parts.swaps = std::move(record->swaps);
            parts.values = std::move(record->values);
            parts.nested_values = std::move(record->nested_values);
            parts.scale = record->scale;
            if (auto instance = instance_from(sources, std::move(parts), to))
                components.insert_instance(to, std::move(*instance));
        }
    }
}

bool agree_stroke(const std::optional<Stroke>& a, const std::optional<Stroke>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->color == b->color && a->weight == b->weight && a->align == b->align;
}

}  // namespace

ComponentResult<void> add_variant_property(const scene::Scene& page, Components& components, NodeId set,
                                           std::string_view name) {
    auto clean = clean_name(name);
    if (!clean) return refuse(clean.error());
    const ComponentSet* record = components.set(set);
    if (record == nullptr) return refuse(Kind::NotInSet);
    if (has_name(record->properties, *clean)) return refuse(Kind::DuplicateProperty);
    components.sets_mut()[set].properties.push_back(*clean);
    for (const NodeId variant : set_variants(components, page, set))
        components.mains_mut()[variant].values.insert_or_assign(*clean, std::string(new_variant_value));
    return {};
}

ComponentResult<void> remove_variant_property(const scene::Scene& page, Components& components, NodeId set,
                                              std::string_view name) {
    const ComponentSet* record = components.set(set);
    if (record == nullptr) return refuse(Kind::NotInSet);
    if (!has_name(record->properties, name)) return refuse(Kind::UnknownProperty);
    std::erase(components.sets_mut()[set].properties, name);
    for (const NodeId variant : set_variants(components, page, set)) {
        auto& values = components.mains_mut()[variant].values;
        if (const auto it = values.find(std::string(name)); it != values.end()) values.erase(it);
    }
    return {};
}

ComponentResult<void> rename_variant_property(const scene::Scene& page, Components& components, NodeId set,
                                              std::string_view old_name, std::string_view new_name) {
    auto clean = clean_name(new_name);
    if (!clean) return refuse(clean.error());
    const ComponentSet* record = components.set(set);
    if (record == nullptr) return refuse(Kind::NotInSet);
    if (!has_name(record->properties, old_name)) return refuse(Kind::UnknownProperty);
    if (*clean == old_name) return {};
    if (has_name(record->properties, *clean)) return refuse(Kind::DuplicateProperty);
    for (std::string& n : components.sets_mut()[set].properties)
        if (n == old_name) n = *clean;
    for (const NodeId variant : set_variants(components, page, set)) {
        auto& values = components.mains_mut()[variant].values;
        if (auto moved = values.extract(std::string(old_name))) values.insert_or_assign(*clean, std::move(moved.mapped()));
    }
    return {};
}

ComponentResult<void> set_variant_value(const scene::Scene& page, Components& components, NodeId variant,
                                        std::string_view name, std::string_view value) {
    auto clean = clean_name(value);
    if (!clean) return refuse(clean.error());
    const scene::Node* node = page.find(variant);
    if (node == nullptr || !node->parent()) return refuse(Kind::NotInSet);
    const ComponentSet* set = components.set(*node->parent());
    if (set == nullptr) return refuse(Kind::NotInSet);
    if (!has_name(set->properties, name)) return refuse(Kind::UnknownProperty);
    if (!components.is_main(variant)) return refuse(Kind::NotMainComponent);
    components.mains_mut()[variant].values.insert_or_assign(std::string(name), std::move(*clean));
    return {};
}

void keep_agreeing_overrides(const Sources& sources, Components& components, NodeId instance,
                             const std::map<NodeId, NodeId>& old_layers) {
    std::map<NodeId, NodeId> mirrored;
    for (const auto& [old_layer, layer] : old_layers) mirrored.insert_or_assign(layer, old_layer);
    const Instance* record = components.instance(instance);
    if (record == nullptr) return;
    std::map<NodeId, Override> overrides = record->overrides;
    for (const auto& [new_layer, layer] : record->layers) {
        const auto old_layer = mirrored.find(layer);
        if (old_layer == mirrored.end()) continue;
        const auto part = overrides.find(new_layer);
        if (part == overrides.end()) continue;
        const scene::Node* a = sources.find(old_layer->second);
        const scene::Node* b = sources.find(new_layer);
        if (a == nullptr || b == nullptr) continue;
        Override& o = part->second;
        if (a->color() != b->color()) o.color.reset();
        if (!agree_stroke(a->properties().style.stroke, b->properties().style.stroke)) o.stroke.reset();
        if (a->properties().hidden != b->properties().hidden) o.hidden.reset();
        if (a->properties().paint != b->properties().paint) o.paint.reset();
        const auto text_a = sources.holder(old_layer->second)->node_text(old_layer->second);
        const auto text_b = sources.holder(new_layer)->node_text(new_layer);
        if (text_a.operator bool() != text_b.operator bool() || (text_a && !(*text_a == *text_b))) o.text.reset();
        if (a->local_bounds().width() != b->local_bounds().width() ||
            a->local_bounds().height() != b->local_bounds().height())
            o.size.reset();
        if (o.is_empty()) overrides.erase(part);
    }
    if (overrides != record->overrides) components.instance_mut(instance)->overrides = std::move(overrides);
}

ComponentResult<std::vector<NodeId>> variant_matrix(scene::Scene& page, Components& components, NodeId set,
                                                    std::string_view property, std::span<const std::string> values) {
    auto name = clean_name(property);
    if (!name) return refuse(name.error());
    if (values.empty()) return refuse(Kind::InvalidName);
    std::vector<std::string> wanted;
    for (const std::string& v : values) {
        auto clean = clean_name(v);
        if (!clean) return refuse(clean.error());
        if (!has_name(wanted, *clean)) wanted.push_back(std::move(*clean));
    }
    const ComponentSet* record = components.set(set);
    if (record == nullptr) return refuse(Kind::NotInSet);
    if (!has_name(record->properties, *name)) {
        if (auto added = add_variant_property(page, components, set, *name); !added) return refuse(added.error());
        for (const NodeId variant : set_variants(components, page, set))
            components.mains_mut()[variant].values.insert_or_assign(*name, wanted.front());
    }
    std::vector<std::string> others;
    for (const std::string& p : components.set(set)->properties)
        if (p != *name) others.push_back(p);

    std::vector<std::pair<std::vector<std::string>, std::vector<NodeId>>> groups;
    for (const NodeId variant : set_variants(components, page, set)) {
        auto tuple = tuple_of(components, variant, others);
        auto group = std::ranges::find_if(groups, [&](const auto& g) { return g.first == tuple; });
        if (group == groups.end()) {
            groups.emplace_back(std::move(tuple), std::vector<NodeId>{variant});
        } else {
            group->second.push_back(variant);
        }
    }

    std::vector<NodeId> added;
    for (const auto& [tuple, members] : groups) {
        for (const std::string& value : wanted) {
            const auto value_of = [&](NodeId v) { return properties::variant_value(components.mains(), v, *name); };
            if (std::ranges::any_of(members, [&](NodeId v) { return value_of(v) == value; })) continue;
            const auto first = std::ranges::find_if(members, [&](NodeId v) { return value_of(v) == wanted.front(); });
            const NodeId template_layer = first != members.end() ? *first : members.front();
            const scene::Node* node = page.find(template_layer);
            if (node == nullptr) return refuse(Error(ErrorKind::MissingId));
            const scene::CopyRequest request{template_layer, node->transform()};
            auto copied = page.copy_subtrees(std::span<const scene::CopyRequest>(&request, 1));
            if (!copied) return refuse(copied.error());
            carry_records(page, components, *copied);
            const NodeId copy = copied->roots.front().copy;
            MainComponent main;
            for (std::size_t i = 0; i < others.size(); ++i) main.values.emplace(others[i], tuple[i]);
            main.values.insert_or_assign(*name, value);
            components.mains_mut().insert_or_assign(copy, std::move(main));
            added.push_back(copy);
        }
    }
    if (auto arranged = arrange_matrix(page, components, set, *name); !arranged) return refuse(arranged.error());
    return added;
}

ComponentResult<void> arrange_matrix(scene::Scene& page, Components& components, NodeId set, std::string_view property) {
    const std::vector<NodeId> variants = set_variants(components, page, set);
    if (variants.empty()) return {};
    const std::string name(property);
    std::vector<std::string> others;
    if (const ComponentSet* record = components.set(set)) {
        for (const std::string& p : record->properties)
            if (p != name) others.push_back(p);
    }
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    double cell_width = 0.0;
    double cell_height = 0.0;
    for (const NodeId v : variants) {
        const std::string value = properties::variant_value(components.mains(), v, name);
        if (!has_name(columns, value)) columns.push_back(value);
        auto tuple = tuple_of(components, v, others);
        if (std::ranges::find(rows, tuple) == rows.end()) rows.push_back(std::move(tuple));
        if (const scene::Node* node = page.find(v)) {
            // fmax ignores a NaN side.
            cell_width = std::fmax(cell_width, node->local_bounds().width());
            cell_height = std::fmax(cell_height, node->local_bounds().height());
        }
    }
    cell_width += matrix_gap;
    cell_height += matrix_gap;
    for (const NodeId v : variants) {
        const auto column = std::ranges::find(columns, properties::variant_value(components.mains(), v, name)) - columns.begin();
        const auto row = std::ranges::find(rows, tuple_of(components, v, others)) - rows.begin();
        const scene::Node* node = page.find(v);
        if (node == nullptr) return refuse(Error(ErrorKind::MissingId));
        scene::NodeSpec spec = node->spec();
        spec.transform.tx = matrix_gap + static_cast<double>(column) * cell_width - spec.local_bounds.min_x;
        spec.transform.ty = matrix_gap + static_cast<double>(row) * cell_height - spec.local_bounds.min_y;
        const auto& t = spec.transform;
        for (const double x : {t.xx, t.xy, t.tx, t.yx, t.yy, t.ty})
            if (!std::isfinite(x)) return refuse(Error(ErrorKind::NonFinite));
        if (auto done = write_node(page, spec); !done) return done;
    }
    const scene::Node* node = page.find(set);
    if (node == nullptr) return refuse(Error(ErrorKind::MissingId));
    scene::NodeSpec spec = node->spec();
    const double width = matrix_gap + static_cast<double>(std::max<std::size_t>(columns.size(), 1)) * cell_width;
    const double height = matrix_gap + static_cast<double>(std::max<std::size_t>(rows.size(), 1)) * cell_height;
    const double left = spec.local_bounds.min_x;
    const double top = spec.local_bounds.min_y;
    constexpr double limit = vorlin_foundation::geometry::coordinate_limit;
    if (!std::isfinite(width) || !std::isfinite(height)) return refuse(Error(ErrorKind::NonFinite));
    if (width < 0 || height < 0) return refuse(Error(ErrorKind::InvalidRect));
    if (!std::isfinite(left) || !std::isfinite(top)) return refuse(Error(ErrorKind::NonFinite));
    if (std::abs(left) > limit || std::abs(top) > limit) return refuse(Error(ErrorKind::CoordinateRange));
    const double right = left + width;
    const double bottom = top + height;
    if (!std::isfinite(right) || !std::isfinite(bottom)) return refuse(Error(ErrorKind::NonFinite));
    if (std::abs(right) > limit || std::abs(bottom) > limit) return refuse(Error(ErrorKind::CoordinateRange));
    spec.local_bounds.max_x = right;
    spec.local_bounds.max_y = bottom;
    return write_node(page, spec);
}

ComponentResult<void> unique_variant(const Components& components, const Sources& sources, NodeId set,
                                     std::map<std::string, std::string>& values) {
    const ComponentSet* record = components.set(set);
    if (record == nullptr) return refuse(Kind::NotInSet);
    if (record->properties.empty()) return {};
    const std::string& first = record->properties.front();
    std::set<std::string> used;
    for (const NodeId variant : set_variants(components, sources, set))
        used.insert(properties::variant_value(components.mains(), variant, first));
    for (std::uint64_t n = 2;; ++n) {
        std::string candidate = "Variant" + std::to_string(n);
        if (!used.contains(candidate)) {
            values.insert_or_assign(first, std::move(candidate));
            return {};
        }
    }
}

}  // namespace vorlin_scene::components::ops
