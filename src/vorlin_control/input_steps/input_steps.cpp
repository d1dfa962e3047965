// The descriptions of the input steps and their words.
#include "vorlin_control/input_steps/input_steps.hpp"

#include "vorlin_control/session/encode.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::input_steps {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/input_steps/input_steps.def"
#include "vorlin_json/record/declare_end.inc"

vorlin_json::value::Value to_value(const InputStep& step) {
    return session::value_of(step);  // the operations' encoding walk
}

}  // namespace vorlin_control::input_steps
