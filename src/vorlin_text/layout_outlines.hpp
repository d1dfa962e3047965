// The glyph outlines of a whole layout as one path, for writers that set text as shapes.
#pragma once

#include <vector>

#include "vorlin_text/layout/text_layout.hpp"
#include "vorlin_text/shaping.hpp"

namespace vorlin_text::shaping {

// Every glyph's outline from `source`, moved to the glyph's position, in glyph order. Outlines are
// taken as the source gives them (scaled, y down): only translated. The first error of the source
// is the result. Nothing is cached: each glyph costs one outline call.
TextResult<std::vector<OutlineCommand>> layout_outlines(const GlyphSource& source, const layout::TextLayout& layout);

}  // namespace vorlin_text::shaping
