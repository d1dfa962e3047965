// Line lookups on a finished layout shared by its queries and by text editing.
#pragma once

#include <cstddef>

#include "vorlin_text/layout/text_layout.hpp"

namespace vorlin_text::detail {

// The line an offset belongs to: the first whose text holds it, or ends at it when the line ends
// its paragraph; the line before when the offset lies before a line; else the last line. The layout
// must have lines.
std::size_t line_of_offset(const layout::TextLayout& layout, std::size_t offset);

// The offset that stands for the end of line `line` without leaving it: the line's end when it ends
// its paragraph or has no clusters; else the start of the white space that ends it, or of its last
// cluster.
std::size_t line_end_offset(const layout::TextLayout& layout, std::size_t line);

}  // namespace vorlin_text::detail
