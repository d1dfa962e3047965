// The descriptions of the component words.
#include "vorlin_control/components/component_inputs.hpp"

namespace vorlin_control::components {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/components/component_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::components
