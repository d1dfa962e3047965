// Placing one broken line into the layout: alignment and justification, visual order of
// bidirectional text, final cluster and glyph positions, the inserted hyphen and the ellipsis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_text/layout/breaks.hpp"
#include "vorlin_text/layout/clusters.hpp"
#include "vorlin_text/layout/decorations.hpp"
#include "vorlin_text/layout/exclusions.hpp"
#include "vorlin_text/layout/lists.hpp"
#include "vorlin_text/layout/text_layout.hpp"
#include "vorlin_text/style.hpp"

namespace vorlin_text::layout {

// One broken line before placement.
struct Pending {
    bool hyphen = false;
    std::size_t hyphen_run = 0;
    std::optional<Slot> slot;
    std::size_t paragraph = 0;
    IndexRange clusters;  // into the paragraph's clusters
    double width = 0.0;   // natural width plus the inserted hyphen's
    double line_height = 0.0;
    double above = 0.0;
    double below = 0.0;
    double indent = 0.0;
    bool starts_paragraph = false;
    bool ends_paragraph = false;
    bool item_start = false;  // the first line of a list item: its marker and hidden prefix go here
};

// Natural width of clusters [start, end): their advances without the white space that ends them;
// without such white space, less the letter spacing of the last cluster.
double natural_width(std::span<const Cluster> clusters, std::size_t start, std::size_t end);

// Working lists reused from line to line.
struct PlacementScratch {
    std::vector<std::uint8_t> stretchable;
    std::vector<std::uint8_t> levels;
    std::vector<std::size_t> order;
    std::vector<double> xs;
    std::vector<double> ends;
};

// What every line of one layout is placed with.
struct PlacementContext {
    const TextShaper& shaper;
    const TextValue& text;
    std::span<const StyleSpan> runs;
    std::span<const Paragraph> paragraphs;
    style::TextAlign align = style::TextAlign::Left;
    bool has_width = false;
    double column_width = 0.0;  // the column width, or the box width without a request width
    HyphenCache& hyphens;
    // Per paragraph, its list item when the text is a list.
    std::span<const std::optional<ListItem>> items = {};
    // Some run has a decoration or a background: lines then build their pieces.
    bool painted_runs = false;
    PlacementScratch scratch{};
};

// Where one shown line goes.
struct LinePlace {
    double baseline = 0.0;   // unrounded, before the column's shift
    double column_x = 0.0;
    double column_shift = 0.0;
    std::uint16_t column = 0;
    bool ellipsis = false;   // the last shown line of a truncated layout that is not continued
    // On the text's first line with a drop cap: the capital, already first among the clusters.
    std::optional<ByteRange> capital;
};

// Appends the line's clusters, glyphs and LineBox to `out`. Only the ellipsis shaping can fail: the
// shaper's error, or InvalidShaping for a result that breaks the shaped-text invariants.
error::TextResult<void> place_line(PlacementContext& context, const Pending& line, const LinePlace& place,
                                   TextLayout& out);

}  // namespace vorlin_text::layout
