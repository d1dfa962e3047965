// Normalised insertion into a selection set, and the three update modes.
#include "vorlin_picking/selection_set.hpp"

#include <algorithm>

namespace vorlin_picking::selection_set {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_scene::node::Node;

namespace {

// With more members than this, a new container walks its own subtree instead of each member's
// ancestors.
constexpr std::size_t member_walk_limit = 64;

// The selected ancestor of `id` in `set`, if any. MissingId for an unknown id or ancestor.
Result<std::optional<NodeId>> selected_ancestor(const Scene& scene, const std::set<NodeId>& set, NodeId id) {
    const Node* nd = scene.find(id);
    if (nd == nullptr) return fail(ErrorKind::MissingId);
    for (auto parent = nd->parent(); parent.has_value();) {
        if (set.contains(*parent)) return std::optional<NodeId>(*parent);
        const Node* up = scene.find(*parent);
        if (up == nullptr) return fail(ErrorKind::MissingId);
        parent = up->parent();
    }
    return std::optional<NodeId>{};
}

bool has_ancestor(const Scene& scene, NodeId member, NodeId ancestor) {
    const Node* nd = scene.find(member);
    for (auto parent = nd ? nd->parent() : vorlin_scene::node::OptionalNodeId{}; parent.has_value();) {
        if (*parent == ancestor) return true;
        const Node* up = scene.find(*parent);
        if (up == nullptr) return false;
        parent = up->parent();
    }
    return false;
}

bool visible_and_unlocked(const Scene& scene, NodeId id) {
    const std::uint32_t* p = scene.id_lookup().find(id);
    return p != nullptr &&
           (scene.flags()[*p] & (vorlin_scene::scene::flag_hidden | vorlin_scene::scene::flag_locked)) == 0;
}

// Takes `ancestor` out of the set and puts in everything it covered except `id`: going down the
// path from the ancestor to the id, the visible, unlocked children off the path.
void split_around(const Scene& scene, std::set<NodeId>& set, NodeId ancestor, NodeId id) {
    set.erase(ancestor);
    std::vector<NodeId> path;  // from the id up to the ancestor's child
    for (NodeId at = id; at != ancestor;) {
        path.push_back(at);
        at = *scene.find(at)->parent();
    }
    NodeId node = ancestor;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        for (const NodeId child : scene.children(node)) {
            if (child != *it && visible_and_unlocked(scene, child)) set.insert(child);
        }
        node = *it;
    }
}

}  // namespace

Result<void> insert_normalised(const Scene& scene, std::set<NodeId>& set, NodeId id) {
    if (set.contains(id)) return {};
    auto ancestor = selected_ancestor(scene, set, id);
    if (!ancestor) return std::unexpected(ancestor.error());
    if (*ancestor) return {};
    const auto children = scene.children(id);
    if (!children.empty() && !set.empty()) {
        if (set.size() <= member_walk_limit) {
            std::erase_if(set, [&](NodeId member) { return has_ancestor(scene, member, id); });
        } else {
            std::vector<NodeId> walk(children.begin(), children.end());
            while (!walk.empty()) {
                const NodeId n = walk.back();
                walk.pop_back();
                set.erase(n);
                const auto below = scene.children(n);
                walk.insert(walk.end(), below.begin(), below.end());
            }
        }
    }
    set.insert(id);
    return {};
}

Result<std::vector<NodeId>> update_selection(const Scene& scene, const SelectionUpdate& update) {
    for (const auto* list : {&update.current, &update.ids}) {
        for (const NodeId id : *list) {
            if (scene.find(id) == nullptr) return fail(ErrorKind::MissingId);
        }
    }
    if (update.mode == UpdateMode::Replace && scene.roots().size() == scene.node_count()) {
        std::vector<NodeId> out = update.ids;
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    std::set<NodeId> set;
    if (update.mode != UpdateMode::Replace) {
        for (const NodeId id : update.current) {
            if (auto ok = insert_normalised(scene, set, id); !ok) return std::unexpected(ok.error());
        }
    }
    for (const NodeId id : update.ids) {
        if (update.mode == UpdateMode::Toggle) {
            if (set.erase(id) > 0) continue;
            auto ancestor = selected_ancestor(scene, set, id);
            if (!ancestor) return std::unexpected(ancestor.error());
            if (*ancestor) {
                split_around(scene, set, **ancestor, id);
                continue;
            }
        }
        if (auto ok = insert_normalised(scene, set, id); !ok) return std::unexpected(ok.error());
    }
    return std::vector<NodeId>(set.begin(), set.end());
}

}  // namespace vorlin_picking::selection_set
