// The plain shapes of nodes (boxes, rounded boxes, ellipses): point containment and outlines.
#pragma once

#include <array>
#include <vector>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_scene::shape {

using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::NodeKind;

// Corner radii in the order top-left, top-right, bottom-right, bottom-left (y grows downwards).
using CornerRadii4 = std::array<double, 4>;

// Whether the point lies in the node's shape over `rect`, borders included: the ellipse inscribed
// in the rectangle for an Ellipse, the rectangle itself for every other kind. A NaN point is outside.
bool shape_contains(const NodeKind& kind, const Rect& rect, Point point);

// The closed outline (first point not repeated) of the node's shape over `rect`, grown outwards by
// `outset` (negative shrinks), as a polyline with no two consecutive equal points:
// - Ellipse: the inscribed ellipse with semi-axes grown by the outset;
// - every other kind: the rectangle with rounded corners. Radii that are negative or not finite
//   count as 0; they are scaled down together until adjacent radii fit each side, then grown by
//   the outset (a radius of 0 stays 0, a grown radius never goes below 0), then scaled again to
//   fit the grown rectangle.
// Points run top-left, top-right, bottom-right, bottom-left, starting on the left edge. Each
// quarter arc has n = ceil((pi/2) / (2 acos(1 - tolerance / R))) pieces, 1 to 64, where R is
// max(outset, 0) plus the largest fitted radius (half the larger side for an ellipse); a tolerance
// not above 0, or R not above the tolerance, gives n = 1. Empty when the grown rectangle has a
// negative side or a value is not finite.
std::vector<Point> shape_outline(const NodeKind& kind, const Rect& rect, const CornerRadii4& radii,
                                 double outset, double tolerance);

}  // namespace vorlin_scene::shape
