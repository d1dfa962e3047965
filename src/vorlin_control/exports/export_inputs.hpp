// One export setting of a layer as a request gives it: format, size, suffix and text mode, each
// an optional text taken as received. The export handler judges the texts when it turns the
// setting into a stored one (the suffix, which ends up in a file name, included).
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::exports {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/exports/export_inputs.def"
#include "vorlin_json/record/declare_end.inc"

// The JSON form: the four members always, null when absent.
vorlin_json::value::Value to_value(const ExportSettingInput& setting);

}  // namespace vorlin_control::exports
