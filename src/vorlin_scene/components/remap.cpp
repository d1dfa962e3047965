// Remapping an instance's per-layer data onto another main component.
#include <algorithm>

#include "vorlin_scene/components/matching.hpp"
#include "vorlin_scene/components/ops.hpp"

namespace vorlin_scene::components::ops {

namespace {

// What one instance layer carried under its old main layer.
struct Bundle {
    std::optional<Override> override_part;
    std::optional<NodeId> swap;
    std::optional<PropertyValues> nested_values;
};

}  // namespace

void remap_node(const Sources& sources, Instance& instance, NodeId root, NodeId new_main) {
    // Instance layer -> main layer; when two main layers share an instance layer the larger wins.
    std::map<NodeId, NodeId> mirrored;
    for (const auto& [main_layer, layer] : instance.layers) mirrored.insert_or_assign(layer, main_layer);

    const scene::Scene& page = sources.scene();
    const matching::MatchTree a = matching::tree_of(
        root, [&](NodeId id) { return page.children(id); },
        [&](NodeId id) {
            const auto m = mirrored.find(id);
            return sources.label(m != mirrored.end() ? m->second : id);
        });
    matching::MatchTree b;
    b.root = new_main;
    if (sources.holder(new_main) != nullptr) {
        b = matching::tree_of(
            new_main, [&](NodeId id) { return sources.children(id); }, [&](NodeId id) { return sources.label(id); });
    }

    std::map<NodeId, Bundle> bundles;
    for (const NodeId x : a.order) {
        const auto m = mirrored.find(x);
        if (m == mirrored.end()) continue;
        const NodeId main_layer = m->second;
        instance.layers.erase(main_layer);
        Bundle bundle;
        if (auto o = instance.overrides.extract(main_layer)) bundle.override_part = std::move(o.mapped());
        if (auto s = instance.swaps.extract(main_layer)) bundle.swap = s.mapped();
        if (auto v = instance.nested_values.extract(main_layer)) bundle.nested_values = std::move(v.mapped());
        if (bundle.override_part || bundle.swap || bundle.nested_values) bundles.emplace(x, std::move(bundle));
    }

    const std::set<NodeId> all(a.order.begin(), a.order.end());
    for (const auto& [x, y] : matching::match_layers(a, b, all)) instance.layers.insert_or_assign(y, x);

    std::set<NodeId> carrying;
    for (const auto& [x, bundle] : bundles) carrying.insert(x);
    for (const auto& [x, y] : matching::match_layers(a, b, carrying)) {
        Bundle& bundle = bundles.at(x);
        if (bundle.override_part) instance.overrides.insert_or_assign(y, std::move(*bundle.override_part));
        if (bundle.swap && *bundle.swap != y) instance.swaps.insert_or_assign(y, *bundle.swap);
        if (bundle.nested_values) instance.nested_values.insert_or_assign(y, std::move(*bundle.nested_values));
    }
}

}  // namespace vorlin_scene::components::ops
