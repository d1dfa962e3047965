// The mirror baseline and its incremental retake.
#include "vorlin_scene/components/overrides.hpp"

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/error.hpp"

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
