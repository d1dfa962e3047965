// Dragging a pointer gesture through the editor: the slop and the deferred click, one undo step
// per gesture, resizing with its modifiers, snapped rotations, alignment guides, marquees and
// relative motion.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::Node;
using vorlin_scene::scene::testing::table_difference;

constexpr std::optional<NodeId> top = std::nullopt;

// Screen points are world points.
const Camera unit_view = *Camera::create(400.0, 300.0, 1.0, 800.0, 600.0);

PointerPress press_at(double x, double y) { return PointerPress{{x, y}, unit_view, 1, 0, false}; }
PointerDrag step_to(double x, double y) { return PointerDrag{unit_view, {x, y}}; }

// 1 at 0..100 x 0..100, 2 on top of it at 50..150 x 0..100, 3 far away at 300..340 x 300..340.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 100, 100}),
        make_node(2, top, NodeKind::Rectangle, Rect{50, 0, 150, 100}),
        make_node(3, top, NodeKind::Rectangle, Rect{300, 300, 340, 340}),
    });
}

Rect world(const Scene& scene, NodeId id) { return scene.get(id)->rect; }

void expect_near(const Rect& a, const Rect& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.min_x, b.min_x, tolerance);
    EXPECT_NEAR(a.min_y, b.min_y, tolerance);
    EXPECT_NEAR(a.max_x, b.max_x, tolerance);
    EXPECT_NEAR(a.max_y, b.max_y, tolerance);
}

TEST(Drag, SlopDeferredClickAndOneUndoStep) {
    Scene scene = page();
    const Scene before = scene;
    Editor e;
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1}));
    // Over 2 (on top) and the selected 1: the drag moves 1, a click would select 2.
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(75, 50), {}, false, 0));
    ASSERT_EQ(e.gesture(), Gesture::Move(1));
    EXPECT_EQ(e.gesture_record()->deferred_selection, std::vector<NodeId>{2});

    EXPECT_EQ(*e.drag(scene, step_to(78, 53)), DragOutcome::Unchanged);  // inside 5 screen units
    EXPECT_EQ(e.gesture_record()->deferred_selection, std::vector<NodeId>{2});
    EXPECT_EQ(table_difference(scene, before), std::nullopt);

    EXPECT_EQ(*e.drag(scene, step_to(85, 50)), DragOutcome::Applied);
    EXPECT_FALSE(e.gesture_record()->deferred_selection);
    expect_near(world(scene, 1), {10, 0, 110, 100});
    EXPECT_EQ(*e.drag(scene, step_to(95, 60)), DragOutcome::Applied);
    expect_near(world(scene, 1), {20, 10, 120, 110});
    EXPECT_TRUE(e.undo_stack().empty());

    e.end(scene);
    EXPECT_EQ(e.undo_stack().size(), 1u);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{1});
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{1});
}

TEST(Drag, UndoGivesBackTheSelectionThePressMade) {
    Scene scene = page();
    const Scene before = scene;
    Editor e;
    // A press on 3, not selected, selects it; the drag moves it and the release makes one entry.
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(320, 320), {}, false, 0));
    EXPECT_EQ(e.selection(), std::vector<NodeId>{3});
    ASSERT_EQ(*e.drag(scene, step_to(340, 330)), DragOutcome::Applied);
    e.end(scene);
    ASSERT_EQ(e.undo_stack().size(), 1u);
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1}));
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{3});
}

TEST(Drag, AClickWithoutDraggingMakesItsDeferredSelection) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1}));
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(75, 50), {}, false, 0));
    EXPECT_EQ(*e.drag(scene, step_to(76, 50)), DragOutcome::Unchanged);
    e.end(scene);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{2});
    EXPECT_TRUE(e.undo_stack().empty());
}

// Presses the handle of 3 (selected alone) at `from` and drags it to `to`.
Scene resized(PointerPress from, PointerDrag to, EditPolicy policy = {}) {
    Scene scene = page();
    Editor e(policy);
    e.replace_selection({3});
    if (!e.start_target_gesture(scene, from, {}, false, 0)) vorlin_foundation::fatal("test press refused");
    if (!e.gesture_record() || e.gesture().kind() != Gesture::Kind::Resize) vorlin_foundation::fatal("no resize");
    auto moved = e.drag(scene, to);
    if (!moved) vorlin_foundation::fatal("test drag refused: " + moved.error().debug_string());
    return scene;
}

TEST(Drag, ResizeSteps) {
    struct Case {
        const char* name;
        Point handle;  // the press, on a handle of 3 (300..340)
        PointerDrag step;
        Rect expected;
        double tolerance;
    };
    const auto with = [](PointerDrag s, auto&& change) {
        change(s);
        return s;
    };
    const Case cases[] = {
        {"the south-east corner", {340, 340}, step_to(360, 350), {300, 300, 360, 350}, 1e-9},
        {"pointer resizes land on whole units", {340, 340}, step_to(360.4, 350.6), {300, 300, 360, 351}, 1e-9},
        {"bypassing snapping keeps fractions", {340, 340},
         with(step_to(360.4, 350.6), [](PointerDrag& s) { s.bypass_snapping = true; }), {300, 300, 360.4, 350.6},
         1e-9},
        {"past the opposite corner flips", {340, 340}, step_to(280, 290), {280, 290, 300, 300}, 1e-9},
        {"aspect keeps the flip per axis", {340, 340},
         with(step_to(280, 350), [](PointerDrag& s) { s.aspect = true; }), {250, 300, 300, 350}, 1e-9},
        {"a centred resize", {340, 320},
         with(step_to(350, 320), [](PointerDrag& s) { s.centered = true; }), {290, 300, 350, 340}, 1e-9},
        {"a zero width keeps the minimum extent", {340, 320},
         with(step_to(300, 320), [](PointerDrag& s) { s.bypass_snapping = true; }), {300, 300, 300 + 1e-6, 340},
         1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = resized(press_at(c.handle.x, c.handle.y), c.step);
        expect_near(world(scene, 3), c.expected, c.tolerance);
    }
}

TEST(Drag, SnappedRotationLandsOnWholeSteps) {
    Scene scene = *Scene::from_nodes(std::vector<Node>{make_node(
        1, top, NodeKind::Rectangle, Rect{-50, -50, 50, 50}, Affine::rotate(10.0 * std::numbers::pi / 180.0))});
    Editor e;
    e.replace_selection({1});
    const auto outline = **e.selection_outline(scene, unit_view);
    const Point knob = outline.rotation_handle;
    ASSERT_TRUE(e.start_target_gesture(scene, PointerPress{knob, unit_view, 1, 0, false}, {}, false, 0));
    ASSERT_EQ(e.gesture(), Gesture::Rotate(1));
    // Turning the knob about the layer's centre, the origin, by a few degrees from the press.
    const double radius = std::hypot(knob.x, knob.y);
    const double start = std::atan2(knob.y, knob.x);
    const std::pair<double, double> turns[] = {{4.0, 15.0}, {12.0, 15.0}, {14.0, 30.0}, {-4.0, 0.0}};
    for (const auto& [degrees, lands] : turns) {
        SCOPED_TRACE(degrees);
        const double a = start + degrees * std::numbers::pi / 180.0;
        PointerDrag s = step_to(radius * std::cos(a), radius * std::sin(a));
        s.snap_rotation = true;
        ASSERT_TRUE(e.drag(scene, s));
        const Affine w = *scene.world_transform(1);
        EXPECT_NEAR(std::atan2(w.yx, w.xx) * 180.0 / std::numbers::pi, lands, 1e-4);
    }
}

TEST(Drag, MovesConstrainedAndSnapped) {
    struct Case {
        const char* name;
        std::optional<double> grid;
        bool constrain;
        Point to;  // the pointer, pressed at (320, 320) over 3
        Rect expected;
    };
    const Case cases[] = {
        {"equal components keep x", std::nullopt, true, {340, 340}, {320, 300, 360, 340}},
        {"the larger component wins", std::nullopt, true, {330, 345}, {300, 325, 340, 365}},
        {"the grid", 25.0, false, {331, 328}, {300, 300, 340, 340}},
        {"the grid snaps a zeroed axis too", 7.0, true, {350, 321}, {329, 301, 369, 341}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        EditPolicy policy;
        policy.grid_step = c.grid;
        Editor e(policy);
        ASSERT_TRUE(e.start_target_gesture(scene, press_at(320, 320), {}, false, 0));
        PointerDrag s = step_to(c.to.x, c.to.y);
        s.constrain = c.constrain;
        ASSERT_TRUE(e.drag(scene, s));
        expect_near(world(scene, 3), c.expected);
    }
}

TEST(Drag, MovesSnapToNeighboursWithGuides) {
    Scene scene = page();
    EditPolicy policy;
    policy.alignment = alignment::AlignmentSettings{};
    Editor e(policy);
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(320, 320), {}, false, 0));
    ASSERT_TRUE(e.gesture_record()->alignment);
    // Left edge 300 - 148 = 152 lies 2 from the right edge of 2 (150).
    ASSERT_EQ(*e.drag(scene, step_to(172, 200)), DragOutcome::Applied);
    EXPECT_EQ(world(scene, 3).min_x, 150.0);
    EXPECT_FALSE(e.guides().empty());
    // Bypassing snapping follows the pointer exactly.
    PointerDrag free = step_to(172, 200);
    free.bypass_snapping = true;
    ASSERT_TRUE(e.drag(scene, free));
    EXPECT_EQ(world(scene, 3).min_x, 152.0);
    EXPECT_TRUE(e.guides().empty());
}

TEST(Drag, MarqueesSelect) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(250, 250), {}, false, 0));
    ASSERT_EQ(e.gesture(), Gesture::Marquee);
    EXPECT_EQ(*e.drag(scene, step_to(400, 400)), DragOutcome::Selected);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{3});
    // A marquee of no size still covers one screen unit.
    EXPECT_EQ(*e.drag(scene, step_to(250, 250)), DragOutcome::Selected);
    EXPECT_EQ(e.marquee(), (std::array<double, 4>{250, 250, 251, 251}));
    e.end(scene);
    EXPECT_TRUE(e.undo_stack().empty());
}

TEST(Drag, StepsPickOnlyInAMarquee) {
    struct Case {
        const char* name;
        std::vector<NodeId> selected;  // before the press
        Point press;
        Gesture::Kind kind;
    };
    const Case cases[] = {
        {"a move", {}, {320, 320}, Gesture::Kind::Move},
        {"a resize", {3}, {340, 340}, Gesture::Kind::Resize},
        {"a rotation", {3}, {350, 350}, Gesture::Kind::Rotate},
        {"a marquee", {}, {600, 500}, Gesture::Kind::Marquee},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        Editor e;
        e.replace_selection(c.selected);
        ASSERT_TRUE(e.start_target_gesture(scene, press_at(c.press.x, c.press.y), {}, false, 0));
        ASSERT_EQ(e.gesture().kind(), c.kind);
        // Marks in every picking scratch: any pick empties or overwrites them.
        e.pick_scratch().visits = 777;
        e.pick_scratch().memo = {{999, 1.0}};
        e.box_pick_scratch().visits = 777;
        e.box_pick_scratch().key = {};
        e.hit_scratch().candidates = {777};
        for (const Point to : {Point{c.press.x + 20, c.press.y + 10}, Point{c.press.x + 40, c.press.y + 25}})
            ASSERT_TRUE(e.drag(scene, step_to(to.x, to.y)));
        const bool picked = e.pick_scratch().visits != 777 || e.pick_scratch().memo.size() != 1 ||
                            e.hit_scratch().candidates != std::vector<std::size_t>{777};
        const bool box_picked = e.box_pick_scratch().visits != 777 || e.box_pick_scratch().key.present;
        EXPECT_FALSE(picked);
        EXPECT_EQ(box_picked, c.kind == Gesture::Kind::Marquee);
    }
}

TEST(Drag, ASingleLeafResizePublishesInPlace) {
    // 3 alone is written into the scene's own node table; a frame with a child is planned and
    // built as a new state.
    Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(3, top, NodeKind::Rectangle, Rect{300, 300, 340, 340}),
        make_node(4, top, NodeKind::Frame, Rect{0, 0, 100, 100}),
        make_node(5, 4, NodeKind::Rectangle, Rect{10, 10, 20, 20}),
    });
    Editor e;
    e.replace_selection({3});
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(340, 340), {}, false, 0));
    ASSERT_EQ(e.gesture().kind(), Gesture::Kind::Resize);
    const Node* table = scene.nodes().data();
    const auto revision = scene.revision();
    ASSERT_EQ(*e.drag(scene, step_to(360, 350)), DragOutcome::Applied);
    expect_near(world(scene, 3), {300, 300, 360, 350});
    EXPECT_EQ(scene.revision().value, revision.value + 1);
    EXPECT_EQ(scene.nodes().data(), table);
    e.end(scene);

    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{4}));
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(100, 100), {}, false, 0));
    ASSERT_EQ(e.gesture().kind(), Gesture::Kind::Resize);
    table = scene.nodes().data();
    ASSERT_EQ(*e.drag(scene, step_to(120, 110)), DragOutcome::Applied);
    expect_near(world(scene, 4), {0, 0, 120, 110});
    EXPECT_NE(scene.nodes().data(), table);
}

TEST(Motion, RelativeMovement) {
    Scene scene = page();
    Editor e;
    EXPECT_EQ(e.motion(scene, {1, 1, 0}).error().kind(), ErrorKind::InvalidZoom);
    ASSERT_TRUE(e.start_target_gesture(scene, PointerPress{{320, 320}, unit_view, 1, 0, true}, {}, false, 0));
    EXPECT_EQ(*e.motion(scene, {3, 4, 2}), DragOutcome::Pan(3, 4));
    ASSERT_TRUE(e.start_target_gesture(scene, press_at(320, 320), {}, false, 0));
    ASSERT_EQ(*e.motion(scene, {10, 0, 2}), DragOutcome::Applied);
    ASSERT_EQ(*e.motion(scene, {10, 4, 2}), DragOutcome::Applied);
    expect_near(world(scene, 3), {310, 302, 350, 342});
}

}  // namespace
}  // namespace vorlin_editing::editor
