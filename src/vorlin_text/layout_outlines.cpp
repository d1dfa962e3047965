// Translating the outlines of a layout's glyphs into one path.
#include "vorlin_text/layout_outlines.hpp"

namespace vorlin_text::shaping {

TextResult<std::vector<OutlineCommand>> layout_outlines(const GlyphSource& source, const layout::TextLayout& layout) {
    std::vector<OutlineCommand> out;
    for (const layout::PlacedGlyph& glyph : layout.glyphs) {
        auto outline = source.glyph_outline(glyph.face, glyph.glyph);
        if (!outline) return std::unexpected(outline.error());
        out.reserve(out.size() + outline->size());
        for (OutlineCommand command : *outline) {
            for (std::size_t i = 0; i < command.point_count(); ++i) {
                command.points[i].x += glyph.position.x;
                command.points[i].y += glyph.position.y;
            }
            out.push_back(command);
        }
    }
    return out;
}

}  // namespace vorlin_text::shaping
