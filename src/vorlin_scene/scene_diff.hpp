// Comparing two node lists of one scene: which nodes stay in place, the change's delta and its
// changed ids. Used by the scene's edits and by change capture over node-list snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vorlin_scene/history.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/scene_tables.hpp"

namespace vorlin_scene::scene {

class Scene;

inline constexpr std::size_t no_position = ~std::size_t{0};

// For each entry with a position (not no_position), whether it is kept: all of them when their
// positions increase strictly in list order, else one longest strictly increasing run of them.
// Entries without a position are never kept.
std::vector<bool> kept_in_order(std::span<const std::size_t> matched);

// The positions a change takes out of the old list and puts into the new one: every node not
// kept in place (equal in every field and in order) is removed and inserted.
struct ListDiff {
    std::vector<std::size_t> removed;   // old positions, ascending
    std::vector<std::size_t> inserted;  // new positions, ascending

    bool empty() const { return removed.empty() && inserted.empty(); }
};

ListDiff diff_node_lists(std::span<const node::Node> before, const IdLookup& before_ids,
                         std::span<const node::Node> after);

// The delta of a diff: removed nodes at their old positions, inserted ones at their new
// positions, each list sorted by id.
history::SceneDelta delta_of(std::span<const node::Node> before, std::span<const node::Node> after,
                             const ListDiff& diff);

// The changed ids of a diff between two scenes: removed ids, inserted ids, then every touched
// parent whose child list differs (all bits set for the top level).
std::vector<std::uint64_t> changed_ids_of(const Scene& before, const Scene& after, const ListDiff& diff);

}  // namespace vorlin_scene::scene
