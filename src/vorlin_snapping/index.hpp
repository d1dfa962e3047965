// The target lines of one snapshot, sorted per axis for range walks, with a lookup by guide id;
// and the point and one-axis queries over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_snapping/axis.hpp"
#include "vorlin_snapping/reduce.hpp"
#include "vorlin_snapping/scalar.hpp"

namespace vorlin_snapping::index {

enum class QueryAxes : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

struct PointQuery {
    vorlin_foundation::geometry::Point point;
    double threshold = 0.0;                    // world units; not > 0 answers nothing
    vorlin_foundation::geometry::Rect window;  // only lines whose extent meets it answer
    QueryAxes axes = QueryAxes::Both;          // a value outside the three answers nothing
};

// At most this many candidate lines, the nearest of each axis, are paired into crossings, which
// bounds the pairing at 200 x 200 (or 399 x 1) pairs however many lines lie near the point.
inline constexpr std::size_t max_paired_candidates = 400;

// Immutable once built, so it is shared by reference count and read from any thread.
class AxisIndex {
public:
    AxisIndex() = default;  // no lines

    // Takes both lists, each sorted by coordinate then guide id. InvalidPolicy when a line does
    // not carry its list's axis flag, its coordinate is not finite, its start is not <= its end, or
    // the list is out of order; then DuplicateId when a guide id is used twice (in either list).
    static vorlin_foundation::Result<AxisIndex> from_sorted(std::vector<axis::AxisLine> horizontal,
                                                            std::vector<axis::AxisLine> vertical);

    // The line of a guide id, or null.
    const axis::AxisLine* line(GuideId id) const;

    std::span<const axis::AxisLine> horizontal() const { return horizontal_; }
    std::span<const axis::AxisLine> vertical() const { return vertical_; }
    std::size_t size() const { return horizontal_.size() + vertical_.size(); }

    // Lines within the threshold of the point's coordinate (strictly) whose extent meets the window
    // (strictly, as in the one-axis query), each a line answer; pairs of a vertical and a horizontal
    // candidate whose crossing lies within the threshold (Euclidean, strictly) each a crossing
    // answer. Lines fold first (vertical then horizontal, each in list order), then crossings (in
    // list order of the vertical line, then of the horizontal one), through `reduce`.
    PointAnswer query(const PointQuery& query) const;

    // The one-axis query: for each anchor, the nearest line of the chosen axis within the threshold
    // that lies in the window and whose kind agrees with the anchor's class (lines whose offsets
    // agree within 1e-6 answer together; of two lines at equal distance the lower one wins), the
    // anchors' answers folded with `reduce_scalar`.
    scalar::ScalarAnswer query_scalar(const scalar::ScalarQuery& query) const;

private:
    // A slot numbers the horizontal lines first, then the vertical ones.
    static constexpr std::uint32_t no_slot = 0xFFFFFFFFu;
    const axis::AxisLine& at_slot(std::uint32_t slot) const {
        return slot < horizontal_.size() ? horizontal_[slot] : vertical_[slot - horizontal_.size()];
    }

    std::vector<axis::AxisLine> horizontal_;
    std::vector<axis::AxisLine> vertical_;
    // Slots by guide id while the largest id + 1 is at most 2 x lines + 64; otherwise (id, slot)
    // pairs sorted by id.
    std::vector<std::uint32_t> dense_;
    std::vector<std::pair<GuideId, std::uint32_t>> sparse_;
};

}  // namespace vorlin_snapping::index
