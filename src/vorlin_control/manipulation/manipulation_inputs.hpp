// Input words of the arrangement operations: the edge "align" lines layers up on, the axis
// "distribute" spaces them along, and the arrow key of "nudge".
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::manipulation {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/manipulation/manipulation_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::manipulation
