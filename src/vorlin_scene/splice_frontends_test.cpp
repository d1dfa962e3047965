// Splice front-ends: edited lists, wraps and reorders become the smallest splices (only the nodes
// that changed or left their order are taken out and put back), declines leave the scene as it
// was, and the subtree measures. Both self-checks are on in this binary.
#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;
using testing::table_difference;
using vorlin_foundation::ErrorKind;

std::optional<std::string> switches(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK") return "";
    return std::nullopt;
}

[[maybe_unused]] const bool switches_set = [] {
    vorlin_foundation::env::set_lookup(&switches);
    return true;
}();

constexpr Rect unit{0, 0, 10, 10};

// Frame 1 { 2 a, 3 b, 4 c, 5 d, 6 e }, frame 7 { group 8 { 9 } , 10 }, 11
std::vector<Node> page() {
    return {make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 500, 100}),
            make_node(2, 1, NodeKind::Rectangle, unit, Affine::translate(0, 0)),
            make_node(3, 1, NodeKind::Rectangle, unit, Affine::translate(20, 0)),
            make_node(4, 1, NodeKind::Rectangle, unit, Affine::translate(40, 0)),
            make_node(5, 1, NodeKind::Rectangle, unit, Affine::translate(60, 0)),
            make_node(6, 1, NodeKind::Rectangle, unit, Affine::translate(80, 0)),
            make_node(7, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}, Affine::translate(0, 200)),
            make_node(8, 7, NodeKind::Group, unit),
            make_node(9, 8, NodeKind::Rectangle, unit, Affine::translate(5, 5)),
            make_node(10, 7, NodeKind::Rectangle, unit, Affine::translate(50, 50)),
            make_node(11, std::nullopt, NodeKind::Ellipse, unit, Affine::translate(300, 300))};
}

Scene built() { return *Scene::from_nodes(page()); }

std::vector<Node> listed(const Scene& scene) { return {scene.nodes().begin(), scene.nodes().end()}; }

std::vector<NodeId> ids(std::span<const NodeId> span) { return {span.begin(), span.end()}; }

std::vector<NodeId> ids_of(const std::vector<PlacedNode>& records) {
    std::vector<NodeId> out;
    for (const PlacedNode& r : records) out.push_back(r.node.id());
    return out;
}

// The records the last splice took out and put back.
const SceneDelta& last_delta(const Scene& scene) { return *scene.journal().entries().back().delta->nodes(); }

TEST(SpliceInput, AListEqualToTheSceneChangesNothing) {
    Scene scene = built();
    const Scene before = clone_scene(scene);
    std::vector<Node> shuffled = listed(scene);
    std::swap(shuffled[8], shuffled[10]);  // another list order, the same siblings in the same order
    ASSERT_EQ(scene.splice_input(shuffled), true);
    EXPECT_EQ(scene.revision(), before.revision());
    EXPECT_EQ(scene.journal().entries().size(), before.journal().entries().size());
}

TEST(SpliceInput, ListsTheSpliceDoesNotTakeAreDeclined) {
    const Node frame = make_node(20, std::nullopt, NodeKind::Frame, unit);
    struct Case {
        const char* name;
        std::vector<Node> extra;  // appended to the scene's list
    };
    const std::vector<Case> cases = {
        {"two nodes with one id", {make_node(11, std::nullopt, NodeKind::Rectangle, unit)}},
        {"a parent id that is missing", {make_node(20, 99, NodeKind::Rectangle, unit)}},
        {"a rectangle as parent", {make_node(20, 2, NodeKind::Rectangle, unit)}},
        {"an ellipse as parent", {make_node(20, 11, NodeKind::Rectangle, unit)}},
        {"a text as parent", {make_node(20, std::nullopt, NodeKind::Text(0), unit), make_node(21, 20, NodeKind::Rectangle, unit)}},
        {"a path as parent", {make_node(20, std::nullopt, NodeKind::Path(0), unit), make_node(21, 20, NodeKind::Rectangle, unit)}},
        {"two nodes each other's parent",
         {make_node(20, 21, NodeKind::Frame, unit), make_node(21, 20, NodeKind::Frame, unit)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = built();
        const Scene before = clone_scene(scene);
        std::vector<Node> list = listed(scene);
        list.insert(list.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(scene.splice_input(list), false);
        EXPECT_EQ(table_difference(scene, before), std::nullopt);
        EXPECT_EQ(scene.revision(), before.revision());
    }

    // 2,000,001 nodes are declined before anything is looked at.
    Scene scene = built();
    std::vector<Node> huge(2'000'001, frame);
    EXPECT_EQ(scene.splice_input(huge), false);
}

TEST(SpliceInput, MovingTheLastSiblingFirstTakesOutOnlyThatNode) {
    Scene scene = built();
    std::vector<Node> list = listed(scene);
    std::rotate(list.begin() + 1, list.begin() + 5, list.begin() + 6);  // e, a, b, c, d
    ASSERT_EQ(scene.splice_input(list), true);
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{6, 2, 3, 4, 5}));
    EXPECT_EQ(ids_of(last_delta(scene).before), std::vector<NodeId>{6});
    EXPECT_EQ(ids_of(last_delta(scene).after), std::vector<NodeId>{6});
}

TEST(SpliceReordered, KeepsTheLongestRunInPlace) {
    Scene scene = built();
    // a, b, c, d, e into d, e, a, b, c: only d and e move.
    ASSERT_EQ(scene.reorder_children(1, std::vector<NodeId>{5, 6, 2, 3, 4}), true);
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{5, 6, 2, 3, 4}));
    EXPECT_EQ(ids_of(last_delta(scene).before), (std::vector<NodeId>{5, 6}));
    EXPECT_EQ(ids_of(last_delta(scene).after), (std::vector<NodeId>{5, 6}));
}

TEST(SpliceReordered, NodesComingInFromElsewhereLeaveTheirOldPlace) {
    // Leaf 11 joins frame 1 at its end.
    Scene scene = built();
    std::vector<Node> subtree(scene.nodes().begin(), scene.nodes().begin() + 6);
    subtree.push_back(make_node(11, 1, NodeKind::Ellipse, unit, Affine::translate(300, 300)));
    std::map<NodeId, std::vector<Node>> request{{1, subtree}};
    ASSERT_EQ(scene.splice_reordered(request), true);
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 3, 4, 5, 6, 11}));
    EXPECT_EQ(ids(scene.roots()), (std::vector<NodeId>{1, 7}));

    // Group 8 joins frame 1 without its child in the list: the splice cannot take it, the whole
    // list can (the child follows its parent through its parent link).
    scene = built();
    subtree.assign(scene.nodes().begin(), scene.nodes().begin() + 6);
    NodeSpec moved = scene.find(8)->spec();
    moved.parent = OptionalNodeId{1};
    subtree.push_back(*Node::create(moved));
    request = {{1, subtree}};
    ASSERT_EQ(scene.splice_reordered(request), true);
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(ids(scene.children(8)), std::vector<NodeId>{9});
    EXPECT_EQ(ids(scene.children(7)), std::vector<NodeId>{10});
}

TEST(SpliceReordered, NestedParentsFallBackToTheWholeList) {
    Scene scene = built();
    // Frame 7's children swapped, and group 8 (inside it) given its one child again.
    std::map<NodeId, std::vector<Node>> request;
    request[7] = {*scene.find(7), *scene.find(10), *scene.find(8), *scene.find(9)};
    request[8] = {*scene.find(8), *scene.find(9)};
    ASSERT_EQ(scene.splice_reordered(request), true);
    EXPECT_EQ(ids(scene.children(7)), (std::vector<NodeId>{10, 8}));
    EXPECT_EQ(ids(scene.children(8)), std::vector<NodeId>{9});
    auto expected = Scene::from_nodes(listed(scene));
    EXPECT_EQ(table_difference(scene, *expected), std::nullopt);
}

TEST(SpliceReordered, AParentNotInTheSceneIsMissing) {
    Scene scene = built();
    const Scene before = clone_scene(scene);
    const std::map<NodeId, std::vector<Node>> request{{99, {make_node(99, std::nullopt, NodeKind::Frame, unit)}}};
    auto done = scene.splice_reordered(request);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), ErrorKind::MissingId);
    EXPECT_EQ(scene.revision(), before.revision());
}

TEST(SpliceReordered, NewTableEntriesComeInWithTheSpliceAndStayOnlyWhenUsed) {
    // Frame 1 with leaf 2 turned into a text that only the extended tables hold, and leaf 3
    // given a paint record that only they hold.
    TextValue label;
    label.content = "label";
    PaintRecord shadowed;
    shadowed.drop_shadows.push_back(style::DropShadow{});
    const auto extended = [&] {
        auto texts = std::make_shared<TextTable>();
        const TextId id = *texts->intern(label);
        auto paints = std::make_shared<PaintTable>();
        paints->insert(7, shadowed);
        return std::pair{SceneTables{texts, nullptr, paints}, id};
    };
    const auto request_with = [&](const Scene& scene, TextId text) {
        std::vector<Node> subtree(scene.nodes().begin(), scene.nodes().begin() + 6);
        NodeSpec as_text = subtree[1].spec();
        as_text.kind = NodeKind::Text(text);
        subtree[1] = *Node::create(as_text);
        NodeSpec painted = subtree[2].spec();
        painted.properties.paint = 7;
        subtree[2] = *Node::create(painted);
        return std::map<NodeId, std::vector<Node>>{{1, subtree}};
    };

    Scene scene = built();
    const Node* buffer = scene.nodes().data();
    const auto [tables, text] = extended();
    ASSERT_EQ(scene.splice_reordered(request_with(scene, text), tables), true);
    EXPECT_EQ(scene.nodes().data(), buffer);  // patched in place, not rebuilt
    EXPECT_EQ(scene.node_text(2)->content, "label");
    EXPECT_EQ(*scene.node_paint(3), shadowed);
    EXPECT_EQ(ids_of(last_delta(scene).after), (std::vector<NodeId>{2, 3}));
    auto expected = Scene::build(listed(scene), false, nullptr, scene.tables(), false);
    ASSERT_TRUE(expected);
    EXPECT_EQ(table_difference(scene, *expected), std::nullopt);

    // Nothing to change: the scene keeps its own tables.
    scene = built();
    const auto unchanged = std::map<NodeId, std::vector<Node>>{
        {1, std::vector<Node>(scene.nodes().begin(), scene.nodes().begin() + 6)}};
    ASSERT_EQ(scene.splice_reordered(unchanged, extended().first), true);
    EXPECT_EQ(scene.texts().size(), 0u);
    EXPECT_EQ(scene.paints().size(), 0u);

    // A text the extended tables lack either: refused, and the scene keeps its own tables.
    scene = built();
    const auto revision = scene.revision();
    auto refused = scene.splice_reordered(request_with(scene, text + 1), extended().first);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ErrorKind::InvalidDocument);
    EXPECT_EQ(scene.revision(), revision);
    EXPECT_EQ(scene.texts().size(), 0u);
}

TEST(SpliceReordered, AnEmptySubtreeIsRefusedWithoutAChange) {
    // The spliced path, and the whole-list path that a single-precision scene takes.
    for (const bool single_precision : {false, true}) {
        SCOPED_TRACE(single_precision ? "whole list" : "splice");
        Scene scene = *Scene::from_nodes_with_storage(page(), single_precision);
        const Scene before = clone_scene(scene);
        const std::map<NodeId, std::vector<Node>> requests[] = {
            {{7, {}}},
            {{1, {scene.nodes().begin(), scene.nodes().begin() + 6}}, {8, {}}},
        };
        for (const auto& request : requests) {
            auto done = scene.splice_reordered(request);
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error(), ErrorKind::InvalidDocument);
            EXPECT_EQ(scene.revision(), before.revision());
            EXPECT_EQ(table_difference(scene, before), std::nullopt);
        }
    }
}

TEST(SpliceWrap, AdjacentSubtreesGoUnderTheWrapperInOneSplice) {
    Scene scene = built();
    const Scene before = clone_scene(scene);
    // b, c, d of frame 1 into a group at b's place.
    const Node wrapper = make_node(20, 1, NodeKind::Group, Rect{0, 0, 50, 10}, Affine::translate(20, 0));
    const Affine page_to_wrapper = Affine::translate(-20, 0);
    ASSERT_EQ(scene.splice_wrap(wrapper, std::vector<NodeId>{4, 3, 5}, page_to_wrapper, 2), true);
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{2, 20, 6}));
    EXPECT_EQ(ids(scene.children(20)), (std::vector<NodeId>{3, 4, 5}));
    EXPECT_EQ(scene.position_of(20), 2u);
    EXPECT_EQ(scene.position_of(3), 3u);  // one place later each
    EXPECT_EQ(scene.position_of(5), 5u);
    for (const NodeId id : {3, 4, 5}) EXPECT_EQ(scene.get(id)->rect, before.get(id)->rect);
    // Asked for at the last wrapped position, the wrapper still goes in at the first.
    Scene at_last = built();
    ASSERT_EQ(at_last.splice_wrap(wrapper, std::vector<NodeId>{3, 4, 5}, page_to_wrapper, 4), true);
    EXPECT_EQ(table_difference(at_last, scene), std::nullopt);
    // A subtree with descendants keeps them where they follow it.
    scene = built();
    ASSERT_EQ(scene.splice_wrap(make_node(20, 7, NodeKind::Frame, Rect{0, 0, 100, 100}), std::vector<NodeId>{8, 10},
                                Affine::translate(0, -200), 7),
              true);
    EXPECT_EQ(ids(scene.children(20)), (std::vector<NodeId>{8, 10}));
    EXPECT_EQ(ids(scene.children(8)), std::vector<NodeId>{9});
}

TEST(SpliceWrap, DeclinesAndRefusalsLeaveTheSceneUntouched) {
    const Node wrapper = make_node(20, 1, NodeKind::Group, unit);
    struct Case {
        const char* name;
        std::vector<NodeId> ids;
        Affine transform;
        std::size_t position;
        std::optional<ErrorKind> error;  // none: declined
    };
    const Case cases[] = {
        {"a gap between the wrapped siblings", {2, 4}, Affine::identity(), 1, std::nullopt},
        {"the wrapper neither first nor last", {2, 3, 4}, Affine::identity(), 2, std::nullopt},
        {"nothing to wrap", {}, Affine::identity(), 1, std::nullopt},
        {"an id the scene does not hold", {2, 99}, Affine::identity(), 1, ErrorKind::MissingId},
        {"a transform that overflows", {2, 3}, Affine{1e308, 0, 1e308, 0, 1, 0}, 1, ErrorKind::NonFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = built();
        const Scene before = clone_scene(scene);
        auto done = scene.splice_wrap(wrapper, c.ids, c.transform, c.position);
        if (c.error) {
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error(), *c.error);
        } else {
            ASSERT_TRUE(done);
            EXPECT_FALSE(*done);
        }
        EXPECT_EQ(table_difference(scene, before), std::nullopt);
        EXPECT_EQ(scene.revision(), before.revision());
    }
}

TEST(SpliceWrap, WrapAtGivesTheSameSceneWithAndWithoutTheWrapSplice) {
    // The switch is read at each wrap: the first wrap goes through the edited list, the second
    // through the splice; both give the same scene.
    static bool wrap_on = false;
    vorlin_foundation::env::set_lookup([](std::string_view name) -> std::optional<std::string> {
        if (name == "VORLIN_SPLICE_WRAP") return wrap_on ? std::optional<std::string>("") : std::nullopt;
        return switches(name);
    });
    WrapRequest request;
    request.parent = 7;
    request.ids = {10, 8};
    std::vector<Scene> results;
    for (const bool on : {false, true}) {
        wrap_on = on;
        Scene scene = built();
        auto id = scene.wrap_at(request);
        ASSERT_TRUE(id) << id.error().debug_string();
        EXPECT_EQ(ids(scene.children(*id)), (std::vector<NodeId>{8, 10}));
        results.push_back(std::move(scene));
    }
    EXPECT_EQ(table_difference(results[0], results[1]), std::nullopt);
    vorlin_foundation::env::set_lookup(&switches);
}

TEST(SpliceFrontEnds, ASinglePrecisionSceneTakesTheWholeListInstead) {
    // In a single-precision scene the edited list and the wrap are declined, and a reorder is
    // installed whole with the same result.
    Scene scene = *Scene::from_nodes_with_storage(page(), true);
    const Scene before = clone_scene(scene);
    std::vector<Node> list = listed(scene);
    std::rotate(list.begin() + 1, list.begin() + 5, list.begin() + 6);
    EXPECT_EQ(scene.splice_input(list), false);
    EXPECT_EQ(scene.splice_wrap(make_node(20, 1, NodeKind::Group, unit), std::vector<NodeId>{2, 3},
                                Affine::identity(), 1),
              false);
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_EQ(scene.revision(), before.revision());

    ASSERT_EQ(scene.reorder_children(1, std::vector<NodeId>{6, 2, 3, 4, 5}), true);
    EXPECT_EQ(ids(scene.children(1)), (std::vector<NodeId>{6, 2, 3, 4, 5}));
    EXPECT_EQ(scene.revision().value, before.revision().value + 1);
    auto expected = Scene::from_nodes_with_storage(listed(scene), true);
    ASSERT_TRUE(expected);
    EXPECT_EQ(table_difference(scene, *expected), std::nullopt);
}

TEST(SubtreeMeasures, EndAndLength) {
    const Scene scene = built();
    EXPECT_EQ(scene.subtree_end(1), 6u);
    EXPECT_EQ(scene.subtree_end(7), 10u);
    EXPECT_EQ(scene.subtree_end(9), 9u);
    EXPECT_EQ(scene.subtree_len(0), 6u);
    EXPECT_EQ(scene.subtree_len(6), 4u);
    EXPECT_EQ(scene.subtree_len(10), 1u);
    EXPECT_EQ(scene.subtree_len(11), 0u);
    auto missing = scene.subtree_end(99);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ErrorKind::MissingId);
}

}  // namespace
}  // namespace vorlin_scene::scene
