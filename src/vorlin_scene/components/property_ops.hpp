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

}  // namespace vorlin_scene::components::property_ops
