// The node records of a demonstration page: N rectangles laid out in a grid.
#pragma once

#include <cstddef>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_scene::scene {

// N top-level rectangles with ids 1 to N in rows of ceil(sqrt(N)) cells of 100 by 80 units, each
// 80 by 60 with a colour drawn from its id. Deterministic: the same N gives the same records.
// Capacity when N is above 2,000,000 (a scene's limit).
vorlin_foundation::Result<std::vector<node::Node>> grid(std::size_t count);

}  // namespace vorlin_scene::scene
