// Seeded random runs of structural edits (removals, forests, moves across parents, replacements,
// wraps, reorders, copies, ungrouping, edited lists, undo and redo of recorded changes) over pages
// of about 10,000 nodes (nested groups, visible and hidden masks, clipping frames, hidden and
// locked nodes, flows, styled nodes), with both self-checks on: every applied splice is compared
// table by table with a full build of the same list, and the splice's internal recounts run.
// Coordinates stay exact in binary floating point, so a full build of any reached state
// rebuilds it bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::table_difference;

// Set per edit by each run's own thread; read by the splice on that thread.
thread_local bool retain_leaves = false;

std::optional<std::string> switches(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK" || name == "VORLIN_SPLICE_WRAP") return "";
    if (name == "VORLIN_RETAIN_INDEX_LEAVES" && retain_leaves) return "";
    if (const char* v = std::getenv(std::string(name).c_str())) return std::string(v);
    return std::nullopt;
}

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

// Transforms whose products with integer translations stay exact: translations, scales by 2 or
// 1/2, quarter turns.
Affine exact_transform(Random& r) {
    const double tx = r.between(-60, 60);
    const double ty = r.between(-60, 60);
    switch (r.below(8)) {
    case 0:
        return {2.0, 0.0, tx, 0.0, 2.0, ty};
    case 1:
        return {0.5, 0.0, tx, 0.0, 0.5, ty};
    case 2:
        return {0.0, -1.0, tx, 1.0, 0.0, ty};
    default:
        return Affine::translate(tx, ty);
    }
}

Rect exact_bounds(Random& r) {
    const double x = r.between(-20, 20);
    const double y = r.between(-20, 20);
    return {x, y, x + r.between(0, 40), y + r.between(0, 40)};
}

node::NodeProperties random_properties(Random& r, NodeKind kind, bool in_flow) {
    node::NodeProperties p;
    p.hidden = r.chance(7);
    p.locked = r.chance(7);
    p.mask.enabled = kind != NodeKind::Group && r.chance(6);
    p.clip_children = kind == NodeKind::Frame && r.chance(35);
    if (kind == NodeKind::Frame && r.chance(15)) p.flow = vorlin_layout::auto_layout::FlowLayout{};
    if (in_flow && r.chance(30)) p.flow_item.margin.top = static_cast<float>(r.between(1, 8));
    if (r.chance(10)) p.style.stroke = style::Stroke{0xFF000000u, 2.0f, style::StrokeAlign::Outside};
    return p;
}

Node random_node(Random& r, NodeId id, std::optional<NodeId> parent, NodeKind kind, bool in_flow) {
    return testing::make_node(id, parent, kind, exact_bounds(r), exact_transform(r), random_properties(r, kind, in_flow),
                              0xFF000000u | static_cast<std::uint32_t>(r.below(0xFFFFFF)));
}

NodeKind random_kind(Random& r, bool containers) {
    const std::size_t k = r.below(containers ? 10 : 6);
    if (k >= 8) return NodeKind::Group;
    if (k >= 6) return NodeKind::Frame;
    return k < 3 ? NodeKind::Rectangle : NodeKind::Ellipse;
}

// A page of about `count` nodes: containers of 2 to 12 children, nested up to 6 deep.
std::vector<Node> random_page(Random& r, std::size_t count) {
    std::vector<Node> nodes;
    nodes.reserve(count + 16);
    NodeId next = 1;
    const std::function<void(std::optional<NodeId>, int, bool)> grow = [&](std::optional<NodeId> parent, int depth,
                                                                          bool in_flow) {
        const int children = parent ? r.between(2, 12) : 1;
        for (int c = 0; c < children && nodes.size() < count; ++c) {
            const NodeKind kind = depth < 6 ? random_kind(r, true) : random_kind(r, false);
            const NodeId id = next++;
            nodes.push_back(random_node(r, id, parent, kind, in_flow));
            if (kind.can_have_children()) grow(id, depth + 1, nodes.back().properties().flow.has_value());
        }
    };
    while (nodes.size() < count) grow(std::nullopt, 0, false);
    return nodes;
}

struct EditRun {
    Random r;
    Scene scene;
    std::size_t target = 10'000;
    std::size_t applied = 0;   // edits that changed the scene
    std::size_t refused = 0;   // edits answered with an error
    std::vector<std::pair<SceneDelta, SceneRevision>> history;  // each change and the revision after it
    std::string failure;

    NodeId any_node() { return scene.nodes()[r.below(scene.node_count())].id(); }
    std::optional<NodeId> any_container() {
        for (int tries = 0; tries < 50; ++tries) {
            const NodeId id = any_node();
            if (scene.find(id)->kind().can_have_children()) return id;
        }
        return std::nullopt;
    }
    std::size_t subtree_size(NodeId id) const {
        const std::size_t p = *scene.position_of(id);
        return *scene.subtree_end(id) - p;
    }
    bool inside(NodeId node, NodeId maybe_ancestor) const {
        const std::size_t a = *scene.position_of(maybe_ancestor);
        const std::size_t p = *scene.position_of(node);
        return p >= a && p < *scene.subtree_end(maybe_ancestor);
    }

    Node changed(const Node& n) {
        NodeSpec spec = n.spec();
        switch (r.below(7)) {
        case 0:
            spec.properties.hidden = !spec.properties.hidden;
            break;
        case 1:
            spec.properties.locked = !spec.properties.locked;
            break;
        case 2:
            if (spec.kind != NodeKind::Group) spec.properties.mask.enabled = !spec.properties.mask.enabled;
            break;
        case 3:
            spec.local_bounds = exact_bounds(r);
            break;
        case 4:
            spec.transform = exact_transform(r);
            break;
        case 5:
            if (spec.kind == NodeKind::Frame) spec.properties.clip_children = !spec.properties.clip_children;
            else if (spec.kind == NodeKind::Rectangle) spec.kind = NodeKind::Ellipse;
            else if (spec.kind == NodeKind::Ellipse) spec.kind = NodeKind::Rectangle;
            break;
        default:
            spec.color ^= 0x00FF00u;
            break;
        }
        auto again = Node::create(spec);
        return again ? *again : n;
    }

    void edit() {
        const bool shrink = scene.node_count() > target + target / 10;
        const bool grow = scene.node_count() < target - target / 10;
        switch (r.below(13)) {
        case 0: {  // remove subtrees
            std::vector<NodeId> ids;
            for (int k = r.between(1, 3); k > 0; --k) {
                const NodeId id = any_node();
                if (grow && subtree_size(id) > 20) continue;
                ids.push_back(id);
            }
            note(scene.remove_many(ids));
            break;
        }
        case 1: {  // insert a forest
            if (shrink) break;
            std::vector<node::ForestNode> forest;
            const auto parent = r.chance(10) ? std::nullopt : any_container();
            for (int k = r.between(1, grow ? 60 : 25); k > 0; --k) {
                node::ForestNode f;
                const std::size_t i = forest.size();
                if (i > 0 && r.chance(40)) {
                    const std::size_t up = r.below(i);
                    if (forest[up].kind.can_have_children()) f.parent = node::ForestParent::earlier(up);
                }
                if (f.parent.kind() == node::ForestParent::Kind::Top && parent) f.parent = node::ForestParent::existing(*parent);
                f.kind = random_kind(r, true);
                f.local_bounds = exact_bounds(r);
                f.transform = exact_transform(r);
                f.properties = random_properties(r, f.kind, false);
                f.color = 0xFF123456u;
                forest.push_back(f);
            }
            note(scene.insert_forest(forest));
            break;
        }
        case 2: {  // move across parents
            const NodeId id = any_node();
            if (subtree_size(id) > 300) break;
            std::optional<NodeId> to = r.chance(10) ? std::nullopt : any_container();
            if (to && inside(*to, id)) break;
            note(scene.reparent(id, to, r.chance(50)));
            break;
        }
        case 3: {  // replace nodes
            std::vector<Node> nodes;
            for (int k = r.between(1, 4); k > 0; --k) nodes.push_back(changed(*scene.find(any_node())));
            note(scene.apply_nodes(nodes));
            break;
        }
        case 4: {  // wrap adjacent siblings
            const auto parent = r.chance(10) ? std::nullopt : any_container();
            const auto siblings = parent ? scene.children(*parent) : scene.roots();
            if (siblings.empty()) break;
            const std::size_t from = r.below(siblings.size());
            const std::size_t n = std::min<std::size_t>(siblings.size() - from, r.between(1, 3));
            WrapRequest w;
            w.parent = parent;
            w.kind = r.chance(70) ? NodeKind::Group : NodeKind::Frame;
            w.clip_content = w.kind == NodeKind::Frame && r.chance(50);
            w.ids.assign(siblings.begin() + static_cast<std::ptrdiff_t>(from),
                         siblings.begin() + static_cast<std::ptrdiff_t>(from + n));
            if (r.chance(20) && from + n + 1 < siblings.size()) w.ids.push_back(siblings[from + n + 1]);  // a gap
            note(scene.wrap_at(w));
            break;
        }
        case 5: {  // reorder one
            const NodeId id = any_node();
            note(scene.reorder(id, r.below(8)));
            break;
        }
        case 6: {  // reorder all children
            const auto parent = any_container();
            if (!parent) break;
            std::vector<NodeId> order(scene.children(*parent).begin(), scene.children(*parent).end());
            std::shuffle(order.begin(), order.end(), r.engine());
            note(scene.reorder_children(*parent, order));
            break;
        }
        case 7: {  // undo, maybe redo, through recorded deltas
            if (history.empty()) break;
            const auto [delta, revision] = history.back();
            history.pop_back();
            if (scene.revision() != revision) break;
            if (auto undone = scene.apply_history(delta, revision, HistoryDirection::Backwards); !undone) {
                failure = "undo refused: " + undone.error().debug_string();
                return;
            }
            if (r.chance(50)) {
                if (auto redone = scene.apply_history(delta, scene.revision(), HistoryDirection::Forwards); !redone) {
                    failure = "redo refused: " + redone.error().debug_string();
                    return;
                }
            }
            ++applied;
            return;
        }
        case 8: {  // copies, sometimes of nested roots
            if (shrink) break;
            std::vector<CopyRequest> requests;
            const NodeId root = any_node();
            if (subtree_size(root) > 200) break;
            requests.push_back({root, exact_transform(r)});
            if (r.chance(40)) {
                const std::size_t p = *scene.position_of(root);
                const std::size_t inner = p + r.below(subtree_size(root));
                requests.push_back({scene.nodes()[inner].id(), exact_transform(r)});
            }
            note(scene.copy_subtrees(requests));
            break;
        }
        case 9: {  // ungroup
            if (const auto id = any_container()) note(scene.ungroup_many(std::vector<NodeId>{*id}));
            break;
        }
        case 10: {  // an edited list: a few nodes changed, two siblings swapped in the list
            std::vector<Node> list(scene.nodes().begin(), scene.nodes().end());
            for (int k = r.between(0, 3); k > 0; --k) {
                Node& n = list[r.below(list.size())];
                n = changed(n);
            }
            const auto parent = any_container();
            if (parent && scene.children(*parent).size() >= 2) {
                const auto kids = scene.children(*parent);
                std::swap(list[*scene.position_of(kids.front())], list[*scene.position_of(kids.back())]);
            }
            note(scene.apply_node_list(list));
            break;
        }
        case 11: {  // a reorder bringing a leaf in from elsewhere
            const auto parent = any_container();
            const NodeId leaf = any_node();
            if (!parent || !scene.children(leaf).empty() || inside(*parent, leaf) || inside(leaf, *parent)) break;
            const std::size_t p = *scene.position_of(*parent);
            std::vector<Node> list(scene.nodes().begin() + static_cast<std::ptrdiff_t>(p),
                                   scene.nodes().begin() + static_cast<std::ptrdiff_t>(*scene.subtree_end(*parent)));
            NodeSpec spec = scene.find(leaf)->spec();
            spec.parent = OptionalNodeId{*parent};
            list.push_back(*Node::create(spec));
            std::map<NodeId, std::vector<Node>> request;
            request.emplace(*parent, std::move(list));
            note(scene.splice_reordered(request));
            break;
        }
        default: {  // a direct splice: one leaf moved to the end of a frame's children
            const NodeId leaf = any_node();
            const auto frame = any_container();
            if (!frame || !scene.children(leaf).empty() || leaf == *frame) break;
            if (scene.find(*frame)->kind() != NodeKind::Frame) break;
            const std::size_t from = *scene.position_of(leaf);
            std::size_t to = *scene.subtree_end(*frame);
            if (to > from) --to;
            NodeSpec spec = scene.find(leaf)->spec();
            spec.parent = OptionalNodeId{*frame};
            const std::vector<std::size_t> removed{from};
            const std::vector<PlacedNode> inserted{{*Node::create(spec), to}};
            const SceneSnapshot before = scene.snapshot();
            const SceneRevision revision = scene.revision();
            auto done = scene.splice_checked(removed, inserted, false);
            if (!done || !*done) {
                // An error or a decline (an emptied group) changes nothing.
                if (!done) ++refused;
                if (scene.revision() != revision) failure = "a refused splice changed the revision";
                return;
            }
            ++applied;
            if (scene.revision().value != revision.value + 1) failure = "an applied splice did not add 1 to the revision";
            auto delta = scene.changes_since(before);
            if (!delta) {
                failure = "no delta for the splice";
                return;
            }
            history.emplace_back(std::move(*delta), scene.revision());
            return;
        }
        }
    }

    template <class T>
    void note(const Result<T>& result) {
        if (!result) ++refused;
        else ++applied;
    }
};

// One run: a page of about 10,000 nodes and `edits` structural edits, the spliced scene also
// compared with a full build of its own list every 50 edits.
void random_run(std::uint64_t seed, int edits, std::string& failure) {
    EditRun run{Random(seed), Scene{}, 10'000, 0, 0, {}, {}};
    auto built = Scene::from_nodes(random_page(run.r, run.target));
    if (!built) {
        failure = "page refused: " + built.error().debug_string();
        return;
    }
    run.scene = std::move(*built);
    for (int e = 0; e < edits; ++e) {
        const auto where = [&] { return fmt::format("seed {} edit {}: ", seed, e); };
        retain_leaves = run.r.chance(30);
        const SceneRevision revision = run.scene.revision();
        const SceneSnapshot before = run.scene.snapshot();
        const std::size_t history = run.history.size();
        run.edit();
        if (!run.failure.empty()) {
            failure = where() + run.failure;
            return;
        }
        if (run.scene.revision().value > revision.value + 2) {
            failure = where() + "more than one commit per edit";
            return;
        }
        // Keep the change of each one-commit edit for a later undo.
        if (run.history.size() == history && run.scene.revision().value == revision.value + 1) {
            auto delta = run.scene.changes_since(before);
            if (!delta) {
                failure = where() + "no delta for the edit";
                return;
            }
            run.history.emplace_back(std::move(*delta), run.scene.revision());
        }
        if (e % 50 == 49) {
            auto whole = Scene::from_nodes(run.scene.nodes());
            if (!whole) {
                failure = where() + "rebuild refused: " + whole.error().debug_string();
                return;
            }
            whole->raise_next_id(run.scene.next_id());  // the next id is never lowered
            if (const auto diff = table_difference(run.scene, *whole)) {
                failure = where() + "differs from a rebuild in " + *diff;
                return;
            }
        }
    }
    if (run.applied < static_cast<std::size_t>(edits) / 2)
        failure = fmt::format("seed {}: only {} of {} edits applied", seed, run.applied, edits);
}

// 1,000 checked edits over the fixed seeds, as four runs of 250 side by side, and a fifth run of the
// run's fresh seed: each full build of the page under the sanitizers costs about a tenth of a second.
TEST(SpliceRandomRun, EveryAppliedSpliceEqualsAFullBuild) {
    vorlin_foundation::env::set_lookup(&switches);
    const auto seeds = vorlin_foundation::test_seed::seeds({20261217, 4711, 90210, 31337});
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer only what the runs share across their threads is in question.
    constexpr int edits = 25;
#else
    constexpr int edits = 250;
#endif
    std::vector<std::string> failures(seeds.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seeds.size(); ++i)
        threads.emplace_back([&, i] {
            const vorlin_foundation::test_seed::Trace trace(seeds[i]);
            random_run(seeds[i].value, edits, failures[i]);
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(failures[i], "") << seeds[i];
}

}  // namespace
}  // namespace vorlin_scene::scene
