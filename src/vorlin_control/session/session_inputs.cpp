// The descriptions of the session's shared input words.
#include "vorlin_control/session/session_inputs.hpp"

namespace vorlin_control::session {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/session/session_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::session
