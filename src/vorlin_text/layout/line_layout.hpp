// Laying out one rich text in a box: the request, the line limit and `layout_text`, which turns a
// text value into its shared, immutable layout through any shaper.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vorlin_text/error.hpp"
#include "vorlin_text/layout/exclusions.hpp"
#include "vorlin_text/layout/text_layout.hpp"
#include "vorlin_text/shaping.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_text::layout {

// How many lines may be shown.
struct LineLimit {
    enum class Kind : std::uint8_t {
        Unlimited,  // every line
        Lines,      // at most `lines` (0 counts as 1)
        Height,     // as many as fit `height`; an ellipsis ends the last shown line when text is cut
        Continued,  // as many as fit `height`, no ellipsis: the text goes on in a following frame
    };
    Kind kind = Kind::Unlimited;
    std::uint32_t lines = 0;
    double height = 0.0;

    static constexpr LineLimit unlimited() { return {}; }
    static constexpr LineLimit max_lines(std::uint32_t n) { return {Kind::Lines, n, 0.0}; }
    static constexpr LineLimit up_to_height(double h) { return {Kind::Height, 0, h}; }
    static constexpr LineLimit continued(double h) { return {Kind::Continued, 0, h}; }
    friend bool operator==(const LineLimit&, const LineLimit&) = default;
};

// What every caller of `layout_text` passes. The text and the exclusions are borrowed for the call.
struct LayoutRequest {
    std::optional<double> width;  // absent: not wrapped, every paragraph is one line
    LineLimit limit;
    const value::TextValue& text;
    // Areas lines flow around; used only with a width and one column.
    std::span<const Exclusion> exclusions = {};
};

// The text laid out in the box: a pure function of its inputs, safe on many threads at once with the
// same shaper. Fails with InvalidShaping for a width that is not finite or negative and for a shaping
// result that breaks the shaped-text invariants, with the shaper's own error when `shape` fails, and
// with InvalidLineHeight when a line height is not finite or negative. Nothing partial is returned.
error::TextResult<TextLayout> layout_text(const shaping::TextShaper& shaper, const LayoutRequest& request);

}  // namespace vorlin_text::layout
