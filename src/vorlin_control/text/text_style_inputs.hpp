// The text style of new text layers and their styled runs: `TextStyleInput` (28 optional fields,
// each absent when left out or null) and `TextSegmentInput`; their JSON forms; and the named
// readers of the style's words, features and array elements.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>

#include "vorlin_control/text/text_inputs.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/record/messages.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::text {
#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/text/text_style_inputs.def"
#include "vorlin_json/record/declare_end.inc"

using vorlin_json::record::Decoded;

// The JSON forms. A style writes its 28 keys in declaration order, null for each absent field; a
// drop cap its five keys; a highlight its fill, radius and [horizontal, vertical] padding; a
// segment its text and style. A number that is not finite is written as null.
vorlin_json::value::Value to_value(const TextStyleInput& style);
vorlin_json::value::Value to_value(const TextSegmentInput& segment);
vorlin_json::value::Value to_value(const DropCapInput& drop_cap);
vorlin_json::value::Value to_value(const RunBackgroundInput& background);

// The words of a style, from a value that is not null: the word as a string, or an object whose
// one key is the word and whose value is null or {}.
Decoded<TextDecorationInput> decode_text_decoration_input(vorlin_json::value::Value& in);
Decoded<TextCaseInput> decode_text_case_input(vorlin_json::value::Value& in);
Decoded<TextAlignInput> decode_text_align_input(vorlin_json::value::Value& in);
Decoded<TextSizingInput> decode_text_sizing_input(vorlin_json::value::Value& in);
Decoded<VerticalAlignInput> decode_vertical_align_input(vorlin_json::value::Value& in);

// Feature tags to settings from an object that is not null, in byte order of the tags; a tag
// given twice keeps its later setting.
Decoded<FeatureMap> decode_feature_map(vorlin_json::value::Value& in);

// The elements of an array-form value, taken one at a time.
struct ElementCursor {
    vorlin_json::value::Array* elements = nullptr;
    std::size_t taken = 0;  // for the "elements in sequence" message

    bool exhausted() const { return elements == nullptr || taken >= elements->size(); }
};

// What the next element gave: nothing when none was left; else an absent field (null) or the
// element decoded.
template <class T>
using NextElement = std::optional<std::optional<T>>;

// The next element read as a field of kind K (null: absent), the element decoder's error passed
// through unchanged.
template <class K>
Decoded<NextElement<vorlin_json::record::kind_t<K>>> next_optional_element(ElementCursor& cursor) {
    using T = vorlin_json::record::kind_t<K>;
    if (cursor.exhausted()) return NextElement<T>{};
    vorlin_json::value::Value& element = (*cursor.elements)[cursor.taken++];
    if (element.is_null()) return NextElement<T>{std::optional<T>{}};
    T out{};
    if (auto s = vorlin_json::record::read(K::kind, element, &out); !s) return std::unexpected(std::move(s.error()));
    return NextElement<T>{std::optional<T>{std::move(out)}};
}

}  // namespace vorlin_control::text
