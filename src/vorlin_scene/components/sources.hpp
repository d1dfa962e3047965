// The read-only view through which component code reads layers: the page being edited first,
// then a scene holding the layers of the document's other pages, with an optional name lookup;
// and `Doc`, one page handed to the component library's build.
//
// A Sources borrows what it points at and is made for one operation; any number of threads may
// use views over the same scenes while nobody edits them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components::sources {

using scene::Node;
using scene::PaintRecord;
using scene::Scene;

// A layer's stored name, or none.
using NameLookup = std::function<std::optional<std::string>(NodeId)>;

class Sources {
public:
    explicit Sources(const Scene& scene, const Scene* other = nullptr, const NameLookup* names = nullptr)
        : scene_(&scene), other_(other), names_(names) {}

    const Scene& scene() const { return *scene_; }
    const Scene* other() const { return other_; }

    // The scene holding the layer: the page's first, then the other pages'; null when neither.
    const Scene* holder(NodeId id) const;
    // Held by the other pages' scene only.
    bool is_foreign(NodeId id) const;
    // A copy of the layer's record from its holder.
    std::optional<Node> node(NodeId id) const;
    // The live record in its holder, or null; valid while the scenes are unchanged.
    const Node* find(NodeId id) const;
    std::shared_ptr<const PaintRecord> node_paint(NodeId id) const;
    // The layer's children in its holder; empty for a leaf or an unknown id.
    std::span<const NodeId> children(NodeId id) const;
    // The stored name; else the first non-blank line of a text, trimmed of Unicode white space;
    // else the word of the layer's kind ("Vector" for a path); else the empty string.
    std::string label(NodeId id) const;

private:
    const Scene* scene_;
    const Scene* other_;
    const NameLookup* names_;
};

// One page given to the component library's build.
struct Doc {
    const Scene* scene = nullptr;
    const Components* components = nullptr;
    const std::map<NodeId, std::string>* names = nullptr;  // null: no names
    std::uint64_t key = 0;
};

}  // namespace vorlin_scene::components::sources

namespace vorlin_scene::components {

using sources::Doc;
using sources::Sources;

// The ids of `root`'s subtree as the sources see them, in pre-order (root first, children in
// child order); unknown layers left out; at most 2,000,001 ids.
std::vector<NodeId> subtree(const Sources& sources, NodeId root);

// The most ids `subtree` lists.
inline constexpr std::size_t max_subtree_ids = 2'000'001;

}  // namespace vorlin_scene::components
