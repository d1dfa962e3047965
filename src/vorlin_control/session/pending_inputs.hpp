// Input types whose readers are not built yet, declared in their own modules so that the
// operations carrying them can be declared in full: each is an empty value whose reader fails
// with "decoding {Name} is not supported yet". A type's line goes when its declaration lands.
#pragma once

#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/session/pending_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control
