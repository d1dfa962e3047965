// Copy plans: fresh consecutive ids in copy order, copies right after their sources under the
// same parent, both plans installing the same document order (nested roots included), the
// scene's copy through either plan, and the limits.
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/copying.hpp"
#include "vorlin_scene/grid.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::copying {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using scene::testing::make_node;
using scene::testing::table_difference;
using vorlin_foundation::ErrorKind;

// VORLIN_SPLICE_COPY is read at each copy: tests turn it on and off here.
bool copy_switch = false;
std::optional<std::string> switches(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK") return "";
    if (name == "VORLIN_SPLICE_COPY" && copy_switch) return "";
    return std::nullopt;
}

[[maybe_unused]] const bool switches_set = [] {
    vorlin_foundation::env::set_lookup(&switches);
    return true;
}();

constexpr Rect unit{0, 0, 10, 10};

// 1 frame { 2, 3 group { 4, 5 }, 6 }, 7, 8
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
        make_node(2, 1, NodeKind::Rectangle, unit),
        make_node(3, 1, NodeKind::Group, unit),
        make_node(4, 3, NodeKind::Rectangle, unit, Affine::translate(0, 5)),
        make_node(5, 3, NodeKind::Ellipse, unit, Affine::translate(5, 0)),
        make_node(6, 1, NodeKind::Rectangle, unit),
        make_node(7, std::nullopt, NodeKind::Rectangle, unit),
        make_node(8, std::nullopt, NodeKind::Rectangle, unit)});
}

std::vector<NodeId> ids_of(std::span<const Node> nodes) {
    std::vector<NodeId> out;
    for (const Node& n : nodes) out.push_back(n.id());
    return out;
}

// The document order a list installs.
std::vector<NodeId> installed(std::span<const Node> nodes) {
    auto built = Scene::from_nodes(nodes);
    if (!built) return {};
    return ids_of(built->nodes());
}

TEST(CopyPlans, OneRectangleGetsTheNextIdRightAfterItsSource) {
    const Scene scene = page();
    const CopyPlacement moved[] = {{2, Affine::translate(10, 10)}};
    auto plan = prepare(scene, moved, scene.next_id(), false);
    ASSERT_TRUE(plan) << plan.error().debug_string();
    EXPECT_EQ(plan->roots, (std::vector<NodeCopy>{{2, 9}}));
    EXPECT_EQ(plan->copies, (std::vector<NodeCopy>{{2, 9}}));
    EXPECT_EQ(ids_of(plan->nodes), (std::vector<NodeId>{1, 2, 9, 3, 4, 5, 6, 7, 8}));
    const Node& copy = plan->nodes[2];
    EXPECT_EQ(copy.parent(), scene.find(2)->parent());
    EXPECT_EQ(copy.transform(), Affine::translate(10, 10));
    EXPECT_EQ(copy.local_bounds(), unit);

    // A single root without children: the positioned plan installs exactly the default list.
    auto positioned = prepare(scene, moved, scene.next_id(), true);
    ASSERT_TRUE(positioned);
    EXPECT_EQ(ids_of(positioned->nodes), std::vector<NodeId>{9});
    EXPECT_EQ(positioned->insert_at, (std::vector<std::pair<std::size_t, std::size_t>>{{2, 0}}));
    const CopyInput input = positioned->input(scene);
    EXPECT_TRUE(std::ranges::equal(input.nodes(), plan->nodes));
    EXPECT_EQ(plan->input(scene).nodes().data(), plan->nodes.data());  // the default list is lent, not copied
}

TEST(CopyPlans, AFrameWithThreeChildrenGetsFourConsecutiveIds) {
    const Scene frame_of_three = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}), make_node(2, 1, NodeKind::Rectangle, unit),
        make_node(3, 1, NodeKind::Ellipse, unit), make_node(4, 1, NodeKind::Rectangle, unit),
        make_node(5, std::nullopt, NodeKind::Rectangle, unit)});
    const CopyPlacement just_the_frame[] = {{1, Affine::translate(200, 0)}};
    auto four = prepare(frame_of_three, just_the_frame, frame_of_three.next_id(), false);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->copies, (std::vector<NodeCopy>{{1, 6}, {2, 7}, {3, 8}, {4, 9}}));
    for (const Node& n : four->nodes)
        if (n.id() >= 7) EXPECT_EQ(n.parent(), node::OptionalNodeId{6});

    // Deeper subtrees keep their shape: the children's copies hang under their parents' copies.
    const Scene scene = page();
    const CopyPlacement frame[] = {{1, Affine::translate(200, 0)}};
    for (const bool positioned : {false, true}) {
        SCOPED_TRACE(positioned);
        auto plan = prepare(scene, frame, 20, positioned);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->copies, (std::vector<NodeCopy>{{1, 20}, {2, 21}, {3, 22}, {4, 23}, {5, 24}, {6, 25}}));
        const CopyInput input = plan->input(scene);
        auto built = Scene::from_nodes(input.nodes());
        ASSERT_TRUE(built);
        EXPECT_EQ(ids_of(built->nodes()), (std::vector<NodeId>{1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24, 25, 7, 8}));
        for (const NodeId child : {21, 22, 25}) EXPECT_EQ(built->find(child)->parent(), node::OptionalNodeId{20});
        EXPECT_EQ(built->find(23)->parent(), node::OptionalNodeId{22});
        EXPECT_EQ(built->find(20)->parent(), node::OptionalNodeId{});
        // The default list has the copies right after the root node, the positioned one after its
        // whole subtree.
        EXPECT_EQ(ids_of(input.nodes())[positioned ? 6 : 1], 20u);
    }
}

TEST(CopyPlans, RootsAreTakenInDocumentOrder) {
    const Scene scene = page();
    // Given in id order, lying in the opposite document order: 7 is a top-level node after frame
    // 1's subtree, 4 inside it.
    const CopyPlacement roots[] = {{4, Affine::translate(1, 0)}, {7, Affine::translate(2, 0)}};
    auto plan = prepare(scene, roots, 30, true);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->roots, (std::vector<NodeCopy>{{4, 30}, {7, 31}}));
    // The copy of 4 goes after 4 (position 3 + 1); the copy of 7 after 7, which moved one on.
    EXPECT_EQ(plan->insert_at, (std::vector<std::pair<std::size_t, std::size_t>>{{4, 0}, {8, 1}}));
    EXPECT_EQ(ids_of(plan->input(scene).nodes()), (std::vector<NodeId>{1, 2, 3, 4, 30, 5, 6, 7, 31, 8}));

    const CopyPlacement reversed[] = {{7, Affine::translate(2, 0)}, {4, Affine::translate(1, 0)}};
    auto same = prepare(scene, reversed, 30, true);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->copies, plan->copies);
    EXPECT_EQ(same->nodes[1].transform(), Affine::translate(2, 0));
}

TEST(CopyPlans, NestedRootsEachGetACopyOfTheirOwn) {
    // Group 3 and its last child 5 end together: the copy of 5 stays inside 3, the copy of 3
    // follows it; 5 is copied twice under distinct ids.
    const Scene scene = page();
    const CopyPlacement roots[] = {{5, Affine::translate(30, 0)}, {3, Affine::translate(0, 50)}};
    auto by_default = prepare(scene, roots, 40, false);
    auto positioned = prepare(scene, roots, 40, true);
    ASSERT_TRUE(by_default);
    ASSERT_TRUE(positioned);
    EXPECT_EQ(positioned->copies, (std::vector<NodeCopy>{{3, 40}, {4, 41}, {5, 42}, {5, 43}}));
    const std::vector<NodeId> order{1, 2, 3, 4, 5, 43, 40, 41, 42, 6, 7, 8};
    EXPECT_EQ(installed(by_default->input(scene).nodes()), order);
    EXPECT_EQ(ids_of(positioned->input(scene).nodes()), order);
    // The copy of 5 inside the copy of 3 is a faithful copy: its own transform, not the request's.
    const auto input = positioned->input(scene);
    for (const Node& n : input.nodes()) {
        if (n.id() == 42) EXPECT_EQ(n.transform(), Affine::translate(5, 0));
        if (n.id() == 43) EXPECT_EQ(n.transform(), Affine::translate(30, 0));
    }
}

TEST(CopyPlans, RefusalsChangeNothing) {
    const Scene scene = page();
    struct Case {
        const char* name;
        std::vector<CopyPlacement> placements;
        NodeId first_id;
        ErrorKind error;
    };
    const std::vector<Case> cases = {
        {"an unknown root", {{2, {}}, {404, {}}}, 9, ErrorKind::MissingId},
        {"a root named twice", {{2, {}}, {6, {}}, {2, {}}}, 9, ErrorKind::DuplicateId},
        {"ids running out", {{3, {}}}, node::no_id_left - 2, ErrorKind::Capacity},
        {"a transform that is not valid", {{2, Affine{0, 0, 0, 0, 0, 0}}}, 9, ErrorKind::SingularTransform},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool positioned : {false, true}) {
            auto plan = prepare(scene, c.placements, c.first_id, positioned);
            ASSERT_FALSE(plan);
            EXPECT_EQ(plan.error(), c.error);
        }
    }
    // The last ids that are left are handed out.
    const CopyPlacement group[] = {{3, {}}};
    auto last = prepare(scene, group, node::no_id_left - 3, true);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->copies.back().copy, node::no_id_left - 1);
}

TEST(CopyPlans, APageOfOneLessThanTheLimitTakesOneCopyNotTwo) {
    auto nodes = scene::grid(scene::max_nodes - 1);
    ASSERT_TRUE(nodes);
    const Scene scene = *Scene::from_nodes(*nodes);
    const CopyPlacement one[] = {{1, {}}};
    const CopyPlacement two[] = {{1, {}}, {2, {}}};
    // The default plan would hold the whole page again; the limit is checked before either plan
    // is built.
    EXPECT_TRUE(prepare(scene, one, scene.next_id(), true));
    for (const bool positioned : {false, true}) {
        SCOPED_TRACE(positioned);
        EXPECT_EQ(prepare(scene, two, scene.next_id(), positioned).error(), ErrorKind::Capacity);
    }
}

// A random tree of about `count` nodes: frames and groups with up to six children.
std::vector<Node> random_tree(std::mt19937_64& rng, std::size_t count) {
    std::vector<Node> nodes;
    NodeId next = 1;
    std::vector<NodeId> containers;
    while (nodes.size() < count) {
        std::optional<NodeId> parent;
        if (!containers.empty() && rng() % 8 != 0) parent = containers[rng() % containers.size()];
        const int pick = static_cast<int>(rng() % 4);
        const NodeKind kind = pick == 0 ? NodeKind::Frame : pick == 1 ? NodeKind::Group : NodeKind::Rectangle;
        const NodeId id = next++;
        nodes.push_back(make_node(id, parent, kind, unit, Affine::translate(double(rng() % 50), double(rng() % 50))));
        if (kind.can_have_children()) containers.push_back(id);
    }
    return nodes;
}

TEST(CopyPlans, BothPlansInstallTheSameOrderForRandomRoots) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 2, 3, 4, 5})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        for (int round = 0; round < 20; ++round) {
            const Scene scene = *Scene::from_nodes(random_tree(rng, 120));
            std::set<NodeId> picked;
            const std::size_t roots = 1 + rng() % 6;
            while (picked.size() < roots) picked.insert(scene.nodes()[rng() % scene.node_count()].id());
            std::vector<CopyPlacement> placements;
            for (const NodeId id : picked) placements.push_back({id, Affine::translate(double(rng() % 9), 0)});
            std::shuffle(placements.begin(), placements.end(), rng);

            auto by_default = prepare(scene, placements, scene.next_id(), false);
            auto positioned = prepare(scene, placements, scene.next_id(), true);
            ASSERT_TRUE(by_default) << by_default.error().debug_string();
            ASSERT_TRUE(positioned) << positioned.error().debug_string();
            EXPECT_EQ(by_default->copies, positioned->copies);
            EXPECT_EQ(by_default->roots, positioned->roots);
            const auto default_order = installed(by_default->input(scene).nodes());
            const auto positioned_input = positioned->input(scene);
            const auto positioned_list = ids_of(positioned_input.nodes());
            // The positioned list is the document order itself; no id twice in either.
            EXPECT_EQ(installed(positioned_input.nodes()), positioned_list);
            EXPECT_EQ(default_order, positioned_list);
            EXPECT_EQ(std::set<NodeId>(positioned_list.begin(), positioned_list.end()).size(), positioned_list.size());
            EXPECT_EQ(positioned_list.size(), scene.node_count() + positioned->copies.size());
        }
    }
}

TEST(SceneCopies, EitherPlanGivesTheSameScene) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({7})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        const Scene source = *Scene::from_nodes(random_tree(rng, 150));
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            std::vector<scene::CopyRequest> requests;
            std::set<NodeId> picked;
            while (picked.size() < 3) picked.insert(source.nodes()[rng() % source.node_count()].id());
            for (const NodeId id : picked) requests.push_back({id, Affine::translate(3, 4)});
            Scene a = scene::clone_scene(source);
            Scene b = scene::clone_scene(source);
            copy_switch = false;
            auto by_default = a.copy_subtrees(requests);
            copy_switch = true;
            auto positioned = b.copy_subtrees(requests);
            copy_switch = false;
            ASSERT_TRUE(by_default) << by_default.error().debug_string();
            ASSERT_TRUE(positioned) << positioned.error().debug_string();
            EXPECT_EQ(by_default->nodes, positioned->nodes);
            EXPECT_EQ(table_difference(a, b), std::nullopt);
            EXPECT_EQ(a.revision().value, source.revision().value + 1);
            EXPECT_EQ(b.revision().value, source.revision().value + 1);
        }
    }
}

}  // namespace
}  // namespace vorlin_scene::copying
