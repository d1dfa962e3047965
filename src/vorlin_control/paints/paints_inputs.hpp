// Paint inputs of the control protocol: a fill or stroke paint with its gradient stops and
// placement, a stroke's dash pattern and per-side stroke weights. Decoding checks form only: the
// paint type, colours, blend names and ranges are judged by the paint handlers.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::paints {

// A gradient's start, end and width handles, each [x, y].
using handle_points = vorlin_json::record::kinds::fixed<vorlin_json::record::kinds::pair_f64, 3>;
// A gradient transform, row-major [a, b, c, d, e, f].
using six_numbers = vorlin_json::record::kinds::fixed<vorlin_json::record::kinds::f64, 6>;

#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/paints/paints_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::paints
