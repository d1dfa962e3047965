// Box picking: the layers a marquee box touches, with a hit cache that a growing box reuses.
//
// Reads the scene and never changes it. The scratch belongs to one caller at a time (the editor
// keeps one for a whole marquee gesture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_picking::region {

using vorlin_foundation::Result;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

struct BoxQuery {
    std::optional<NodeId> scope;   // the entered container
    std::vector<NodeId> selection;  // the selection at the press when the marquee extends it
    Rect box;                       // world units
    bool frame_background_selectable = false;  // not read by box picking
    bool frame_partial_box = false;  // a half-covered top-level frame is hit itself (with `deep`)
    bool deep = false;               // the deep modifier is held
};

// What one call remembers for the next: the scene and box it answered, and which layers' exact
// tests came out true or false.
struct BoxCacheKey {
    bool present = false;
    std::uint64_t scene = 0;  // the scene's identity
    vorlin_scene::SceneRevision revision;
    Rect box;
};

struct BoxPickScratch {
    BoxCacheKey key;
    std::vector<NodeId> stack;   // candidates still to take
    std::vector<NodeId> result;  // hits of the last call
    std::vector<std::size_t> index_hits;
    std::vector<vorlin_scene::index::Slot> index_stack;
    std::set<NodeId> ancestors;  // of the selection, below the scope
    std::map<NodeId, bool> hits;  // exact answers; kept while the box only grows
    std::vector<std::pair<NodeId, std::size_t>> groups;  // group tests in progress: (group, next child)
    std::size_t visits = 0;    // candidates taken by the last call
    std::size_t measured = 0;  // exact tests the last call computed (not answered from the cache)
};

// The layers the box touches with positive area, in the order candidates were taken: a flat page
// without scope asks the scene's spatial index, otherwise the scope's children (or the page's
// top-level layers) are walked first child first. Containers holding the selection, groups with
// `deep`, and top-level frames the box does not cover (or, with `frame_partial_box`, with `deep`)
// are entered instead of hit. The list is borrowed from the scratch until the next call.
// MissingId for an unknown scope, selected id or layer; the errors of content bounds, world
// transforms and rectangle validation.
Result<std::span<const NodeId>> pick_box(const Scene& scene, const BoxQuery& query, BoxPickScratch& scratch);

}  // namespace vorlin_picking::region
