// The descriptions of the input types whose readers are not built yet.
#include "vorlin_control/session/pending_inputs.hpp"

namespace vorlin_control {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/session/pending_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control
