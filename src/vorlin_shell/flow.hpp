// Flow settling's kept state and its text steps: which parents hold layers that text wraps around,
// which boxes the story threads held at the last refit, and the text operations settling needs
// (fitting an auto-height text, re-fitting auto heights, pouring a story from box to box).
//
// Threads: owned by the model's thread; the text steps are called there only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "vorlin_autolayout/order.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_shell::model::flow {

using vorlin_foundation::Result;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Node;
using vorlin_scene::scene::Scene;
using vorlin_scene::ChangeStamp;

// None for a top-level layer, else the parent's id; none sorts first.
using ParentKey = std::optional<NodeId>;

// The parent key of a live node.
ParentKey parent_key(const Node& node);
// Whether the live node's paint record carries a text-wrap setting.
bool is_wrapping(const Scene& scene, const Node& node);
// Whether the live node is a text whose height follows its content.
bool is_auto_height(const Scene& scene, const Node& node);

// The parents of the layers that text wraps around, kept up to date from the change journal.
struct WrapParents {
    std::optional<ChangeStamp> stamp;
    std::map<NodeId, ParentKey> kept;
    std::set<ParentKey> last_parents;

    // Brings the kept map up to date and answers the parents whose texts flow again: those that
    // hold a wrapping layer now and those that held one at the previous settling.
    std::set<ParentKey> settle(const Scene& scene);
};

// What the last story-thread refit saw, so that the next refits only the threads a change reached.
struct ThreadsRefit {
    std::optional<ChangeStamp> stamp;
    std::set<NodeId> members;
    std::map<NodeId, ParentKey> wrap_map;
    std::vector<NodeId> last_heads;
    std::uint64_t refit_count = 0;

    // The threads a change since the last refit reached (all of them without a usable stamp).
    std::vector<std::vector<NodeId>> touched(const Scene& scene,
                                             const std::vector<std::vector<NodeId>>& threads) const;
    // Records what a successful refit leaves.
    void remember(const Scene& scene, const std::vector<std::vector<NodeId>>& threads);
};

// The text operations settling needs, given by the model's text services; a model without them
// settles flows with no baselines and leaves texts as they are.
class TextSteps {
public:
    virtual ~TextSteps() = default;
    // The baselines provider of the flow solver.
    virtual vorlin_autolayout::order::Baselines& baselines() = 0;
    // The bounds an auto-height text takes at its current width, flowing around its wrapping
    // siblings; none when it cannot be fitted.
    virtual std::optional<Rect> fit_auto_height(const Scene& scene, NodeId id) = 0;
    // Lays out again each listed auto-height text whose width moved away from the recorded one,
    // gives it its new height and arranges the flows around it (at most 4 passes); whether
    // anything changed.
    virtual Result<bool> refit_auto_heights(Scene& scene, const std::map<NodeId, double>& widths) = 0;
    // Lays `box`'s text (the text it holds now) into `box` and makes what does not fit the text of
    // `next`, keeping `next`'s own settings, applied to the scene when it differs. Whether `next`
    // changed; none when `box` is gone or its layout failed (the thread ends there); the error of
    // building or applying the change.
    virtual Result<std::optional<bool>> pour(Scene& scene, NodeId box, NodeId next) = 0;
};

// Pours each thread's story from its head through its boxes in order; whether any box changed, or
// the first error.
Result<bool> refit_threads(Scene& scene, TextSteps& text, std::span<const std::vector<NodeId>> threads);

// A wrap refit writes no height that moves by this much or less.
inline constexpr double height_tolerance = 0.001;
// A wrap refit runs at most this many passes.
inline constexpr int wrap_passes = 4;

}  // namespace vorlin_shell::model::flow
