// List items of a text with a list style: levels and numbers read from each paragraph, the marker
// texts, the shaped markers and the indent of the common marker column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vorlin_text/layout/clusters.hpp"
#include "vorlin_text/style.hpp"

namespace vorlin_text::layout {

// The marker text: Bullet by level ("•", "◦", "▪"); Number by level as decimal, lower-case letters in
// bijective base 26 or lower-case Roman numerals (decimal from 4000 on and for 0), each followed by
// "."; Check "☑" when ticked, else "☐"; Custom its own text.
std::string list_marker(const style::ListMarker& marker, std::size_t level, std::uint32_t number, bool ticked);

// One paragraph's list item.
struct ListItem {
    std::vector<shaping::ShapedGlyph> glyphs;  // x offsets along the marker
    std::size_t first_content = 0;  // the paragraph's first cluster after the hidden prefix
    std::size_t prefix_end = 0;     // content offset where the hidden prefix (tabs, checkbox) ends
    double indent = 0.0;            // from the line's left edge to the item's text
    double width = 0.0;             // the marker's advance
    double gap = 0.0;               // between the marker's end and the text
    std::optional<runs::Color> fill;
};

// What the list stage gives the line layout: an item per paragraph that starts one (none after a
// line separator), and every paragraph's indent (a paragraph without an item takes the nearest
// item's before it).
struct ListItems {
    std::vector<std::optional<ListItem>> items;
    std::vector<double> indents;
};

// Reads and shapes the items of all paragraphs. A marker's shaping error ends the layout with that
// error; a result that does not tile the marker or holds a value that is not finite with
// InvalidShaping.
TextResult<ListItems> list_items(const TextShaper& shaper, const TextValue& text, std::span<const Paragraph> paragraphs,
                                 const style::ListStyle& list);

}  // namespace vorlin_text::layout
