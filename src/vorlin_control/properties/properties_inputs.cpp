// The descriptions of the effect changes, their named readers and their JSON forms.
#include "vorlin_control/properties/properties_inputs.hpp"

#include <utility>

#include "vorlin_control/session/encode.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::properties {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/properties/properties_inputs.def"
#include "vorlin_json/record/declare_end.inc"

namespace {

template <class T>
vorlin_json::record::Decoded<T> decoded(vorlin_json::value::Value& in) {
    T out{};
    const vorlin_json::record::Kind& kind = vorlin_json::record::kinds::rec<T>::kind;
    if (auto s = kind.read(kind, in, &out, {}); !s) return std::unexpected(std::move(s.error()));
    return out;
}

}  // namespace

vorlin_json::record::Decoded<ShadowInput> decode_shadow_input(vorlin_json::value::Value& in) { return decoded<ShadowInput>(in); }
vorlin_json::record::Decoded<BlurInput> decode_blur_input(vorlin_json::value::Value& in) { return decoded<BlurInput>(in); }

// Through the operations' encoding walk: one form for these inputs wherever they are written.
vorlin_json::value::Value to_value(const ShadowInput& shadow) { return session::value_of(shadow); }
vorlin_json::value::Value to_value(const BlurInput& blur) { return session::value_of(blur); }
vorlin_json::value::Value to_value(const std::optional<BlurInput>& blur) {
    return session::value_of_kind<vorlin_json::record::kinds::opt<vorlin_json::record::kinds::rec<BlurInput>>>(blur);
}

}  // namespace vorlin_control::properties
