// The refresh of what components derive after a change: the library, the derived layers of
// instances, the kept copy with its index, the mirror baseline and the scope of the next follow.
#include <fmt/format.h>

#include "vorlin_scene/components/properties.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

namespace {

// How many passes nested instances get to settle their derived layers.
constexpr int derive_passes = 4;

}  // namespace

void Model::widen_follow_scope(const std::optional<std::vector<NodeId>>& ids) {
    if (!follow_pending) return;
    if (!follow_pending->everything && ids) {
        follow_pending->layers.insert(ids->begin(), ids->end());
        return;
    }
    follow_pending->everything = true;
    follow_pending->layers.clear();
}

void Model::rebuild_other_pages_library() {
    using vorlin_scene::components::Doc;
    // The page showing first: a layer an earlier page gives is not taken again.
    std::vector<Doc> pages{Doc{&scene, &components, &names.names, page_id}};
    for (const Doc& parked : component_pages()) pages.push_back(parked);
    auto built = services.build_library ? services.build_library(pages) : Library::build(pages);
    if (!built) {
        library = Library::empty();
        status = fmt::format("Components on other pages are unavailable: {}", error_text(built.error()));
    } else {
        library = std::move(*built);
    }
}

void Model::refresh_components() {
    rebuild_other_pages_library();
    ++components_generation;
    widen_follow_scope(std::nullopt);
    recompute_derived();
    refresh_mirrors();
    if (read_only != ReadOnly::Editable || suspended) return;
    bool present = false;
    for (const auto& [id, record] : components.instances()) present = present || scene.find(id) != nullptr;
    if (!present) return;
    if (auto failed = services.sync_instances(*this, editor.step_count(), components)) {
        status = fmt::format("Instances could not follow their main components: {}", *failed);
    }
}

bool Model::recompute_derived() {
    using vorlin_scene::components::Sources;
    bool any = false;
    for (int pass = 0; pass < derive_passes; ++pass) {
        bool noted = false;
        const auto index = components.index();
        const Sources sources(scene, &library.scene);
        std::vector<std::pair<NodeId, std::map<NodeId, NodeId>>> changed;
        for (const auto& [id, record] : components.instances()) {
            if (!scene.find(id)) continue;
            auto derived = services.derived_for
                               ? services.derived_for(*this, id)
                               : vorlin_scene::components::properties::derived_for(components, *index, sources, *record);
            if (derived != record->derived_swaps) changed.emplace_back(id, std::move(derived));
        }
        for (auto& [id, derived] : changed) {
            components.set_derived_swaps(id, std::move(derived));
            noted = true;
        }
        if (!noted) break;
        any = true;
    }
    return any;
}

void Model::refresh_mirrors() {
    // Merging copies the instance map; without a held-apart part the live state is the merge.
    const bool apart = !held_apart.instances().empty() || !held_apart.mains().empty() || !held_apart.sets().empty() ||
                       !held_apart.definitions_map().empty() || !held_apart.bindings().empty();
    std::optional<Components> joined;
    if (apart) joined = components.merged(held_apart);
    const Components& merged = joined ? *joined : components;
    const bool same = ComponentsDelta::between(kept_components, merged).is_empty();
    if (same) {
        if (!scoped_components) {
            // Every instance mirrored again, not only those a change reached.
            mirror_baseline = MirrorBaseline{};
            mirror_baseline.retake(scene, components);
        } else if (!components_untouched()) {
            mirror_baseline.retake(scene, components);
        }
    } else {
        const auto layers = kept_components.changed_instance_layers(merged);
        widen_follow_scope(std::vector<NodeId>(layers.begin(), layers.end()));
        kept_components = merged;
        component_index = kept_components.index();
        ++components_generation;
        mirror_baseline.retake(scene, components);
    }
    baseline_step = editor.step_count();
    change_mark = scene.change_stamp();
    redraw = replan = true;
}

bool Model::components_untouched() const {
    if (!scoped_components || !change_mark) return false;
    const auto changed = scene.changed_since(*change_mark);
    if (!changed) return false;
    const auto index = kept_components.index();
    for (NodeId id : *changed) {
        // The layer and each of its ancestors.
        std::optional<NodeId> at = id;
        for (std::size_t steps = 0; at && steps < 1'048'576; ++steps) {
            if (kept_components.is_main(*at) || kept_components.is_set(*at) || kept_components.instance(*at) ||
                index->owns(*at)) {
                return false;
            }
            const Node* node = scene.find(*at);
            if (!node || !node->parent()) break;
            at = *node->parent();
        }
    }
    return true;
}

void Model::adopt_components(Components state) {
    components = std::move(state);
    components_saved = components;
    refresh_components();
    components_saved = components;
}

}  // namespace vorlin_shell::model
