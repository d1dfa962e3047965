// Moving layers in the layer tree, nudging, the frame under a dragged point and layer names.
#include <gtest/gtest.h>

#include "vorlin_shell/flow_testing.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using vorlin_scene::node::NodeSpec;
using vorlin_shell::model::flow_testing::made;
using vorlin_shell::model::flow_testing::spec;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::Sizing;
namespace t = vorlin_shell::model::testing;

// Rectangles 1, 2, 3 at the top level; frame 10 at (1000, 0) holding rectangles 11 and 12; row flow
// frame 20 at (0, 500) holding 21, 22, 23.
Scene tree_page() {
    NodeSpec row = spec(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 400, 100}, 0, 500);
    row.properties.flow.emplace();
    row.properties.flow->direction = FlowDirection::Horizontal;
    return t::page({made(spec(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 300}, 1000, 0)),
                    made(spec(11, 10, NodeKind::Rectangle, Rect{0, 0, 10, 10})),
                    made(spec(12, 10, NodeKind::Rectangle, Rect{0, 0, 10, 10}, 20, 0)), made(row),
                    made(spec(21, 20, NodeKind::Rectangle, Rect{0, 0, 40, 40})),
                    made(spec(22, 20, NodeKind::Rectangle, Rect{0, 0, 40, 40}, 40, 0)),
                    made(spec(23, 20, NodeKind::Rectangle, Rect{0, 0, 40, 40}, 80, 0))});
}

std::vector<NodeId> kids(const Model& m, NodeId id) {
    const auto c = m.scene.children(id);
    return {c.begin(), c.end()};
}

std::vector<Node> all(const Model& m) { return {m.scene.nodes().begin(), m.scene.nodes().end()}; }

TEST(MoveLayers, LayersLandInListOrderAndKeepTheirPlaceOnThePage) {
    struct Case {
        const char* name;
        std::vector<NodeId> layers;
        std::optional<std::size_t> index;
        std::vector<NodeId> children;
    };
    const std::vector<Case> cases = {
        {"three to index 0", {3, 1, 2}, 0, {3, 1, 2, 11, 12}},
        {"an index past the end appends", {2, 1}, 40, {11, 12, 2, 1}},
        {"no index appends", {1}, std::nullopt, {11, 12, 1}},
        {"within its own parent only reorders", {12}, 0, {12, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = t::model(tree_page());
        std::vector<vorlin_foundation::affine::Affine> before;
        for (NodeId id : c.layers) before.push_back(*m.scene.world_transform(id));
        auto moved = m.move_layers(c.layers, 10, c.index);
        ASSERT_TRUE(moved);
        EXPECT_TRUE(*moved);
        EXPECT_EQ(kids(m, 10), c.children);
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            EXPECT_EQ(*m.scene.world_transform(c.layers[i]), before[i]);
        }
        std::vector<NodeId> selected = c.layers;
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(m.editor.selection(), selected);
        EXPECT_EQ(m.editor.undo_stack().size(), 1u);
    }
}

TEST(MoveLayers, FillBecomesFixedOutsideAFlow) {
    struct Case {
        const char* name;
        std::optional<NodeId> target;
        Sizing width;
    };
    const std::vector<Case> cases = {{"to the top level", std::nullopt, Sizing::Fixed},
                                     {"into a frame without a flow", 10, Sizing::Fixed},
                                     {"into a flow", 20, Sizing::Fill}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeSpec filling = spec(30, 20, NodeKind::Rectangle, Rect{0, 0, 40, 40});
        filling.properties.flow_item.sizing = {Sizing::Fill, Sizing::Hug};
        Scene scene = tree_page();
        Model m = t::model(t::page({}));
        {
            std::vector<Node> nodes(scene.nodes().begin(), scene.nodes().end());
            nodes.push_back(made(filling));
            m = t::model(*Scene::from_nodes(nodes));
        }
        ASSERT_TRUE(m.move_layers(std::vector<NodeId>{30}, c.target, std::nullopt));
        EXPECT_EQ(m.scene.find(30)->properties().flow_item.sizing.width, c.width);
        EXPECT_EQ(m.scene.find(30)->properties().flow_item.sizing.height, Sizing::Hug);
    }
}

TEST(MoveLayers, AFailureMidwayPutsTheWholeMoveBack) {
    struct Case {
        const char* name;
        std::vector<NodeId> layers;
        std::optional<NodeId> target;
        ErrorKind error;
    };
    const std::vector<Case> cases = {
        {"a missing layer after a good one", {1, 404}, 10, ErrorKind::MissingId},
        {"a frame into its own child's subtree", {2, 10}, 10, ErrorKind::HierarchyCycle},
        {"a missing target", {1}, 404, ErrorKind::MissingId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = t::model(tree_page());
        if (c.error == ErrorKind::HierarchyCycle) {
            // Frame 10 into frame 13, which sits inside frame 10.
            std::vector<Node> nodes = all(m);
            nodes.push_back(made(spec(13, 10, NodeKind::Frame, Rect{0, 0, 50, 50})));
            m = t::model(*Scene::from_nodes(nodes));
        }
        const std::vector<Node> before = all(m);
        const std::optional<NodeId> target = c.error == ErrorKind::HierarchyCycle ? std::optional<NodeId>(13) : c.target;
        auto moved = m.move_layers(c.layers, target, 0);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().kind(), c.error);
        EXPECT_EQ(all(m), before);
        EXPECT_EQ(m.status, error_text(moved.error()));
        EXPECT_TRUE(m.editor.undo_stack().empty());
    }
}

TEST(MoveLayers, AnEmptyListMovesNothingAndOneUndoTakesAMoveBack) {
    Model m = t::model(tree_page());
    m.select_layer(1, false);
    auto none = m.move_layers({}, 10, 0);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_TRUE(m.editor.selection().empty());
    EXPECT_TRUE(m.editor.undo_stack().empty());

    const std::vector<Node> before = all(m);
    ASSERT_TRUE(m.move_layers(std::vector<NodeId>{1, 2}, 10, 1));
    m.undo_move();
    EXPECT_EQ(all(m), before);
}

TEST(MoveLayers, ADragInProgressRefusesTheMove) {
    Model m = t::model(tree_page());
    m.pointer_down({t::at(m, 50, 50)});
    m.pointer_drag({t::at(m, 90, 90)});
    ASSERT_TRUE(m.editor.gesture_record());
    const std::vector<Node> before = all(m);
    auto moved = m.move_layers(std::vector<NodeId>{2}, 10, 0);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind(), ErrorKind::UnsupportedBehavior);
}

TEST(Nudge, FlowChildrenTradePlacesAlongTheFlow) {
    struct Case {
        const char* name;
        std::vector<NodeId> selection;
        double dx, dy;
        bool changed;
        std::vector<NodeId> order;
    };
    const std::vector<Case> cases = {
        {"right swaps with the next", {21}, 1, 0, true, {22, 21, 23}},
        {"down across a row stays", {21}, 0, 5, false, {21, 22, 23}},
        {"left when first stays", {21}, -1, 0, false, {21, 22, 23}},
        {"left swaps with the previous", {23}, -1, 0, true, {21, 23, 22}},
        {"right when last stays", {23}, 1, 0, false, {21, 22, 23}},
        {"with a free layer only the flow child moves", {1, 22}, 3, 0, true, {21, 23, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = t::model(tree_page());
        m.editor.replace_selection(c.selection);
        const auto free_place = *m.scene.world_transform(1);
        auto nudged = m.nudge(c.dx, c.dy);
        ASSERT_TRUE(nudged);
        EXPECT_EQ(*nudged, c.changed);
        EXPECT_EQ(kids(m, 20), c.order);
        EXPECT_EQ(*m.scene.world_transform(1), free_place);
        EXPECT_EQ(m.editor.undo_stack().size(), c.changed ? 1u : 0u);
    }
}

TEST(Nudge, FreeLayersMoveByTheOffsetAndAGestureBlocksIt) {
    Model m = t::model(tree_page());
    m.editor.replace_selection({11});
    auto nudged = m.nudge(1, 2);
    ASSERT_TRUE(nudged);
    EXPECT_TRUE(*nudged);
    EXPECT_EQ(m.scene.world_transform(11)->tx, 1001);
    EXPECT_EQ(m.scene.world_transform(11)->ty, 2);
    auto bad = m.nudge(std::numeric_limits<double>::infinity(), 0);
    ASSERT_FALSE(bad);
    EXPECT_EQ(m.status, "VORLIN_NonFinite");

    m.pointer_down({t::at(m, 50, 50)});
    m.pointer_drag({t::at(m, 90, 90)});
    const auto steps = m.editor.undo_stack().size();
    auto blocked = m.nudge(1, 0);
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(*blocked);
    EXPECT_EQ(m.editor.undo_stack().size(), steps);
}

TEST(DropTarget, TheTopmostQualifyingFrameUnderThePoint) {
    // Frames: 10 (0..100) clipping, holding frame 11 (50..250 in page space); frame 12 hidden and
    // 13 locked over (300..400); group 14 over (500..600); frames 15 and 16 overlapping at
    // (700..800), 16 later; frame 17 holding frame 18 at (900..1000).
    auto frame = [](NodeId id, std::optional<NodeId> parent, double x, double size = 100) {
        return spec(id, parent, NodeKind::Frame, Rect{0, 0, size, size}, x, 0);
    };
    NodeSpec clip = frame(10, std::nullopt, 0);
    clip.properties.clip_children = true;
    NodeSpec hidden = frame(12, std::nullopt, 300);
    hidden.properties.hidden = true;
    NodeSpec locked = frame(13, std::nullopt, 300);
    locked.properties.locked = true;
    Model m = t::model(*Scene::from_nodes(std::vector<Node>{
        made(clip), made(frame(11, 10, 50, 200)), made(frame(19, std::nullopt, 300)), made(hidden), made(locked),
        made(spec(14, std::nullopt, NodeKind::Group, Rect{0, 0, 100, 100}, 500, 0)),
        made(spec(24, 14, NodeKind::Rectangle, Rect{0, 0, 100, 100})), made(frame(15, std::nullopt, 700)),
        made(frame(16, std::nullopt, 750)), made(frame(17, std::nullopt, 900)), made(frame(18, 17, 0))}));
    struct Case {
        const char* name;
        Point point;
        std::vector<NodeId> dragged;
        std::optional<NodeId> target;
    };
    const std::vector<Case> cases = {
        {"on the exact edge", {100, 100}, {}, 11},
        {"on the outer corner", {0, 0}, {}, 10},
        {"inside a child but outside its clipping parent", {150, 50}, {}, std::nullopt},
        {"hidden and locked frames are skipped", {350, 50}, {}, 19},
        {"a group never", {550, 50}, {}, std::nullopt},
        {"the later of two overlapping frames", {775, 50}, {}, 16},
        {"a dragged frame is skipped", {950, 50}, {18}, 17},
        {"a frame inside a dragged one is skipped", {950, 50}, {17}, std::nullopt},
        {"a point beyond the coordinate range", {2e12, 0}, {}, std::nullopt},
        {"a point that is not finite", {std::numeric_limits<double>::quiet_NaN(), 0}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.drop_target(c.point, c.dragged), c.target);
    }
}

TEST(DisplayName, StoredNamesOrTheKindWithTheId) {
    Model m = t::model(t::page({made(spec(42, std::nullopt, NodeKind::Ellipse, Rect{0, 0, 5, 5})),
                                made(spec(43, std::nullopt, NodeKind::Frame, Rect{0, 0, 5, 5}))}));
    ASSERT_TRUE(m.rename_layer(1, "Logo"));
    EXPECT_EQ(m.display_name(42), "Ellipse 42");
    EXPECT_EQ(m.display_name(2), "Rectangle 2");
    EXPECT_EQ(m.display_name(43), "Frame 43");
    EXPECT_EQ(m.display_name(404), "Rectangle 404");
    EXPECT_EQ(m.display_name(1), "Logo");
}

}  // namespace

namespace {

TEST(DropTarget, InstancesAndTheirLayersAreNoTargetsButMainsAre) {
    // Main component frame 50 at 0..100; its instance, frame 51 at 200..300 (frame 52 inside it
    // mirrors nothing of the main, so only the instance itself is refused).
    Model m = t::model(*Scene::from_nodes(std::vector<Node>{
        made(spec(50, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100})),
        made(spec(51, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}, 200, 0)),
        made(spec(52, 51, NodeKind::Frame, Rect{0, 0, 50, 50}))}));
    m.adopt_components(vorlin_scene::components::Components::from_parts(
        {{50, {}}}, {}, {{51, vorlin_scene::components::Instance::create(50, 51)}}));
    EXPECT_EQ(m.drop_target({50, 50}, {}), std::optional<NodeId>(50));
    EXPECT_EQ(m.drop_target({280, 80}, {}), std::nullopt);
}

}  // namespace
