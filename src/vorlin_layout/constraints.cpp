// Constraint anchors: capture against the parent's old extent, resolve for a new one.
#include "vorlin_layout/constraints.hpp"

#include <cmath>

namespace vorlin_layout::constraints {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

// Whole units, halves away from zero.
double whole(double value) { return std::round(value); }

bool all_finite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

std::string_view name(Constraint constraint) {
    switch (constraint) {
        case Constraint::Start: return "Start";
        case Constraint::Center: return "Center";
        case Constraint::End: return "End";
        case Constraint::Stretch: return "Stretch";
        case Constraint::Scale: return "Scale";
    }
    return "Invalid";
}

vorlin_foundation::Result<AxisAnchors> AxisAnchors::capture(double extent, double offset, double length,
                                                            Constraint constraint) {
    if (!all_finite({extent, offset, length})) return fail(ErrorKind::NonFinite);
    if (extent < 0.0 || length < 0.0) return fail(ErrorKind::InvalidRect);
    AxisAnchors anchors;
    anchors.constraint = constraint;
    const double end = offset + length;
    switch (constraint) {
        case Constraint::Start: anchors.start_factor = 0.0; anchors.end_factor = 0.0; break;
        case Constraint::Center: anchors.start_factor = 0.5; anchors.end_factor = 0.5; break;
        case Constraint::End: anchors.start_factor = 1.0; anchors.end_factor = 1.0; break;
        case Constraint::Stretch: anchors.start_factor = 0.0; anchors.end_factor = 1.0; break;
        case Constraint::Scale:
            // A zero extent gives no ratio to keep: the child keeps its offset and length rather than
            // taking them as factors of the new extent (which would throw it far outside its parent).
            if (extent != 0.0) {
                anchors.start_factor = offset / extent;
                anchors.end_factor = end / extent;
            }
            anchors.start_term = offset - extent * anchors.start_factor;
            anchors.end_term = end - extent * anchors.end_factor;
            break;
        default: return fail(ErrorKind::InvalidRect);
    }
    if (constraint != Constraint::Scale) {
        anchors.start_term = offset - whole(anchors.start_factor * extent);
        anchors.end_term = end - whole(anchors.end_factor * extent);
    }
    if (!all_finite({end, anchors.start_term, anchors.start_factor, anchors.end_term, anchors.end_factor})) {
        return fail(ErrorKind::NonFinite);
    }
    return anchors;
}

vorlin_foundation::Result<AxisPlacement> AxisAnchors::resolve(double new_extent) const {
    if (!std::isfinite(new_extent)) return fail(ErrorKind::NonFinite);
    if (new_extent < 0.0) return fail(ErrorKind::InvalidRect);
    double start_offset = start_factor * new_extent;
    double end_offset = end_factor * new_extent;
    if (constraint != Constraint::Scale) {
        start_offset = whole(start_offset);
        end_offset = whole(end_offset);
    }
    AxisPlacement placement;
    placement.start = start_term + start_offset;
    placement.end = end_term + end_offset;
    placement.extent = placement.end - placement.start;
    if (!all_finite({placement.start, placement.end, placement.extent})) return fail(ErrorKind::NonFinite);
    return placement;
}

}  // namespace vorlin_layout::constraints
