// Splice geometry: the re-fit of every group whose content an edit touched (innermost first,
// climbing only while something changes), statuses, world transforms propagated below inserted
// and rewritten nodes, and the bounds rectangles of every node whose geometry may have changed.
#include <algorithm>

#include "vorlin_scene/scene_rules.hpp"
#include "vorlin_scene/splice_work.hpp"

namespace vorlin_scene::scene::splice {

namespace {

// The groups whose children the edit inserted, removed or masked differently, and inserted groups.
std::set<std::size_t> groups_to_refit(const Work& work) {
    std::set<std::size_t> groups;
    const auto add_if_group = [&](std::size_t position) {
        if (work.node_at(position).kind() == NodeKind::Group) groups.insert(position);
    };
    for (const PlacedNode& record : work.inserted)
        if (record.node.kind() == NodeKind::Group) groups.insert(record.index);
    for (const PlacedNode& record : work.inserted)
        if (record.node.parent()) add_if_group(work.present_position(*record.node.parent()));
    for (const std::size_t old : work.removed) {
        const Node& node = work.scene.nodes()[old];
        if (!node.parent()) continue;
        if (const auto parent = work.new_position_of(*node.parent())) add_if_group(*parent);
    }
    for (const std::size_t position : work.mask_changed) {
        const Node& node = work.node_at(position);
        if (node.parent()) add_if_group(work.present_position(*node.parent()));
    }
    return groups;
}

// Re-fits groups from the largest position down. False when a re-fit would change a node's kind.
Result<bool> refit_groups(Work& work) {
    // A node put in ends with the status the full build gives it: a leaf is Available whatever
    // the node it replaces was (its parent's re-fit must already count it so; the table's
    // placeholder says Available too), and a group takes its re-fit's status, written below even
    // when it equals the status of the node it replaces, which the placeholder does not carry.
    for (const PlacedNode& record : work.inserted)
        if (record.node.kind() != NodeKind::Group && work.status_at(record.index) == GeometryStatus::Unavailable)
            work.new_statuses[record.index] = GeometryStatus::Available;
    std::set<std::size_t> groups = groups_to_refit(work);
    while (!groups.empty()) {
        const std::size_t p = *groups.rbegin();
        groups.erase(std::prev(groups.end()));
        const Node current = work.node_at(p);
        const std::span<const NodeId> children = work.children_of_node(current.id());
        auto fit = rules::fit_group(current, [&](auto&& visit) -> Result<void> {
            for (const NodeId id : children) {
                const std::size_t q = work.present_position(id);
                if (auto seen = visit(work.node_at(q), work.status_at(q), work.mask_at(q)); !seen) return seen;
            }
            return {};
        });
        if (!fit) return std::unexpected(fit.error());
        const GeometryStatus status = work.status_at(p);
        if (work.record_at(p)) work.new_statuses[p] = fit->status;
        bool climb = false;
        if (work.keep_groups) {
            if (fit->status != status) {
                work.new_statuses[p] = fit->status;
                climb = true;
            }
        } else {
            if (!rules::is_zero(fit->offset)) {
                for (const NodeId id : children) {
                    const std::size_t q = work.present_position(id);
                    auto shifted = rules::shifted_child(work.node_at(q), fit->offset);
                    if (!shifted) return std::unexpected(shifted.error());
                    work.modified_nodes.insert_or_assign(q, *shifted);
                    work.modified_positions.insert(q);
                }
                climb = true;
            }
            if (!(fit->node == current)) {
                // An emptied group would become a frame: a different node, left to the full build.
                if ((fit->node.kind() == NodeKind::Group) != (current.kind() == NodeKind::Group)) return false;
                work.modified_nodes.insert_or_assign(p, fit->node);
                work.modified_positions.insert(p);
                climb = true;
            }
            if (fit->status != status) {
                work.new_statuses[p] = fit->status;
                climb = true;
            }
        }
        if (climb && current.parent()) {
            const std::size_t parent = work.present_position(*current.parent());
            if (work.node_at(parent).kind() == NodeKind::Group) groups.insert(parent);
        }
    }
    return true;
}

// World transforms below every inserted and rewritten node, stopping at old nodes whose world
// does not change.
Result<void> propagate_worlds(Work& work) {
    std::set<std::size_t> starts(work.inserted_positions.begin(), work.inserted_positions.end());
    starts.insert(work.modified_positions.begin(), work.modified_positions.end());
    std::vector<std::pair<std::size_t, Affine>> stack;
    for (const std::size_t s : starts) {
        if (work.record_at(s) && work.new_worlds.contains(s)) continue;
        const Node& start = work.node_at(s);
        const Affine above =
            start.parent() ? work.world_at(work.present_position(*start.parent())) : Affine::identity();
        stack.assign(1, {s, above});
        while (!stack.empty()) {
            const auto [q, parent_world] = stack.back();
            stack.pop_back();
            const Node& node = work.node_at(q);
            auto world = rules::world_of(parent_world, node);
            if (!world) return std::unexpected(world.error());
            if (!work.record_at(q) && !starts.contains(q) && *world == work.world_at(q)) continue;
            work.new_worlds[q] = *world;
            for (const NodeId child : work.children_of_node(node.id()))
                stack.emplace_back(work.present_position(child), *world);
        }
    }
    return {};
}

Result<void> compute_bounds(Work& work) {
    std::vector<std::size_t> positions;
    positions.reserve(work.new_worlds.size() + work.inserted_positions.size() + work.modified_positions.size() +
                      work.mask_changed.size() + work.new_statuses.size());
    for (const auto& [position, world] : work.new_worlds) positions.push_back(position);
    positions.insert(positions.end(), work.inserted_positions.begin(), work.inserted_positions.end());
    positions.insert(positions.end(), work.modified_positions.begin(), work.modified_positions.end());
    positions.insert(positions.end(), work.mask_changed.begin(), work.mask_changed.end());
    for (const auto& [position, status] : work.new_statuses) positions.push_back(position);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    work.bounds.reserve(positions.size());
    for (const std::size_t position : positions) {
        const Node& node = work.node_at(position);
        auto rect = rules::bounds_rect(work.status_at(position), work.world_at(position), node.local_bounds());
        if (!rect) return std::unexpected(rect.error());
        work.bounds.push_back({*rect, position, node.color()});
    }
    return {};
}

}  // namespace

Result<bool> compute_geometry(Work& work) {
    auto refitted = refit_groups(work);
    if (!refitted || !*refitted) return refitted;
    if (auto worlds = propagate_worlds(work); !worlds) return std::unexpected(worlds.error());
    if (auto bounds = compute_bounds(work); !bounds) return std::unexpected(bounds.error());
    return true;
}

}  // namespace vorlin_scene::scene::splice
