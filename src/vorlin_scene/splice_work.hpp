// The working state of one splice and the queries through which its steps read the scene as it
// will be after the edit, before any table is written. Internal to the scene package.
//
// A Work lives for one call of Scene::splice on the scene's thread and reads the scene only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_splice.hpp"
#include "vorlin_scene/scene_tables.hpp"

namespace vorlin_scene::scene::splice {

// A parent in the splice's ordered maps: a node id, or 0 standing for the page's top level (no
// node has id 0), so the top level orders first.
using ParentKey = NodeId;
inline constexpr ParentKey top_level = 0;
inline ParentKey parent_key(const Node& n) { return n.parent().raw(); }

// The splice's check switch, read once per process.
bool splice_check_on();

// Stops the process with a failed equality: the message, then both values.
[[noreturn]] void stop_unequal(std::string_view message, std::string_view left, std::string_view right);
// A parent for messages: its id, or "none" for the top level.
std::string parent_text(ParentKey parent);

// Inserted ids to the index of their record. Any id may come in, 0 included (it is refused only
// later, after the declines), so 0 is kept beside the table, which cannot hold it.
class InsertedIds {
public:
    void reserve(std::size_t count) { table_.reserve(count); }
    // False when the id is already there.
    bool insert(NodeId id, std::size_t record);
    const std::uint32_t* find(NodeId id) const { return id == 0 ? (zero_ ? &*zero_ : nullptr) : table_.find(id); }
    bool contains(NodeId id) const { return find(id) != nullptr; }

private:
    IdTable<std::uint32_t> table_;
    std::optional<std::uint32_t> zero_;
};

// One world-space rectangle computed for a new position, with the node's colour.
struct BoundsEntry {
    Rect rect;
    std::size_t position = 0;
    std::uint32_t color = 0;
};

struct Work {
    Work(const Scene& scene, std::span<const std::size_t> removed, std::span<const PlacedNode> inserted,
         std::span<const std::size_t> inserted_positions, bool keep_groups);

    const Scene& scene;
    std::span<const std::size_t> removed;
    std::span<const PlacedNode> inserted;
    std::span<const std::size_t> inserted_positions;
    bool keep_groups;
    PositionMap map;
    InsertedIds inserted_ids;

    // Child lists.
    std::set<ParentKey> dirty_parents;
    std::map<ParentKey, std::vector<std::pair<std::size_t, NodeId>>> added_children;
    std::map<ParentKey, std::vector<NodeId>> new_children;
    std::map<ParentKey, std::size_t> appended_parents;  // parent -> old length of its list
    std::map<std::size_t, Node> modified_nodes;

    // Masks and flags, by new position.
    std::map<std::size_t, OptionalNodeId> new_masks;
    std::set<std::size_t> mask_changed;
    std::map<std::size_t, std::uint8_t> new_flags;

    // Geometry, by new position.
    std::set<std::size_t> modified_positions;
    std::map<std::size_t, GeometryStatus> new_statuses;
    std::map<std::size_t, Affine> new_worlds;
    std::vector<BoundsEntry> bounds;  // ascending position

    // ---- The scene after the edit ----
    // The new position of an id; none for a removed or unknown id.
    std::optional<std::size_t> new_position_of(NodeId id) const;
    // The same for an id the splice's checks guarantee to be present ("present node" otherwise).
    std::size_t present_position(NodeId id) const;
    // The node at a new position.
    const Node& node_at(std::size_t position) const;
    // The record index at a new position, or none for a surviving old node.
    std::optional<std::size_t> record_at(std::size_t position) const { return map.inserted_record(position); }
    // The children of a parent after the edit.
    std::span<const NodeId> children_of(ParentKey parent) const;
    // The children of a node after the edit (none for id 0, which no node may have).
    std::span<const NodeId> children_of_node(NodeId id) const {
        return id == 0 ? std::span<const NodeId>{} : children_of(id);
    }

    // ---- Derived state at a new position, as the splice has computed it so far ----
    GeometryStatus status_at(std::size_t position) const;
    Affine world_at(std::size_t position) const;
    OptionalNodeId mask_at(std::size_t position) const;
    std::uint8_t flags_at(std::size_t position) const;
};

// New child lists of the dirty parents; `fresh`: nothing removed and no inserted id present.
void compute_child_lists(Work& work, bool fresh);
// New mask entries of the children of the dirty parents, then inherited flags below insertions.
void compute_masks_and_flags(Work& work);
// Group re-fit, statuses, world transforms and bounds. False when the splice must decline.
Result<bool> compute_geometry(Work& work);

}  // namespace vorlin_scene::scene::splice
