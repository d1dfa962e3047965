// Flow inference: the direction, gap, padding and order of a flow guessed from the boxes of
// children that were placed by hand, for adding auto layout to them. Pure; any thread that may
// read the scene.
#pragma once

#include <optional>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_layout/auto_layout.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_autolayout::infer {

using vorlin_foundation::Result;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

// The children to lay out, in any order, and the frame that will carry the flow (when given,
// the padding between its edges and the children is inferred too).
struct FlowGuess {
    std::optional<NodeId> frame;
    std::vector<NodeId> children;
};

struct InferredFlow {
    std::vector<NodeId> order;  // the children sorted along the flow
    // The direction, gap and padding inferred (whole numbers from 0 to 1,000,000; no padding
    // without a frame); no line gap, Start alignments, no wrap, no grid.
    FlowLayout flow;
};

// Reads each child's box in its parent's space (its local bounds under its local transform).
// The direction is Vertical for fewer than two children or when the children's centres spread
// less across than down, else Horizontal; the order follows the centres along it (ties keep the
// given order); the gap is the mean distance between neighbours. MissingId for a child or frame
// the scene lacks; NonFinite, CoordinateRange or InvalidRect for a child's box.
Result<InferredFlow> infer_flow(const Scene& scene, const FlowGuess& guess);

}  // namespace vorlin_autolayout::infer

namespace vorlin_autolayout {

using infer::FlowGuess;
using infer::infer_flow;
using infer::InferredFlow;

}  // namespace vorlin_autolayout
