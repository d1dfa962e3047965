// The descriptions of the arrangement input words.
#include "vorlin_control/manipulation/manipulation_inputs.hpp"

namespace vorlin_control::manipulation {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/manipulation/manipulation_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::manipulation
