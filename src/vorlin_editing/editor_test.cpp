// The editor's state and edit recording: policy rules, reset and clones, the history cap and the
// step count, the staleness guard, committing gestures with `end`, the memo, and change capture
// across long and large edits while a mark is held.
#include "vorlin_editing/editor.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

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
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 1 and 2 top-level rectangles, group 10 { 11, 12 }.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
        make_node(10, top, NodeKind::Group, Rect{}),
        make_node(11, 10, NodeKind::Rectangle, Rect{40, 0, 50, 10}),
        make_node(12, 10, NodeKind::Rectangle, Rect{60, 0, 70, 10}),
    });
}

// An edit the history records: a new rectangle.
NodeId edit(Editor& e, Scene& scene, double at = 0) {
    auto id = e.insert_kind(scene, rect(at, 100, at + 5, 105), NodeKind::Rectangle);
    if (!id) vorlin_foundation::fatal("test edit refused");
    return *id;
}

TEST(EditPolicy, RulesRefuseAndKeepTheOldPolicy) {
    struct Case {
        const char* name;
        void (*change)(EditPolicy&);
    };
    const Case cases[] = {
        {"resize quantum 0", [](EditPolicy& p) { p.resize_quantum = 0.0; }},
        {"negative pick tolerance", [](EditPolicy& p) { p.pick_tolerance = -4.0; }},
        {"non-finite handle size", [](EditPolicy& p) { p.handle_size = nan; }},
        {"non-finite duplicate offset", [](EditPolicy& p) { p.initial_duplicate_offset = {16, INFINITY}; }},
        {"grid step 0", [](EditPolicy& p) { p.grid_step = 0.0; }},
        {"alignment threshold 0", [](EditPolicy& p) { p.alignment = alignment::AlignmentSettings{0.0}; }},
        {"zero drag slop", [](EditPolicy& p) { p.drag_slop = 0.0; }},
        {"infinite rotation step", [](EditPolicy& p) { p.rotation_step = INFINITY; }},
        {"negative minimum extent", [](EditPolicy& p) { p.min_extent = -1e-6; }},
    };
    EditPolicy installed;
    installed.frame_partial_box = true;
    Editor e;
    ASSERT_TRUE(e.set_policy(installed));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditPolicy bad = installed;
        c.change(bad);
        EXPECT_EQ(e.set_policy(bad).error(), ErrorKind::InvalidPolicy);
        EXPECT_EQ(e.policy(), installed);
        // A stored policy that breaks a rule gives way to the default.
        EXPECT_EQ(Editor(bad).policy(), EditPolicy{});
    }
    EditPolicy unset = installed;
    unset.resize_quantum.reset();
    EXPECT_TRUE(e.set_policy(unset));
}

TEST(EditPolicy, OnlyANewDuplicateOffsetForgetsTheLastDuplicate) {
    Editor e;
    EditorAccess::repeat_memory(e) = RepeatMemory{std::nullopt, 7, Affine::identity(), Affine::identity(), 0.0f};
    EditPolicy same = e.policy();
    same.handle_size = 10;
    ASSERT_TRUE(e.set_policy(same));
    EXPECT_TRUE(e.repeat_memory());
    EditPolicy moved = same;
    moved.initial_duplicate_offset = {16, 16};
    ASSERT_TRUE(e.set_policy(moved));
    EXPECT_FALSE(e.repeat_memory());
}

TEST(Editor, ResetKeepsOnlyThePolicy) {
    Scene scene = page();
    Editor e;
    EditPolicy policy;
    policy.initial_duplicate_offset = {16, 16};
    ASSERT_TRUE(e.set_policy(policy));
    edit(e, scene);
    edit(e, scene, 10);
    ASSERT_TRUE(e.undo(scene));
    EditorAccess::scope(e) = 10;
    e.reset();
    EXPECT_EQ(e.policy(), policy);
    EXPECT_TRUE(e.selection().empty());
    EXPECT_FALSE(e.scope());
    EXPECT_TRUE(e.undo_stack().empty());
    EXPECT_TRUE(e.redo_stack().empty());
    EXPECT_EQ(e.step_count(), 0u);
    EXPECT_FALSE(e.expected_revision());
}

TEST(Editor, AClonesHistoryIsSharedAndItsMemoStartsEmpty) {
    Scene scene = page();
    Editor e;
    edit(e, scene);
    (void)e.memo().answer<int>("fill", {e.selection_stamp(), 1}, [] { return 5; });
    ASSERT_FALSE(e.memo().empty());
    const Editor copy = e.clone();
    EXPECT_TRUE(copy.memo().empty());
    ASSERT_EQ(copy.undo_stack().size(), 1u);
    EXPECT_EQ(copy.undo_stack().front().get(), e.undo_stack().front().get());
    EXPECT_EQ(copy.selection(), e.selection());
    EXPECT_EQ(copy.selection_stamp(), e.selection_stamp());
}

// The history table: the cap, the agent-call flag, the redo stack after a new edit, empty edits,
// the staleness guard and the selection each side of an insertion.
TEST(History, ThreeHundredEditsKeepTheNewest256) {
    Scene scene = page();
    Editor e;
    std::shared_ptr<const Change> first_kept;
    for (int i = 0; i < 300; ++i) {
        edit(e, scene, i);
        if (i == 300 - 256) first_kept = e.undo_stack().back();
    }
    EXPECT_EQ(e.undo_stack().size(), 256u);
    EXPECT_EQ(e.step_count(), 300u);
    EXPECT_EQ(e.undo_stack().front(), first_kept);
}

TEST(History, AnAgentCallKeepsEveryEntryUntilTheFirstPushAfterIt) {
    Scene scene = page();
    Editor e;
    e.set_unbounded_history(true);
    for (int i = 0; i < 300; ++i) edit(e, scene, i);
    EXPECT_EQ(e.undo_stack().size(), 300u);
    e.set_unbounded_history(false);
    EXPECT_EQ(e.undo_stack().size(), 300u);
    edit(e, scene, 400);
    EXPECT_EQ(e.undo_stack().size(), 256u);
    EXPECT_EQ(e.step_count(), 301u);
}

TEST(History, ANewEditAfterAnUndoEmptiesTheRedoStack) {
    Scene scene = page();
    Editor e;
    for (int i = 0; i < 256; ++i) edit(e, scene, i);
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(e.undo_stack().size(), 255u);
    EXPECT_EQ(e.redo_stack().size(), 1u);
    edit(e, scene, 500);
    EXPECT_TRUE(e.redo_stack().empty());
    EXPECT_EQ(e.undo_stack().size(), 256u);
    EXPECT_EQ(e.step_count(), 257u);
}

TEST(History, AnEditThatChangedNothingRecordsNothingButPinsTheRevision) {
    Scene scene = page();
    Editor e;
    edit(e, scene);
    // A commit behind the editor's back makes it stale; an empty recorded edit re-pins it.
    ASSERT_TRUE(scene.move_by(1, {5, 0}));
    ASSERT_EQ(e.check_revision(scene).error(), ErrorKind::StaleRevision);
    const SceneSnapshot mark = scene.snapshot();
    e.record_structure(scene, mark, e.selection(), e.scope());
    EXPECT_EQ(e.undo_stack().size(), 1u);
    EXPECT_EQ(e.step_count(), 1u);
    EXPECT_EQ(e.expected_revision(), scene.revision().value);
    EXPECT_TRUE(e.check_revision(scene));
}

TEST(History, AnOutsideCommitMakesTheEditorStaleUntilItAdoptsTheScene) {
    Scene scene = page();
    Editor e;
    const std::vector<NodeId> one{1};
    ASSERT_TRUE(e.select(scene, one));
    ASSERT_TRUE(scene.move_by(2, {1, 1}));
    const std::vector<NodeId> two{2};
    EXPECT_EQ(e.select(scene, two).error(), ErrorKind::StaleRevision);
    EXPECT_EQ(e.selection(), one);
    EXPECT_EQ(e.insert_kind(scene, rect(0, 0, 1, 1), NodeKind::Rectangle).error(), ErrorKind::StaleRevision);
    EXPECT_EQ(e.delete_selection(scene).error(), ErrorKind::StaleRevision);
    e.adopt_scene(scene);
    EXPECT_TRUE(e.select(scene, two));
    EXPECT_EQ(e.selection(), two);
}

TEST(History, UndoOfAnInsertionRestoresTheSelectionAndRedoReselects) {
    Scene scene = page();
    Editor e;
    const std::vector<NodeId> before{1, 2};
    ASSERT_TRUE(e.select(scene, before));
    const NodeId added = edit(e, scene);
    EXPECT_EQ(e.selection(), std::vector<NodeId>{added});
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(e.selection(), before);
    EXPECT_EQ(scene.find(added), nullptr);
    ASSERT_TRUE(*e.redo(scene));
    EXPECT_EQ(e.selection(), std::vector<NodeId>{added});
    ASSERT_NE(scene.find(added), nullptr);
    // Redo puts the entry straight back: no new step.
    EXPECT_EQ(e.step_count(), 1u);
    EXPECT_EQ(e.undo_stack().size(), 1u);
}

TEST(History, ReplacingTheNewestEntryKeepsTheStepCount) {
    Scene scene = page();
    Editor e;
    Editor empty;
    EXPECT_FALSE(empty.replace_newest(std::make_shared<const Change>()));
    edit(e, scene);
    auto folded = std::make_shared<const Change>(*e.undo_stack().back());
    ASSERT_TRUE(e.replace_newest(folded));
    EXPECT_EQ(e.undo_stack().back(), folded);
    EXPECT_EQ(e.step_count(), 1u);
}

TEST(End, GesturesThatDoNotChangeTheDocumentRecordNothing) {
    for (const Gesture g : {Gesture::Marquee, Gesture::Pan, Gesture::Idle}) {
        Scene scene = page();
        Editor e;
        begin_move(e, scene, {1});
        EditorAccess::gesture(e) = g;
        drag_by(e, scene, 1, {5, 5});
        e.end(scene);
        EXPECT_TRUE(e.undo_stack().empty());
        EXPECT_FALSE(e.gesture_record());
        EXPECT_EQ(e.gesture(), Gesture::Idle);
    }
}

TEST(End, AMoveRecordsOneEntryWithTheSelectionThePressLeft) {
    Scene scene = page();
    Editor e;
    const std::vector<NodeId> pressed{1, 2};
    ASSERT_TRUE(e.select(scene, pressed));
    begin_move(e, scene, {1, 2});
    // A Move that has not moved records nothing.
    e.end(scene);
    EXPECT_TRUE(e.undo_stack().empty());

    const Scene before = scene;
    begin_move(e, scene, {1, 2});
    EditorAccess::gesture_record(e)->deferred_selection = std::vector<NodeId>{2};
    EditorAccess::motion_total(e) = {5, 0};
    drag_by(e, scene, 1, {5, 0});
    drag_by(e, scene, 2, {5, 0});
    e.end(scene);
    ASSERT_EQ(e.undo_stack().size(), 1u);
    EXPECT_EQ(e.undo_stack().back()->selection_before, pressed);
    // The deferred click selection is installed when the gesture ends.
    EXPECT_EQ(e.selection(), std::vector<NodeId>{2});
    EXPECT_EQ(e.motion_total(), (Point{0, 0}));
    EXPECT_EQ(e.gesture(), Gesture::Idle);
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_EQ(e.selection(), pressed);
}

TEST(End, ACopyGestureIsOneEntryThatRemovesTheCopies) {
    Scene scene = page();
    Editor e;
    const std::vector<NodeId> sources{1};
    ASSERT_TRUE(e.select(scene, sources));
    const Scene before = scene;
    begin_move(e, scene, {1});
    // The copy as the copy gesture places it: a copy of 1 right after it.
    const SceneSnapshot mark = scene.snapshot();
    auto copied = scene.copy_subtrees(std::vector<vorlin_scene::scene::CopyRequest>{{1, Affine::identity()}});
    ASSERT_TRUE(copied);
    const NodeId copy = copied->roots.front().copy;
    auto placed = scene.changes_since_including(mark, {});
    ASSERT_TRUE(placed);
    EditorAccess::copy_record(e) =
        CopyDrag{nullptr, std::nullopt, sources, std::nullopt, std::make_shared<const SceneDelta>(*placed)};
    // The gesture now moves the copy.
    begin_move(e, scene, {copy});
    drag_by(e, scene, copy, {30, 0});
    e.end(scene);
    ASSERT_EQ(e.undo_stack().size(), 1u);
    EXPECT_FALSE(e.copy_record());
    EXPECT_FALSE(e.alignment_history());
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before).value_or("same"), "next id");
    ASSERT_TRUE(*e.redo(scene));
    EXPECT_EQ(scene.get(copy)->rect, (Rect{30, 0, 40, 10}));
}

TEST(Memo, AnswersAreKeptPerStampAndType) {
    memo::Memo m;
    int computed = 0;
    const auto compute = [&] { return ++computed; };
    const std::uint64_t scans = memo::SCANS.load();
    const auto a = m.answer<int>("fill", {1, 2}, compute);
    const auto b = m.answer<int>("fill", {1, 2}, compute);
    EXPECT_EQ(a, b);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(memo::SCANS.load(), scans + 1);
    // Another stamp, or another type under the same key, computes again.
    EXPECT_EQ(*m.answer<int>("fill", {1, 3}, compute), 2);
    EXPECT_EQ(*m.answer<double>("fill", {1, 3}, [] { return 0.5; }), 0.5);
    EXPECT_EQ(*m.answer<int>("fill", {1, 3}, compute), 3);
    EXPECT_EQ(memo::SCANS.load(), scans + 4);
    const auto replaced = m.insert("style", memo::Entry{{9, 9}, std::make_shared<const int>(1)});
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(m.insert("style", memo::Entry{{9, 9}, std::make_shared<const int>(2)}));
}

// A live mark pins the journal: however long or large the edits made while it is held, the
// capture answers and one undo takes everything back.
TEST(ChangeCapture, AMarkHeldAcrossManyCommitsStillCaptures) {
    Scene scene = page();
    const Scene before = scene;
    Editor e;
    const SceneSnapshot mark = scene.snapshot();
    constexpr std::size_t commits = vorlin_scene::journal::max_entries + 10;
    for (std::size_t i = 0; i < commits; ++i) ASSERT_TRUE(scene.move_by(1 + i % 2, {1, 0}));
    e.record_structure(scene, mark, {}, std::nullopt);
    ASSERT_EQ(e.undo_stack().size(), 1u);
    ASSERT_TRUE(*e.undo(scene));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
}

TEST(ChangeCapture, AMarkHeldAcrossAnEditOfManyIdsStillCaptures) {
    Scene scene = page();
    const Scene before = scene;
    Editor e;
    const SceneSnapshot mark = scene.snapshot();
    ASSERT_TRUE(scene.move_by(1, {1, 0}));
    // More ids than the journal's size bound in one commit after a small one, and a small one
    // after it. The bound counts each node's id and its parent record, so half the bound in
    // nodes, plus one, exceeds it; the big delta also holds more records than the journal keeps
    // stored for readers without a mark.
    ForestRequest forest;
    const std::size_t count = vorlin_scene::journal::max_ids / 2 + 1;
    forest.nodes.resize(count);
    for (auto& n : forest.nodes) n.local_bounds = Rect{0, 0, 1, 1};
    ASSERT_TRUE(scene.insert_forest(forest.nodes));
    ASSERT_TRUE(scene.move_by(2, {1, 0}));
    e.record_structure(scene, mark, {}, std::nullopt);
    ASSERT_EQ(e.undo_stack().size(), 1u);
    EXPECT_EQ(e.undo_stack().back()->delta.after.size(), count + 2);
    ASSERT_TRUE(*e.undo(scene));
    Scene expected = before;
    expected.raise_next_id(scene.next_id());
    EXPECT_EQ(table_difference(scene, expected), std::nullopt);
}

TEST(ChangeCaptureDeathTest, AMarkOfAnotherSceneIsABrokenInvariant) {
    Scene scene = page();
    Scene other = vorlin_scene::scene::clone_scene(scene);
    // A commit gives the clone a change stamp the source's journal never saw.
    ASSERT_TRUE(other.move_by(1, {1, 0}));
    Editor e;
    const SceneSnapshot foreign = other.snapshot();
    EXPECT_DEATH(e.record_structure(scene, foreign, {}, std::nullopt), "unrestricted change capture");
    EXPECT_DEATH((void)structure_edit::revert(scene, foreign), "unrestricted change capture");
}

}  // namespace
}  // namespace vorlin_editing::editor
