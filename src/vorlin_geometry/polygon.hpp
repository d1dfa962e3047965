// Point-in-polygon tests shared by the scene's hit test and the picking walk.
#pragma once

#include <span>

#include "vorlin_foundation/geometry.hpp"

namespace vorlin_geometry::polygon {

// The winding number of the closed polygon (last point joined to the first) around the point;
// summed over several contours it gives the nonzero fill rule. A point exactly on an edge is not
// counted by that edge.
int winding_number(std::span<const vorlin_foundation::geometry::Point> polygon,
                   vorlin_foundation::geometry::Point point);

}  // namespace vorlin_geometry::polygon
