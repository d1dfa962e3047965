// Which handle of a transformed rectangle (a selection frame) lies under a world point.
#pragma once

#include <cstdint>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_geometry::quad_handles {

enum class QuadHitKind : std::uint8_t {
    Outside = 0,
    Inside = 1,
    Degenerate = 2,  // too small to tell its handles apart
    Corner = 3,
    Rotation = 4,    // beside a corner: within the rotation tolerance, not within the handle one
    Edge = 5,
};

// `index` numbers corners and edges 0 to 3 clockwise (on a y-down page) from the rectangle's
// minimum corner: corner i is where edge i starts; it is 0 for the other kinds.
struct QuadHit {
    QuadHitKind kind = QuadHitKind::Outside;
    std::uint8_t index = 0;
    friend bool operator==(const QuadHit&, const QuadHit&) = default;
};

// Classifies a world point against the rectangle `rect` placed by `transform`, with tolerances in
// world units. Checked in this order: Degenerate (zero area, or a side shorter than twice the
// handle tolerance, so neighbouring corner zones would overlap), the nearest corner within the
// handle tolerance, the nearest edge within it, Inside, the nearest corner within the rotation
// tolerance (Rotation), else Outside. On equal distances the lower index wins.
// NonFinite for a non-finite input or corner; InvalidRect for a negative size; InvalidPolicy for a
// negative tolerance.
vorlin_foundation::Result<QuadHit> quad_handle_hit(const vorlin_foundation::affine::Affine& transform,
                                                   const vorlin_foundation::geometry::Rect& rect,
                                                   double handle_tolerance, double rotation_tolerance,
                                                   vorlin_foundation::geometry::Point point);

}  // namespace vorlin_geometry::quad_handles
