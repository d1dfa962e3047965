// Component properties as the editing operations use them: checking a value, finding the
// component that owns a layer's properties or holds a bound layer, storing a binding, the value a
// property shows when an instance sets none, and writing property values and overrides onto
// layers.
//
// Runs on the thread that owns the scene and the components state; the writers need exclusive
// access to both.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/ops_error.hpp"
#include "vorlin_scene/components/properties.hpp"
#include "vorlin_scene/components/sources.hpp"

namespace vorlin_scene::components::property_ops {

using ops::ComponentResult;

// The most bytes a text property value holds.
inline constexpr std::size_t max_text_value_bytes = 65'536;

// Whether a value may be stored: a text of at most 65,536 bytes (else Capacity, wrapped), any
// boolean, a swap naming a main component the sources hold (else NotMainComponent). The value's
// kind is not compared with a property's here.
ComponentResult<void> check_value(const Sources& sources, const Components& components, const PropertyValue& value);

// The component whose definitions apply to `layer`: a set itself, a variant's set, a main outside
// a set itself; NotMainComponent for any other layer.
ComponentResult<NodeId> owner_of(const Sources& sources, const Components& components, NodeId layer);

// The mains a property component stands for: a set's variants in child order, else the layer
// alone (whatever it is).
std::vector<NodeId> mains_of(const Sources& sources, const Components& components, NodeId layer);

// The nearest main component above `layer` (the layer itself never counts). InsideInstance when
// the layer is mirrored by an instance without being an instance root, or a mirrored ancestor is
// met before a main; NotInMainComponent when the walk reaches the top.
ComponentResult<NodeId> main_of_layer(const Sources& sources, const Components& components, NodeId layer);

// Stores `binding` for `layer`, or removes the layer's entry when the binding is empty.
void store_binding(Components& components, NodeId layer, Binding binding);

// The bound fields of an instance, keyed by (main-side layer, field 0 text, 1 visibility, 2 swap).
using BoundEntries = std::map<std::pair<NodeId, int>, properties::Bound>;

// The value property `key` shows in `instance` when the instance stores none. `nested` names the
// nested instance (main-side layer) whose property is meant, none for the instance's own. The
// first matching bound field that gives a value wins (a swap field: the instance's swap there,
// else the component the layer shows); else the first bound field of the property inside `main`
// whose value has the property's kind; else the property's default; none when the owner of `main`
// does not define `key`.
std::optional<PropertyValue> natural_value(const Sources& sources, const Components& components,
                                           const Instance& instance, const BoundEntries& entries,
                                           std::optional<NodeId> nested, PropertyId key, NodeId main);

// Makes `layer` of the page show `value` for bound `field` (0 text content, 1 visibility, 2 swap).
// `page` is the scene `sources` reads first. ValueKindMismatch when the value's kind is not the
// field's (checked first) or the text model refuses the new characters (a text is never cut);
// MissingId for a visibility on a missing layer; for a swap NotMainComponent, NotInstance,
// OnlyVariantsInSet, InsideInstance, SelfInstance and MissingId, all checked before anything is
// written; the scene's errors. A layer without text ignores a text; a layer already showing the
// value is left alone. A swap moves the instance's per-layer data onto the new component.
ComponentResult<void> apply_to_layer(scene::Scene& page, const Sources& sources, Components& components, NodeId layer,
                                     std::uint8_t field, const PropertyValue& value,
                                     const scene::TextFitter& fitter = {});

// Writes the parts of `part` onto `layer`: colour, stroke (rectangles, frames, ellipses and paths
// only), visibility, paint (a paint id the scene's table lacks is skipped), size (left and top
// kept), then the text with its box. The image part is not written. MissingId, NonFinite,
// InvalidRect, CoordinateRange and the scene's errors. The node is written before the text: when
// the text write fails, the other parts stay written and the caller's edit step takes them back.
ComponentResult<void> write_override(scene::Scene& page, NodeId layer, const Override& part);

}  // namespace vorlin_scene::components::property_ops
