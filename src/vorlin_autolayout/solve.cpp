// The auto-layout solve of one layout root: the per-thread kept trees and solution cache, the
// layout computation with its second pass, the self-check and the write-back.
#include "vorlin_autolayout/solve.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <tuple>
#include <unordered_set>

#include <fmt/core.h>

#include "vorlin_foundation/env.hpp"

namespace vorlin_autolayout::solve {
namespace {

namespace fg = vorlin_flexgrid;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::auto_layout::Sizing;
using vorlin_foundation::geometry::Rect;

// Everything the solver keeps on one thread, for the life of the thread.
struct ThreadCaches {
    std::unordered_map<NodeId, std::unique_ptr<Kept>> kept;
    std::uint64_t uses = 0;  // never reset
    bool busy = false;
    std::list<Solution> solutions;  // the most recently stored or used first
    std::size_t solution_nodes = 0;
    std::uint64_t computations = 0;
};

ThreadCaches& caches() {
    thread_local ThreadCaches state;
    return state;
}

// Holds the thread's caches for one solve; a second solve on the same thread while one runs
// would corrupt the kept trees it is building on.
class ExclusiveUse {
public:
    explicit ExclusiveUse(ThreadCaches& state) : state_(state) {
        if (state_.busy) vorlin_foundation::fatal("the layout solver was entered again on its own thread");
        state_.busy = true;
    }
    ~ExclusiveUse() { state_.busy = false; }
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

private:
    ThreadCaches& state_;
};

fg::Dimension& size_on(EngineStyle& style, Axis axis) {
    return axis == Axis::Width ? style.size.width : style.size.height;
}

// True as soon as a tree node aligns something by baseline; the walk passes through the children
// of flow frames only (and not into nested frames that are leaves of this tree). It reads the
// scene's nodes in document order, where the root's subtree follows the root: an arrangement only
// changes bounds and translations, never these settings nor the linear part of a transform.
Result<bool> wants_baselines(const ArrangeContext& context, NodeId root) {
    const Node* root_node = context.current(root);
    if (root_node == nullptr) return fail(ErrorKind::MissingId);
    const auto& root_props = root_node->properties();
    if (root_props.flow_item.align_self == CrossAlign::Baseline) return true;
    if (!root_props.flow) return false;
    if (root_props.flow->cross_align == CrossAlign::Baseline) return true;
    const auto position = context.scene.position_of(root);
    if (!position) return fail(ErrorKind::MissingId);
    // The ancestors of the node at hand, each with whether the walk takes its children.
    std::vector<std::pair<NodeId, bool>> chain{{root, true}};
    const auto nodes = context.scene.nodes();
    for (std::size_t p = *position + 1; p < nodes.size(); ++p) {
        const Node& node = nodes[p];
        const NodeId parent = node.parent().value_or(0);
        while (!chain.empty() && chain.back().first != parent) chain.pop_back();
        if (chain.empty()) break;  // past the root's subtree
        bool walks_children = false;
        if (chain.back().second) {
            const auto& props = node.properties();
            if (props.flow_item.align_self == CrossAlign::Baseline) return true;
            if (props.flow) {
                if (props.flow->cross_align == CrossAlign::Baseline) return true;
                walks_children = order::is_pure_translation(node.transform());
            }
        }
        chain.emplace_back(node.id(), walks_children);
    }
    return false;
}

fg::AvailableSpace space_for(const Node& root, Sizing sizing, double length) {
    if (root.properties().flow && sizing == Sizing::Hug) return fg::AvailableSpace::max_content();
    return fg::AvailableSpace::definite(static_cast<float>(length));
}

SolutionKey key_of(const TreeBuild& build, fg::Size<fg::AvailableSpace> available) {
    std::unordered_map<NodeId, std::uint32_t> position;
    position.reserve(build.built.size());
    for (std::size_t i = 0; i < build.built.size(); ++i) position.emplace(build.built[i].id, static_cast<std::uint32_t>(i));
    SolutionKey key;
    key.available = available;
    key.nodes.reserve(build.built.size());
    for (const BuiltNode& b : build.built) {
        std::optional<std::uint32_t> parent;
        if (b.parent) parent = position.at(*b.parent);
        key.nodes.push_back({parent, build.kept.at(b.id).style});
    }
    std::vector<std::pair<NodeId, Axis>> pairs;
    for (const StretchFix& f : build.fixes) {
        key.fixes.push_back({position.at(f.child), position.at(f.parent), f.axis});
        pairs.emplace_back(f.parent, f.axis);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [parent, axis] : pairs) key.pairs.emplace_back(position.at(parent), axis);
    return key;
}

Result<void> compute(ThreadCaches& state, fg::LayoutTree& tree, EngineId root, fg::Size<fg::AvailableSpace> available) {
    ++state.computations;
    if (!tree.compute_layout(root, available)) return fail(ErrorKind::InvalidRect);
    return {};
}

void restyle(TreeBuild& build, NodeId id) {
    KeptNode& kept = build.kept.at(id);
    if (!build.tree.set_style(kept.engine, kept.style)) vorlin_foundation::fatal("a kept layout node");
}

// A child rotated within 45 degrees of upright that fills on one axis takes the slot's size in its
// own frame; its rotated box then has another size across, where the layout held it fixed at the
// old one. The root is solved again (a few passes at most) until no such box changes across.
constexpr int max_rotated_passes = 4;

struct FillTurn {
    bool width = false;   // fills along x and is fixed along y
    bool height = false;  // fills along y and is fixed along x

    bool any() const { return width || height; }
    bool changed_across(const Rect& before, const Rect& after) const {
        if (width) return std::abs(after.height() - before.height()) > order::placement_tolerance;
        return std::abs(after.width() - before.width()) > order::placement_tolerance;
    }
};

FillTurn fill_turn_of(const Node& node) {
    const auto& t = node.transform();
    if (order::is_pure_translation(t) || !order::is_pure_rotation(t)) return {};
    const auto& sizing = node.properties().flow_item.sizing;
    const bool fill_width = sizing.width == Sizing::Fill;
    const bool fill_height = sizing.height == Sizing::Fill;
    return {fill_width && !fill_height, fill_height && !fill_width};
}

// The node's box, or an empty one when it cannot be computed (the write-back reports that error).
Rect box_size(const Node& node) {
    auto box = order::transformed_box(node.transform(), node.local_bounds());
    return box ? *box : Rect{};
}

}  // namespace

Kept::Kept() : tree(16) { tree.set_rounding(true); }

void keep_solution(Solution solution) {
    ThreadCaches& state = caches();
    const std::size_t count = solution.boxes.size();
    if (count > max_solution_nodes) return;
    while (!state.solutions.empty() &&
           (state.solutions.size() >= max_solutions || state.solution_nodes + count > max_solution_nodes)) {
        state.solution_nodes -= state.solutions.back().boxes.size();
        state.solutions.pop_back();
    }
    state.solutions.push_front(std::move(solution));
    state.solution_nodes += count;
}

Result<std::vector<SolvedBox>> build_layout_tree(ArrangeContext& context, NodeId root_id, Kept& kept, bool reuse) {
    ThreadCaches& state = caches();
    auto baselines = wants_baselines(context, root_id);
    if (!baselines) return std::unexpected(baselines.error());
    const Node* root = context.current(root_id);
    if (root == nullptr) return fail(ErrorKind::MissingId);

    TreeBuild build(context, kept);
    build.wants_baselines = *baselines;
    auto root_engine = auto_props_to_style(build, root_id, std::nullopt, std::nullopt);
    if (!root_engine) return std::unexpected(root_engine.error());

    if (kept.nodes.size() > build.built.size()) {
        std::unordered_set<NodeId> built;
        built.reserve(build.built.size());
        for (const BuiltNode& b : build.built) built.insert(b.id);
        for (auto it = kept.nodes.begin(); it != kept.nodes.end();) {
            if (built.contains(it->first)) {
                ++it;
                continue;
            }
            (void)kept.tree.remove_node(it->second.engine);
            it = kept.nodes.erase(it);
        }
    }

    const auto& sizing = root->properties().flow_item.sizing;
    const fg::Size<fg::AvailableSpace> available{space_for(*root, sizing.width, root->local_bounds().width()),
                                                 space_for(*root, sizing.height, root->local_bounds().height())};

    std::optional<SolutionKey> key;
    if (reuse && build.built.size() <= max_solution_nodes) {
        key = key_of(build, available);
        for (auto it = state.solutions.begin(); it != state.solutions.end(); ++it) {
            if (!(it->key == *key)) continue;
            state.solutions.splice(state.solutions.begin(), state.solutions, it);
            const Solution& hit = state.solutions.front();
            const std::size_t n = std::min(hit.boxes.size(), build.built.size());
            std::vector<SolvedBox> boxes;
            boxes.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const BoxValues& v = hit.boxes[i];
                boxes.push_back({build.built[i].parent, build.built[i].id, v.x, v.y, v.width, v.height});
            }
            return boxes;
        }
    }

    if (auto done = compute(state, kept.tree, *root_engine, available); !done) return std::unexpected(done.error());

    if (!build.fixes.empty()) {
        std::vector<std::pair<NodeId, Axis>> pairs;
        pairs.reserve(build.fixes.size());
        for (const StretchFix& f : build.fixes) pairs.emplace_back(f.parent, f.axis);
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        for (const auto& [parent, axis] : pairs) {
            KeptNode& frame = kept.nodes.at(parent);
            const fg::Layout laid = kept.tree.layout(frame.engine);
            size_on(frame.style, axis) = fg::Dimension::points(axis == Axis::Width ? laid.width : laid.height);
            restyle(build, parent);
        }
        for (const StretchFix& f : build.fixes) {
            KeptNode& child = kept.nodes.at(f.child);
            size_on(child.style, f.axis) = fg::Dimension::auto_();
            child.style.align_self = fg::Align::Stretch;
            restyle(build, f.child);
        }
        build.fixes.clear();
        if (auto done = compute(state, kept.tree, *root_engine, available); !done) return std::unexpected(done.error());
    }

    std::vector<SolvedBox> boxes;
    boxes.reserve(build.built.size());
    for (std::size_t i = 0; i < build.built.size(); ++i) {
        const BuiltNode& b = build.built[i];
        fg::Layout laid = kept.tree.layout(b.engine);
        // The engine rounds edges, halves away from zero, so below zero a box of a given size can
        // come out one unit larger than elsewhere. A size the node itself gives is read as its
        // own rounded size instead, so that writing it back does not change the next layout.
        const fg::Size<fg::Dimension>& given = build.built_kept[i]->style.size;
        const fg::Layout exact = kept.tree.unrounded_layout(b.engine);
        if (given.width.kind == fg::Dimension::Kind::Points) laid.width = std::round(exact.width);
        if (given.height.kind == fg::Dimension::Kind::Points) laid.height = std::round(exact.height);
        if (!std::isfinite(laid.x) || !std::isfinite(laid.y) || !std::isfinite(laid.width) ||
            !std::isfinite(laid.height)) {
            return fail(ErrorKind::NonFinite);
        }
        boxes.push_back({b.parent, b.id, laid.x, laid.y, laid.width, laid.height});
    }

    if (key) {
        Solution solution{std::move(*key), {}};
        solution.boxes.reserve(boxes.size());
        for (const SolvedBox& b : boxes) solution.boxes.push_back({b.x, b.y, b.width, b.height});
        keep_solution(std::move(solution));
    }
    return boxes;
}

void check_against_fresh(NodeId root, std::span<const SolvedBox> kept, std::span<const SolvedBox> fresh) {
    bool same = kept.size() == fresh.size();
    for (std::size_t i = 0; same && i < kept.size(); ++i) {
        const SolvedBox& a = kept[i];
        const SolvedBox& b = fresh[i];
        same = a.parent == b.parent && a.id == b.id && std::abs(a.x - b.x) <= check_tolerance &&
               std::abs(a.y - b.y) <= check_tolerance && std::abs(a.width - b.width) <= check_tolerance &&
               std::abs(a.height - b.height) <= check_tolerance;
    }
    if (!same) vorlin_foundation::fatal(fmt::format("a kept arrangement of {} differs from a fresh one", root));
}

Result<void> solve_layout(ArrangeContext& context, NodeId root) {
    ThreadCaches& state = caches();
    ExclusiveUse hold(state);
    ++state.uses;
    auto found = state.kept.find(root);
    if (found == state.kept.end()) {
        if (state.kept.size() >= max_kept_roots) {
            auto oldest = std::min_element(state.kept.begin(), state.kept.end(), [](const auto& a, const auto& b) {
                return a.second->last_use < b.second->last_use;
            });
            state.kept.erase(oldest);
        }
        found = state.kept.emplace(root, std::make_unique<Kept>()).first;
    }
    found->second->last_use = state.uses;

    Kept& kept = *found->second;
    const bool reuse = vorlin_foundation::env::enabled("VORLIN_REUSE_LAYOUT");
    const bool check = vorlin_foundation::env::enabled("VORLIN_LAYOUT_CHECK");
    for (int pass = 1;; ++pass) {
        auto boxes = build_layout_tree(context, root, kept, reuse);
        if (!boxes) {
            state.kept.erase(root);
            return std::unexpected(boxes.error());
        }
        if (check) {
            Kept fresh;
            auto again = build_layout_tree(context, root, fresh, false);
            if (!again) return std::unexpected(again.error());
            check_against_fresh(root, *boxes, *again);
        }
        bool turned_across = false;
        // Siblings come one after the other in the build list: their parent is looked up once.
        // Writing a child never replaces its parent's value, which comes later in the list.
        std::optional<NodeId> parent_id;
        const Node* parent = nullptr;
        for (const SolvedBox& box : *boxes) {
            const Node* node = context.current(box.id);
            if (node == nullptr) return fail(ErrorKind::MissingId);
            if (box.parent && box.parent != parent_id) {
                parent_id = box.parent;
                parent = context.current(*box.parent);
            }
            const FillTurn turn = box.parent ? fill_turn_of(*node) : FillTurn{};
            std::optional<Rect> before;
            if (turn.any()) before = box_size(*node);
            if (auto written = write_solved_box(context, box, *node, box.parent ? parent : nullptr); !written) {
                return written;
            }
            if (turn.any()) turned_across |= turn.changed_across(*before, box_size(*context.current(box.id)));
        }
        if (!turned_across || pass == max_rotated_passes) return {};
    }
}

std::uint64_t layout_computations() { return caches().computations; }

std::vector<NodeId> kept_roots() {
    std::vector<NodeId> roots;
    for (const auto& [id, kept] : caches().kept) roots.push_back(id);
    return roots;
}

std::optional<std::size_t> kept_node_count(NodeId root) {
    const auto& kept = caches().kept;
    auto it = kept.find(root);
    if (it == kept.end()) return std::nullopt;
    return it->second->nodes.size();
}

std::size_t cached_solutions() { return caches().solutions.size(); }
std::size_t cached_solution_nodes() { return caches().solution_nodes; }

}  // namespace vorlin_autolayout::solve
