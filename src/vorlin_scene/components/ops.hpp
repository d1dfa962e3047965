// Turning layers into component structures: a main component from selected layers, a component
// set from main components, and an instance record from its parts.
//
// These change the scene and the components state in place, with exclusive access to both; the
// caller's edit step takes both back when an operation fails part-way.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// ---- Variant properties ---------------------------------------------------------------------
// Each checks everything before it changes the set and main records; a refused call changes
// nothing. Names are cleaned where they are new; current names match byte for byte.

// The value a new variant property gives every variant.
inline constexpr std::string_view new_variant_value = "Default";

// Appends a variant property to the set; every variant gets "Default" for it. InvalidName,
// NotInSet, DuplicateProperty.
ComponentResult<void> add_variant_property(const scene::Scene& page, Components& components, NodeId set,
                                           std::string_view name);
// Removes a variant property and every variant's value of it. NotInSet, UnknownProperty.
ComponentResult<void> remove_variant_property(const scene::Scene& page, Components& components, NodeId set,
                                              std::string_view name);
// Renames a variant property in place, moving every variant's value. InvalidName, NotInSet,
// UnknownProperty, DuplicateProperty; the same name changes nothing.
ComponentResult<void> rename_variant_property(const scene::Scene& page, Components& components, NodeId set,
                                              std::string_view old_name, std::string_view new_name);
// Sets one variant's value of a property of its set. InvalidName (checked first), NotInSet,
// UnknownProperty, NotMainComponent.
ComponentResult<void> set_variant_value(const scene::Scene& page, Components& components, NodeId variant,
                                        std::string_view name, std::string_view value);
// After an instance switched variant (its record already keyed by the new variant's layers),
// drops the override parts on which the old and the new variant's layers differ; overrides left
// empty go. `old_layers` is the instance's layer map before the switch.
void keep_agreeing_overrides(const Sources& sources, Components& components, NodeId instance,
                             const std::map<NodeId, NodeId>& old_layers);

// ---- Variant matrix -------------------------------------------------------------------------

// The gap between cells and the margin around them.
inline constexpr double matrix_gap = 20.0;

// Makes every combination of the set's other properties that occurs exist once for each of
// `values` of `property` (added as copies of a variant of the combination, the property added
// first when the set lacks it), then lays the variants out as a grid. Answers the added variants
// in order. InvalidName, NotInSet, MissingId, NonFinite, InvalidRect, CoordinateRange and the
// scene's errors. Leaves work behind on failure: copies and records made before the error stay,
// and the caller's edit step restores the scene and the components.
ComponentResult<std::vector<NodeId>> variant_matrix(scene::Scene& page, Components& components, NodeId set,
                                                    std::string_view property, std::span<const std::string> values);
// Lays the set's variants out in columns by `property` and rows by the other properties'
// values, cells as large as the largest variant plus the gap, and fits the set around them.
// MissingId, NonFinite, InvalidRect, CoordinateRange and the scene's errors; variants moved
// before an error stay moved.
ComponentResult<void> arrange_matrix(scene::Scene& page, Components& components, NodeId set, std::string_view property);
// Gives a main component joining `set` the first value "Variant2", "Variant3", ... of the set's
// first property that no variant uses, in `values`. A set without properties changes nothing.
// NotInSet for an id without a set record (ids from paste and from documents are not trusted),
// with `values` untouched.
ComponentResult<void> unique_variant(const Components& components, const Sources& sources, NodeId set,
                                     std::map<std::string, std::string>& values);

}  // namespace vorlin_scene::components::ops
