// Words of the arrangement operations: the edge or centre line of `align`, the axis of
// `distribute` and the arrow key of `nudge` (not the auto-layout direction of the same name).
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::manipulation {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/manipulation/manipulation_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::manipulation
