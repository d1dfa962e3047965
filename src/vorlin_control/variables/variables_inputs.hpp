// Inputs of the variable operations: a collection, mode, variable or style named by its id (a
// non-negative JSON integer) or by its name (a JSON text; a text of digits is a name).
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::variables {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/variables/variables_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::variables
