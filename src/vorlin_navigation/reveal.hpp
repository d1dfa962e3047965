// How far a view must move so that a rectangle comes into view.
#pragma once

#include <optional>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_navigation::reveal {

using vorlin_foundation::Result;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;

// The world distance (dx, dy) by which the view centre must move so that `target` lies in the
// visible rectangle inset by 1/16 of its size on each side; none when it lies there already.
// Along an axis where the two overlap nothing moves unless `whole` asks for the whole target (and
// it fits). `visible` is the world rectangle the camera shows. The inset rectangle is validated:
// NonFinite, InvalidRect, CoordinateRange. Pure; the caller pans by -delta * zoom view pixels.
Result<std::optional<Point>> reveal_delta(const Rect& visible, const Rect& target, bool whole);

}  // namespace vorlin_navigation::reveal
