// Read-only questions about component structure: which component a layer shows, the effective
// instance record at a layer through nesting, and the variants of a set. Pure functions over a
// components state, its index and a sources view; any thread.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/sources.hpp"

namespace vorlin_scene::components {

// The effective instance record at one layer: an instance root's own record, or the record a
// nested instance would have as a top-level instance, the outer instance's overrides, swaps and
// values winning.
struct Correspondence {
    NodeId main = 0;
    std::map<NodeId, NodeId> layers;
    std::map<NodeId, Override> overrides;
    std::map<NodeId, NodeId> swaps;
    PropertyValues values;
    std::map<NodeId, PropertyValues> nested_values;
    double scale = 1.0;
};

// Nested-instance lookups stop beyond this depth, correspondences at one more.
inline constexpr int max_source_depth = 64;
inline constexpr int max_correspondence_depth = 65;

// The root of the main component the layer shows (an instance root's main, a nested instance's
// swap or own main, followed through nesting), or none. Callers pass depth 0.
std::optional<NodeId> source_layer(const Components& components, const ComponentIndex& index, NodeId layer,
                                   int depth = 0);
// Which component the nested instance at main-side `layer` shows inside `instance`, or none.
std::optional<NodeId> nested_main(const Components& components, const ComponentIndex& index, NodeId instance,
                                  NodeId layer, int depth = 0);
// The effective record of an instance root or of the mirror of a nested instance, or none.
std::optional<Correspondence> correspondence_at(const Components& components, const ComponentIndex& index,
                                                const Sources& sources, NodeId layer, int depth = 0);
// The set's children that are main components, in child order; empty for an unknown layer.
std::vector<NodeId> set_variants(const Components& components, const Sources& sources, NodeId set);

}  // namespace vorlin_scene::components
