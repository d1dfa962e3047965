// Settling the flows after a change of a scene: sizings that the change overrode are released to
// fixed, moved flow children take their new place in the order, and the flows the change reached
// are arranged and applied, all inside the change's undo step.
//
// Threads: runs on the thread that owns the scene.
#pragma once

#include <optional>
#include <vector>

#include "vorlin_autolayout/order.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/history.hpp"

namespace vorlin_autolayout::settle {

using order::Baselines;
using vorlin_foundation::Result;
using vorlin_scene::history::SceneDelta;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

// What `settle` follows up.
struct SettleRequest {
    SettleRequest(SceneDelta change_in, Baselines& baselines_in) : change(std::move(change_in)), baselines(baselines_in) {}

    // The change that was just applied.
    SceneDelta change;
    // Nodes whose place among their flow siblings is derived again from where they lie.
    std::vector<NodeId> reorder_ids;
    Baselines& baselines;
    // Nodes around which to arrange; none: around the change.
    std::optional<std::vector<NodeId>> roots;
    // Fix the sizing of hugging or filling nodes whose size the change altered.
    bool release_sizing = false;
};

// Settles the flows after `request.change` and applies the results to the scene; answers whether
// the scene changed. On an error the steps already applied are undone again, so the scene holds
// the same nodes as before the call (its revision has still advanced). With VORLIN_ARRANGE_CHECK
// set, a full arrangement afterwards must find nothing left to arrange, or the process stops.
Result<bool> settle(Scene& scene, const SettleRequest& request);

}  // namespace vorlin_autolayout::settle
