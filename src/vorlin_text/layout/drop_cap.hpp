// The drop cap: the text's first grapheme set large over the first lines, the text flowing beside it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_text/layout/clusters.hpp"
#include "vorlin_text/style.hpp"

namespace vorlin_text::layout {

// The end of the capital: after the content's leading White_Space (U+00A0 included), one extended
// grapheme cluster. Nothing when that reaches the end of the content or a line break lies before it.
std::optional<std::size_t> capital_end(std::string_view content);

// The sized capital of one layout.
struct DropCapRecord {
    std::vector<shaping::ShapedGlyph> glyphs;  // x offsets from the capital's left edge
    ByteRange text;
    std::size_t run = 0;  // span index of the capital
    std::size_t lines = 0;
    double width = 0.0;  // the capital's advance and the gap: room kept on the lines beside it
    double size = 0.0;
    std::string family;
    runs::FontWeight weight = 400;
    std::optional<runs::Color> fill;
};

// Sizes the capital from the first cluster of the first piece so that its top stands at the first
// line's cap height and its baseline on line `lines` - 1. Nothing when that cluster is white space
// or missing, or the capital's font reports no usable cap height. A shaper error ends the layout;
// a capital that fails the shaped-text checks ends it with InvalidShaping.
TextResult<std::optional<DropCapRecord>> size_drop_cap(const TextShaper& shaper, const TextValue& text,
                                                       const Paragraph& first_piece, const style::DropCap& drop_cap);

// Places the capital at pen position (x, y) on the baseline: a paint of its own (its run's link, the
// drop cap's fill or its run's), its glyphs, its cluster (first in the layout's list, line 0) and
// the layout's `drop_cap`.
void place_drop_cap(const DropCapRecord& cap, double x, double y, TextLayout& out);

}  // namespace vorlin_text::layout
