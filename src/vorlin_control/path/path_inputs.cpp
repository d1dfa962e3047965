// The descriptions of the path inputs.
#include "vorlin_control/path/path_inputs.hpp"

namespace vorlin_control::path {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/path/path_inputs.def"
#include "vorlin_json/record/declare_end.inc"
}  // namespace vorlin_control::path
