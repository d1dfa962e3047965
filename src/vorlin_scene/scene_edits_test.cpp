// The scene's structural edits: each result equals a full build of the expected list, commits
// exactly once, and leaves the scene untouched on every error.
#include <gtest/gtest.h>

#include <set>

#include "vorlin_foundation/env.hpp"

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

// Every edit that goes through the splice is also compared with a full build.
[[maybe_unused]] const bool checks_on = [] {
    vorlin_foundation::env::set_lookup([](std::string_view name) -> std::optional<std::string> {
        if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK") return "";
        return std::nullopt;
    });
    return true;
}();

using testing::make_node;
using testing::table_difference;
using vorlin_foundation::ErrorKind;

constexpr Rect unit{0, 0, 10, 10};

// 1 frame { 2 rect, 3 group at (50,50) { 4 rect, 5 ellipse at (20,0) }, 6 rect }, 7 rect, 8 group { 9 rect }
std::vector<Node> page() {
    return {make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 200, 200}),
            make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 20, 20}),
            make_node(3, 1, NodeKind::Group, unit, Affine::translate(50, 50)),
            make_node(4, 3, NodeKind::Rectangle, unit),
            make_node(5, 3, NodeKind::Ellipse, unit, Affine::translate(20, 0)),
            make_node(6, 1, NodeKind::Rectangle, unit, Affine::translate(100, 100)),
            make_node(7, std::nullopt, NodeKind::Rectangle, unit, Affine::translate(300, 0)),
            make_node(8, std::nullopt, NodeKind::Group, unit),
            make_node(9, 8, NodeKind::Rectangle, unit, Affine::translate(400, 0))};
}

std::vector<NodeId> ids(std::span<const NodeId> span) { return {span.begin(), span.end()}; }

class SceneEdits : public ::testing::Test {
protected:
    void SetUp() override {
        auto built = Scene::from_nodes(page());
        ASSERT_TRUE(built);
        scene = std::move(*built);
        before = clone_scene(scene);
    }

    // The page as built (groups re-fitted), in document order: position i holds node i + 1.
    std::vector<Node> built_list() const { return {scene.nodes().begin(), scene.nodes().end()}; }

    // The edit committed exactly once.
    void expect_one_commit() {
        EXPECT_EQ(scene.revision().value, before.revision().value + 1);
        EXPECT_EQ(scene.journal().entries().size(), before.journal().entries().size() + 1);
        EXPECT_NE(scene.change_stamp(), before.change_stamp());
    }
    // Nothing changed and nothing was committed.
    void expect_untouched() {
        EXPECT_EQ(scene.revision(), before.revision());
        EXPECT_EQ(scene.change_stamp(), before.change_stamp());
        EXPECT_EQ(table_difference(scene, before), std::nullopt);
    }
    // The scene holds exactly what a full build of `list` gives.
    void expect_built_from(const std::vector<Node>& list) {
        auto expected = Scene::from_nodes(list);
        ASSERT_TRUE(expected) << expected.error().debug_string();
        EXPECT_EQ(table_difference(scene, *expected), std::nullopt);
    }

    Scene scene;
    Scene before;
};

TEST_F(SceneEdits, SetNodeAndApplyNodes) {
    auto list = built_list();
    list[1] = make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 20, 20}, {}, {}, 0xFF00FF00u);
    ASSERT_TRUE(scene.set_node(list[1]));
    expect_one_commit();
    expect_built_from(list);
    EXPECT_EQ(*scene.changed_since(before.change_stamp()), std::vector<NodeId>{2});

    before = clone_scene(scene);
    EXPECT_EQ(*scene.apply_nodes(std::vector<Node>{list[1]}), false);  // nothing changes: no commit
    expect_untouched();

    list[3] = make_node(4, 3, NodeKind::Rectangle, Rect{0, 0, 30, 10});
    list[8] = make_node(9, 8, NodeKind::Rectangle, unit, Affine::translate(0, 5));
    EXPECT_EQ(*scene.apply_nodes(std::vector<Node>{list[3], list[8]}), true);
    expect_one_commit();
    expect_built_from(list);
}

TEST_F(SceneEdits, ApplyNodeListInAnyOrder) {
    const auto built = built_list();
    // Children before their parents, each parent's children still in their order.
    std::vector<Node> list{built[3], built[4], built[8], built[0], built[1], built[2], built[5], built[6], built[7]};
    ASSERT_TRUE(scene.apply_node_list(list));  // the same page: nothing to commit
    expect_untouched();
    list.erase(list.begin() + 2);  // drop node 9: group 8 becomes empty and turns into a frame
    ASSERT_TRUE(scene.apply_node_list(list));
    expect_one_commit();
    EXPECT_EQ(scene.node(8)->kind(), NodeKind::Frame);
}

TEST_F(SceneEdits, InsertNode) {
    NodeSpec spec;
    spec.id = 999;  // replaced by the next id
    spec.parent = OptionalNodeId{3};
    spec.kind = NodeKind::Rectangle;
    spec.local_bounds = Rect{-10, 0, 0, 5};
    auto id = scene.insert_node(spec);
    ASSERT_TRUE(id) << id.error().debug_string();
    EXPECT_EQ(*id, 10u);
    expect_one_commit();
    EXPECT_EQ(ids(scene.children(3)), (std::vector<NodeId>{4, 5, 10}));
    // The group's origin moved left by 10; nothing moved on the page.
    EXPECT_EQ(scene.node(3)->transform(), Affine::translate(40, 50));
    EXPECT_EQ(scene.get(4)->rect, before.get(4)->rect);
    EXPECT_EQ(scene.get(10)->rect, (Rect{40, 50, 50, 55}));
    EXPECT_EQ(scene.next_id(), 11u);
}

TEST_F(SceneEdits, InsertNodeErrorsLeaveTheSceneUntouched) {
    struct Case {
        const char* name;
        std::optional<NodeId> parent;
        Rect bounds;
        ErrorKind error;
    };
    const Case cases[] = {
        {"unknown parent", 77, unit, ErrorKind::MissingParent},
        {"parent cannot hold children", 2, unit, ErrorKind::UnsupportedBehavior},
        {"invalid bounds", std::nullopt, Rect{5, 0, 0, 5}, ErrorKind::InvalidRect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodeSpec spec;
        spec.parent = c.parent ? OptionalNodeId{*c.parent} : OptionalNodeId{};
        spec.local_bounds = c.bounds;
        auto id = scene.insert_node(spec);
        ASSERT_FALSE(id);
        EXPECT_EQ(id.error(), c.error);
        expect_untouched();
    }
}

TEST_F(SceneEdits, InsertForest) {
    node::ForestNode frame;
    frame.kind = NodeKind::Frame;
    frame.local_bounds = unit;
    node::ForestNode inside;
    inside.parent = node::ForestParent::earlier(0);
    inside.local_bounds = unit;
    node::ForestNode under_existing;
    under_existing.parent = node::ForestParent::existing(1);
    under_existing.local_bounds = unit;
    under_existing.id = 40;
    const std::vector<node::ForestNode> forest{frame, inside, under_existing};
    auto made = scene.insert_forest(forest);
    ASSERT_TRUE(made) << made.error().debug_string();
    EXPECT_EQ(*made, (std::vector<NodeId>{10, 11, 40}));
    expect_one_commit();
    EXPECT_EQ(ids(scene.roots()), (std::vector<NodeId>{1, 7, 8, 10}));
    EXPECT_EQ(ids(scene.children(10)), std::vector<NodeId>{11});
    EXPECT_EQ(scene.children(1).back(), 40u);
    EXPECT_EQ(scene.next_id(), 41u);

    before = clone_scene(scene);
    struct Case {
        const char* name;
        node::ForestNode record;
        ErrorKind error;
    };
    node::ForestNode missing = inside;
    missing.parent = node::ForestParent::existing(555);
    node::ForestNode not_earlier = inside;
    not_earlier.parent = node::ForestParent::earlier(0);  // the first record has no earlier one
    node::ForestNode taken = frame;
    taken.id = 2;
    const Case cases[] = {
        {"unknown parent", missing, ErrorKind::MissingParent},
        {"parent index not earlier", not_earlier, ErrorKind::MissingParent},
        {"id already used", taken, ErrorKind::DuplicateId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = scene.insert_forest(std::vector<node::ForestNode>{c.record});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        expect_untouched();
    }
}

TEST_F(SceneEdits, RemoveMany) {
    const NodeId gone[] = {3, 7};
    ASSERT_TRUE(scene.remove_many(gone));
    expect_one_commit();
    auto list = built_list();
    std::erase_if(list, [](const Node& n) { return (n.id() >= 3 && n.id() <= 5) || n.id() == 7; });
    expect_built_from(list);
    EXPECT_FALSE(scene.node(4));

    before = clone_scene(scene);
    const NodeId unknown[] = {1, 404};
    EXPECT_EQ(scene.remove_many(unknown).error(), ErrorKind::MissingId);
    expect_untouched();
}

TEST_F(SceneEdits, ReorderAmongSiblings) {
    EXPECT_EQ(*scene.reorder(6, 0), true);
    expect_one_commit();
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{6, 2, 3}));
    EXPECT_EQ(scene.nodes()[1].id(), 6u);  // document order follows

    before = clone_scene(scene);
    EXPECT_EQ(*scene.reorder(6, 0), false);
    expect_untouched();
    EXPECT_EQ(*scene.reorder(6, 99), true);  // clamped to the last index
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 3, 6}));
    EXPECT_EQ(*scene.reorder(8, 0), true);  // the top level
    EXPECT_EQ(ids(scene.roots()), (std::vector<NodeId>{8, 1, 7}));
    EXPECT_EQ(scene.reorder(404, 0).error(), ErrorKind::MissingId);
}

TEST_F(SceneEdits, ReorderChildren) {
    const NodeId order[] = {3, 6, 2};
    EXPECT_EQ(*scene.reorder_children(1, order), true);
    expect_one_commit();
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{3, 6, 2}));
    EXPECT_EQ(ids(scene.children(3)), (std::vector<NodeId>{4, 5}));  // subtrees travel along

    before = clone_scene(scene);
    struct Case {
        const char* name;
        NodeId parent;
        std::vector<NodeId> order;
        ErrorKind error;
    };
    const Case cases[] = {
        {"unknown parent", 404, {}, ErrorKind::MissingId},
        {"unknown child", 1, {3, 6, 404}, ErrorKind::MissingId},
        {"repeated child", 1, {3, 3, 2}, ErrorKind::DuplicateId},
        {"not a child", 1, {3, 6, 7}, ErrorKind::UnsupportedBehavior},
        {"a child left out", 1, {3, 6}, ErrorKind::UnsupportedBehavior},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = scene.reorder_children(c.parent, c.order);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        expect_untouched();
    }
    const NodeId same[] = {3, 6, 2};
    EXPECT_EQ(*scene.reorder_children(1, same), false);
    expect_untouched();
}

TEST_F(SceneEdits, ReparentKeepingPlacement) {
    const Rect on_page = scene.get(7)->rect;
    EXPECT_EQ(*scene.reparent(7, 1, true), true);
    expect_one_commit();
    EXPECT_EQ(scene.children(1).back(), 7u);
    EXPECT_EQ(scene.get(7)->rect, on_page);

    // Into a group: the group re-fits around it, still nothing moves on the page.
    before = clone_scene(scene);
    EXPECT_EQ(*scene.reparent(2, 3, true), true);
    EXPECT_EQ(scene.get(2)->rect, before.get(2)->rect);
    EXPECT_EQ(scene.get(4)->rect, before.get(4)->rect);
    EXPECT_EQ(scene.node(3)->transform(), Affine::translate(10, 10));

    // Without keeping the placement the local transform stays.
    EXPECT_EQ(*scene.reparent(9, std::nullopt, false), true);
    EXPECT_EQ(scene.node(9)->transform(), Affine::identity());  // re-fitted into its group before
    EXPECT_EQ(scene.node(8)->kind(), NodeKind::Frame);  // its group lost its only child

    before = clone_scene(scene);
    struct Case {
        const char* name;
        NodeId id;
        std::optional<NodeId> parent;
        ErrorKind error;
    };
    const Case cases[] = {
        {"unknown node", 404, 1, ErrorKind::MissingId},
        {"unknown parent", 2, 404, ErrorKind::MissingId},
        {"parent cannot hold children", 4, 6, ErrorKind::UnsupportedBehavior},
        {"into its own subtree", 1, 3, ErrorKind::HierarchyCycle},
        {"into itself", 3, 3, ErrorKind::HierarchyCycle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = scene.reparent(c.id, c.parent, true);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        expect_untouched();
    }
}

TEST_F(SceneEdits, ReparentUnderASingularParentFails) {
    // Each frame's own transform is invertible; their product's determinant underflows to 0.
    node::ForestNode outer;
    outer.kind = NodeKind::Frame;
    outer.local_bounds = unit;
    outer.transform = Affine::scale(1e-150, 1e-150);
    node::ForestNode inner = outer;
    inner.parent = node::ForestParent::earlier(0);
    auto made = scene.insert_forest(std::vector<node::ForestNode>{outer, inner});
    ASSERT_TRUE(made) << made.error().debug_string();
    before = clone_scene(scene);
    EXPECT_EQ(scene.reparent(7, (*made)[1], true).error(), ErrorKind::SingularTransform);
    expect_untouched();
    EXPECT_EQ(*scene.reparent(7, (*made)[1], false), true);  // without keeping the placement it goes
}

TEST_F(SceneEdits, PlaceReparentedNodesAtAnIndex) {
    const std::vector<Node> nodes{make_node(7, 1, NodeKind::Rectangle, unit), make_node(9, 1, NodeKind::Rectangle, unit)};
    ASSERT_TRUE(scene.place_reparented_nodes(nodes, 1));
    expect_one_commit();
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 7, 9, 3, 6}));
    EXPECT_EQ(ids(scene.roots()), (std::vector<NodeId>{1, 8}));

    before = clone_scene(scene);
    const std::vector<Node> twice{make_node(2, 1, NodeKind::Rectangle, unit), make_node(2, 1, NodeKind::Rectangle, unit)};
    EXPECT_EQ(scene.place_reparented_nodes(twice, std::nullopt).error(), ErrorKind::DuplicateId);
    const std::vector<Node> unknown{make_node(404, 1, NodeKind::Rectangle, unit)};
    EXPECT_EQ(scene.place_reparented_nodes(unknown, std::nullopt).error(), ErrorKind::MissingId);
    expect_untouched();
}

TEST_F(SceneEdits, WrapAtKeepsPlacementAndTakesTheFirstPlace) {
    WrapRequest request;
    request.parent = 1;
    request.kind = NodeKind::Frame;
    request.ids = {6, 2};
    request.clip_content = true;
    auto id = scene.wrap_at(request);
    ASSERT_TRUE(id) << id.error().debug_string();
    EXPECT_EQ(*id, 10u);
    expect_one_commit();
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{10, 3}));
    EXPECT_EQ(ids(scene.children(10)), (std::vector<NodeId>{2, 6}));
    const Node wrapper = *scene.node(10);
    EXPECT_EQ(wrapper.local_bounds(), (Rect{0, 0, 100, 100}));  // (10,10)-(110,110) in the frame
    EXPECT_EQ(wrapper.transform(), Affine::translate(10, 10));
    EXPECT_TRUE(wrapper.properties().clip_children);
    EXPECT_EQ(scene.get(2)->rect, before.get(2)->rect);
    EXPECT_EQ(scene.get(6)->rect, before.get(6)->rect);

    before = clone_scene(scene);
    struct Case {
        const char* name;
        WrapRequest request;
        ErrorKind error;
    };
    const Case cases[] = {
        {"wrapper kind", {1, NodeKind::Rectangle, {2}, false}, ErrorKind::UnsupportedBehavior},
        {"empty list", {1, NodeKind::Group, {}, false}, ErrorKind::InvalidDocument},
        {"unknown parent", {404, NodeKind::Group, {2}, false}, ErrorKind::MissingId},
        {"unknown layer", {1, NodeKind::Group, {404}, false}, ErrorKind::MissingId},
        {"layer listed twice", {std::nullopt, NodeKind::Group, {7, 7}, false}, ErrorKind::DuplicateId},
        {"not a child of the parent", {1, NodeKind::Group, {7}, false}, ErrorKind::UnsupportedBehavior},
        {"clipping group", {std::nullopt, NodeKind::Group, {7}, true}, ErrorKind::UnsupportedBehavior},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = scene.wrap_at(c.request);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        expect_untouched();
    }
}

TEST_F(SceneEdits, WrapTopLevelLayersInAGroup) {
    auto id = scene.wrap_at(WrapRequest{std::nullopt, NodeKind::Group, {7, 8}, false});
    ASSERT_TRUE(id);
    EXPECT_EQ(ids(scene.roots()), (std::vector<NodeId>{1, *id}));
    EXPECT_EQ(scene.node(*id)->transform(), Affine::translate(300, 0));
    EXPECT_EQ(scene.get(*id)->rect, (Rect{300, 0, 410, 10}));
    EXPECT_EQ(scene.get(9)->rect, before.get(9)->rect);
}

TEST_F(SceneEdits, UngroupMany) {
    const NodeId containers[] = {3};
    auto released = scene.ungroup_many(containers);
    ASSERT_TRUE(released);
    EXPECT_EQ(*released, (std::vector<NodeId>{4, 5}));
    expect_one_commit();
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 4, 5, 6}));
    EXPECT_EQ(scene.get(4)->rect, before.get(4)->rect);
    EXPECT_EQ(scene.get(5)->rect, before.get(5)->rect);
    EXPECT_FALSE(scene.node(3));

    before = clone_scene(scene);
    const NodeId leaf[] = {2};
    EXPECT_EQ(scene.ungroup_many(leaf).error(), ErrorKind::UnsupportedBehavior);
    const NodeId unknown[] = {404};
    EXPECT_EQ(scene.ungroup_many(unknown).error(), ErrorKind::MissingId);
    expect_untouched();
}

TEST_F(SceneEdits, UngroupNestedContainersPassesTheirPlacementOn) {
    const NodeId containers[] = {1, 3};
    auto released = scene.ungroup_many(containers);
    ASSERT_TRUE(released);
    EXPECT_EQ(*released, (std::vector<NodeId>{2, 4, 5, 6}));
    EXPECT_EQ(ids(scene.roots()), (std::vector<NodeId>{2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(scene.get(5)->rect, before.get(5)->rect);
}

TEST_F(SceneEdits, CopySubtrees) {
    const CopyRequest requests[] = {{3, Affine::translate(0, 150)}, {7, Affine::translate(7, 7)}};
    auto copied = scene.copy_subtrees(requests);
    ASSERT_TRUE(copied) << copied.error().debug_string();
    expect_one_commit();
    EXPECT_EQ(copied->roots, (std::vector<NodeCopy>{{3, 10}, {7, 13}}));
    EXPECT_EQ(copied->nodes, (std::vector<NodeCopy>{{3, 10}, {4, 11}, {5, 12}, {7, 13}}));
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 3, 10, 6}));
    EXPECT_EQ(ids(scene.children(10)), (std::vector<NodeId>{11, 12}));
    EXPECT_EQ(ids(scene.roots()), (std::vector<NodeId>{1, 7, 13, 8}));
    EXPECT_EQ(scene.get(11)->rect, (Rect{0, 150, 10, 160}));

    before = clone_scene(scene);
    const CopyRequest unknown[] = {{404, Affine::identity()}};
    EXPECT_EQ(scene.copy_subtrees(unknown).error(), ErrorKind::MissingId);
    expect_untouched();
}

TEST_F(SceneEdits, CopiesOfNestedSourcesTakeFreshIdsAndStayInsideTheirParents) {
    // Group 3 and its last child 5 end together: the copy of 5 stays inside group 3, the copy of
    // the group follows it; no two nodes share an id.
    const CopyRequest requests[] = {{3, Affine::translate(0, 150)}, {5, Affine::translate(30, 0)}};
    auto copied = scene.copy_subtrees(requests);
    ASSERT_TRUE(copied) << copied.error().debug_string();
    expect_one_commit();
    EXPECT_EQ(copied->nodes, (std::vector<NodeCopy>{{3, 10}, {4, 11}, {5, 12}, {5, 13}}));
    EXPECT_EQ(ids(scene.children(3)), (std::vector<NodeId>{4, 5, 13}));
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 3, 10, 6}));
    EXPECT_EQ(ids(scene.children(10)), (std::vector<NodeId>{11, 12}));
    std::set<NodeId> seen;
    for (const Node& n : scene.nodes()) EXPECT_TRUE(seen.insert(n.id()).second) << n.id();
    expect_built_from({scene.nodes().begin(), scene.nodes().end()});
}

TEST_F(SceneEdits, ReplaceText) {
    TextValue first;
    first.content = "first";
    auto texts = std::make_shared<TextTable>();
    const TextId id = *texts->intern(first);
    const std::vector<Node> list{make_node(1, std::nullopt, NodeKind::Text(id), Rect{5, 5, 15, 15})};
    auto built = Scene::build(list, false, nullptr, SceneTables{texts, nullptr, nullptr}, false);
    ASSERT_TRUE(built);
    Scene s = std::move(*built);
    TextValue second;
    second.content = "second";
    const TextFitter fitter = [](const TextValue& text, const Rect& bounds) -> Result<Rect> {
        return Rect{bounds.min_x, bounds.min_y, bounds.min_x + double(text.content.size()), bounds.max_y};
    };
    ASSERT_TRUE(replace_text(s, 1, second, BoxSize{50, 20}, fitter));
    EXPECT_EQ(s.node_text(1)->content, "second");
    EXPECT_EQ(s.node(1)->local_bounds(), (Rect{5, 5, 11, 25}));
    EXPECT_EQ(s.texts().size(), 2u);
    EXPECT_EQ(texts->size(), 1u);  // the table handed in is not changed

    EXPECT_EQ(replace_text(s, 404, second, std::nullopt).error(), ErrorKind::MissingId);
    EXPECT_EQ(replace_text(scene, 2, second, std::nullopt).error(), ErrorKind::UnsupportedBehavior);
}

}  // namespace
}  // namespace vorlin_scene::scene
