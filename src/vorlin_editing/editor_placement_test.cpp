// Placement edits: numeric position, size and rotation of the selection, the move and resize
// engines, and recording what they applied as one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"
#include "vorlin_geometry/publication.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::begin_move;
using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_layout::constraints::Constraint;
using vorlin_scene::node::GeometryUpdate;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeProperties;
using vorlin_scene::scene::testing::table_difference;
using Position = PlacementEdit::Position;
using Size = PlacementEdit::Size;
using Rotation = PlacementEdit::Rotation;

constexpr std::optional<NodeId> top = std::nullopt;

NodeProperties stretching() {
    NodeProperties p;
    p.constraints = {Constraint::Stretch, Constraint::Start};
    return p;
}

// 1, 2: rectangles; frame 10 { 11 stretching }; group 20 { 21, 22 }; 30 locked; 40 and 41 zero
// width, one above the other.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
        make_node(10, top, NodeKind::Frame, Rect{0, 100, 100, 200}),
        make_node(11, 10, NodeKind::Rectangle, Rect{10, 110, 90, 120}, Affine::identity(), stretching()),
        make_node(20, top, NodeKind::Group, Rect{}),
        make_node(21, 20, NodeKind::Rectangle, Rect{200, 0, 210, 10}),
        make_node(22, 20, NodeKind::Rectangle, Rect{230, 0, 240, 10}),
        make_node(30, top, NodeKind::Rectangle, Rect{300, 0, 310, 10}, Affine::identity(),
                  vorlin_scene::scene::testing::locked()),
        make_node(40, top, NodeKind::Rectangle, Rect{400, 0, 400, 10}),
        make_node(41, top, NodeKind::Rectangle, Rect{400, 20, 400, 30}),
    });
}

Rect world(const Scene& scene, NodeId id) { return scene.get(id)->rect; }

void expect_near(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.min_x, b.min_x, 1e-9);
    EXPECT_NEAR(a.min_y, b.min_y, 1e-9);
    EXPECT_NEAR(a.max_x, b.max_x, 1e-9);
    EXPECT_NEAR(a.max_y, b.max_y, 1e-9);
}

TEST(SetPlacement, EditsAndTheirWorldBoxes) {
    struct Case {
        const char* name;
        std::vector<NodeId> selection;
        PlacementEdit edit;
        bool changed;
        std::vector<std::pair<NodeId, Rect>> expected;  // world boxes after the edit
    };
    const Case cases[] = {
        {"position at the origin", {1}, {Position{0.0, 0.0}}, false, {{1, {0, 0, 10, 10}}}},
        {"only x given", {1}, {Position{5.0, std::nullopt}}, true, {{1, {5, 0, 15, 10}}}},
        {"a frame carries its selected child", {10, 11}, {Position{10.0, 100.0}}, true,
         {{10, {10, 100, 110, 200}}, {11, {20, 110, 100, 120}}}},
        {"two roots move as one", {1, 2}, {Position{std::nullopt, 50.0}}, true,
         {{1, {0, 50, 10, 60}}, {2, {20, 50, 30, 60}}}},
        {"only locked nodes", {30}, {Position{0.0, 0.0}}, false, {{30, {300, 0, 310, 10}}}},
        {"the current size", {1}, {Size{10.0, 10.0}}, false, {{1, {0, 0, 10, 10}}}},
        // Numeric sizes are not snapped to whole units.
        {"a size of 10.5", {1}, {Size{10.5, std::nullopt}}, true, {{1, {0, 0, 10.5, 10}}}},
        {"a frame's child follows its constraints", {10}, {Size{200.0, std::nullopt}}, true,
         {{10, {0, 100, 200, 200}}, {11, {10, 110, 190, 120}}}},
        {"a group scales its children", {20}, {Size{80.0, std::nullopt}}, true,
         {{21, {200, 0, 220, 10}}, {22, {260, 0, 280, 10}}}},
        {"a zero width is set directly", {40}, {Size{5.0, std::nullopt}}, true, {{40, {400, 0, 405, 10}}}},
        {"the current angle", {1}, {Rotation{0.0}}, false, {{1, {0, 0, 10, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        const Scene before = scene;
        Editor e;
        ASSERT_TRUE(e.select(scene, c.selection));
        const auto changed = e.set_placement(scene, c.edit);
        ASSERT_TRUE(changed) << changed.error().debug_string();
        EXPECT_EQ(*changed, c.changed);
        EXPECT_EQ(e.undo_stack().size(), c.changed ? 1u : 0u);
        for (const auto& [id, box] : c.expected) expect_near(world(scene, id), box);
        if (!c.changed) continue;
        // Undo takes the whole edit back, selection included.
        const std::vector<NodeId> selection = e.selection();
        ASSERT_TRUE(*e.undo(scene));
        EXPECT_EQ(table_difference(scene, before), std::nullopt);
        EXPECT_EQ(e.selection(), selection);
    }
}

TEST(SetPlacement, RotationTurnsEachTargetAboutItsOwnCentre) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1, 2}));
    ASSERT_EQ(*e.set_placement(scene, {Rotation{std::numbers::pi / 2.0}}), true);
    for (const NodeId id : {1, 2}) {
        const Affine w = *scene.world_transform(id);
        EXPECT_NEAR(std::atan2(w.yx, w.xx), std::numbers::pi / 2.0, 1e-12);
    }
    // A quarter turn of a square keeps its box: each turned about its own centre.
    expect_near(world(scene, 1), {0, 0, 10, 10});
    expect_near(world(scene, 2), {20, 0, 30, 10});
    EXPECT_EQ(*e.set_placement(scene, {Rotation{std::numbers::pi / 2.0}}), false);
    EXPECT_EQ(e.undo_stack().size(), 1u);
}

TEST(SetPlacement, RefusalsLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        std::vector<NodeId> selection;
        PlacementEdit edit;
        ErrorKind error;
        bool gesture_survives;
    };
    const Case cases[] = {
        {"zero width", {1}, {Size{0.0, std::nullopt}}, ErrorKind::InvalidRect, true},
        {"negative height", {1}, {Size{std::nullopt, -1.0}}, ErrorKind::InvalidRect, true},
        {"a NaN position", {1}, {Position{std::nan(""), 0.0}}, ErrorKind::NonFinite, true},
        {"an infinite angle", {1}, {Rotation{INFINITY}}, ErrorKind::NonFinite, true},
        {"two zero-width targets", {40, 41}, {Size{5.0, std::nullopt}}, ErrorKind::UnsupportedBehavior, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        Editor e;
        ASSERT_TRUE(e.select(scene, c.selection));
        begin_move(e, scene, {c.selection.front()});
        const Scene before = scene;
        const auto result = e.set_placement(scene, c.edit);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), c.error);
        EXPECT_EQ(table_difference(scene, before), std::nullopt);
        EXPECT_EQ(e.gesture_record().has_value(), c.gesture_survives);
        EXPECT_TRUE(e.undo_stack().empty());
    }
}

// The targets of a drag over the selection, as a press takes them.
EditTargets drag_targets(Editor& e, const Scene& scene) {
    EditTargets targets;
    targets.selection = e.selection();
    targets.targets = *e.movable_targets(scene);
    targets.frame = **e.selection_frame(scene);
    std::vector<NodeId> ids;
    for (const Snapshot& t : *targets.targets) ids.push_back(t.id);
    targets.tracked = std::make_shared<const std::vector<GeometryUpdate>>(*scene.geometry_closure(ids));
    return targets;
}

TEST(MoveTargets, IndependentRootsTranslateWithoutARebuild) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1, 2}));
    EditTargets targets = drag_targets(e, scene);
    const auto stamp = scene.change_stamp();
    // Every step places the targets relative to where they were taken, not where the last left them.
    const std::pair<double, DragOutcome> steps[] = {
        {3.0, DragOutcome::Applied}, {7.0, DragOutcome::Applied}, {7.0, DragOutcome::Unchanged}};
    for (const auto& [dx, outcome] : steps) {
        const auto moved = e.move_targets(scene, targets, Affine::translate(dx, 0.0));
        ASSERT_TRUE(moved) << moved.error().debug_string();
        EXPECT_EQ(*moved, outcome);
    }
    expect_near(world(scene, 1), {7, 0, 17, 10});
    expect_near(world(scene, 2), {27, 0, 37, 10});
    // The moves are translation records, which readers can follow without re-measuring.
    const auto moves = scene.moves_since(stamp);
    ASSERT_TRUE(moves);
    EXPECT_EQ(moves->size(), 2u);
    ASSERT_EQ(*e.record_geometry_change(scene, targets, DragOutcome::Applied), true);
    EXPECT_EQ(e.undo_stack().size(), 1u);
}

TEST(ResizeTargets, PointerResizesLandOnWholeUnits) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1}));
    EditTargets targets = drag_targets(e, scene);
    const Rect r = targets.frame.rect;
    const double sx = 10.4 / 10.0;
    auto transform = vorlin_geometry::publication::resize_transform(r, targets.frame.transform, {0, 0}, {sx, 1.0});
    ASSERT_TRUE(transform);
    const ResizeRequest request{*transform, r.min_x, r.min_y, r.width(), r.height(), 10.4, 10.0, {0, 0}, false, false};
    ASSERT_EQ(*e.resize_targets(scene, targets, request), DragOutcome::Applied);
    expect_near(world(scene, 1), {0, 0, 10, 10});
    const double sx2 = 10.6 / 10.0;
    transform = vorlin_geometry::publication::resize_transform(r, targets.frame.transform, {0, 0}, {sx2, 1.0});
    const ResizeRequest wider{*transform, r.min_x, r.min_y, r.width(), r.height(), 10.6, 10.0, {0, 0}, false, false};
    ASSERT_EQ(*e.resize_targets(scene, targets, wider), DragOutcome::Applied);
    expect_near(world(scene, 1), {0, 0, 11, 10});
}

TEST(RecordGeometryChange, AFailedCaptureTakesTheGeometryBack) {
    Scene scene = page();
    const Scene before = scene;
    Editor e;
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1}));
    EditTargets targets = drag_targets(e, scene);
    ASSERT_EQ(*e.move_targets(scene, targets, Affine::translate(5.0, 0.0)), DragOutcome::Applied);
    // A tracked node that no longer exists makes the capture fail.
    auto tracked = *targets.tracked;
    tracked.push_back({Rect{0, 0, 1, 1}, Affine::identity(), 999});
    targets.tracked = std::make_shared<const std::vector<GeometryUpdate>>(std::move(tracked));
    const auto recorded = e.record_geometry_change(scene, targets, DragOutcome::Applied);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().kind(), ErrorKind::MissingId);
    EXPECT_TRUE(e.undo_stack().empty());
    expect_near(world(scene, 1), world(before, 1));
    EXPECT_TRUE(e.check_revision(scene));
}

}  // namespace
}  // namespace vorlin_editing::editor
