// Turning layers into component structures: a main component from selected layers, a component
// set from main components, and an instance record from its parts.
//
// These change the scene and the components state in place, with exclusive access to both; the
// caller's edit step takes both back when an operation fails part-way.
#pragma once

#include <map>
#include <optional>
#include <span>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/ops_error.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components::ops {

// The name and first values that combining gives a set's variant property.
inline constexpr std::string_view first_variant_property = "Property 1";
inline constexpr std::string_view first_variant_value = "Default";
// The stroke of a new component set: 9747FF, weight 1, inside.
inline constexpr std::uint32_t set_stroke_color = 0xFFFF4797u;

// The main component made of the selection: one selected frame that is no instance becomes the
// component itself; otherwise a new frame wraps the selection. EmptySelection, MissingId
// (wrapped), AlreadyComponent, InsideInstance, InsideComponent, ContainsMain, MixedParents and
// the wrap's own errors; every id is checked before anything changes.
ComponentResult<NodeId> create_component(scene::Scene& scene, Components& components,
                                         std::span<const NodeId> ids);

// A component set wrapping the selected main components, with one variant property "Property 1"
// whose values are "Default", "Variant2", "Variant3", ... in the set's child order.
// EmptySelection, NotMainComponent, AlreadyVariant, MixedParents and the scene's errors (wrapped);
// a failure after the wrap leaves the wrapper in the scene.
ComponentResult<NodeId> combine_as_variants(scene::Scene& scene, Components& components,
                                            std::span<const NodeId> ids);

// What an instance record is made from.
struct InstanceParts {
    NodeId main = 0;
    std::map<NodeId, NodeId> layers;
    std::map<NodeId, Override> overrides;
    std::map<NodeId, NodeId> swaps;
    PropertyValues values;
    std::map<NodeId, PropertyValues> nested_values;
    double scale = 1.0;
};

// The record of the instance rooted at `root`: the scale made valid (else 1), a size of its own
// when the root's differs from the main's times the scale by more than 1e-9, the main's root
// mapped to `root`. None when the root or the main's root is not found.
std::optional<Instance> instance_from(const Sources& sources, InstanceParts parts, NodeId root);

// Moves the instance's per-layer data (layer map entries, overrides, swaps, nested property
// values) from the layers of the main it showed to the matching layers of `new_main`, matched by
// label (an instance layer labelled as the main layer it mirrors). Data without a counterpart is
// dropped, and so is a swap that would point at the layer it is keyed by. The root's own entries
// are left for the caller to re-key. `instance` is the caller's copy; never fails.
void remap_node(const Sources& sources, Instance& instance, NodeId root, NodeId new_main);

}  // namespace vorlin_scene::components::ops
