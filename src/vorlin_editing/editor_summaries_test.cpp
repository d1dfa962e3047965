// Selection frame, placement, outline and summaries: rotated frames, mixed rotations, shown
// handles, constraint summaries and edits, and answers kept until the selection or scene moves.
#include <gtest/gtest.h>

#include <cmath>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_layout::constraints::Constraint;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeProperties;

constexpr std::optional<NodeId> top = std::nullopt;

Affine turned(double radians, double x, double y) {
    Affine a = Affine::rotate(radians);
    a.tx = x;
    a.ty = y;
    return a;
}

NodeProperties constrained(Constraint h, Constraint v) {
    NodeProperties p;
    p.constraints = {h, v};
    return p;
}

Camera view(double zoom) { return *Camera::create(0.0, 0.0, zoom, 800.0, 600.0); }

TEST(SelectionSummaries, EmptySelectionAnswersNothing) {
    Scene scene = *Scene::from_nodes(std::vector<Node>{make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10})});
    Editor e;
    EXPECT_EQ(*e.selection_frame(scene), std::nullopt);
    EXPECT_EQ(*e.selection_placement(scene), std::nullopt);
    EXPECT_EQ(*e.selection_outline(scene, view(1.0)), std::nullopt);
    EXPECT_EQ(*e.selection_summary(scene), SelectionSummary{});
    EXPECT_EQ(*e.constraint_summary(scene), (ConstraintSummary{0, 255, 255}));
}

TEST(SelectionSummaries, ARotatedNodeKeepsItsOwnFrame) {
    const Affine t = turned(0.5, 100.0, 50.0);
    Scene scene =
        *Scene::from_nodes(std::vector<Node>{make_node(1, top, NodeKind::Rectangle, Rect{10, 10, 30, 20}, t)});
    Editor e;
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{1}));
    const auto frame = *e.selection_frame(scene);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->transform, t);
    EXPECT_EQ(frame->rect, (Rect{10, 10, 30, 20}));

    const auto placement = *e.selection_placement(scene);
    ASSERT_TRUE(placement);
    const Point corner = t.apply({10, 10});  // the rotated origin corner, not a corner of the box
    EXPECT_DOUBLE_EQ(placement->x, corner.x);
    EXPECT_DOUBLE_EQ(placement->y, corner.y);
    EXPECT_NEAR(placement->width, 20.0, 1e-12);
    EXPECT_NEAR(placement->height, 10.0, 1e-12);
    ASSERT_TRUE(placement->rotation);
    EXPECT_NEAR(*placement->rotation, 0.5, 1e-12);

    const auto summary = *e.selection_summary(scene);
    ASSERT_TRUE(summary.bounds);
    const auto corners = *vorlin_scene::scene::place_rectangle(t, Rect{10, 10, 30, 20});
    double min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (const Point& c : corners) {
        min_x = std::min(min_x, c.x), max_x = std::max(max_x, c.x);
        min_y = std::min(min_y, c.y), max_y = std::max(max_y, c.y);
    }
    EXPECT_NEAR(summary.bounds->min_x, min_x, 1e-9);
    EXPECT_NEAR(summary.bounds->max_x, max_x, 1e-9);
    EXPECT_NEAR(summary.bounds->min_y, min_y, 1e-9);
    EXPECT_NEAR(summary.bounds->max_y, max_y, 1e-9);
}

TEST(SelectionSummaries, RotationIsCommonOnlyWithinTolerance) {
    struct Case {
        const char* name;
        double second;  // the second node's angle; the first is turned by 0.1
        std::optional<NodeId> second_parent;
        std::optional<double> rotation;
    };
    const Case cases[] = {
        {"1e-10 apart", 0.1 + 1e-10, top, 0.1},
        {"1e-8 apart", 0.1 + 1e-8, top, std::nullopt},
        // A selected child follows its selected parent: only the parent counts.
        {"a selected child", 0.9, 1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = *Scene::from_nodes(std::vector<Node>{
            make_node(1, top, NodeKind::Frame, Rect{0, 0, 10, 10}, turned(0.1, 0, 0)),
            make_node(2, c.second_parent, NodeKind::Rectangle, Rect{0, 0, 10, 10},
                      turned(c.second_parent ? c.second - 0.1 : c.second, 40, 0)),
        });
        Editor e;
        e.replace_selection({1, 2});
        const auto rotation = e.selection_rotation(scene);
        ASSERT_TRUE(rotation);
        ASSERT_EQ(rotation->has_value(), c.rotation.has_value());
        if (c.rotation) EXPECT_NEAR(**rotation, *c.rotation, 1e-12);
    }
}

TEST(SelectionSummaries, AVanishedIdIsMissingButCountsAsHiddenAndLocked) {
    Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}, Affine::identity(),
                  vorlin_scene::scene::testing::hidden()),
    });
    Editor e;
    e.replace_selection({1, 2, 9});
    EXPECT_EQ(e.selection_frame(scene).error().kind(), ErrorKind::MissingId);
    EXPECT_EQ(e.selection_placement(scene).error().kind(), ErrorKind::MissingId);
    EXPECT_EQ(e.selection_summary(scene).error().kind(), ErrorKind::MissingId);

    e.replace_selection({1, 2});
    const auto summary = *e.selection_summary(scene);
    EXPECT_EQ(summary.selected, 2u);
    EXPECT_EQ(summary.hidden, 1u);
    EXPECT_EQ(summary.locked, 0u);
    EXPECT_EQ(summary.bounds, (Rect{0, 0, 30, 10}));
    // Several nodes: the identity over the union of their world bounds.
    const auto frame = *e.selection_frame(scene);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->transform, Affine::identity());
}

TEST(SelectionSummaries, SmallFramesShowOnlyTheirCorners) {
    struct Case {
        double side;
        double zoom;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {30.0, 1.0, {0, 2, 4, 6, 255}},
        {40.0, 1.0, {0, 1, 2, 3, 4, 5, 6, 7, 255}},
        {30.0, 2.0, {0, 1, 2, 3, 4, 5, 6, 7, 255}},  // the rule counts view units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.side << " at " << c.zoom);
        Scene scene = *Scene::from_nodes(
            std::vector<Node>{make_node(1, top, NodeKind::Rectangle, Rect{0, 0, c.side, c.side})});
        Editor e;
        e.replace_selection({1});
        const auto outline = *e.selection_outline(scene, view(c.zoom));
        ASSERT_TRUE(outline);
        std::vector<std::uint8_t> bytes;
        for (const auto& h : outline->handles) bytes.push_back(h.handle);
        EXPECT_EQ(bytes, c.bytes);
        // View = (world - centre) * zoom + viewport / 2; the rotation handle sits 24 units above
        // the top middle, away from the centre.
        EXPECT_EQ(outline->corners[0], (Point{400.0, 300.0}));
        EXPECT_EQ(outline->top_middle, (Point{400.0 + c.side * c.zoom / 2.0, 300.0}));
        EXPECT_EQ(outline->rotation_handle, (Point{400.0 + c.side * c.zoom / 2.0, 276.0}));
        EXPECT_EQ(outline->handles.back().point, outline->rotation_handle);
    }
}

TEST(SelectionSummaries, ConstraintsOfAGroupAreItsChildren) {
    Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Group, Rect{}),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::identity(),
                  constrained(Constraint::Start, Constraint::End)),
        make_node(3, 1, NodeKind::Rectangle, Rect{20, 0, 30, 10}, Affine::identity(),
                  constrained(Constraint::Center, Constraint::End)),
    });
    Editor e;
    e.replace_selection({1});
    EXPECT_EQ(*constraint_targets(e.selection(), scene), (std::vector<NodeId>{2, 3}));
    EXPECT_EQ(*e.constraint_summary(scene), (ConstraintSummary{2, 255, static_cast<std::uint8_t>(Constraint::End)}));

    // Values equal to the current ones change nothing and record nothing.
    EXPECT_EQ(*e.update_constraints(scene, 255, static_cast<std::uint8_t>(Constraint::End)), false);
    EXPECT_TRUE(e.undo_stack().empty());

    const Scene before = scene;
    ASSERT_EQ(*e.update_constraints(scene, static_cast<std::uint8_t>(Constraint::Scale), 255), true);
    EXPECT_EQ(e.undo_stack().size(), 1u);
    EXPECT_EQ(*e.constraint_summary(scene), (ConstraintSummary{2, static_cast<std::uint8_t>(Constraint::Scale),
                                                               static_cast<std::uint8_t>(Constraint::End)}));
    EXPECT_EQ(scene.find(1)->spec(), before.find(1)->spec());  // the group itself is left alone
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(vorlin_scene::scene::testing::table_difference(scene, before), std::nullopt);

    // A byte beyond the constraint values is refused before anything is applied.
    EXPECT_EQ(e.update_constraints(scene, 9, 255).error().kind(), ErrorKind::InvalidRect);
    EXPECT_TRUE(e.redo_stack().size() == 1u);
}

TEST(SelectionSummaries, RepeatedQueriesScanOnce) {
    Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
    });
    Editor e;
    e.replace_selection({1});
    ASSERT_TRUE(e.selection_summary(scene));
    const std::uint64_t scans = memo::SCANS.load();
    const auto again = e.selection_summary(scene);
    ASSERT_TRUE(again);
    EXPECT_EQ(memo::SCANS.load(), scans);

    // A new selection or a scene change computes again.
    e.replace_selection({2});
    EXPECT_EQ(e.selection_summary(scene)->bounds, (Rect{20, 0, 30, 10}));
    EXPECT_GT(memo::SCANS.load(), scans);
    ASSERT_TRUE(scene.move_by(2, {5, 0}));
    e.adopt_scene(scene);
    EXPECT_EQ(e.selection_summary(scene)->bounds, (Rect{25, 0, 35, 10}));

    // A stale editor answers StaleRevision before looking at the memo.
    ASSERT_TRUE(scene.move_by(2, {5, 0}));
    EXPECT_EQ(e.selection_summary(scene).error().kind(), ErrorKind::StaleRevision);
    EXPECT_EQ(e.selection_placement(scene).error().kind(), ErrorKind::StaleRevision);
}

TEST(SelectionPlacement, AMoveDragAnswersFromThePressFrameAndTheOffset) {
    const Affine t = turned(0.25, 100.0, 50.0);
    Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{10, 10, 30, 20}, t),
        make_node(2, top, NodeKind::Rectangle, Rect{300, 300, 340, 340}, Affine::identity(), vorlin_scene::scene::testing::locked()),
        make_node(3, top, NodeKind::Rectangle, Rect{400, 300, 440, 340}),
    });
    const Camera unit_view = *Camera::create(400.0, 300.0, 1.0, 800.0, 600.0);
    const Point corner = t.apply({10, 10});
    Editor e;
    ASSERT_TRUE(e.begin_target_pointer(scene, 1, PointerPress{{120, 65}, unit_view, 1, 0, false}, {}));
    EXPECT_FALSE(e.live_placement());
    ASSERT_EQ(*e.drag(scene, PointerDrag{unit_view, {150, 85}}), DragOutcome::Applied);
    ASSERT_TRUE(e.live_placement());
    EXPECT_EQ(e.live_placement()->offset, (Point{30, 20}));

    // Step after step, the answer comes without the memo.
    const std::uint64_t scans = memo::SCANS.load();
    for (const Point to : {Point{150, 85}, Point{170, 60}}) {
        ASSERT_TRUE(e.drag(scene, PointerDrag{unit_view, to}));
        const auto placement = *e.selection_placement(scene);
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->x, corner.x + (to.x - 120));
        EXPECT_EQ(placement->y, corner.y + (to.y - 65));
        EXPECT_NEAR(placement->width, 20.0, 1e-12);
        EXPECT_NEAR(placement->height, 10.0, 1e-12);
        ASSERT_TRUE(placement->rotation);
        EXPECT_NEAR(*placement->rotation, 0.25, 1e-12);
    }
    EXPECT_EQ(memo::SCANS.load(), scans);

    // The scene agrees once the gesture is over, and the running offset is gone.
    const auto during = *e.selection_placement(scene);
    e.end(scene);
    EXPECT_FALSE(e.live_placement());
    const auto after = *e.selection_placement(scene);
    ASSERT_TRUE(after && during);
    EXPECT_NEAR(after->x, during->x, 1e-9);
    EXPECT_NEAR(after->y, during->y, 1e-9);
    EXPECT_GT(memo::SCANS.load(), scans);

    // A locked layer in the selection makes the answer come from the scene.
    ASSERT_TRUE(e.select(scene, std::vector<NodeId>{2, 3}));
    ASSERT_TRUE(e.begin_target_pointer(scene, 3, PointerPress{{420, 320}, unit_view, 1, 0, false}, {}));
    ASSERT_EQ(e.selection(), (std::vector<NodeId>{2, 3}));
    ASSERT_EQ(*e.drag(scene, PointerDrag{unit_view, {430, 320}}), DragOutcome::Applied);
    const std::uint64_t before_locked = memo::SCANS.load();
    const auto locked = *e.selection_placement(scene);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->x, 300.0);  // the locked layer stays where it is
    EXPECT_GT(memo::SCANS.load(), before_locked);

    // A cancel ends it too.
    EXPECT_TRUE(e.live_placement());
    ASSERT_TRUE(e.cancel(scene));
    EXPECT_FALSE(e.live_placement());
}

}  // namespace
}  // namespace vorlin_editing::editor
