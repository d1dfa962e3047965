// Flow inference: direction, order, gap and padding from hand-placed children.
#include <gtest/gtest.h>

#include <numbers>

#include "vorlin_autolayout/infer.hpp"
#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout::infer {
namespace {

using testing::spec;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::auto_layout::FlowAlign;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::Padding;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;

constexpr FlowDirection across = FlowDirection::Horizontal;
constexpr FlowDirection down = FlowDirection::Vertical;

struct Child {
    NodeId id;
    Rect bounds;
    Affine transform = Affine::identity();
};

// Frame 1 at (0, 0)-(200, 100) holding the children.
Scene page(const std::vector<Child>& children) {
    std::vector<Node> nodes{*Node::create(spec(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 200, 100}))};
    for (const Child& c : children) nodes.push_back(*Node::create(spec(c.id, 1, NodeKind::Rectangle, c.bounds, c.transform)));
    auto built = Scene::from_nodes(nodes);
    if (!built) vorlin_foundation::fatal("test page: " + built.error().debug_string());
    return std::move(*built);
}

Rect box(double x, double y, double w, double h) { return {x, y, x + w, y + h}; }

TEST(InferFlow, DirectionOrderGapAndPadding) {
    const Affine turned = Affine::translate(100, 50) * Affine::rotate(std::numbers::pi / 2) * Affine::translate(-20, -5);
    struct Case {
        const char* name;
        std::vector<Child> children;
        std::vector<NodeId> given;
        bool with_frame;
        FlowDirection direction;
        float gap;
        Padding padding;  // left, right, top, bottom
        std::vector<NodeId> order;
    };
    const std::vector<Case> cases = {
        {"no children", {}, {}, true, down, 0, {0, 0, 0, 0}, {}},
        {"one child inside the frame", {{2, box(10, 20, 50, 30)}}, {2}, true, down, 0, {10, 140, 20, 50}, {2}},
        {"one child without the frame", {{2, box(10, 20, 50, 30)}}, {2}, false, down, 0, {0, 0, 0, 0}, {2}},
        {"three in a row, given out of order",
         {{2, box(0, 0, 100, 10)}, {3, box(110, 0, 100, 10)}, {4, box(220, 0, 100, 10)}},
         {4, 2, 3}, false, across, 10, {0, 0, 0, 0}, {2, 3, 4}},
        {"a column", {{2, box(0, 0, 10, 20)}, {3, box(0, 28, 10, 20)}}, {3, 2}, true, down, 8, {0, 190, 0, 52}, {2, 3}},
        {"centres spread alike both ways", {{2, box(0, 0, 10, 10)}, {3, box(50, 50, 10, 10)}}, {2, 3}, false, across,
         40, {0, 0, 0, 0}, {2, 3}},
        {"gaps of 10 and 11 round to 11",
         {{2, box(0, 0, 10, 10)}, {3, box(20, 0, 10, 10)}, {4, box(41, 0, 10, 10)}}, {2, 3, 4}, false, across, 11,
         {0, 0, 0, 0}, {2, 3, 4}},
        {"gaps of -20 and 0 give 0",
         {{2, box(0, 0, 30, 10)}, {3, box(10, 0, 30, 10)}, {4, box(40, 0, 30, 10)}}, {2, 3, 4}, false, across, 0,
         {0, 0, 0, 0}, {2, 3, 4}},
        {"equal centres keep the given order",
         {{2, box(0, 0, 10, 10)}, {3, box(0, 0, 10, 10)}, {4, box(0, 40, 10, 10)}}, {3, 4, 2}, false, down, 10,
         {0, 0, 0, 0}, {3, 2, 4}},
        {"a child overhanging the left edge", {{2, box(-15, 10, 50, 30)}}, {2}, true, down, 0, {0, 165, 10, 60}, {2}},
        {"a child beyond the right edge", {{2, box(190, 10, 50, 30)}}, {2}, true, down, 0, {190, 0, 10, 60}, {2}},
        // 40 by 10 turned a quarter about its middle at (100, 50): a 10 by 40 box at (95, 30).
        {"a rotated child counts with its rotated box", {{2, box(0, 0, 40, 10), turned}}, {2}, true, down, 0,
         {95, 95, 30, 30}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = page(c.children);
        auto inferred = infer_flow(scene, {c.with_frame ? std::optional<NodeId>(1) : std::nullopt, c.given});
        ASSERT_TRUE(inferred) << inferred.error().debug_string();
        EXPECT_EQ(inferred->order, c.order);
        EXPECT_EQ(inferred->flow.direction, c.direction);
        EXPECT_EQ(inferred->flow.gap, c.gap);
        EXPECT_EQ(inferred->flow.padding, c.padding);
        EXPECT_EQ(inferred->flow.line_gap, 0.0f);
        EXPECT_EQ(inferred->flow.align, FlowAlign::Start);
        EXPECT_EQ(inferred->flow.cross_align, CrossAlign::Start);
        EXPECT_FALSE(inferred->flow.wrap);
        EXPECT_FALSE(inferred->flow.grid);
    }
}

TEST(InferFlow, LengthsAreCappedAndIdsFromTheRequestAreChecked) {
    const Scene scene = page({{2, box(0, 0, 10, 10)}, {3, box(3'000'000, 0, 10, 10)}});
    auto far = infer_flow(scene, {std::nullopt, {2, 3}});
    ASSERT_TRUE(far);
    EXPECT_EQ(far->flow.gap, 1'000'000.0f);

    EXPECT_EQ(infer_flow(scene, {std::nullopt, {2, 404}}).error(), ErrorKind::MissingId);
    EXPECT_EQ(infer_flow(scene, {NodeId{404}, {2}}).error(), ErrorKind::MissingId);
    EXPECT_EQ(infer_flow(scene, {NodeId{404}, {}}).error(), ErrorKind::MissingId);
}

}  // namespace
}  // namespace vorlin_autolayout::infer
