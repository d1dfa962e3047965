// The pointer operations of the window and the control session: the observed press and its
// statuses, the press aimed at a layer, the drag step with its release flag, and the alignment
// prepared before the first gesture.
#include <gtest/gtest.h>

#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;

// A model whose text-edit ending is counted.
Model counting(int& ended) {
    Services s = inert_services();
    s.end_text_edit = [&ended](Model&) { ++ended; };
    return model(page(), std::move(s));
}

TEST(PointerPress, StatusNamesTheGestureThatBegan) {
    struct Case {
        const char* name;
        std::vector<NodeId> selected;
        Point world;  // where the press lands
        Gesture::Kind kind;
        const char* status;
    };
    const Case cases[] = {
        {"a handle starts a resize", {1}, {100, 100}, Gesture::Kind::Resize,
         "Resizing · Shift preserves aspect · Alt scales from center"},
        {"a selected layer moves the selection", {1, 2, 3}, {250, 50}, Gesture::Kind::Move, "3 selected"},
        {"a plain layer is selected and moves", {}, {50, 50}, Gesture::Kind::Move, "1 selected"},
        {"empty page area draws a box", {}, {150, 400}, Gesture::Kind::Marquee,
         "Box select · Shift toggles · Cmd/Ctrl reaches group contents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ended = 0;
        Model m = counting(ended);
        if (!c.selected.empty()) {
            ASSERT_TRUE(m.editor.select(m.scene, c.selected));
        }
        m.drop = DropState{};
        m.drag_point = Point{1, 1};
        m.pointer_down_observed({at(m, c.world.x, c.world.y)});
        EXPECT_EQ(m.editor.gesture().kind(), c.kind);
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(m.drop);  // a press clears what an earlier gesture left
        EXPECT_FALSE(m.drag_point);
    }
}

TEST(PointerPress, StaleEditorIsRefusedThroughTheStatus) {
    Model m = model();
    ASSERT_TRUE(m.editor.select(m.scene, std::vector<NodeId>{2}));
    EditorAccess::expected_revision(m.editor) = m.scene.revision().value + 5;
    m.pointer_down_observed({at(m, 50, 50)});
    EXPECT_EQ(m.status, "VORLIN_StaleRevision");
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{2});
    EXPECT_EQ(m.editor.gesture().kind(), Gesture::Kind::Idle);
}

TEST(PointerTarget, RefusalIsReturnedAfterTextEditingEnded) {
    int ended = 0;
    Model m = counting(ended);
    m.status = "Before";
    auto refused = m.pointer_target(42, {at(m, 50, 50)});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::MissingId);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(m.status, "Before");  // the press is not finished

    ASSERT_TRUE(m.pointer_target(3, {at(m, 450, 50)}));
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{3});
    EXPECT_EQ(m.status, "1 selected");
}

TEST(PointerMotion, DragStepsAndTheReleaseFlag) {
    Model m = model();
    m.pointer_down_observed({at(m, 50, 50)});
    const auto steps = m.editor.step_count();
    ASSERT_TRUE(m.pointer_motion({at(m, 80, 50)}, false));
    EXPECT_EQ(m.status, "1 selected");
    EXPECT_EQ(m.editor.gesture().kind(), Gesture::Kind::Move);
    EXPECT_TRUE(m.arranging);
    EXPECT_EQ(m.editor.step_count(), steps);

    ASSERT_TRUE(m.pointer_motion({at(m, 110, 50)}, true));
    EXPECT_EQ(m.editor.gesture().kind(), Gesture::Kind::Idle);
    EXPECT_FALSE(m.arranging);
    EXPECT_EQ(m.editor.step_count(), steps + 1);
    EXPECT_EQ(m.scene.get(1)->rect, rect(60, 0, 160, 100));
    m.undo_move();
    EXPECT_EQ(m.scene.get(1)->rect, rect(0, 0, 100, 100));
}

TEST(PointerMotion, EditorErrorIsReturnedAtOnce) {
    Model m = model();
    m.pointer_down_observed({at(m, 50, 50)});
    m.status = "Pressed";
    EditorAccess::expected_revision(m.editor) = m.scene.revision().value + 1;
    auto refused = m.pointer_motion({at(m, 80, 50)}, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::StaleRevision);
    EXPECT_EQ(m.status, "Pressed");
    EXPECT_FALSE(m.arranging);
    EXPECT_EQ(m.scene.get(1)->rect, rect(0, 0, 100, 100));
}

TEST(PointerPress, AlignmentCanBePreparedBeforeTheFirstGesture) {
    Model m = model();
    ASSERT_TRUE(m.editor.select(m.scene, std::vector<NodeId>{1}));
    EXPECT_TRUE(m.prepare_alignment());
}

}  // namespace
