// Releasing a move with a drop state: into a frame, onto the page, sizing, failures; and the
// transactional press.
#include <gtest/gtest.h>

#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_foundation::affine::Affine;
using vorlin_layout::auto_layout::Sizing;
using vorlin_scene::node::NodeProperties;

NodeProperties filling() {
    NodeProperties p;
    p.flow_item.sizing.width = Sizing::Fill;
    p.flow_item.sizing.height = Sizing::Fill;
    return p;
}

NodeProperties flowing() {
    NodeProperties p;
    p.flow = vorlin_layout::auto_layout::FlowLayout{};
    return p;
}

// Rectangles 1..3, frame 10 to the right, a translated frame 12 holding 11, a vanishing frame 13.
Model scene_with_frames(NodeProperties frame_properties = {}) {
    return model(page({make_node(10, std::nullopt, NodeKind::Frame, rect(600, 200, 700, 300), Affine::identity(),
                                 frame_properties),
                       make_node(12, std::nullopt, NodeKind::Frame, rect(0, 0, 200, 60), Affine::translate(100, 150)),
                       make_node(11, 12, NodeKind::Rectangle, rect(10, 10, 50, 50), Affine::identity(), filling()),
                       make_node(13, std::nullopt, NodeKind::Frame, rect(0, 0, 100, 100),
                                 Affine::scale(1e-160, 1e-160))}));
}

// Presses layer 1, drags it by (600, 200) and releases with the drop state given.
void move_one(Model& m, std::optional<DropState> drop) {
    m.pointer_down({at(m, 50, 50)});
    ASSERT_EQ(m.editor.selection(), std::vector<NodeId>{1});
    m.pointer_drag({at(m, 650, 250)});
    m.drop = std::move(drop);
    m.up();
}

TEST(Release, AMoveOverAFrameIsOneUndoStep) {
    Model m = scene_with_frames();
    ASSERT_TRUE(m.rename_layer(10, "Box"));
    const auto before = m.editor.undo_stack().size();
    move_one(m, DropState{10, std::nullopt, {1}});
    EXPECT_EQ(m.status, "Moved into Box");
    EXPECT_EQ(m.editor.undo_stack().size(), before + 1);
    EXPECT_EQ(m.scene.find(1)->parent(), vorlin_scene::node::OptionalNodeId(10));
    EXPECT_EQ(m.scene.get(1)->rect, rect(600, 200, 700, 300));
    EXPECT_EQ(m.editor.expected_revision(), m.scene.revision().value);

    m.undo_move();
    EXPECT_FALSE(m.scene.find(1)->parent().has_value());
    EXPECT_EQ(m.scene.get(1)->rect, rect(0, 0, 100, 100));
    m.redo();
    EXPECT_EQ(m.scene.find(1)->parent(), vorlin_scene::node::OptionalNodeId(10));
    EXPECT_EQ(m.scene.get(1)->rect, rect(600, 200, 700, 300));
}

TEST(Release, OntoThePageKeepsWorldPositionsAndFillBecomesFixed) {
    Model n = scene_with_frames();
    n.select_layer(11, false);
    ASSERT_EQ(n.editor.selection(), std::vector<NodeId>{11});
    const auto world = n.scene.get(11)->rect;
    n.pointer_down({at(n, 130, 180)});
    n.pointer_drag({at(n, 330, 200)});
    n.drop = DropState{std::nullopt, std::nullopt, {11}};
    n.up();
    EXPECT_EQ(n.status, "Moved onto the page");
    EXPECT_FALSE(n.scene.find(11)->parent().has_value());
    const auto moved = n.scene.get(11)->rect;
    EXPECT_EQ(moved, rect(world.min_x + 200, world.min_y + 20, world.max_x + 200, world.max_y + 20));
    const auto& sizing = n.scene.find(11)->properties().flow_item.sizing;
    EXPECT_EQ(sizing.width, Sizing::Fixed);
    EXPECT_EQ(sizing.height, Sizing::Fixed);
    n.undo_move();
    EXPECT_EQ(n.scene.find(11)->parent(), vorlin_scene::node::OptionalNodeId(12));
    EXPECT_EQ(n.scene.get(11)->rect, world);
}

TEST(Release, FillStaysInsideAFlow) {
    Model m = scene_with_frames(flowing());
    m.select_layer(11, false);
    m.pointer_down({at(m, 130, 180)});
    m.pointer_drag({at(m, 630, 220)});
    m.drop = DropState{10, std::nullopt, {11}};
    m.up();
    EXPECT_EQ(m.scene.find(11)->parent(), vorlin_scene::node::OptionalNodeId(10));
    EXPECT_EQ(m.scene.find(11)->properties().flow_item.sizing.width, Sizing::Fill);
}

TEST(Release, AVanishingParentRefusesAndTheMoveStays) {
    Model m = scene_with_frames();
    const auto before = m.editor.undo_stack().size();
    move_one(m, DropState{13, std::nullopt, {1}});
    EXPECT_EQ(m.status, "VORLIN_SingularTransform");
    EXPECT_EQ(m.editor.undo_stack().size(), before + 1);
    EXPECT_FALSE(m.scene.find(1)->parent().has_value());
    EXPECT_EQ(m.scene.get(1)->rect, rect(600, 200, 700, 300));
    EXPECT_EQ(m.editor.expected_revision(), m.scene.revision().value);

    Model gone = scene_with_frames();
    move_one(gone, DropState{99, std::nullopt, {1}});
    EXPECT_EQ(gone.status, "VORLIN_MissingId");
    EXPECT_EQ(gone.scene.get(1)->rect, rect(600, 200, 700, 300));
}

TEST(Release, NothingMovedNamesNoMove) {
    struct Case {
        const char* name;
        std::optional<DropState> drop;
        bool drag;
    };
    const Case cases[] = {
        {"no drop state", std::nullopt, true},
        {"an empty layer list", DropState{10, std::nullopt, {}}, true},
        {"a release that changed nothing", DropState{10, std::nullopt, {1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = scene_with_frames();
        m.pointer_down({at(m, 50, 50)});
        if (c.drag) m.pointer_drag({at(m, 650, 250)});
        m.drop = c.drop;
        m.up();
        EXPECT_NE(m.status, "Moved into Frame 10");
        EXPECT_NE(m.status, "Moved onto the page");
        EXPECT_FALSE(m.scene.find(1)->parent().has_value());
        EXPECT_FALSE(m.drop.has_value());
    }
}

TEST(Down, AStaleEditorStaysUntouched) {
    Model m = model();
    m.pointer_down({at(m, 50, 50)});
    m.up();
    ASSERT_TRUE(m.scene.move_by(2, {5, 5}));  // a commit outside the editor
    const auto selection = m.editor.selection();
    const auto gesture = m.editor.gesture();
    m.down(at(m, 250, 50), 0);
    EXPECT_EQ(m.status, "VORLIN_StaleRevision");
    EXPECT_EQ(m.editor.selection(), selection);
    EXPECT_EQ(m.editor.gesture(), gesture);

    Model fresh = model();
    fresh.down(at(fresh, 250, 50), 0);
    EXPECT_EQ(fresh.editor.selection(), std::vector<NodeId>{2});
    fresh.down({std::nan(""), 0}, 0);
    EXPECT_EQ(fresh.status, "VORLIN_NonFinite");
    EXPECT_EQ(fresh.editor.selection(), std::vector<NodeId>{2});
}

}  // namespace
