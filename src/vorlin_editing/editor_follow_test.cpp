// Followers of a gesture: applied once, ignored for the gesture's own targets, written back when
// they stop following, and restored by cancel and undo with the rest of the gesture.
#include <gtest/gtest.h>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::Node;
using vorlin_scene::scene::testing::table_difference;

constexpr std::optional<NodeId> top = std::nullopt;
const Camera unit_view = *Camera::create(400.0, 300.0, 1.0, 800.0, 600.0);

Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
        make_node(3, top, NodeKind::Rectangle, Rect{40, 0, 50, 10}),
    });
}

// A Move of 1 that has left the slop.
Editor dragging(Scene& scene) {
    Editor e;
    if (!e.start_target_gesture(scene, PointerPress{{5, 5}, unit_view, 1, 0, false}, {}, false, 0) ||
        !e.drag(scene, PointerDrag{unit_view, {5, 25}})) {
        vorlin_foundation::fatal("test gesture refused");
    }
    return e;
}

GeometryUpdate at(NodeId id, double x) { return {Rect{x, 0, x + 10, 10}, Affine::identity(), id}; }

TEST(FollowActive, FollowersMoveAndReturn) {
    Scene scene = page();
    const Scene before = scene;
    Editor e = dragging(scene);
    const std::vector<GeometryUpdate> shift{at(2, 10), at(1, 99)};  // 1 is the gesture's own target
    EXPECT_EQ(*e.follow_active(scene, shift), true);
    EXPECT_EQ(scene.get(2)->rect.min_x, 10.0);
    EXPECT_EQ(scene.get(1)->rect.min_y, 20.0);  // left where the drag put it
    EXPECT_EQ(e.gesture_record()->followers, std::vector<NodeId>{2});
    EXPECT_EQ(*e.follow_active(scene, shift), false);  // nothing new to write

    // 2 stops following: it goes back to its press geometry; 3 starts.
    EXPECT_EQ(*e.follow_active(scene, std::vector<GeometryUpdate>{at(3, 30)}), true);
    EXPECT_EQ(scene.get(2)->rect.min_x, 20.0);
    EXPECT_EQ(scene.get(3)->rect.min_x, 30.0);
    EXPECT_EQ(e.gesture_record()->followers, (std::vector<NodeId>{2, 3}));

    // Cancel restores the press-time scene, followers included.
    ASSERT_TRUE(e.cancel(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
}

TEST(FollowActive, TheReleaseRecordsFollowersInTheSameStep) {
    Scene scene = page();
    const Scene before = scene;
    Editor e = dragging(scene);
    ASSERT_TRUE(*e.follow_active(scene, std::vector<GeometryUpdate>{at(2, 10)}));
    e.end(scene);
    ASSERT_EQ(e.undo_stack().size(), 1u);
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
}

TEST(FollowActive, AnEmptyListSendsEveryFollowerBackAndStoredGeometryWritesNothing) {
    Scene scene = page();
    Editor e = dragging(scene);
    const Scene dragged = scene;
    // Geometry the scene already stores: 3 is tracked from now on, but nothing is written.
    EXPECT_EQ(*e.follow_active(scene, std::vector<GeometryUpdate>{at(3, 40)}), false);
    EXPECT_EQ(e.gesture_record()->followers, std::vector<NodeId>{3});
    EXPECT_EQ(scene.revision().value, dragged.revision().value);

    ASSERT_TRUE(*e.follow_active(scene, std::vector<GeometryUpdate>{at(2, 12), at(3, 44)}));
    // The dragged layer left the flow: the gap closes and both go back to their press geometry.
    EXPECT_EQ(*e.follow_active(scene, {}), true);
    EXPECT_EQ(table_difference(scene, dragged), std::nullopt);
    EXPECT_EQ(e.gesture_record()->followers, (std::vector<NodeId>{3, 2}));
    EXPECT_EQ(*e.follow_active(scene, {}), false);  // nothing left to send back
}

TEST(FollowActive, NothingToFollow) {
    Scene scene = page();
    Editor idle;
    EXPECT_EQ(*idle.follow_active(scene, std::vector<GeometryUpdate>{at(2, 10)}), false);

    Editor e = dragging(scene);
    EXPECT_EQ(*e.follow_active(scene, {}), false);  // no followers yet
    const Scene before = scene;
    EXPECT_EQ(e.follow_active(scene, std::vector<GeometryUpdate>{at(2, 10), at(2, 12)}).error().kind(),
              ErrorKind::DuplicateId);
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_TRUE(e.gesture_record()->followers.empty());

    EditorAccess::copy_record(e) = CopyDrag{};
    EXPECT_EQ(*e.follow_active(scene, std::vector<GeometryUpdate>{at(2, 10)}), false);
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
}

}  // namespace
}  // namespace vorlin_editing::editor
