// Shaping one paragraph piece into clusters with widths, line heights and flags, and its
// bidirectional levels: the units every later step of the line layout works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vorlin_text/error.hpp"
#include "vorlin_text/layout/text_layout.hpp"
#include "vorlin_text/runs.hpp"
#include "vorlin_text/shaping.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_text::layout {

using error::TextResult;
using runs::LineHeight;
using runs::RunStyle;
using runs::StyleSpan;
using shaping::ShapedGlyph;
using shaping::TextShaper;
using value::TextValue;

// A line height and how it splits around the baseline.
struct LineMetrics {
    double line_height = 0.0;
    double above = 0.0;  // baseline offset from the top of the line height
    double below = 0.0;  // line_height - above
};

// Auto: ascent + descent + leading rounded (halves away from zero); Pixels(v): v; Percent(p):
// size * p / 100. The part above the baseline centres ascent + descent in the line height.
LineMetrics line_metrics(const LineHeight& line_height, double size, const FontMetrics& metrics);

// One shaped cluster of a piece. Its glyphs are `glyphs` of the paragraph's glyph list, x already
// moved right by the left background padding; its metrics are the paragraph's `item_metrics[item]`.
struct Cluster {
    IndexRange glyphs;
    ByteRange text;              // in the content, not in the shaped text
    double advance = 0.0;        // tab-widened shaped advance + letter spacing + background paddings
    double letter_spacing = 0.0;
    std::size_t run = 0;         // span holding the cluster's first byte
    double line_height = 0.0;
    double above = 0.0;
    double below = 0.0;
    std::uint32_t item = 0;
    char32_t first_char = U' ';
    bool whitespace = false;     // every character White_Space, U+00A0 never
    bool spaces = false;         // every character U+0020
    bool hyphen = false;         // exactly "-" or U+2010
};

// One piece of the text between line breaks, shaped.
struct Paragraph {
    std::vector<Cluster> clusters;
    std::vector<ShapedGlyph> glyphs;
    std::vector<FontMetrics> item_metrics;
    // The first cluster of every stretch of neighbours with equal `line_height`, `above` and
    // `below`, ascending from 0 (empty without clusters).
    std::vector<std::size_t> metric_stretches;
    std::optional<std::vector<std::uint8_t>> levels;  // per byte of the piece; absent when wholly LTR
    std::uint8_t base_level = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    double line_height = 0.0;  // for a piece without clusters
    double above = 0.0;
    double below = 0.0;
    bool soft = false;         // follows U+2028

    // The level of the byte at content offset `offset` (the base level when wholly left to right).
    std::uint8_t level_at(std::size_t offset) const;
    const FontMetrics& metrics_of(const Cluster& c) const { return item_metrics[c.item]; }
};

// The metrics and family of the layout's first successful shaping.
struct FirstShaping {
    std::optional<FontMetrics> metrics;
    std::string family;
};

// What every piece of one layout shares.
struct PieceContext {
    const TextShaper& shaper;
    const TextValue& text;
    std::span<const StyleSpan> runs;    // TextValue::runs, possibly split at the drop cap's end
    std::optional<std::size_t> cap_end;  // spans meeting here are shaped apart
    FirstShaping& first;
    // Working buffers reused from piece to piece.
    std::string shaped_text{};
    std::vector<std::size_t> content_of{};
};

// Shapes the piece [start, end) of the content: one `shape` call per shaping item (or one of the
// empty text for a piece without characters), each result checked. A shaper error comes back
// unchanged; a result that breaks the shaped-text invariants gives InvalidShaping.
TextResult<Paragraph> shape_piece(PieceContext& context, std::size_t start, std::size_t end, bool soft);

// Whether the clusters tile the text of `text_len` bytes and the glyph list in order, without gaps
// or empty clusters, and every advance, glyph offset and metric is finite: what a shaped hyphen or
// list marker must be.
bool tiles_with_finite_values(const shaping::ShapedText& shaped, std::size_t text_len);

// Shapes `text` in `style` without features and checks the result: the ellipsis, the empty text.
TextResult<shaping::ShapedText> shape_plain(const TextShaper& shaper, std::string_view text, const RunStyle& style);

}  // namespace vorlin_text::layout
