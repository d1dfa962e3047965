// Effect changes: a drop or inner shadow, and a layer or background blur. Every field is optional;
// the defaults their doc texts name (y 4, blur 4, black 25%, radius 4) are the effect handler's to
// apply, as are the checks of the numbers.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/record/messages.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::properties {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/properties/properties_inputs.def"
#include "vorlin_json/record/declare_end.inc"

// A shadow or blur change from a value that is not null (callers take null as none).
vorlin_json::record::Decoded<ShadowInput> decode_shadow_input(vorlin_json::value::Value& in);
vorlin_json::record::Decoded<BlurInput> decode_blur_input(vorlin_json::value::Value& in);

// The JSON forms: every member always, null when absent or not finite.
vorlin_json::value::Value to_value(const ShadowInput& shadow);
vorlin_json::value::Value to_value(const BlurInput& blur);
// Null when absent.
vorlin_json::value::Value to_value(const std::optional<BlurInput>& blur);

}  // namespace vorlin_control::properties
