// Flow arrangement over every flow of a page, or scoped around given nodes.
#include "vorlin_autolayout/arrange.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "vorlin_autolayout/solve.hpp"

namespace vorlin_autolayout::arrange {
namespace {

using order::placed_by_parent;
using order::transformed_box;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

// The arranged values in the order of their nodes in the scene's node list.
Result<std::vector<Node>> in_scene_order(const ArrangeContext& context) {
    std::vector<std::pair<std::size_t, const Node*>> placed;
    placed.reserve(context.arranged.size());
    for (const auto& [id, node] : context.arranged) {
        const auto position = context.scene.position_of(id);
        if (!position) return fail(ErrorKind::MissingId);
        placed.emplace_back(*position, &node);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Node> nodes;
    nodes.reserve(placed.size());
    for (const auto& [position, node] : placed) nodes.push_back(*node);
    return nodes;
}

}  // namespace

Result<bool> is_layout_root(const ArrangeContext& context, NodeId id) {
    if (!placed_by_parent(context.scene, id)) return true;
    const Node* node = context.current(id);
    if (node == nullptr) return fail(ErrorKind::MissingId);
    if (auto box = transformed_box(node->transform(), node->local_bounds()); !box) return std::unexpected(box.error());
    return !order::is_pure_translation(node->transform());
}

namespace {

// The nearest ancestor of `id` that is a layout root, starting from its parent.
Result<std::optional<NodeId>> root_above(const ArrangeContext& context, const Node& node) {
    std::optional<NodeId> at = node.parent().to_optional();
    while (at) {
        const Node* ancestor = context.current(*at);
        if (ancestor == nullptr) return fail(ErrorKind::MissingId);
        auto root = is_layout_root(context, *at);
        if (!root) return std::unexpected(root.error());
        if (*root) return at;
        at = ancestor->parent().to_optional();
    }
    return std::optional<NodeId>{};
}

// The size of a node's box as the context holds it; (0, 0) when it cannot be computed.
std::pair<double, double> size_of(const ArrangeContext& context, NodeId id) {
    const Node* node = context.current(id);
    if (node == nullptr) return {0.0, 0.0};
    auto box = transformed_box(node->transform(), node->local_bounds());
    return box ? std::pair{box->width(), box->height()} : std::pair{0.0, 0.0};
}

}  // namespace

Result<std::optional<NodeId>> grown_root(const ArrangeContext& context, NodeId id) {
    if (!placed_by_parent(context.scene, id)) return std::optional<NodeId>{};
    const Node& in_scene = *context.scene.find(id);
    auto before = transformed_box(in_scene.transform(), in_scene.local_bounds());
    if (!before) return std::unexpected(before.error());
    const Node& now = *context.current(id);
    auto after = transformed_box(now.transform(), now.local_bounds());
    if (!after) return std::unexpected(after.error());
    if (before->width() == after->width() && before->height() == after->height()) return std::optional<NodeId>{};
    return root_above(context, now);
}

namespace {

// A layout root nested in another may be resized by the other's solve after its own (it fills in
// the outer flow and hugs its content, say); it is then solved again, so that its content follows
// its new size. Each root is solved again this way at most a few times in one arrangement, which
// ends a back and forth between two solves that never agree.
constexpr int max_resolves = 4;

class SolvedSizes {
public:
    void solved(const ArrangeContext& context, NodeId id) { sizes_[id] = size_of(context, id); }

    // True, counting one more solve, when `id` was solved in this arrangement and its box has
    // another size now.
    bool resized_since(const ArrangeContext& context, NodeId id) {
        const auto it = sizes_.find(id);
        if (it == sizes_.end() || size_of(context, id) == it->second) return false;
        int& count = resolves_[id];
        if (count >= max_resolves) return false;
        ++count;
        return true;
    }

private:
    std::unordered_map<NodeId, std::pair<double, double>> sizes_;
    std::unordered_map<NodeId, int> resolves_;
};

// The root to solve again after `id` was solved: the one `grown_root` names, or, when the frame's
// size changed in its own solve (from `before`), the root above it, which was solved with the old
// size. Comparing with the scene alone would miss a frame that an earlier solve of this
// arrangement had resized and its own solve put back.
Result<std::optional<NodeId>> root_to_solve_again(const ArrangeContext& context, NodeId id,
                                                  std::pair<double, double> before) {
    auto grown = grown_root(context, id);
    if (!grown || *grown) return grown;
    if (size_of(context, id) == before || !placed_by_parent(context.scene, id)) return std::optional<NodeId>{};
    return root_above(context, *context.current(id));
}

// Whether a node a solve touched is a layout root of its own (it has a flow in its arranged value).
Result<bool> touched_root(const ArrangeContext& context, NodeId id) {
    const auto it = context.arranged.find(id);
    if (it == context.arranged.end() || !it->second.properties().flow) return false;
    return is_layout_root(context, id);
}

// Solves `root`, then the ancestor a grown frame names, and the nested roots that those solves
// resized after their own solve.
Result<void> solve_with_followers(ArrangeContext& context, NodeId root, SolvedSizes& sizes) {
    std::vector<NodeId> work{root};
    while (!work.empty()) {
        const NodeId id = work.back();
        work.pop_back();
        const std::size_t first_touched = context.touched.size();
        const auto before = size_of(context, id);
        if (auto solved = solve::solve_layout(context, id); !solved) return solved;
        sizes.solved(context, id);
        auto grown = root_to_solve_again(context, id, before);
        if (!grown) return std::unexpected(grown.error());
        if (*grown) work.push_back(**grown);
        for (std::size_t i = first_touched; i < context.touched.size(); ++i) {
            const NodeId touched = context.touched[i];
            if (touched == id) continue;
            auto nested = touched_root(context, touched);
            if (!nested) return std::unexpected(nested.error());
            if (*nested && sizes.resized_since(context, touched)) work.push_back(touched);
        }
    }
    return {};
}

}  // namespace

Result<std::vector<Node>> arrange(const Scene& scene, Baselines& baselines) {
    ArrangeContext context(scene, baselines);
    SolvedSizes sizes;
    for (const Node& node : scene.nodes()) {
        if (!node.properties().flow) continue;
        auto root = is_layout_root(context, node.id());
        if (!root) return std::unexpected(root.error());
        if (!*root) continue;
        if (auto solved = solve_with_followers(context, node.id(), sizes); !solved) {
            return std::unexpected(solved.error());
        }
    }
    return in_scene_order(context);
}

Result<std::vector<Node>> arrange_around(const Scene& scene, std::span<const NodeId> ids, Baselines& baselines) {
    ArrangeContext context(scene, baselines);
    // Ordered by node-list position, so parents are solved before their descendants.
    std::set<std::pair<std::size_t, NodeId>> queue;
    std::unordered_set<NodeId> visited;
    for (const NodeId id : ids) {
        std::optional<NodeId> at = id;
        while (at && !visited.contains(*at)) {
            const Node* node = scene.find(*at);
            if (node == nullptr) break;
            visited.insert(*at);
            if (node->properties().flow) {
                auto root = is_layout_root(context, *at);
                if (!root) return std::unexpected(root.error());
                if (*root) queue.emplace(*scene.position_of(*at), *at);
            }
            at = node->parent().to_optional();
        }
    }

    std::unordered_set<NodeId> done;
    SolvedSizes sizes;
    const auto enqueue = [&](NodeId id) -> Result<void> {
        const auto position = scene.position_of(id);
        if (!position) return fail(ErrorKind::MissingId);
        queue.emplace(*position, id);
        return {};
    };
    while (!queue.empty()) {
        const NodeId id = queue.begin()->second;
        queue.erase(queue.begin());
        if (!done.insert(id).second) continue;
        const std::size_t first_touched = context.touched.size();
        const auto before = size_of(context, id);
        if (auto solved = solve::solve_layout(context, id); !solved) return std::unexpected(solved.error());
        sizes.solved(context, id);
        auto grown = root_to_solve_again(context, id, before);
        if (!grown) return std::unexpected(grown.error());
        if (*grown) {
            // Solved again with the new size of the frame inside it.
            done.erase(**grown);
            if (auto queued = enqueue(**grown); !queued) return std::unexpected(queued.error());
        }
        for (std::size_t i = first_touched; i < context.touched.size(); ++i) {
            const NodeId touched = context.touched[i];
            if (touched == id) continue;
            auto nested = touched_root(context, touched);
            if (!nested) return std::unexpected(nested.error());
            if (!*nested) continue;
            if (done.contains(touched)) {
                if (!sizes.resized_since(context, touched)) continue;
                done.erase(touched);
            }
            if (auto queued = enqueue(touched); !queued) return std::unexpected(queued.error());
        }
    }
    return in_scene_order(context);
}

}  // namespace vorlin_autolayout::arrange
