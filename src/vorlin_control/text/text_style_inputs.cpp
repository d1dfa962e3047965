// The descriptions of the text style and its segments, their JSON forms and the style's readers.
#include "vorlin_control/text/text_style_inputs.hpp"

#include <utility>

#include "vorlin_control/session/encode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::text {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/text/text_style_inputs.def"
#include "vorlin_json/record/declare_end.inc"

namespace {

using vorlin_json::value::Value;

// The operations' encoding walk, so that a style has one JSON form wherever it is written.
template <class T>
Value written(const T& v) {
    return session::value_of(v);
}

template <class K>
Decoded<vorlin_json::record::kind_t<K>> decoded(Value& in) {
    vorlin_json::record::kind_t<K> out{};
    if (auto s = vorlin_json::record::read(K::kind, in, &out); !s) return std::unexpected(std::move(s.error()));
    return out;
}

template <class T>
Decoded<T> decoded_word(Value& in) {
    return decoded<vorlin_json::record::kinds::rec<T>>(in);
}

}  // namespace

Value to_value(const TextStyleInput& style) { return written(style); }
Value to_value(const TextSegmentInput& segment) { return written(segment); }
Value to_value(const DropCapInput& drop_cap) { return written(drop_cap); }
Value to_value(const RunBackgroundInput& background) { return written(background); }

Decoded<TextDecorationInput> decode_text_decoration_input(Value& in) { return decoded_word<TextDecorationInput>(in); }
Decoded<TextCaseInput> decode_text_case_input(Value& in) { return decoded_word<TextCaseInput>(in); }
Decoded<TextAlignInput> decode_text_align_input(Value& in) { return decoded_word<TextAlignInput>(in); }
Decoded<TextSizingInput> decode_text_sizing_input(Value& in) { return decoded_word<TextSizingInput>(in); }
Decoded<VerticalAlignInput> decode_vertical_align_input(Value& in) { return decoded_word<VerticalAlignInput>(in); }

Decoded<FeatureMap> decode_feature_map(Value& in) {
    return decoded<vorlin_json::record::kinds::map<vorlin_json::record::kinds::rec<FeatureValue>>>(in);
}

}  // namespace vorlin_control::text
