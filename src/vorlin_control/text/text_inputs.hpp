// Text inputs of the control protocol: the paragraph settings (indent, list, drop cap, alignment,
// sizing), the run settings (highlight, decoration line, case, baseline shift, toggles), references
// to named text styles and OpenType feature settings. Decoding checks form and integer widths
// only; the ranges named in the doc texts are the text handler's to judge.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::text {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/text/text_inputs.def"
#include "vorlin_json/record/declare_end.inc"

// Feature tags to their settings, in ascending byte order of the tags.
using FeatureMap = vorlin_json::record::SortedMap<FeatureValue>;

// The parts of a text style's JSON form that its encoder takes from these types. A number that is
// not finite is written as null.
// Sets "paragraph_indent" in `style`: null when absent, else {"size", "first"}.
void to_value(vorlin_json::value::Object& style, const std::optional<ParagraphIndentInput>& indent);
// Null when absent, else {"marker"} followed by `indent`, `start` and `gap` where present.
vorlin_json::value::Value to_value(const std::optional<ListInput>& list);
// Null when absent, else {"style", "thickness"} followed by `offset` where present.
vorlin_json::value::Value to_value(const std::optional<DecorationLineInput>& line);
// Null when absent, else one key per tag in byte order, each true, false or the alternate's number.
vorlin_json::value::Value features_to_value(const std::optional<FeatureMap>& features);

}  // namespace vorlin_control::text
