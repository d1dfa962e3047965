// Between text boxes and the line layout: the part of a text that fits one frame of a chain, the
// sizing a box effectively has for its text, the cut-off of truncated boxes and vertical alignment.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

#include "vorlin_text/layout/line_layout.hpp"

namespace vorlin_text::layout {

// A stored box size in text units.
struct BoxSize {
    double width = 0.0;
    double height = 0.0;
};

using SharedLayout = std::shared_ptr<const TextLayout>;

// Lays out one request; callers normally bind `layout_text` to their shaper. It may keep state of
// its own: it is called once per layout the operations ask for, in order.
using LayoutFunction = std::function<error::TextResult<SharedLayout>(const LayoutRequest&)>;

// Whether a stored length matches a text's length: within 0.01 of it, or of it less 0.001 rounded up
// to a whole unit (not below 0), as the box width of a text that is not fractional is. NaN matches
// nothing.
bool lengths_match(double stored, double text_length);

// The part of `text` that fits one frame, and where the next frame's text begins: the content length
// when everything fits, else the end of the last shown line, past a line feed that ended it. At
// least the first line is shown. A NaN or negative size counts as 0.
struct ContinuedLayout {
    TextLayout layout;
    std::size_t next = 0;
};
error::TextResult<ContinuedLayout> continued_layout(const shaping::TextShaper& shaper, const value::TextValue& text,
                                                    BoxSize box, std::span<const Exclusion> exclusions);

// The sizing a box has for its text and the layout that goes with it.
struct EffectiveLayout {
    style::TextSizing sizing = style::TextSizing::Fixed;
    SharedLayout layout;
};

// The sizing decision alone, by the style's sizing: AutoWidth while the stored size is the unwrapped
// text's, AutoHeight while the stored height is what the wrapped text needs, else Fixed.
error::TextResult<EffectiveLayout> fit_layout(const value::TextValue& text, BoxSize box,
                                              std::span<const Exclusion> exclusions, const LayoutFunction& lay_out);

// `fit_layout`, then: an AutoWidth style whose font fell back to another family keeps AutoWidth when
// the unwrapped text falls back alike; a truncated style is cut at its line count or box height with
// an ellipsis; the result is aligned vertically in its box.
error::TextResult<EffectiveLayout> effective_layout_with(const value::TextValue& text, BoxSize box,
                                                         std::span<const Exclusion> exclusions,
                                                         const LayoutFunction& lay_out);

// A Fixed box's layout moved down by the alignment's share of the free height (rounded, halves away
// from zero; negative when the text is taller). The very same pointer for Top, a box height that is
// not finite, a sizing other than Fixed or a shift of 0; otherwise a shifted copy, so no other
// holder sees a change.
SharedLayout align_vertically(style::VerticalAlign align, style::TextSizing sizing, SharedLayout layout,
                              double box_height);

}  // namespace vorlin_text::layout
