// Selection sets: the next selection from the current one and a list of ids, by replacing, adding
// or toggling, never holding a layer together with one of its ancestors.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_picking::selection_set {

using vorlin_foundation::Result;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

enum class UpdateMode : std::uint8_t { Replace = 0, Add = 1, Toggle = 2 };

struct SelectionUpdate {
    std::vector<NodeId> current;
    std::vector<NodeId> ids;
    UpdateMode mode = UpdateMode::Replace;
};

// Adds `id` unless it or an ancestor is in the set already, after taking out every member it is
// an ancestor of. MissingId for an id or ancestor the scene does not know (the set may then be
// partly changed).
Result<void> insert_normalised(const Scene& scene, std::set<NodeId>& set, NodeId id);

// The new selection, ascending without repeats. Every id of `current` and `ids` must be known
// (MissingId). `Replace` on a flat page takes `ids` as they are; otherwise each id is inserted
// normalised (Replace starting empty, Add and Toggle from `current`); Toggle takes out an id that
// is in the set, and for an id under a selected ancestor replaces that ancestor by everything it
// covered except the id (visible, unlocked siblings along the path down to it).
Result<std::vector<NodeId>> update_selection(const Scene& scene, const SelectionUpdate& update);

}  // namespace vorlin_picking::selection_set
