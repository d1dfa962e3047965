// Settling after a change: sizing release, reordering, scoped arrangement around the change or the
// given roots, the whole page for an empty change, undoing on failure, and the self-check's stop.
#include "vorlin_autolayout/settle.hpp"

#include <gtest/gtest.h>

#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout::settle {
namespace {

using namespace testing;
using vorlin_foundation::ErrorKind;
using vorlin_scene::history::PlacedNode;

const bool installed = SwitchValues::install({});

// Replaces the nodes in the scene and answers the change as its delta records.
SceneDelta change_nodes(Scene& scene, const std::vector<NodeSpec>& specs) {
    SceneDelta delta;
    std::vector<Node> nodes;
    for (const auto& s : specs) {
        const Node node = made(s);
        const auto position = scene.position_of(node.id());
        delta.before.push_back(PlacedNode{*scene.find(node.id()), *position});
        delta.after.push_back(PlacedNode{node, *position});
        nodes.push_back(node);
    }
    if (!scene.apply_nodes(nodes)) vorlin_foundation::fatal("test change refused");
    return delta;
}

Scene settled(std::vector<NodeSpec> specs) {
    Scene scene = scene_of(specs);
    NoBaselines none;
    if (!settle(scene, SettleRequest({}, none))) vorlin_foundation::fatal("test settle failed");
    return scene;
}

NodeSpec hugging_frame(NodeId id, NodeId parent, double width, double height) {
    return sized(flow_frame(id, parent, Rect{0, 0, width, height}, flow()), Sizing::Hug, Sizing::Hug);
}

TEST(Settle, SizingReleaseFixesTheAxesTheChangeResized) {
    ASSERT_TRUE(installed);
    struct Case {
        const char* name;
        NodeSpec changed;
        Sizing width;
        Sizing height;
    };
    const auto frame = [](double width, double height) {
        auto s = hugging_frame(2, 1, width, height);
        s.properties.flow_item.sizing.height = Sizing::Fill;
        return s;
    };
    auto text = sized(spec(2, 1, NodeKind::Text(text_id), Rect{0, 0, 120, 20}), Sizing::Hug, Sizing::Hug);
    auto item_changed = frame(120, 20);
    item_changed.properties.flow_item.max.width = 500.0f;
    const Case cases[] = {
        {"a width changed by 10", frame(110, 20), Sizing::Fixed, Sizing::Fill},
        {"a width changed by 0.0005", frame(100.0005, 20), Sizing::Hug, Sizing::Fill},
        {"both axes", frame(110, 30), Sizing::Fixed, Sizing::Fixed},
        {"a text layer keeps its sizing", text, Sizing::Hug, Sizing::Hug},
        {"a change of the flow item is the user's own", item_changed, Sizing::Hug, Sizing::Fill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = c.changed;
        original.local_bounds = Rect{0, 0, 100, 20};
        original.properties.flow_item = frame(100, 20).properties.flow_item;
        if (original.kind.is_text()) original.properties.flow_item = text.properties.flow_item;
        Scene scene = scene_of({flow_frame(1, std::nullopt, Rect{0, 0, 400, 20}, flow()), original});
        SceneDelta delta = change_nodes(scene, {c.changed});
        NoBaselines none;
        SettleRequest request(delta, none);
        request.release_sizing = true;
        ASSERT_TRUE(settle(scene, request));
        const auto& sizing = scene.find(2)->properties().flow_item.sizing;
        EXPECT_EQ(sizing.width, c.width);
        EXPECT_EQ(sizing.height, c.height);
    }
}

TEST(Settle, ReorderedChildTakesItsPlaceAndIsArranged) {
    Scene scene = settled({flow_frame(1, std::nullopt, Rect{0, 0, 300, 20}, flow(FlowDirection::Horizontal, 10)),
                           rect(2, 1, 30, 10), rect(3, 1, 30, 10), rect(4, 1, 30, 10)});
    // Dragged before the first child.
    SceneDelta delta = change_nodes(scene, {rect(4, 1, 30, 10, -20, 0)});
    NoBaselines none;
    SettleRequest request(delta, none);
    request.reorder_ids = {4};
    auto changed = settle(scene, request);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(*changed);
    const auto order = scene.children(1);
    EXPECT_EQ(std::vector<NodeId>(order.begin(), order.end()), (std::vector<NodeId>{4, 2, 3}));
    EXPECT_EQ(box_in(scene, 4).min_x, 0);
    EXPECT_EQ(box_in(scene, 2).min_x, 40);
    EXPECT_EQ(box_in(scene, 3).min_x, 80);
}

TEST(Settle, EmptyChangeArrangesTheWholePageAndReportsOnlyRealMoves) {
    Scene scene = scene_of({flow_frame(1, std::nullopt, Rect{0, 0, 300, 20}, flow()), rect(2, 1, 30, 10, 5, 5),
                            flow_frame(3, std::nullopt, Rect{0, 50, 300, 70}, flow()), rect(4, 3, 30, 10, 5, 5)});
    NoBaselines none;
    auto first = settle(scene, SettleRequest({}, none));
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first);
    EXPECT_EQ(box_in(scene, 2).min_x, 0);
    EXPECT_EQ(box_in(scene, 4).min_x, 0);
    auto second = settle(scene, SettleRequest({}, none));
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
}

TEST(Settle, RemovingTheLastChildOfAHuggingFrameShrinksIt) {
    Scene scene = settled({flow_frame(1, std::nullopt, Rect{0, 0, 300, 100}, flow()), hugging_frame(2, 1, 5, 5),
                           rect(3, 2, 30, 10)});
    ASSERT_EQ(box_in(scene, 2).width(), 30);
    SceneDelta delta;
    delta.before.push_back(PlacedNode{*scene.find(3), *scene.position_of(3)});
    const NodeId removed[] = {3};
    ASSERT_TRUE(scene.remove_many(removed));
    NoBaselines none;
    auto changed = settle(scene, SettleRequest(delta, none));
    ASSERT_TRUE(changed);
    EXPECT_TRUE(*changed);
    EXPECT_EQ(box_in(scene, 2).width(), 0);
}

TEST(Settle, GivenRootsScopeTheArrangement) {
    Scene scene = scene_of({flow_frame(1, std::nullopt, Rect{0, 0, 300, 20}, flow()), rect(2, 1, 30, 10, 5, 5),
                            flow_frame(3, std::nullopt, Rect{0, 50, 300, 70}, flow()), rect(4, 3, 30, 10, 5, 5)});
    NoBaselines none;
    SettleRequest request({}, none);
    request.roots = std::vector<NodeId>{3};
    ASSERT_TRUE(settle(scene, request));
    EXPECT_EQ(box_in(scene, 2).min_x, 5);
    EXPECT_EQ(box_in(scene, 4).min_x, 0);
}

TEST(Settle, FailureUndoesTheStepsAlreadyApplied) {
    // A scaled-down row holding a flow frame whose child reaches beyond 1e12 in the frame's own
    // space: arranging the row fails after the sizing release and the reorder were applied.
    auto hug = hugging_frame(2, 1, 100, 20);
    const Scene original = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 300, 20}, flow(), Affine::scale(0.1, 0.1)),
        hug,
        flow_frame(6, 1, Rect{0, 0, 100, 20}, flow(), Affine::translate(200, 0)),
        spec(3, 6, NodeKind::Rectangle, Rect{0, 0, 9e11, 10}, Affine::translate(5e11, 0)),
        rect(4, 1, 30, 10, 400, 0),
        rect(5, 1, 30, 10, 500, 0),
    });
    Scene scene = original;
    auto resized = hug;
    resized.local_bounds = Rect{0, 0, 110, 20};
    auto dragged = rect(5, 1, 30, 10, -100, 0);
    SceneDelta delta = change_nodes(scene, {resized, dragged});
    const std::vector<Node> before_settle(scene.nodes().begin(), scene.nodes().end());
    NoBaselines none;
    SettleRequest request(delta, none);
    request.release_sizing = true;
    request.reorder_ids = {5};
    auto result = settle(scene, request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ErrorKind::CoordinateRange);
    EXPECT_EQ(std::vector<Node>(scene.nodes().begin(), scene.nodes().end()), before_settle);

    // The same steps without the failing child are applied and kept.
    const NodeId far[] = {3};
    ASSERT_TRUE(scene.remove_many(far));
    ASSERT_TRUE(settle(scene, request));
    EXPECT_EQ(scene.find(2)->properties().flow_item.sizing.width, Sizing::Fixed);
    EXPECT_EQ(scene.children(1).front(), NodeId{5});
}

TEST(SettleDeathTest, SelfCheckStopsWhenTheScopedArrangementLeftNodes) {
    struct Case {
        const char* name;
        NodeId last_child;
        const char* message;
    };
    const Case cases[] = {
        {"two nodes", 5, "scoped arrangement left 2 nodes unarranged: \\[4, 5\\]"},
        {"ten nodes, eight listed", 13,
         "scoped arrangement left 10 nodes unarranged: \\[4, 5, 6, 7, 8, 9, 10, 11\\]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NodeSpec> specs{flow_frame(1, std::nullopt, Rect{0, 0, 300, 20}, flow()), rect(2, 1, 30, 10),
                                    flow_frame(3, std::nullopt, Rect{0, 50, 300, 70}, flow(FlowDirection::Vertical))};
        for (NodeId id = 4; id <= c.last_child; ++id) specs.push_back(rect(id, 3, 30, 10, 7, 7));
        const auto settle_first_row = [&specs] {
            Scene scene = scene_of(specs);
            NoBaselines none;
            SettleRequest request({}, none);
            request.roots = std::vector<NodeId>{1};
            auto done = settle(scene, request);
            return std::pair{done.has_value(), box_in(scene, 4).min_x};
        };
        EXPECT_DEATH(
            {
                SwitchValues::table()["VORLIN_ARRANGE_CHECK"] = "0";
                (void)settle_first_row();
            },
            c.message);
        // Unset, the same settle leaves the second flow alone.
        EXPECT_EQ(settle_first_row(), (std::pair{true, 7.0}));
    }
}

}  // namespace
}  // namespace vorlin_autolayout::settle
