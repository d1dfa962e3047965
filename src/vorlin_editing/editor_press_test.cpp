// The pointer press: modifiers, handles, picking, the selection a press makes, and presses that
// fail leaving the editor untouched.
#include <gtest/gtest.h>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::Node;

constexpr std::optional<NodeId> top = std::nullopt;

// Screen points are world points: centre (400, 300) in an 800 x 600 view at zoom 1.
const Camera unit_view = *Camera::create(400.0, 300.0, 1.0, 800.0, 600.0);

PointerPress at(double x, double y, std::uint32_t clicks = 1) { return PointerPress{{x, y}, unit_view, clicks, 0, false}; }

// 1 at 0..100, 2 at 200..300 (both y 0..100), 3 hidden, 4 locked.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 100, 100}),
        make_node(2, top, NodeKind::Rectangle, Rect{200, 0, 300, 100}),
        make_node(3, top, NodeKind::Rectangle, Rect{400, 0, 500, 100}, Affine::identity(),
                  vorlin_scene::scene::testing::hidden()),
        make_node(4, top, NodeKind::Rectangle, Rect{600, 0, 700, 100}, Affine::identity(),
                  vorlin_scene::scene::testing::locked()),
    });
}

TEST(PointerModifiers, ModeFromTheKeys) {
    struct Case {
        bool shift, primary, alternate;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {false, false, false, 0}, {false, false, true, 0}, {false, true, false, 2}, {false, true, true, 2},
        {true, false, false, 1},  {true, false, true, 0},  {true, true, false, 3},  {true, true, true, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((PointerModifiers{c.primary, c.shift, c.alternate}.mode()), c.mode)
            << c.shift << c.primary << c.alternate;
    }
}

TEST(PointerDown, PressesChooseTheirGesture) {
    struct Case {
        const char* name;
        std::vector<NodeId> selected;
        PointerPress press;
        PointerModifiers modifiers;
        Gesture gesture;
        std::vector<NodeId> selection;
    };
    const Case cases[] = {
        {"an unselected layer is selected and moved", {}, at(50, 50), {}, Gesture::Move(1), {1}},
        {"a layer of the selection keeps the selection", {1, 2}, at(250, 50), {}, Gesture::Move(2), {1, 2}},
        {"a double click selects it alone", {1, 2}, at(250, 50, 2), {}, Gesture::Move(2), {2}},
        {"empty space empties the selection", {1}, at(150, 300), {}, Gesture::Marquee, {}},
        {"shift on empty space keeps it", {1}, at(150, 300), {false, true, false}, Gesture::Marquee, {1}},
        {"shift toggles a layer in", {1}, at(250, 50), {false, true, false}, Gesture::Move(2), {1, 2}},
        {"a corner handle resizes", {1}, at(100, 100), {}, Gesture::Resize(ResizeHandle::SouthEast, 1), {1}},
        {"an edge handle resizes", {1}, at(100, 50), {}, Gesture::Resize(ResizeHandle::East, 1), {1}},
        {"beside a corner rotates", {1}, at(110, 110), {}, Gesture::Rotate(1), {1}},
        {"the rotation handle works with any keys", {1}, at(50, -24), {true, true, false}, Gesture::Rotate(1), {1}},
        // The toggle that would take 1 out waits for a release without dragging.
        {"shift on a handle picks instead", {1}, at(99, 99), {false, true, false}, Gesture::Move(1), {1}},
        {"a double click never looks for handles", {1}, at(99, 99, 2), {}, Gesture::Move(1), {1}},
        {"a pan", {1}, PointerPress{{50, 50}, unit_view, 1, 0, true}, {}, Gesture::Pan, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        Editor e;
        e.replace_selection(c.selected);
        const auto pressed = e.start_target_gesture(scene, c.press, c.modifiers, false, 0);
        ASSERT_TRUE(pressed) << pressed.error().debug_string();
        EXPECT_EQ(e.gesture(), c.gesture);
        EXPECT_EQ(e.selection(), c.selection);
        ASSERT_TRUE(e.gesture_record());
        if (e.gesture().changes_document()) {
            EXPECT_EQ(e.gesture_record()->slop_state, interaction::SlopState::Armed);
            EXPECT_EQ(e.gesture_record()->slop_radius, 5.0);
        }
    }
}

TEST(PointerDown, AResizeGrabsItsHandle) {
    Scene scene = page();
    Editor e;
    e.replace_selection({1});
    ASSERT_TRUE(e.start_target_gesture(scene, at(98, 3), {}, false, 0));
    ASSERT_EQ(e.gesture(), Gesture::Resize(ResizeHandle::NorthEast, 1));
    EXPECT_EQ(e.gesture_record()->grab_point, (Point{100, 0}));
    EXPECT_EQ(e.gesture_record()->selection_at_press, std::vector<NodeId>{1});
    ASSERT_EQ(e.gesture_record()->targets->size(), 1u);
    EXPECT_EQ(e.gesture_record()->tracked->size(), 1u);
}

TEST(PointerDown, FailedPressesChangeNothing) {
    struct Case {
        const char* name;
        NodeId target;  // 0: not targeted
        PointerPress press;
        ErrorKind error;
        std::vector<NodeId> selected;
    };
    Camera tiny = unit_view;
    tiny.zoom = 1e-50;  // zero in single precision
    const Case cases[] = {
        // With nothing selected no handle is looked for, so the pick tolerance is the first to see
        // the zoom.
        {"a zoom that rounds to 0", 0, PointerPress{{400, 300}, tiny, 1, 0, false}, ErrorKind::UnsupportedBehavior, {}},
        {"a hidden target", 3, at(450, 50), ErrorKind::UnsupportedBehavior, {2}},
        {"a locked target", 4, at(650, 50), ErrorKind::UnsupportedBehavior, {2}},
        {"an unknown target", 9, at(50, 50), ErrorKind::MissingId, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        Editor e;
        e.replace_selection(c.selected);
        const std::uint64_t stamp = e.selection_stamp();
        const auto pressed = c.target == 0 ? e.start_target_gesture(scene, c.press, {}, false, 0)
                                           : e.begin_target_pointer(scene, c.target, c.press, {});
        ASSERT_FALSE(pressed);
        EXPECT_EQ(pressed.error().kind(), c.error);
        EXPECT_EQ(e.gesture(), Gesture::Idle);
        EXPECT_FALSE(e.gesture_record());
        EXPECT_EQ(e.selection(), c.selected);
        EXPECT_EQ(e.selection_stamp(), stamp);
    }
}

TEST(PointerDown, ATargetedPressNeverPicks) {
    Scene scene = page();
    Editor e;
    // Aimed at 2 from a point over 1.
    ASSERT_TRUE(e.begin_target_pointer(scene, 2, at(50, 50), {}));
    EXPECT_EQ(e.gesture(), Gesture::Move(2));
    EXPECT_EQ(e.selection(), std::vector<NodeId>{2});
    EXPECT_FALSE(e.gesture_record()->press_modifiers);
}

TEST(PointerDown, ScopesAndKeptPresses) {
    // Group 10 { 11, 12 } and 20 at the top level.
    const auto grouped = [] {
        return *Scene::from_nodes(std::vector<Node>{
            make_node(10, top, NodeKind::Group, Rect{}),
            make_node(11, 10, NodeKind::Rectangle, Rect{0, 0, 50, 50}),
            make_node(12, 10, NodeKind::Rectangle, Rect{60, 0, 100, 50}),
            make_node(20, top, NodeKind::Rectangle, Rect{200, 0, 250, 50}),
        });
    };
    struct Case {
        const char* name;
        std::uint8_t hit_mode;
        std::optional<NodeId> scope;
        std::vector<NodeId> selected;
        PointerPress press;
        Gesture gesture;
        std::vector<NodeId> selection;
        std::optional<NodeId> scope_after;
    };
    const Case cases[] = {
        {"nothing inside the entered group: leave it and pick again", 0, 10, {11}, at(220, 20), Gesture::Move(20),
         {20}, std::nullopt},
        {"a double click on a child of the selected group enters it", 1, std::nullopt, {10}, at(25, 25, 2),
         Gesture::Move(11), {11}, 10},
        {"a single click picks the group", 1, std::nullopt, {}, at(25, 25), Gesture::Move(10), {10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = grouped();
        EditPolicy policy;
        policy.hit_mode = c.hit_mode;
        Editor e(policy);
        e.replace_selection(c.selected);
        EditorAccess::scope(e) = c.scope;
        const auto pressed = e.start_target_gesture(scene, c.press, {}, false, 0);
        ASSERT_TRUE(pressed) << pressed.error().debug_string();
        EXPECT_EQ(e.gesture(), c.gesture);
        EXPECT_EQ(e.selection(), c.selection);
        EXPECT_EQ(e.scope(), c.scope_after);
    }

    // A click on a locked selected layer, which picking passes over, keeps the selection; dragging
    // from there draws a marquee.
    Scene scene = page();
    Editor e;
    e.replace_selection({4});
    ASSERT_TRUE(e.start_target_gesture(scene, at(650, 50), {}, false, 0));
    EXPECT_EQ(e.selection(), std::vector<NodeId>{4});
    ASSERT_TRUE(e.gesture_record()->press_modifiers);
    ASSERT_TRUE(e.drag(scene, PointerDrag{unit_view, {680, 80}}));
    EXPECT_EQ(e.gesture(), Gesture::Marquee);
}

TEST(HandleAt, TheHandleUnderAPoint) {
    Scene scene = page();
    Editor e;
    EXPECT_EQ(*e.handle_at(scene, unit_view, {0, 0}), std::nullopt);  // nothing selected
    e.replace_selection({1});
    EXPECT_EQ(*e.handle_at(scene, unit_view, {0, 0}), Handle::Resize(ResizeHandle::NorthWest));
    EXPECT_EQ(*e.handle_at(scene, unit_view, {0, 50}), Handle::Resize(ResizeHandle::West));
    EXPECT_EQ(*e.handle_at(scene, unit_view, {50, 50}), std::nullopt);
    EXPECT_EQ(*e.handle_at(scene, unit_view, {50, -24}), Handle::Rotate());
    e.replace_selection({4});  // locked: no handles
    EXPECT_EQ(*e.handle_at(scene, unit_view, {600, 0}), std::nullopt);
}

}  // namespace
}  // namespace vorlin_editing::editor
