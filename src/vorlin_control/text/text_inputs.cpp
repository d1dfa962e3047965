// The descriptions of the text inputs, and the encoders a text style's JSON form is built with.
#include "vorlin_control/text/text_inputs.hpp"

#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::text {
#include "vorlin_json/record/declare_descriptors.inc"
#include "vorlin_control/text/text_inputs.def"
#include "vorlin_json/record/declare_end.inc"

namespace {

template <class T>
vorlin_json::value::Value optional_to_value(const std::optional<T>& v) {
    if (!v) return nullptr;
    return vorlin_json::record::write_value(describe(std::type_identity<T>{}), &*v);
}

}  // namespace

void to_value(vorlin_json::value::Object& style, const std::optional<ParagraphIndentInput>& indent) {
    style.push_back("paragraph_indent", optional_to_value(indent));
}

vorlin_json::value::Value to_value(const std::optional<ListInput>& list) { return optional_to_value(list); }

vorlin_json::value::Value to_value(const std::optional<DecorationLineInput>& line) { return optional_to_value(line); }

vorlin_json::value::Value features_to_value(const std::optional<FeatureMap>& features) {
    if (!features) return nullptr;
    using Kind = vorlin_json::record::kinds::map<vorlin_json::record::kinds::rec<FeatureValue>>;
    return Kind::kind.write(Kind::kind, &*features);
}

}  // namespace vorlin_control::text
