// Areas that text flows around: rectangles and prepared outlines with a clearance, the interval an
// area blocks in a band of text, and the slots that rows of a paragraph get beside them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vorlin_text/layout/text_layout.hpp"

namespace vorlin_text::layout {

// Left, top, right, bottom in layout units.
struct ExclusionRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    friend bool operator==(const ExclusionRect&, const ExclusionRect&) = default;
};

// An outline's edges bucketed by rows, with the distance kept clear around it. Immutable once made;
// shared between layouts and threads.
class ExclusionShape {
public:
    struct Edge {
        double x0 = 0.0;
        double y0 = 0.0;
        double x1 = 0.0;
        double y1 = 0.0;
        friend bool operator==(const Edge&, const Edge&) = default;
    };

    // Every contour gives its consecutive point pairs and the pair closing it; contours of fewer than
    // two points give nothing. Edges with a coordinate that is not finite are left out, so they can
    // neither block text nor spread the buckets. A NaN or negative clearance becomes 0. (`new` is a
    // keyword, hence the name.)
    static std::shared_ptr<const ExclusionShape> create(const std::vector<std::vector<Point>>& contours,
                                                        double clearance);

    // The edges' box grown by the clearance; none without edges.
    std::optional<ExclusionRect> bounds() const;

    // The interval (left, right) that the outline, grown by the clearance, blocks in the band
    // [y0, y1]; none when it blocks nothing there.
    std::optional<std::pair<double, double>> band_interval(double y0, double y1) const;

    const std::vector<Edge>& edges() const { return edges_; }
    const std::vector<std::vector<std::uint32_t>>& buckets() const { return buckets_; }
    double clearance() const { return clearance_; }
    double top() const { return top_; }
    double bucket_height() const { return bucket_height_; }

private:
    std::optional<std::pair<double, double>> plain_interval(double y0, double y1) const;

    std::vector<Edge> edges_;
    std::vector<std::vector<std::uint32_t>> buckets_;
    double clearance_ = 0.0;
    double top_ = 0.0;
    double bottom_ = 0.0;
    double left_ = 0.0;   // of the edges' end points, without the clearance
    double right_ = 0.0;
    double bucket_height_ = 1.0;
};

// Which side of an area text may use.
enum class ExclusionSide : std::uint8_t { Auto, Largest, Both, Left, Right, Neither };

// One area lines flow around: a plain rectangle, or an outline whose `rect` is its bounds.
struct Exclusion {
    ExclusionRect rect;
    std::shared_ptr<const ExclusionShape> shape;
    ExclusionSide side = ExclusionSide::Auto;
};

// The interval (left, right) that `exclusion` blocks in the band [y0, y1] of the text area [a, b];
// none when it does not overlap the band (touching is not overlapping) or blocks nothing inside the
// area. An exclusion whose rectangle is not finite blocks nothing.
std::optional<std::pair<double, double>> band_extent(const Exclusion& exclusion, double y0, double y1, double a,
                                                     double b);

// The place of one line beside the exclusions: x from the column's left edge, width, the extra
// downward shift of its row (0 on every slot but a row's first) and whether it continues the row of
// the slot before it.
struct Slot {
    double x = 0.0;
    double width = 0.0;
    double shift = 0.0;
    bool continues = false;
    friend bool operator==(const Slot&, const Slot&) = default;
};

// What the slot provider of one paragraph works with.
struct SlotSetting {
    double top = 0.0;           // the paragraph's top
    double row_height = 0.0;    // line height of the paragraph's first cluster
    double min_width = 0.0;     // 3 x the font size of that cluster's run
    double column_width = 0.0;
    double first_indent = 0.0;  // the first row's indent (first-line indent), beside no drop cap
    double indent = 0.0;        // every row's indent (a list item's)
    std::size_t first_line = 0;  // index over the whole text of the paragraph's first line
    std::size_t cap_lines = 0;   // lines beside the drop cap, counted over the whole text
    double cap_width = 0.0;
    std::optional<double> cap_left;  // x of the text's first row's first slot, once known
    // Moves beyond one per exclusion that the rows of the whole layout may still make; shared by
    // every paragraph of one layout (null: only each row's own limit).
    std::size_t* spare_moves = nullptr;
};

// Slots of one paragraph, computed row by row on demand and kept, so a line's slot is never
// computed twice. Borrowed by one layout call.
class SlotProvider {
public:
    SlotProvider(std::span<const Exclusion> exclusions, const SlotSetting& setting);

    // The slot of line `line` of the paragraph.
    const Slot& slot(std::size_t line);
    // x of the text's first row's first slot before the drop cap moved it, once that row is made.
    std::optional<double> cap_left() const { return setting_.cap_left; }

    // Candidate tops a row may move down to beyond one per exclusion, whatever the exclusions'
    // heights, and all the rows of one layout together: so no geometry can hang a layout.
    static constexpr std::size_t max_extra_tries = 1024;
    static constexpr std::size_t max_extra_tries_per_layout = 2048;

private:
    void add_row();

    std::span<const Exclusion> exclusions_;
    SlotSetting setting_;
    std::vector<Slot> slots_;
    std::size_t rows_ = 0;
    double shifts_ = 0.0;
    bool previous_single = false;
    double previous_left = 0.0;
    double previous_width = 0.0;
};

}  // namespace vorlin_text::layout
