// The refresh after a scene change: its once-per-step guards, what a drag leaves alone, the token
// reach test, and connector settling (ports, labels, the route cache, undo).
#include <gtest/gtest.h>

#include "vorlin_scene/scene_testing.hpp"
#include "vorlin_scene/text_table.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_foundation::affine::Affine;
using vorlin_scene::node::NodeId;
namespace links = vorlin_shell::model::connectors;

// Counts the refresh's calls into the flow and story hooks and the token follow.
struct Counted {
    std::shared_ptr<int> flows = std::make_shared<int>(0);
    std::shared_ptr<int> stories = std::make_shared<int>(0);
    std::shared_ptr<int> follows = std::make_shared<int>(0);

    Services services() const {
        Services s = inert_services();
        // Flow settling asks for the text steps once per settling.
        s.text_steps = [n = flows](Model&) -> std::shared_ptr<flow::TextSteps> {
            ++*n;
            return nullptr;
        };
        s.sync_story_links = [n = stories](Model&) {
            ++*n;
            return false;
        };
        s.follow = [n = follows](Model&, Variables&, FollowContext&, const std::optional<std::set<NodeId>>&)
            -> vorlin_foundation::Result<bool> {
            ++*n;
            return false;
        };
        return s;
    }
};

void bind_fill(Model& m, NodeId id) {
    auto made = m.variables.create_collection("Tokens");
    ASSERT_TRUE(made);
    auto brand = m.variables.create_variable(made->first, "brand", vorlin_variables::model::ValueType::Color,
                                             vorlin_variables::model::Value::color(0xFF0000FFu));
    ASSERT_TRUE(brand);
    ASSERT_TRUE(m.variables.bind(m.page_id, id, vorlin_variables::model::NamedField::Fill, *brand));
}

TEST(Refresh, TwoEditsInOneHistoryStepSettleFlowsAndFollowOnce) {
    Counted counted;
    Model m = model(page(), counted.services());
    bind_fill(m, 1);
    m.add_ellipse();
    EXPECT_EQ(*counted.flows, 1);
    EXPECT_EQ(*counted.follows, 1);
    EXPECT_EQ(*counted.stories, 1);
    m.scene_changed();  // the same history step again
    EXPECT_EQ(*counted.flows, 1);
    EXPECT_EQ(*counted.follows, 1);
    EXPECT_EQ(*counted.stories, 2);
    m.add_ellipse();
    EXPECT_EQ(*counted.flows, 2);
    EXPECT_EQ(*counted.follows, 2);
}

TEST(Refresh, DuringADragOnlyStoryLinksAndTheRedrawFlagsChange) {
    Counted counted;
    Model m = model(page(), counted.services());
    bind_fill(m, 1);
    m.add_ellipse();
    ASSERT_TRUE(m.set_extension("connectors", "10 1 2 0 auto auto straight 00 1 0"));
    m.pointer_down({at(m, 50, 50)});
    m.pointer_drag({at(m, 90, 90)});
    const auto flows = *counted.flows;
    const auto follows = *counted.follows;
    const auto stories = *counted.stories;
    const auto followed = m.followed_revision;
    const auto routes = m.connector_state.routes;
    m.redraw = m.replan = false;
    m.scene_changed();
    EXPECT_EQ(*counted.flows, flows);
    EXPECT_EQ(*counted.follows, follows);
    EXPECT_EQ(*counted.stories, stories + 1);
    EXPECT_EQ(m.followed_revision, followed);
    EXPECT_EQ(m.connector_state.routes, routes);
    EXPECT_TRUE(m.redraw && m.replan);
}

TEST(Refresh, ADocumentWithoutBindingsNeverRunsTheFollowPass) {
    Counted counted;
    Model m = model(page(), counted.services());
    m.add_ellipse();
    m.pointer_down({at(m, 50, 50)});
    m.pointer_drag({at(m, 90, 90)});
    m.up();
    m.undo_move();
    m.redo();
    EXPECT_EQ(*counted.follows, 0);
    EXPECT_EQ(*counted.flows, 2);
}

TEST(Refresh, FollowingAfterMirroringWithoutAnUndoEntryWaitsInsteadOfStopping) {
    Counted counted;
    Model m = model(page(), counted.services());
    m.adopt_components(vorlin_scene::components::Components::from_parts(
        {{1, {}}}, {}, {{2, vorlin_scene::components::Instance::create(1, 2)}}));
    bind_fill(m, 1);
    m.follow_pending = FollowScope{true, {}};
    ASSERT_TRUE(m.editor.undo_stack().empty());
    m.follow_mirrored_layers();
    EXPECT_EQ(*counted.follows, 0);
    EXPECT_TRUE(m.follow_pending.has_value());  // kept for the next step
    m.add_ellipse();
    EXPECT_FALSE(m.follow_pending.has_value());
}

// Frame 1 with three targets to its right, frame 5 with one; connector layers 10 to 13; label 20.
Scene connected_page() {
    using vorlin_scene::scene::testing::make_node;
    using K = NodeKind;
    std::vector<Node> nodes = {
        make_node(1, std::nullopt, K::Frame, rect(0, 0, 100, 300)),
        make_node(2, std::nullopt, K::Rectangle, rect(400, 0, 450, 50)),
        make_node(3, std::nullopt, K::Rectangle, rect(400, 125, 450, 175)),
        make_node(4, std::nullopt, K::Rectangle, rect(400, 250, 450, 300)),
        make_node(5, std::nullopt, K::Frame, rect(0, 600, 100, 700)),
        make_node(6, std::nullopt, K::Rectangle, rect(400, 600, 450, 650)),
        make_node(10, std::nullopt, K::Group, rect(0, 0, 1, 1)),
        make_node(11, std::nullopt, K::Group, rect(0, 0, 1, 1)),
        make_node(12, std::nullopt, K::Group, rect(0, 0, 1, 1)),
        make_node(13, std::nullopt, K::Group, rect(0, 0, 1, 1)),
        make_node(20, std::nullopt, K::Rectangle, rect(0, 900, 30, 910)),
    };
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("test page refused");
    return std::move(*scene);
}

constexpr const char* three_and_one =
    "10 1 3 0 auto auto straight 00 2 0\n"
    "11 1 2 0 auto auto straight 00 2 0\n"
    "12 1 4 0 auto auto straight 00 2 0\n"
    "13 5 6 20 auto auto straight 00 2 0\n";

vorlin_shell::connect::Box box(const Model& m, NodeId id) {
    const auto r = m.scene.get(id)->rect;
    return {r.min_x, r.min_y, r.max_x - r.min_x, r.max_y - r.min_y};
}

// The connector layer placed where the link routes with the given fraction on the start side.
void expect_routed(const Model& m, NodeId connector, NodeId from, NodeId to, double from_at) {
    SCOPED_TRACE(connector);
    links::Link link;
    link.from_side = links::LinkSide::Right;
    link.to_side = links::LinkSide::Left;
    link.routing = links::Routing::Straight;
    link.weight = 2;
    link.from_at = from_at;
    const auto route = vorlin_shell::connect::run(box(m, from), box(m, to), link);
    const Node* node = m.scene.find(connector);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->transform(), Affine::translate(route.origin.x, route.origin.y));
    EXPECT_EQ(node->local_bounds(), rect(0, 0, std::max(route.size.x, 1.0), std::max(route.size.y, 1.0)));
}

TEST(Connectors, PortsSpreadOverASharedSideAndALoneOneTakesTheMiddle) {
    Model m = model(connected_page());
    ASSERT_TRUE(m.set_extension("connectors", three_and_one));
    EXPECT_EQ(m.connector_state.links.size(), 4u);
    EXPECT_TRUE(m.connector_state.routes.empty());  // nothing to fold the routing into yet
    m.add_ellipse();
    expect_routed(m, 11, 1, 2, 0.25);
    expect_routed(m, 10, 1, 3, 0.5);
    expect_routed(m, 12, 1, 4, 0.75);
    expect_routed(m, 13, 5, 6, 0.5);
    EXPECT_EQ(m.connector_state.routes.size(), 4u);
    // The routing is part of the step that led to it.
    m.undo_move();
    EXPECT_EQ(m.scene.find(10)->transform(), Affine::identity());
}

TEST(Connectors, ALabelWithoutTextSitsOnTheRoutesLabelPoint) {
    Model m = model(connected_page());
    ASSERT_TRUE(m.set_extension("connectors", three_and_one));
    m.add_ellipse();
    links::Link link;
    link.from_side = links::LinkSide::Right;
    link.to_side = links::LinkSide::Left;
    link.routing = links::Routing::Straight;
    link.weight = 2;
    const auto route = vorlin_shell::connect::run(box(m, 5), box(m, 6), link);
    const auto r = m.scene.get(20)->rect;
    EXPECT_DOUBLE_EQ((r.min_x + r.max_x) / 2, route.label_at.x);
    EXPECT_DOUBLE_EQ((r.min_y + r.max_y) / 2, route.label_at.y);
}

TEST(Connectors, ALabelWithTextSitsBesideTheLine) {
    using vorlin_scene::scene::testing::make_node;
    auto texts = std::make_shared<vorlin_scene::text::TextTable>();
    vorlin_text::style::TextStyle style;
    style.family = "Inter";
    auto value = vorlin_scene::text::TextValue::create("to", style, {});
    ASSERT_TRUE(value);
    ASSERT_TRUE(texts->intern(*value));
    const std::vector<Node> nodes = {
        make_node(1, std::nullopt, NodeKind::Rectangle, rect(0, 0, 100, 100)),
        make_node(2, std::nullopt, NodeKind::Rectangle, rect(400, 0, 500, 100)),
        make_node(10, std::nullopt, NodeKind::Group, rect(0, 0, 1, 1)),
        make_node(20, std::nullopt, NodeKind::Text(0), rect(0, 0, 30, 12), Affine::translate(0, 500)),
    };
    auto scene = Scene::build(nodes, false, nullptr, {texts, nullptr, nullptr}, false);
    ASSERT_TRUE(scene);
    Model m = model(std::move(*scene));
    ASSERT_TRUE(m.set_extension("connectors", "10 1 2 20 auto auto straight 00 2 0"));
    m.add_ellipse();
    // A line that runs sideways: the label goes up by half its height, half the weight and 4.
    const auto r = m.scene.get(20)->rect;
    EXPECT_DOUBLE_EQ((r.min_x + r.max_x) / 2, 250);
    EXPECT_DOUBLE_EQ((r.min_y + r.max_y) / 2, 50 - (6 + 1 + 4));
}

TEST(Connectors, RemovingTheExtensionClearsTheLinksAndTheRouteCache) {
    Model m = model(connected_page());
    ASSERT_TRUE(m.set_extension("connectors", three_and_one));
    m.add_ellipse();
    ASSERT_FALSE(m.connector_state.routes.empty());
    ASSERT_TRUE(m.set_extension("connectors", std::nullopt));
    EXPECT_TRUE(m.connector_state.links.empty());
    EXPECT_TRUE(m.connector_state.routes.empty());
    EXPECT_EQ(m.connector_state.text, std::nullopt);
}

TEST(Connectors, UndoingAMoveDoesNotRouteAgain) {
    Model m = model(connected_page());
    ASSERT_TRUE(m.set_extension("connectors", three_and_one));
    m.add_ellipse();
    const Node before = *m.scene.find(13);
    // Move layer 6 down: its connector follows in the same step.
    m.pointer_down({at(m, 425, 625)});
    m.pointer_drag({at(m, 425, 700)});
    m.up();
    ASSERT_NE(*m.scene.find(13), before);
    expect_routed(m, 13, 5, 6, 0.5);
    const auto entries = m.editor.undo_stack().size();
    m.undo_move();
    EXPECT_EQ(m.editor.undo_stack().size(), entries - 1);
    EXPECT_EQ(*m.scene.find(13), before);  // put back by the undo itself, not routed
    EXPECT_EQ(m.editor.redo_stack().size(), 1u);
    // The cache took the restored inputs: the next refresh has nothing to route.
    const auto revision = m.scene.revision().value;
    m.scene_changed();
    EXPECT_EQ(m.scene.revision().value, revision);
    m.redo();
    expect_routed(m, 13, 5, 6, 0.5);
}

TEST(Connectors, RoutingFoldedIntoAnOlderStepLeavesNoConnectorDetachedAfterOneUndo) {
    Model m = model(connected_page());
    ASSERT_TRUE(m.set_extension("connectors", "13 5 6 0 auto auto straight 00 2 0"));
    m.add_ellipse();
    m.pointer_down({at(m, 425, 625)});
    m.pointer_drag({at(m, 425, 725)});
    m.up();
    expect_routed(m, 13, 5, 6, 0.5);
    // An extension-only change: its routing joins the move, the newest step.
    ASSERT_TRUE(m.set_extension("connectors", "13 5 6 0 auto auto straight 00 2 0\n11 1 2 0 auto auto straight 00 2 0"));
    expect_routed(m, 11, 1, 2, 0.5);
    m.undo_move();
    // The move and both routings are taken back together: connector 13 joins its layers as they
    // stood before the move.
    expect_routed(m, 13, 5, 6, 0.5);
    m.redo();
    expect_routed(m, 13, 5, 6, 0.5);
    expect_routed(m, 11, 1, 2, 0.5);
}

TEST(Connectors, PathChildrenTakeTheRoutesPointsInTheConnectorsSpace) {
    using vorlin_scene::path::Contour;
    using vorlin_scene::path::PathPoint;
    using vorlin_scene::path::PathTable;
    using vorlin_scene::path::PathValue;
    using vorlin_scene::scene::testing::make_node;
    const auto point = [](double x, double y) { return PathPoint{{x, y}, {x, y}, {x, y}, false}; };
    const Contour line{{point(0, 0), point(1, 0)}, false};
    const Contour three{{point(0, 0), point(1, 0), point(2, 0)}, false};
    auto first = PathValue::compound(std::span(&line, 1));
    auto second = PathValue::compound(std::span(&three, 1));
    ASSERT_TRUE(first && second);
    auto table = PathTable::from_pairs({{0, std::make_shared<const PathValue>(*first)},
                                        {1, std::make_shared<const PathValue>(*second)}});
    ASSERT_TRUE(table);
    const std::vector<Node> nodes = {
        make_node(1, std::nullopt, NodeKind::Rectangle, rect(0, 0, 100, 100)),
        make_node(2, std::nullopt, NodeKind::Rectangle, rect(300, 0, 400, 100)),
        // Frames: a group would fit itself around its children again.
        make_node(10, std::nullopt, NodeKind::Frame, rect(0, 0, 1, 1)),
        make_node(15, 10, NodeKind::Path(0), rect(0, 0, 1, 0)),
        make_node(11, std::nullopt, NodeKind::Frame, rect(0, 0, 1, 1)),
        make_node(16, 11, NodeKind::Path(1), rect(0, 0, 2, 0)),
    };
    auto scene = Scene::build(nodes, false, nullptr, {nullptr, std::make_shared<const PathTable>(*table), nullptr}, false);
    ASSERT_TRUE(scene);
    Model m = model(std::move(*scene));
    const Node eleven = *m.scene.find(11);
    // Connector 11's drawing holds three points where the straight route has two: left alone.
    ASSERT_TRUE(m.set_extension("connectors", "10 1 2 0 auto auto straight 00 2 0\n11 1 2 0 auto auto straight 00 2 0"));
    m.add_ellipse();
    const auto origin = m.scene.find(10)->transform();
    const auto path = m.scene.node_path(15);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->points.size(), 2u);
    // Both connectors share the sides of layers 1 and 2: the first at 1/3, the second at 2/3.
    // Through the inverse of the connector's transform: equal up to rounding.
    EXPECT_NEAR(path->points[0].anchor.x, 100 - origin.tx, 1e-9);
    EXPECT_NEAR(path->points[0].anchor.y, 100.0 / 3 - origin.ty, 1e-9);
    EXPECT_NEAR(path->points[1].anchor.x, 300 - origin.tx, 1e-9);
    EXPECT_NEAR(path->points[1].anchor.y, 100.0 / 3 - origin.ty, 1e-9);
    EXPECT_EQ(m.scene.find(15)->transform(), Affine::identity());
    EXPECT_EQ(*m.scene.find(11), eleven);
    m.undo_move();
    EXPECT_EQ(*m.scene.node_path(15), *first);
}

}  // namespace
