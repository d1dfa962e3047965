// Selection, scope and deletion: stamps, normalised requests, how the scope survives a new
// selection, taking over another editor's selection, and deleting as one undo step.
#include <gtest/gtest.h>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::begin_move;
using testing::drag_by;
using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::Node;
using vorlin_scene::scene::testing::table_difference;

constexpr std::optional<NodeId> top = std::nullopt;

// 3 and 7 top-level rectangles, group 10 { 11, group 12 { 13 } }, frame 20 { 21 }.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(3, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(7, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
        make_node(10, top, NodeKind::Group, Rect{}),
        make_node(11, 10, NodeKind::Rectangle, Rect{40, 0, 50, 10}),
        make_node(12, 10, NodeKind::Group, Rect{}),
        make_node(13, 12, NodeKind::Rectangle, Rect{60, 0, 70, 10}),
        make_node(20, top, NodeKind::Frame, Rect{0, 100, 100, 200}),
        make_node(21, 20, NodeKind::Rectangle, Rect{10, 110, 20, 120}),
    });
}

std::vector<NodeId> ids(std::initializer_list<NodeId> list) { return list; }

TEST(Select, StampsChangeExactlyWithTheContents) {
    Scene scene = page();
    Editor e;
    const std::uint64_t fresh = e.selection_stamp();
    ASSERT_TRUE(e.select(scene, ids({7, 3, 7})));
    EXPECT_EQ(e.selection(), ids({3, 7}));
    const std::uint64_t first = e.selection_stamp();
    EXPECT_NE(first, fresh);
    ASSERT_TRUE(e.select(scene, ids({3, 7})));
    EXPECT_EQ(e.selection_stamp(), first);
    // Stamps never repeat across editors.
    Editor other;
    EXPECT_NE(other.selection_stamp(), first);
    // Requests are normalised: a node with its ancestor selects the ancestor.
    ASSERT_TRUE(e.select(scene, ids({13, 10})));
    EXPECT_EQ(e.selection(), ids({10}));
}

TEST(Select, ANewSelectionForgetsTheLastDuplicate) {
    Scene scene = page();
    Editor e;
    EditorAccess::repeat_memory(e) = RepeatMemory{std::nullopt, 3, Affine::identity(), Affine::identity(), 0.0f};
    ASSERT_TRUE(e.select(scene, {}));
    EXPECT_TRUE(e.repeat_memory());  // nothing selected before or after: no change
    ASSERT_TRUE(e.select(scene, ids({3})));
    EXPECT_FALSE(e.repeat_memory());
}

TEST(Select, TheScopeSurvivesOnlyASelectionInsideIt) {
    struct Case {
        const char* name;
        std::vector<NodeId> selected;
        std::optional<NodeId> scope;
    };
    const Case cases[] = {
        {"a child", {11}, 10},
        {"a grandchild", {13}, 10},
        {"the scope itself", {10}, std::nullopt},
        {"a top-level layer", {3}, std::nullopt},
        {"one inside, one outside", {11, 21}, std::nullopt},
        {"nothing", {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        Editor e;
        EditorAccess::scope(e) = 10;
        ASSERT_TRUE(e.select(scene, c.selected));
        EXPECT_EQ(e.scope(), c.scope);
    }
}

TEST(Select, UnknownIdsChangeNothingAndAGestureIsCommitted) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.select(scene, ids({3})));
    EXPECT_EQ(e.select(scene, ids({3, 99})).error(), ErrorKind::MissingId);
    EXPECT_EQ(e.selection(), ids({3}));

    begin_move(e, scene, {3});
    drag_by(e, scene, 3, {4, 0});
    ASSERT_TRUE(e.select(scene, ids({7})));
    EXPECT_EQ(e.undo_stack().size(), 1u);
    EXPECT_EQ(e.gesture(), Gesture::Idle);
    EXPECT_FALSE(e.gesture_record());
}

TEST(TakeSelection, OnlyWhatThisSceneHolds) {
    Scene scene = page();
    Editor source;
    ASSERT_TRUE(source.select(scene, ids({11, 13})));
    EditorAccess::scope(source) = 10;
    Editor e;
    e.take_selection_from(scene, source);
    EXPECT_EQ(e.selection(), ids({11, 13}));
    EXPECT_EQ(e.scope(), 10u);

    ASSERT_TRUE(scene.remove_many(ids({10})));
    Editor later;
    later.take_selection_from(scene, source);
    EXPECT_TRUE(later.selection().empty());
    EXPECT_EQ(later.scope(), std::nullopt);
}

TEST(Delete, NothingSelectedRecordsNothing) {
    Scene scene = page();
    Editor e;
    EXPECT_FALSE(*e.delete_selection(scene));
    EXPECT_TRUE(e.undo_stack().empty());
}

TEST(Delete, ANodeAndItsChildAreRemovedOnceAndComeBackTogether) {
    Scene scene = page();
    const Scene before = scene;
    Editor e;
    e.replace_selection(ids({12, 13, 3}));  // unnormalised on purpose
    ASSERT_TRUE(*e.delete_selection(scene));
    EXPECT_EQ(scene.find(12), nullptr);
    EXPECT_EQ(scene.find(13), nullptr);
    EXPECT_EQ(scene.find(3), nullptr);
    EXPECT_TRUE(e.selection().empty());
    ASSERT_EQ(e.undo_stack().size(), 1u);
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_EQ(e.selection(), ids({3, 12, 13}));
}

TEST(Delete, TheScopeStaysWhileItsNodeDoes) {
    Scene scene = page();
    Editor e;
    EditorAccess::scope(e) = 10;
    ASSERT_TRUE(e.select(scene, ids({11})));
    ASSERT_TRUE(*e.delete_selection(scene));
    EXPECT_EQ(e.scope(), 10u);
    // Undo restores the scope the deletion started from.
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(e.scope(), 10u);

    e.replace_selection(ids({10}));
    ASSERT_TRUE(*e.delete_selection(scene));
    EXPECT_EQ(e.scope(), std::nullopt);
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(e.scope(), 10u);
    EXPECT_EQ(e.selection(), ids({10}));
}

TEST(Delete, AStaleSelectedIdIsAnErrorValue) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.select(scene, ids({3, 7})));
    // The scene lost 7 and the editor adopted the change, but the front end kept the selection.
    ASSERT_TRUE(scene.remove_many(ids({7})));
    e.adopt_scene(scene);
    const Scene before = scene;
    EXPECT_EQ(e.delete_selection(scene).error(), ErrorKind::MissingId);
    EXPECT_EQ(e.selection(), ids({3, 7}));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_TRUE(e.undo_stack().empty());
}

}  // namespace
}  // namespace vorlin_editing::editor
