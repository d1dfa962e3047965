// The description of the export setting input and its JSON form.
#include "vorlin_control/exports/export_inputs.hpp"

#include "vorlin_control/session/encode.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::exports {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/exports/export_inputs.def"
#include "vorlin_json/record/declare_end.inc"

vorlin_json::value::Value to_value(const ExportSettingInput& setting) {
    return session::value_of(setting);  // the operations' encoding walk
}

}  // namespace vorlin_control::exports
