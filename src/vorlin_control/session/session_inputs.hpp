// Input words the control session shares between operations: how a node follows its parent's
// resizing along each axis.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::session {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/session/session_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::session
