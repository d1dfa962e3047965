// Undo, redo and cancel: empty stacks, gestures in progress, leaving an entered container, the
// staleness guard, the copy gesture, and the link between a snapped gesture's entry and its
// alignment.
#include <gtest/gtest.h>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::begin_move;
using testing::drag_by;
using testing::make_node;
using testing::rect;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::Node;
using vorlin_scene::scene::testing::table_difference;

constexpr std::optional<NodeId> top = std::nullopt;

// 1 and 2 top-level rectangles, group 10 { 11, group 12 { 13 } }.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
        make_node(10, top, NodeKind::Group, Rect{}),
        make_node(11, 10, NodeKind::Rectangle, Rect{40, 0, 50, 10}),
        make_node(12, 10, NodeKind::Group, Rect{}),
        make_node(13, 12, NodeKind::Rectangle, Rect{60, 0, 70, 10}),
    });
}

// A snapped gesture's alignment, as the drag keeps it.
std::shared_ptr<const alignment::RetainedAlignment> an_alignment() {
    auto a = std::make_shared<alignment::RetainedAlignment>();
    a->whole_units = true;
    return a;
}

TEST(Undo, EmptyStacksAnswerFalseEvenWhenStale) {
    Scene scene = page();
    Editor e;
    EditorAccess::expected_revision(e) = scene.revision().value + 7;
    EXPECT_FALSE(*e.undo(scene));
    EXPECT_FALSE(*e.redo(scene));
}

TEST(Undo, DroppingTheHistoryKeepsTheStepCountAndSelection) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.insert_kind(scene, rect(0, 0, 5, 5), NodeKind::Rectangle));
    ASSERT_TRUE(e.insert_kind(scene, rect(0, 0, 5, 5), NodeKind::Rectangle));
    ASSERT_TRUE(*e.undo(scene));
    const auto steps = e.step_count();
    const auto selection = e.selection();
    const Scene before = scene;
    e.drop_history();
    EXPECT_TRUE(e.undo_stack().empty());
    EXPECT_TRUE(e.redo_stack().empty());
    EXPECT_EQ(e.step_count(), steps);
    EXPECT_EQ(e.selection(), selection);
    EXPECT_FALSE(*e.undo(scene));
    EXPECT_FALSE(*e.redo(scene));
    EXPECT_EQ(table_difference(before, scene), std::nullopt);
    // New steps are recorded as before.
    ASSERT_TRUE(e.insert_kind(scene, rect(0, 0, 5, 5), NodeKind::Rectangle));
    EXPECT_EQ(e.undo_stack().size(), 1u);
}

TEST(Undo, UndoAndRedoOfAStaleEditorChangeNothing) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.insert_kind(scene, rect(0, 0, 5, 5), NodeKind::Rectangle));
    ASSERT_TRUE(e.insert_kind(scene, rect(0, 0, 5, 5), NodeKind::Rectangle));
    ASSERT_TRUE(*e.undo(scene));
    ASSERT_TRUE(scene.move_by(1, {1, 0}));
    const Scene before = scene;
    const auto selection = e.selection();
    EXPECT_EQ(e.undo(scene).error(), ErrorKind::StaleRevision);
    EXPECT_EQ(e.redo(scene).error(), ErrorKind::StaleRevision);
    EXPECT_EQ(e.cancel(scene).error(), ErrorKind::StaleRevision);
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_EQ(e.undo_stack().size(), 1u);
    EXPECT_EQ(e.redo_stack().size(), 1u);
    EXPECT_EQ(e.selection(), selection);
}

TEST(Undo, UndoDuringAMoveTakesTheMoveBackAndRecordsNothing) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.insert_kind(scene, rect(0, 0, 5, 5), NodeKind::Rectangle));
    ASSERT_TRUE(*e.undo(scene));
    ASSERT_EQ(e.redo_stack().size(), 1u);
    const Scene before = scene;
    begin_move(e, scene, {1});
    drag_by(e, scene, 1, {25, 5});
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_TRUE(e.undo_stack().empty());
    EXPECT_EQ(e.redo_stack().size(), 1u);
    EXPECT_EQ(e.gesture(), Gesture::Idle);
    EXPECT_FALSE(e.gesture_record());
}

TEST(Undo, UndoDuringAMarqueeOrAPan) {
    Scene scene = page();
    Editor e;
    const std::vector<NodeId> pressed{1};
    ASSERT_TRUE(e.select(scene, pressed));
    begin_move(e, scene, {1});
    EditorAccess::gesture(e) = Gesture::Marquee;
    e.replace_selection({1, 2, 11});  // as the marquee's drag steps select
    EditorAccess::marquee(e) = std::array<double, 4>{0, 0, 50, 50};
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(e.selection(), pressed);
    EXPECT_FALSE(e.marquee());

    begin_move(e, scene, {1});
    EditorAccess::gesture(e) = Gesture::Pan;
    EXPECT_FALSE(*e.undo(scene));
    EXPECT_FALSE(e.gesture_record());
}

TEST(Redo, ANewGestureBlocksRedo) {
    Scene scene = page();
    Editor e;
    ASSERT_TRUE(e.insert_kind(scene, rect(0, 0, 5, 5), NodeKind::Rectangle));
    ASSERT_TRUE(*e.undo(scene));
    begin_move(e, scene, {1});
    EXPECT_FALSE(*e.redo(scene));
    EXPECT_EQ(e.redo_stack().size(), 1u);
}

TEST(Cancel, LeavingTheEnteredContainerOneLevelAtATime) {
    Scene scene = page();
    Editor e;
    const std::vector<NodeId> inner{13};
    ASSERT_TRUE(e.select(scene, inner));
    EditorAccess::scope(e) = 12;
    EXPECT_EQ(*e.cancel(scene), DragOutcome::Selected);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{12});
    EXPECT_EQ(e.scope(), 10u);
    EXPECT_EQ(*e.cancel(scene), DragOutcome::Selected);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{10});
    EXPECT_EQ(e.scope(), std::nullopt);
    EXPECT_EQ(*e.cancel(scene), DragOutcome::Unchanged);
    // A scope that is gone selects its id and leaves the scope.
    EditorAccess::scope(e) = 99;
    EXPECT_EQ(*e.cancel(scene), DragOutcome::Selected);
    EXPECT_EQ(e.scope(), std::nullopt);
}

TEST(Cancel, AGestureIsTakenBack) {
    Scene scene = page();
    Editor e;
    const Scene before = scene;
    begin_move(e, scene, {1});
    EditorAccess::guides(e).push_back(alignment::GuidePlan{});
    EditorAccess::gesture_alignment(e) = StampedAlignment{an_alignment(), scene.change_stamp().value};
    drag_by(e, scene, 1, {5, 5});
    EXPECT_EQ(*e.cancel(scene), DragOutcome::Applied);
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_TRUE(e.guides().empty());
    EXPECT_FALSE(e.gesture_alignment());
    EXPECT_TRUE(e.undo_stack().empty());
    // A move that has not moved yet cancels to Unchanged.
    begin_move(e, scene, {1});
    EXPECT_EQ(*e.cancel(scene), DragOutcome::Unchanged);
}

TEST(Cancel, ACopyGestureRemovesTheCopiesAndRestoresWhatWasBefore) {
    Scene scene = page();
    Editor e;
    const std::vector<NodeId> sources{1};
    ASSERT_TRUE(e.select(scene, sources));
    const Scene before = scene;
    begin_move(e, scene, {1});
    const SceneSnapshot mark = scene.snapshot();
    auto copied = scene.copy_subtrees(std::vector<vorlin_scene::scene::CopyRequest>{{1, Affine::translate(5, 0)}});
    ASSERT_TRUE(copied);
    auto placed = scene.changes_since_including(mark, {});
    ASSERT_TRUE(placed);
    const RepeatMemory remembered{std::nullopt, 77, Affine::identity(), Affine::translate(16, 16), 0.0f};
    EditorAccess::copy_record(e) = CopyDrag{nullptr,   10,           sources,
                                            remembered, std::make_shared<const SceneDelta>(*placed)};
    e.replace_selection({copied->roots.front().copy});
    EditorAccess::expected_revision(e) = scene.revision().value;
    EXPECT_EQ(*e.cancel(scene), DragOutcome::Applied);
    Scene expected = before;
    expected.raise_next_id(scene.next_id());
    EXPECT_EQ(table_difference(scene, expected), std::nullopt);
    EXPECT_EQ(e.selection(), sources);
    EXPECT_EQ(e.scope(), 10u);
    EXPECT_EQ(e.repeat_memory(), remembered);
    EXPECT_FALSE(e.copy_record());
    EXPECT_FALSE(e.gesture_record());
    EXPECT_TRUE(e.undo_stack().empty());
}

// A snapped move whose alignment the editor files with its entry.
struct SnappedMove {
    Scene scene = page();
    Editor e;
    std::shared_ptr<const alignment::RetainedAlignment> used = an_alignment();

    SnappedMove() {
        begin_move(e, scene, {1});
        EditorAccess::gesture_alignment(e) = StampedAlignment{used, scene.change_stamp().value};
        drag_by(e, scene, 1, {5, 5});
        e.end(scene);
    }
};

TEST(AlignmentLink, UndoRedoUndoKeepsTheLink) {
    SnappedMove m;
    ASSERT_TRUE(m.e.alignment_history());
    EXPECT_EQ(m.e.alignment_history()->applied_at, m.scene.change_stamp().value);
    EXPECT_TRUE(m.e.alignment_history()->matches(*m.e.undo_stack().back()));

    ASSERT_TRUE(*m.e.undo(m.scene));
    ASSERT_TRUE(m.e.alignment_history());
    EXPECT_EQ(m.e.alignment_history()->undone_at, m.scene.change_stamp().value);
    EXPECT_FALSE(m.e.alignment_history()->applied_at);
    // The undone step's alignment is back for the next gesture, valid for the scene as it is.
    ASSERT_TRUE(m.e.retained_alignment());
    EXPECT_EQ(m.e.retained_alignment()->change_stamp, m.scene.change_stamp().value);
    EXPECT_TRUE(m.e.retained_alignment()->whole_units);

    ASSERT_TRUE(*m.e.redo(m.scene));
    ASSERT_TRUE(m.e.alignment_history());
    EXPECT_EQ(m.e.alignment_history()->applied_at, m.scene.change_stamp().value);
    EXPECT_FALSE(m.e.alignment_history()->undone_at);

    ASSERT_TRUE(*m.e.undo(m.scene));
    ASSERT_TRUE(m.e.alignment_history());
    EXPECT_EQ(m.e.retained_alignment()->change_stamp, m.scene.change_stamp().value);
}

TEST(AlignmentLink, AnythingInBetweenBreaksTheLink) {
    struct Case {
        const char* name;
        void (*between)(SnappedMove&);
    };
    const Case cases[] = {
        {"another edit", [](SnappedMove& m) { ASSERT_TRUE(m.e.insert_kind(m.scene, rect(0, 0, 1, 1), NodeKind::Rectangle)); }},
        {"an outside commit, adopted",
         [](SnappedMove& m) {
             ASSERT_TRUE(m.scene.move_by(2, {1, 0}));
             m.e.adopt_scene(m.scene);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnappedMove m;
        c.between(m);
        EXPECT_FALSE(m.e.alignment_history());
        ASSERT_TRUE(*m.e.undo(m.scene));
        EXPECT_FALSE(m.e.alignment_history());
        EXPECT_FALSE(m.e.retained_alignment());
    }
    // A commit that changes the stamp without an edit of the editor: the link no longer applies
    // at undo, which drops it.
    SnappedMove m;
    const std::uint64_t revision = m.scene.revision().value;
    ASSERT_TRUE(m.scene.move_by(2, {1, 0}));
    ASSERT_TRUE(m.scene.move_by(2, {-1, 0}));
    EditorAccess::expected_revision(m.e) = m.scene.revision().value;
    ASSERT_NE(m.scene.revision().value, revision);
    ASSERT_TRUE(*m.e.undo(m.scene));
    EXPECT_FALSE(m.e.alignment_history());
    EXPECT_FALSE(m.e.retained_alignment());
}

TEST(AlignmentLink, AGestureAlignmentTakenAtAnotherStampIsNotFiled) {
    Scene scene = page();
    Editor e;
    begin_move(e, scene, {1});
    EditorAccess::gesture_alignment(e) = StampedAlignment{an_alignment(), scene.change_stamp().value};
    ASSERT_TRUE(scene.move_by(1, {5, 5}));  // the alignment is not re-keyed to this commit
    EditorAccess::gesture_record(e)->dirty = true;
    e.end(scene);
    ASSERT_EQ(e.undo_stack().size(), 1u);
    EXPECT_FALSE(e.alignment_history());
}

}  // namespace
}  // namespace vorlin_editing::editor
