// The auto-layout solve: scene nodes turned into a flexbox and grid layout tree that is kept per
// layout root between solves, the layout computed (with a second pass for hugging frames whose
// children fill across), an optional cache of whole solutions, a self-check against a fresh build,
// and the solved boxes written back into the arrangement's context.
//
// Threads: every cache here is per thread. A solve runs on the thread that calls it and is not
// re-entrant on that thread (a Baselines provider must not solve layouts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_autolayout/order.hpp"
#include "vorlin_flexgrid/style.hpp"
#include "vorlin_flexgrid/tree.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_layout/auto_layout.hpp"

namespace vorlin_autolayout::solve {

using order::ArrangeContext;
using vorlin_foundation::Result;
using vorlin_foundation::geometry::Point;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeId;
using EngineId = vorlin_flexgrid::NodeId;
using EngineStyle = vorlin_flexgrid::Style;

// The kept trees hold at most this many layout roots per thread.
inline constexpr std::size_t max_kept_roots = 64;
// The solution cache holds at most this many solutions and nodes in all per thread; a problem of
// more nodes is never cached.
inline constexpr std::size_t max_solutions = 64;
inline constexpr std::size_t max_solution_nodes = 8192;
// How far a kept solve may drift from a fresh one under the self-check.
inline constexpr double check_tolerance = 0.001;

enum class Axis : std::uint8_t { Width = 0, Height = 1 };

// How a node takes its size on one axis.
enum class AxisMode : std::uint8_t { Fixed = 0, Hug = 1, Fill = 2 };

struct AxisModes {
    AxisMode width = AxisMode::Fixed;
    AxisMode height = AxisMode::Fixed;

    AxisMode on(Axis axis) const { return axis == Axis::Width ? width : height; }
};

// A node's axis modes: fill where it fills and its parent has a flow (translated or rotated
// within 45 degrees of upright), hug where it hugs, has a flow of its own and is only translated,
// fixed otherwise. `pure_translation` is decided by the caller (a layout root counts as one).
AxisModes axis_modes(const Node& node, bool pure_translation, const FlowLayout* parent_flow);

// One node of a kept tree: the style and engine children last given to its engine node.
struct KeptNode {
    EngineStyle style;
    std::vector<EngineId> children;
    EngineId engine;
};

using KeptNodes = std::unordered_map<NodeId, KeptNode>;

// The kept engine tree of one layout root. Owned by the thread's cache (or by a self-check).
struct Kept {
    Kept();

    vorlin_flexgrid::LayoutTree tree;
    KeptNodes nodes;
    std::uint64_t last_use = 0;
};

// A visited node of one build, in post-order (the root last).
struct BuiltNode {
    std::optional<NodeId> parent;  // none for the root
    NodeId id = 0;
    EngineId engine;
};

// A child that fills across a hugging flex frame: laid out at size 0 first, then stretched to the
// size the frame took from its other children.
struct StretchFix {
    NodeId child = 0;
    NodeId parent = 0;
    Axis axis = Axis::Width;
};

// The state of one build of a layout tree, made and used by the solve on its thread.
struct TreeBuild {
    TreeBuild(ArrangeContext& context_in, Kept& kept_in)
        : context(context_in), tree(kept_in.tree), kept(kept_in.nodes) {}

    ArrangeContext& context;
    vorlin_flexgrid::LayoutTree& tree;
    KeptNodes& kept;
    std::vector<BuiltNode> built;
    std::vector<const KeptNode*> built_kept;  // the KeptNode of each built node, in the same order
    std::vector<StretchFix> fixes;
    bool wants_baselines = false;
};

// Builds the node `id` and the subtree its flow lays out into the engine tree: styles from the
// node's flow, flow item and geometry, kept engine nodes restyled and relinked only where they
// changed. Answers the engine node. MissingId for a node in neither the arranged nodes nor the
// scene, the errors of a child's transformed box, Capacity when the engine refuses a child list or
// a node of the tree stands more than vorlin_flexgrid::max_depth levels below `id`.
Result<EngineId> auto_props_to_style(TreeBuild& build, NodeId id, std::optional<NodeId> parent,
                                     const std::optional<FlowLayout>& parent_flow);

// A node's final box from the engine: x and y relative to the parent's box (unused for the root),
// rounded to whole units.
struct SolvedBox {
    std::optional<NodeId> parent;
    NodeId id = 0;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const SolvedBox&, const SolvedBox&) = default;
};

// Records a node's new value: its id is appended to the touched ids, and the value is kept in the
// arranged nodes unless it equals the scene's value (then any arranged entry is dropped).
void stage_node(ArrangeContext& context, const Node& value);

// Lets the children of a frame without flow follow their constraints from the frame's old box
// size to its new one (sizes as width, height), through nested plain frames. MissingId, the
// errors of the boxes, of the anchors and of node validation; what was staged before stays.
Result<void> follow_constraints(ArrangeContext& context, NodeId frame, Point old_size, Point new_size);

// Writes one solved box back into the context's node values. MissingId, NonFinite, InvalidRect,
// CoordinateRange and node validation errors.
Result<void> write_solved_box(ArrangeContext& context, const SolvedBox& box);
// The same with the node's current value (from the context) already looked up, and its parent's
// when given (null: looked up here).
Result<void> write_solved_box(ArrangeContext& context, const SolvedBox& box, const Node& current,
                              const Node* parent = nullptr);

// A node box of a stored solution.
struct BoxValues {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const BoxValues&, const BoxValues&) = default;
};

// The whole layout problem of one build: shape, styles, second-pass fixes and available space.
// Ids are not part of it, so equal problems under different roots share a solution.
struct SolutionKey {
    struct Entry {
        std::optional<std::uint32_t> parent;  // build-list position
        EngineStyle style;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct Fix {
        std::uint32_t child = 0;
        std::uint32_t parent = 0;
        Axis axis = Axis::Width;
        friend bool operator==(const Fix&, const Fix&) = default;
    };
    std::vector<Entry> nodes;
    std::vector<Fix> fixes;
    std::vector<std::pair<std::uint32_t, Axis>> pairs;  // ascending by parent id, then axis
    vorlin_flexgrid::Size<vorlin_flexgrid::AvailableSpace> available;

    friend bool operator==(const SolutionKey&, const SolutionKey&) = default;
};

struct Solution {
    SolutionKey key;
    std::vector<BoxValues> boxes;  // in build-list order
};

// Stores a solution at the front of this thread's cache, dropping the oldest ones while the cache
// is full by count or by nodes; a solution of more than 8,192 nodes is not kept.
void keep_solution(Solution solution);

// Builds the tree of `root` on `kept` and lays it out: the solved boxes in build-list order. With
// `reuse`, an equal problem in this thread's solution cache answers without a computation.
// MissingId, the build's errors (Capacity for flow frames nested deeper than the engine lays out),
// InvalidRect when the engine fails, NonFinite for a box that is not finite.
Result<std::vector<SolvedBox>> build_layout_tree(ArrangeContext& context, NodeId root, Kept& kept, bool reuse);

// Lays out the layout root `root` and the flow frames nested in it that their parents place, and
// writes the results into the context. A nested flow frame that is more than translated is a leaf
// here (it is a layout root of its own). While a rotated child that fills changes its box across,
// the root is solved again, four passes at most. The root's kept tree is dropped when its build
// fails; what was written before an error stays in the context.
Result<void> solve_layout(ArrangeContext& context, NodeId root);

// Stops the process when the two box lists differ in length, in a parent or an id, or by more
// than 0.001 in a value: "a kept arrangement of {root} differs from a fresh one".
void check_against_fresh(NodeId root, std::span<const SolvedBox> kept, std::span<const SolvedBox> fresh);

// Observations of this thread's caches, for tests and diagnostics.
// Engine layout computations run on this thread (a second pass counts as one more).
std::uint64_t layout_computations();
// The roots with a kept tree, in no particular order.
std::vector<NodeId> kept_roots();
// The kept node count of a root's tree; none when it has no kept tree.
std::optional<std::size_t> kept_node_count(NodeId root);
// The solutions in the cache and their nodes in all.
std::size_t cached_solutions();
std::size_t cached_solution_nodes();

}  // namespace vorlin_autolayout::solve
