// The box-picking walk and the cached exact test of one layer against the box.
#include "vorlin_picking/region.hpp"

#include <algorithm>

#include "vorlin_geometry/box_overlap.hpp"
#include "vorlin_picking/provider.hpp"

namespace vorlin_picking::region {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;

namespace {

constexpr std::uint8_t hidden_or_locked = vorlin_scene::scene::flag_hidden | vorlin_scene::scene::flag_locked;

// Touching edges do not count.
bool overlaps_with_area(const Rect& a, const Rect& b) {
    return std::min(a.max_x, b.max_x) > std::max(a.min_x, b.min_x) &&
           std::min(a.max_y, b.max_y) > std::max(a.min_y, b.min_y);
}

// Whether the layer overlaps the box; a group when any child does, children in order and the
// first hit ending the test. Answers are cached; nested groups are walked without recursion.
Result<bool> box_hits(const Scene& scene, NodeId id, const Rect& box, BoxPickScratch& scratch) {
    if (const auto it = scratch.hits.find(id); it != scratch.hits.end()) return it->second;
    auto& groups = scratch.groups;
    groups.clear();
    NodeId next = id;
    bool has_delivered = false;
    bool delivered = false;
    for (;;) {
        if (!has_delivered) {
            has_delivered = true;
            if (const auto it = scratch.hits.find(next); it != scratch.hits.end()) {
                delivered = it->second;
            } else {
                const std::uint32_t* p = scene.id_lookup().find(next);
                if (p == nullptr) return fail(ErrorKind::MissingId);
                if ((scene.flags()[*p] & hidden_or_locked) != 0) {
                    delivered = false;  // not cached: the layer is passed over, not measured
                } else if (scene.nodes()[*p].kind() == NodeKind::Group) {
                    groups.emplace_back(next, 0);
                    has_delivered = false;
                } else {
                    ++scratch.measured;
                    auto hit = vorlin_geometry::box_overlap::rectangle_box_overlap(
                        scene.nodes()[*p].local_bounds(), scene.world_transforms()[*p], box);
                    if (!hit) return std::unexpected(hit.error());
                    scratch.hits.insert_or_assign(next, *hit);
                    delivered = *hit;
                }
            }
        }
        if (has_delivered) {
            if (groups.empty()) return delivered;
            if (delivered) {
                // The innermost group hits, and so does every group waiting on it.
                for (const auto& [group, child] : groups) scratch.hits.insert_or_assign(group, true);
                return true;
            }
            has_delivered = false;
        }
        auto& [group, child] = groups.back();
        const auto children = scene.children(group);
        if (child < children.size()) {
            next = children[child++];
            continue;
        }
        scratch.hits.insert_or_assign(group, false);
        groups.pop_back();
        delivered = false;
        has_delivered = true;
    }
}

}  // namespace

Result<std::span<const NodeId>> pick_box(const Scene& scene, const BoxQuery& query, BoxPickScratch& scratch) {
    if (query.scope && scene.find(*query.scope) == nullptr) return fail(ErrorKind::MissingId);

    // A layer that overlapped a smaller box still overlaps a larger one; nothing else carries over.
    const bool grows = scratch.key.present && scratch.key.scene == scene.identity() &&
                       scratch.key.revision == scene.revision() && query.box.contains(scratch.key.box);
    if (grows) {
        std::erase_if(scratch.hits, [](const auto& entry) { return !entry.second; });
    } else {
        scratch.hits.clear();
    }
    scratch.key = BoxCacheKey{true, scene.identity(), scene.revision(), query.box};
    scratch.result.clear();
    scratch.stack.clear();
    scratch.ancestors.clear();
    scratch.visits = 0;
    scratch.measured = 0;

    if (auto ok = provider::selection_ancestors(scene, query.scope, query.selection, scratch.ancestors); !ok)
        return std::unexpected(ok.error());

    const bool flat = !query.scope && scene.roots().size() == scene.node_count();
    if (flat) {
        scene.index().query(query.box, 0.0, scratch.index_hits, scratch.index_stack);
        // Taken in document order, like the walk of a nested page.
        for (auto it = scratch.index_hits.rbegin(); it != scratch.index_hits.rend(); ++it)
            scratch.stack.push_back(scene.nodes()[*it].id());
    } else {
        const auto candidates = query.scope ? scene.children(*query.scope) : scene.roots();
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) scratch.stack.push_back(*it);
    }

    while (!scratch.stack.empty()) {
        const NodeId id = scratch.stack.back();
        scratch.stack.pop_back();
        ++scratch.visits;
        const std::uint32_t* p = scene.id_lookup().find(id);
        if (p == nullptr) return fail(ErrorKind::MissingId);
        if ((scene.flags()[*p] & hidden_or_locked) != 0) continue;

        const Rect own = scene.bounds_records()[*p].rect;
        auto content = scene.content_bounds(id);
        if (!content) return std::unexpected(content.error());
        const Rect box_of_content = content->empty()
                                        ? own
                                        : Rect{content->min_x, content->min_y, content->max_x, content->max_y};
        auto reach = vorlin_foundation::geometry::checked_rect(box_of_content.min_x, box_of_content.min_y,
                                                               box_of_content.width(), box_of_content.height());
        if (!reach) return std::unexpected(reach.error());
        if (!overlaps_with_area(*reach, query.box)) continue;

        const Node& nd = scene.nodes()[*p];
        const bool covered = query.box.contains(own);
        const bool top_frame_with_children =
            nd.kind() == NodeKind::Frame && !nd.parent() && !scene.children(id).empty();
        const bool enter = scratch.ancestors.contains(id) || (nd.kind() == NodeKind::Group && query.deep) ||
                           (top_frame_with_children && (query.frame_partial_box ? query.deep : !covered));
        if (enter) {
            const auto children = scene.children(id);
            for (auto it = children.rbegin(); it != children.rend(); ++it) scratch.stack.push_back(*it);
            continue;
        }
        auto hit = box_hits(scene, id, query.box, scratch);
        if (!hit) return std::unexpected(hit.error());
        if (*hit) scratch.result.push_back(id);
    }
    return std::span<const NodeId>(scratch.result);
}

}  // namespace vorlin_picking::region
