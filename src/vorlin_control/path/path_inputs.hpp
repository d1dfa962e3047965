// Path inputs of the control protocol: a contour of points with optional curve handles, whether it
// is closed, and the further contours of a compound path. Decoding checks form only; the point
// count and the coordinates are judged when an operation applies the path.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::path {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/path/path_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::path
