// Rich text values: content, paragraph style and canonical style spans, with their edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_text/error.hpp"
#include "vorlin_text/runs.hpp"
#include "vorlin_text/style.hpp"

namespace vorlin_text::value {

using error::TextError;
using error::TextResult;
using runs::ByteRange;
using runs::Color;
using runs::DecorationLine;
using runs::FontFeature;
using runs::FontWeight;
using runs::LetterSpacing;
using runs::LineHeight;
using runs::RunBackground;
using runs::RunStyle;
using runs::RunStyleEdit;
using runs::StyleSpan;
using runs::TextCase;
using runs::TextDecoration;
using style::TextStyle;

inline constexpr std::size_t max_content_bytes = 65536;
inline constexpr std::size_t max_spans = 16384;

// An entry of a summary: the one value over the range, or nothing when the range is mixed. For the
// optional fields an engaged entry holding nothing means "uniformly absent".
template <class T>
using SummaryEntry = std::optional<T>;

// What the characters of a range have in common, one entry per run style field.
struct RunSummary {
    SummaryEntry<std::string> family;
    SummaryEntry<FontWeight> weight;
    SummaryEntry<bool> italic;
    SummaryEntry<double> size;
    SummaryEntry<LineHeight> line_height;
    SummaryEntry<LetterSpacing> letter_spacing;
    SummaryEntry<TextDecoration> decoration;
    SummaryEntry<TextCase> case_;
    SummaryEntry<std::optional<Color>> fill;
    SummaryEntry<std::optional<std::uint64_t>> style_id;
    SummaryEntry<std::vector<FontFeature>> features;
    SummaryEntry<double> baseline_shift;
    SummaryEntry<std::optional<std::string>> link;
    SummaryEntry<DecorationLine> decoration_line;
    SummaryEntry<std::optional<RunBackground>> background;

    friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

// The rich text of one text layer. Immutable in use: every operation reads the value and returns a
// new one, built through `create`, so a value can be shared read-only between threads (the scene
// holds them as shared_ptr<const TextValue>). The fields are public for decoders that assemble a
// value after validating the style and normalising the spans themselves.
//
// Equality is exact (floating-point fields by ==, so 0 == -0); `hash` agrees with it and is the same
// in every process; `debug_string` prints floats in shortest round-trip form, so unequal values never
// print alike.
struct TextValue {
    std::string content;
    TextStyle style;
    std::vector<StyleSpan> spans;

    // Validates and normalises: content length, control characters, the paragraph style, the span
    // count, then the spans themselves. `new` is a keyword, hence the name.
    static TextResult<TextValue> create(std::string content, TextStyle style, std::vector<StyleSpan> spans);

    // The base run style: the style of every character that no span covers.
    RunStyle base_style() const { return style.run_style(); }

    // Runs covering the whole content in order, gaps filled with the base run style.
    std::vector<StyleSpan> runs() const;
    // The style of the character starting at `index` (beyond the end: the last character).
    RunStyle style_of_char(std::size_t index) const;
    // The style for a caret at `offset`: the character before it, or the first one at 0.
    RunStyle style_at(std::size_t offset) const;

    // Replaces [start, end) by `text` (not normalised here) in `inserted_style`, or the style of the
    // character before `start`.
    TextResult<TextValue> splice(std::size_t start, std::size_t end, std::string_view text,
                                 const std::optional<RunStyle>& inserted_style = std::nullopt) const;
    TextResult<TextValue> slice(std::size_t start, std::size_t end) const;
    TextResult<TextValue> edit_range(std::size_t start, std::size_t end, const RunStyleEdit& edit) const;
    TextResult<TextValue> edit_all(const RunStyleEdit& edit) const;
    TextResult<TextValue> with_style(TextStyle style) const;
    // Scales sizes (clamped to 1..1000), Pixels line heights and letter spacings, paragraph spacing.
    TextResult<TextValue> scaled(double factor) const;
    RunSummary summary(std::size_t start, std::size_t end) const;

    // True when `offset` is at most the content length and on a code point boundary.
    bool is_boundary(std::size_t offset) const;

    std::uint64_t hash() const;
    std::string debug_string() const;

    friend bool operator==(const TextValue&, const TextValue&) = default;
};

// Text from outside made fit for a value: CR LF and lone CR, U+0085 and U+2029 become LF; other
// C0 and C1 control characters except tab and LF are removed. U+2028 stays.
std::string normalize_input(std::string_view text);

}  // namespace vorlin_text::value

template <>
struct std::hash<vorlin_text::value::TextValue> {
    std::size_t operator()(const vorlin_text::value::TextValue& v) const noexcept { return v.hash(); }
};
