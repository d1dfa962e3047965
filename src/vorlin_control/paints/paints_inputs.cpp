// The descriptions of the paint inputs.
#include "vorlin_control/paints/paints_inputs.hpp"

namespace vorlin_control::paints {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/paints/paints_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::paints
