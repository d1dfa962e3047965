// The edit policy's rules.
#include "vorlin_editing/interaction.hpp"

#include <cmath>

namespace vorlin_editing::interaction {

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

Point point(ResizeHandle handle, const Rect& r) {
    const double mid_x = r.min_x + (r.max_x - r.min_x) * 0.5;
    const double mid_y = r.min_y + (r.max_y - r.min_y) * 0.5;
    Point p;
    switch (handle) {
        case ResizeHandle::NorthWest: p = {r.min_x, r.min_y}; break;
        case ResizeHandle::North: p = {mid_x, r.min_y}; break;
        case ResizeHandle::NorthEast: p = {r.max_x, r.min_y}; break;
        case ResizeHandle::East: p = {r.max_x, mid_y}; break;
        case ResizeHandle::SouthEast: p = {r.max_x, r.max_y}; break;
        case ResizeHandle::South: p = {mid_x, r.max_y}; break;
        case ResizeHandle::SouthWest: p = {r.min_x, r.max_y}; break;
        case ResizeHandle::West: p = {r.min_x, mid_y}; break;
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 1e12 || std::abs(p.y) > 1e12) {
        vorlin_foundation::fatal("bounds coordinates");
    }
    return p;
}

Point direction(ResizeHandle handle) {
    switch (handle) {
        case ResizeHandle::NorthWest: return {-1.0, -1.0};
        case ResizeHandle::North: return {0.0, -1.0};
        case ResizeHandle::NorthEast: return {1.0, -1.0};
        case ResizeHandle::East: return {1.0, 0.0};
        case ResizeHandle::SouthEast: return {1.0, 1.0};
        case ResizeHandle::South: return {0.0, 1.0};
        case ResizeHandle::SouthWest: return {-1.0, 1.0};
        case ResizeHandle::West: return {-1.0, 0.0};
    }
    return {0.0, 0.0};
}

Point SelectionFrame::world_size() const {
    return {rect.width() * std::sqrt(transform.xx * transform.xx + transform.yx * transform.yx),
            rect.height() * std::sqrt(transform.xy * transform.xy + transform.yy * transform.yy)};
}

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
