// The edit policy's rules.
#include "vorlin_editing/interaction.hpp"

#include <cmath>

namespace vorlin_editing::interaction {

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

Result<void> EditPolicy::validate() const {
    const bool ok = (!grid_step || positive(*grid_step)) && (!resize_quantum || positive(*resize_quantum)) &&
                    (!alignment || positive(alignment->threshold)) && std::isfinite(initial_duplicate_offset.x) &&
                    std::isfinite(initial_duplicate_offset.y) && positive(pick_tolerance) && positive(drag_slop) &&
                    positive(handle_size) && positive(handle_reach) && positive(rotation_handle_offset) &&
                    positive(rotation_step) && positive(min_extent);
    if (!ok) return vorlin_foundation::fail(vorlin_foundation::ErrorKind::InvalidPolicy);
    return {};
}

}  // namespace vorlin_editing::interaction
