// Instance scaling: the lengths of a layer's style and layout settings, its local geometry and
// its paint record, scaled by an instance's factor. Pure functions, any thread.
#pragma once

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/paints.hpp"

namespace vorlin_scene::components::scaling {

// Stroke weight, corner radius, drop shadow, layer blur, flow gaps and paddings and the flow
// item's size limits, each widened to 64 bits, multiplied, narrowed and then clamped to the
// range a style keeps (a NaN passes the clamps; the flow item limits become at least 0).
void scale_lengths(node::NodeSpec& node, double factor);

// The local bounds and the transform's translation multiplied by `factor`. NonFinite,
// InvalidRect (a negative size) or CoordinateRange (an edge beyond 1e12); on an error the
// description may be half changed and is to be dropped.
vorlin_foundation::Result<void> scale_geometry(node::NodeSpec& node, double factor);

// A copy of `paint` with its dash, per-side weights, per-corner radii, shadows and background
// blur scaled under the same rules.
paints::PaintRecord scaled_paint(const paints::PaintRecord& paint, double factor);

}  // namespace vorlin_scene::components::scaling
