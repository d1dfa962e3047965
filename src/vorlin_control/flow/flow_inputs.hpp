// Auto layout inputs of the control protocol: a flow's direction, its main-axis and cross-axis
// alignment, a child's sizing, padding, size limits and grid columns. Decoding checks form only:
// what a track text such as "1fr" means and what the numbers clamp are the layout handlers' to
// judge.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::flow {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/flow/flow_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::flow
