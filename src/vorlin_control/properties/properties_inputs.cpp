// The descriptions of the effect changes and their JSON forms.
#include "vorlin_control/properties/properties_inputs.hpp"

#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::properties {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/properties/properties_inputs.def"
#include "vorlin_json/record/declare_end.inc"

vorlin_json::value::Value to_value(const ShadowInput& shadow) {
    return vorlin_json::record::write_value(describe(std::type_identity<ShadowInput>{}), &shadow);
}

vorlin_json::value::Value to_value(const BlurInput& blur) {
    return vorlin_json::record::write_value(describe(std::type_identity<BlurInput>{}), &blur);
}

}  // namespace vorlin_control::properties
