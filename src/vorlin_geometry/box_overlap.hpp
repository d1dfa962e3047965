// Whether a rectangle placed by a transform overlaps an axis-aligned box (box selection).
#pragma once

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_geometry::box_overlap {

// True when the transformed rectangle and the box share a region of positive area: touching
// edges, a zero-area rectangle or a zero-area box do not count. The bounds of the transformed
// rectangle are tried first; a rotated or skewed rectangle is then tested exactly (separating
// axes), so a rectangle whose bounds meet the box while the rectangle itself does not is no
// overlap. NonFinite for a non-finite input or corner, InvalidRect for a negative size.
vorlin_foundation::Result<bool> rectangle_box_overlap(const vorlin_foundation::geometry::Rect& local,
                                                      const vorlin_foundation::affine::Affine& world,
                                                      const vorlin_foundation::geometry::Rect& box);

}  // namespace vorlin_geometry::box_overlap
