// The component library: gathering the components of other pages into one scene and state.
#include "vorlin_scene/components/library.hpp"

#include <set>
#include <vector>

#include "vorlin_scene/components/properties.hpp"

namespace vorlin_scene::components::library {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

constexpr int max_derived_passes = 4;

bool is_component(const Components& c, NodeId id) { return c.is_main(id) || c.is_set(id); }

// Taken when it is a component and no ancestor is one.
bool is_top_component(const scene::Scene& scene, const Components& c, const scene::Node& node) {
    if (!is_component(c, node.id())) return false;
    for (auto up = node.parent(); up;) {
        if (is_component(c, *up)) return false;
        const scene::Node* ancestor = scene.find(*up);
        if (ancestor == nullptr) break;
        up = ancestor->parent();
    }
    return true;
}

}  // namespace

Library Library::empty() {
    auto scene = scene::Scene::from_nodes({});
    if (!scene) vorlin_foundation::fatal("an empty scene is valid");
    return Library{std::move(*scene), Components(), {}, {}};
}

vorlin_foundation::Result<Library> Library::build(std::span<const Doc> pages) {
    auto start = scene::Scene::from_nodes({});
    if (!start) return fail(start.error());
    auto texts = std::make_shared<scene::TextTable>(start->texts());
    auto paths = std::make_shared<scene::PathTable>(start->paths());
    auto paints = std::make_shared<scene::PaintTable>(start->paints());
    const auto add_paint = [&paints](std::shared_ptr<const scene::PaintRecord> record) {
        const PaintId id = paints->next_id();
        paints->insert(id, std::make_shared<scene::PaintRecord>(*record));
        return id;
    };

    Library library{std::move(*start), Components(), {}, {}};
    std::vector<scene::Node> nodes;
    std::set<NodeId> gathered;
    for (const Doc& page : pages) {
        const scene::Scene& from = *page.scene;
        const Sources sources(from);
        for (const scene::Node& top : from.nodes()) {
            if (!is_top_component(from, *page.components, top)) continue;
            for (const NodeId id : subtree(sources, top.id())) {
                const scene::Node* node = from.find(id);
                if (node == nullptr || gathered.contains(id)) continue;
                scene::NodeSpec spec = node->spec();
                if (id == top.id()) {
                    auto world = from.world_transform(id);
                    if (!world) return fail(ErrorKind::MissingId);
                    spec.parent.reset();
                    spec.transform = *world;
                }
                if (spec.kind.is_text()) {
                    const auto value = from.node_text(id);
                    if (!value) continue;
                    auto text_id = texts->intern(value);
                    if (!text_id) return fail(text_id.error());
                    spec.kind = scene::NodeKind::Text(*text_id);
                } else if (spec.kind.is_path()) {
                    const auto value = from.node_path(id);
                    if (!value) continue;
                    auto path_id = paths->intern(value);
                    if (!path_id) return fail(path_id.error());
                    spec.kind = scene::NodeKind::Path(*path_id);
                }
                if (spec.properties.paint) {
                    const auto record = from.paints().get(*spec.properties.paint);
                    if (!record) return fail(ErrorKind::InvalidDocument);
                    spec.properties.paint = add_paint(record);
                }
                auto made = scene::Node::create(spec);
                if (!made) return fail(made.error());
                nodes.push_back(*made);
                gathered.insert(id);
                library.origins[id] = page.key;
                if (page.names != nullptr) {
                    if (const auto name = page.names->find(id); name != page.names->end())
                        library.names[id] = name->second;
                }
            }
        }
    }

    // The records of the gathered layers; override paints are copied into the library's table
    // before its scene is built, after the node paints, as the record pass comes after them.
    Components& state = library.components;
    for (const Doc& page : pages) {
        const Components& from = *page.components;
        for (const auto& [id, m] : from.mains())
            if (gathered.contains(id)) state.mains_mut()[id] = m;
        for (const auto& [id, s] : from.sets())
            if (gathered.contains(id)) state.sets_mut()[id] = s;
        for (const auto& [id, record] : from.instances()) {
            if (!gathered.contains(id)) continue;
            Instance copy = *record;
            for (auto& [layer, o] : copy.overrides) {
                if (!o.paint || !o.paint->has_value()) continue;
                if (const auto paint = page.scene->paints().get(**o.paint))
                    *o.paint = add_paint(paint);
                else
                    o.paint.reset();
            }
            state.instances_mut()[id] = SharedInstance(std::move(copy));
        }
        for (const auto& [id, list] : from.definitions_map())
            if (gathered.contains(id)) state.definitions_mut()[id] = list;
        for (const auto& [id, b] : from.bindings())
            if (gathered.contains(id)) state.bindings_mut()[id] = b;
    }

    auto built = scene::Scene::build(nodes, false, nullptr, {texts, paths, paints}, false);
    if (!built) return fail(built.error());
    library.scene = std::move(*built);
    library.scene.raise_next_id(library_first_id);

    const Sources sources(library.scene);
    for (int pass = 0; pass < max_derived_passes; ++pass) {
        const auto index = state.index();
        std::vector<std::pair<NodeId, std::map<NodeId, NodeId>>> changed;
        for (const auto& [id, record] : state.instances()) {
            if (library.scene.find(id) == nullptr) continue;
            auto derived = properties::derived_for(state, *index, sources, *record);
            if (derived != record->derived_swaps) changed.emplace_back(id, std::move(derived));
        }
        if (changed.empty()) break;
        for (auto& [id, derived] : changed) state.set_derived_swaps(id, std::move(derived));
    }
    return library;
}

}  // namespace vorlin_scene::components::library
