// Words of the component operations: what `variant_property` and `component_property` do, the
// kind of a component property, the layer field a property drives, and the overridable part of
// an instance that `reset_override` names.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::components {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/components/component_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::components
