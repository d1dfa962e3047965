// The descriptions of the auto layout inputs.
#include "vorlin_control/flow/flow_inputs.hpp"

namespace vorlin_control::flow {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/flow/flow_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::flow
