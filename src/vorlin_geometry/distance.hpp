// Distances from a world point to a rectangle placed by a transform (picking tolerances).
#pragma once

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_geometry {

// The point is taken into local space by the inverse transform, clamped into the rectangle and
// taken back; the answer is the world distance to that point (0 inside). Because the clamping
// happens in local space, a skewed or unevenly scaled transform can give more than the true
// distance. NonFinite for a non-finite input or result, InvalidRect for a negative size,
// SingularTransform when the transform has no inverse.
vorlin_foundation::Result<double> bounds_distance(const vorlin_foundation::geometry::Rect& local,
                                                  const vorlin_foundation::affine::Affine& world,
                                                  vorlin_foundation::geometry::Point point);

// The true world distance from the point to the filled rectangle under the transform (0 inside
// or on the edge). Works for singular transforms too (the rectangle then collapses to a segment
// or a point). NonFinite for a non-finite input or result, InvalidRect for a negative size.
vorlin_foundation::Result<double> filled_rectangle_distance(const vorlin_foundation::geometry::Rect& local,
                                                            const vorlin_foundation::affine::Affine& world,
                                                            vorlin_foundation::geometry::Point point);

}  // namespace vorlin_geometry
