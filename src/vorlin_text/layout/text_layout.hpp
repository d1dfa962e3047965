// The result of laying out one rich text: lines, placed clusters and glyphs, run paints,
// decoration and background pieces, summary sizes and caret stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_text/runs.hpp"
#include "vorlin_text/shaping.hpp"

namespace vorlin_text::layout {

using runs::ByteRange;
using runs::Color;
using runs::FontWeight;
using shaping::FaceId;
using shaping::FontMetrics;
using Point = vorlin_foundation::geometry::Point;

// A half-open range of indices [start, end) into one of the layout's lists.
struct IndexRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t size() const { return end > start ? end - start : 0; }
    bool empty() const { return start >= end; }
    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// A rectangle by its top-left corner and size, in text units.
struct TextRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const TextRect&, const TextRect&) = default;
};

// One shown line. `top` is unrounded; `baseline` is rounded to a whole number and every glyph of the
// line sits on it.
struct LineBox {
    ByteRange text;        // trailing white space included; a list item's hidden prefix and the break never
    IndexRange clusters;   // into TextLayout::clusters
    double top = 0.0;
    double height = 0.0;
    double baseline = 0.0;
    double left = 0.0;
    double width = 0.0;    // natural width, or the available width when justification changed it
    bool paragraph_end = false;
    std::uint16_t column = 0;
    bool hyphenated = false;
    friend bool operator==(const LineBox&, const LineBox&) = default;
};

// A cluster as placed. Stored in text order within a line; `x` gives the visual order. For an `rtl`
// cluster the logical start is its right edge.
struct PlacedCluster {
    ByteRange text;
    double x = 0.0;
    double advance = 0.0;  // letter spacing, background padding and justification included
    std::size_t line = 0;
    std::size_t run = 0;
    bool whitespace = false;
    bool rtl = false;
    friend bool operator==(const PlacedCluster&, const PlacedCluster&) = default;
};

// A glyph to draw at `position` (its origin on the baseline). `cluster` is absent for list markers,
// inserted hyphens and the ellipsis.
struct PlacedGlyph {
    FaceId face = 0;
    std::uint16_t glyph = 0;
    Point position;
    std::size_t run = 0;
    std::optional<std::uint32_t> cluster;
    friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

// Paint of one run: no fill means the drawing side's default text colour.
struct RunPaint {
    std::optional<Color> fill;
    std::optional<std::uint16_t> link;  // index in TextLayout::links
    friend bool operator==(const RunPaint&, const RunPaint&) = default;
};

// One underline or strike-through band; `wave` (stroke thickness, wavelength) for a wavy line, whose
// `rect` is then the box the wave sweeps.
struct DecorationRect {
    TextRect rect;
    std::size_t run = 0;
    std::optional<std::array<double, 2>> wave;
    bool over = false;  // a strike-through drawn over the glyphs

    // The band's outline, closed implicitly: the four corners of a straight band; for a wavy one the
    // upper edge left to right and the lower edge back, sampled 16 times per wavelength (at least one
    // step). A wave of more than `max_wave_steps` steps is given as its box's four corners.
    std::vector<Point> points() const;
    static constexpr std::size_t max_wave_steps = 100000;

    friend bool operator==(const DecorationRect&, const DecorationRect&) = default;
};

// One filled box behind text; radii top-left, top-right, bottom-right, bottom-left.
struct BackgroundRect {
    TextRect rect;
    Color fill;
    std::array<double, 4> radii{};

    // The rounded box's outline, clockwise on screen (y down), closed implicitly: per corner the
    // corner itself when its radius (at most half the shorter side) is 0, else nine points of a
    // quarter circle. 36 points with four rounded corners, 4 when square.
    std::vector<Point> points() const;

    friend bool operator==(const BackgroundRect&, const BackgroundRect&) = default;
};

// The placed drop cap.
struct PlacedCap {
    ByteRange text;
    Point origin;
    double size = 0.0;
    std::string family;
    FontWeight weight = 400;
    std::size_t run = 0;
    friend bool operator==(const PlacedCap&, const PlacedCap&) = default;
};

// Where a caret stands: its x, the top and height of its line, and that line's index.
struct Caret {
    double x = 0.0;
    double top = 0.0;
    double height = 0.0;
    std::size_t line = 0;
    friend bool operator==(const Caret&, const Caret&) = default;
};

// The area of one link on one line: `link` indexes TextLayout::links.
struct LinkRect {
    std::uint16_t link = 0;
    TextRect rect;
    friend bool operator==(const LinkRect&, const LinkRect&) = default;
};

// The laid-out text. Built only by `layout_text`, then never changed: holders share it as
// std::shared_ptr<const TextLayout> and read it from any thread. Nothing in it refers to the text
// value or the shaper; its FaceIds mean something only to the shaper that produced them.
//
// Invariants: lines in text order with increasing, non-overlapping `text` ranges and adjacent
// `clusters` ranges covering `clusters`; every cluster's `line` names the line holding it; every
// `run`, `link` and glyph `cluster` index is valid; every line's column is below
// `column_lefts.size()`; at least one line unless the line limit hides all; `boundaries` strictly
// increasing.
struct TextLayout {
    std::vector<LineBox> lines;
    std::vector<PlacedCluster> clusters;
    std::vector<PlacedGlyph> glyphs;
    std::vector<RunPaint> runs;  // one per style span, then the drop cap's and list markers' in placing order
    std::vector<DecorationRect> decorations;
    std::vector<BackgroundRect> backgrounds;
    FontMetrics metrics;         // of the layout's first shaping
    double font_size = 0.0;
    double line_height = 0.0;    // of the first shown line; 0 when none is shown
    double content_width = 0.0;
    double content_height = 0.0;
    double box_width = 0.0;
    std::string family;
    std::size_t content_len = 0;
    bool truncated = false;
    bool fractional = false;
    std::vector<double> column_lefts;
    std::optional<PlacedCap> drop_cap;
    std::vector<std::string> links;
    std::vector<std::size_t> boundaries;

    // Queries for editing, hit testing and selection. They never shape, never fail and answer
    // defaults for offsets, points and lines outside the layout. Offsets are bytes of the content the
    // layout was made from.

    // The caret at `offset`: on the line holding it (a line's end offset belongs to the next line
    // unless the line ends its paragraph), at the leading edge of the first cluster at or after it.
    Caret caret(std::size_t offset) const;
    // The offset nearest to `x` on line `line`; `content_len` for a line past the last.
    std::size_t offset_on_line(std::size_t line, double x) const;
    // The offset under a point: its column, the line at its height in that column and, among lines
    // sharing that top beside exclusions, the one nearest in x.
    std::size_t offset_at(Point point) const;
    // Rectangles covering [start, end): one per line, or per stretch of touching clusters on a line
    // with right-to-left text; a selected line break adds a quarter of the font size.
    std::vector<TextRect> selection_rects(std::size_t start, std::size_t end) const;
    // The areas of the links, merged per link and line; spaces hanging past a line's end add nothing.
    std::vector<LinkRect> link_rects() const;
    // What line `line` shows of `content`: without its trailing white space, with "-" when it is
    // hyphenated and "…" on the last line of a truncated layout. Empty past the last line or when
    // `content` does not match the layout.
    std::string shown_text(std::string_view content, std::size_t line) const;

    // Every record equal, floats by ==.
    friend bool operator==(const TextLayout&, const TextLayout&) = default;
};

}  // namespace vorlin_text::layout
