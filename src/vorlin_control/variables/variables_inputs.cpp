// The descriptions of the variable operations' inputs.
#include "vorlin_control/variables/variables_inputs.hpp"

namespace vorlin_control::variables {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/variables/variables_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::variables
