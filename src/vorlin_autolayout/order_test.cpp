// Flow membership, boxes, placement at a point, order from position and pinned children.
#include "vorlin_autolayout/order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout {
namespace {

using namespace testing;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::geometry::Point;
using vorlin_layout::constraints::Constraint;

// Every switch reads as unset, whatever the process environment holds.
const bool installed = SwitchValues::install({});

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

void expect_rect(const Rect& got, const Rect& want, double tolerance = 1e-9) {
    EXPECT_NEAR(got.min_x, want.min_x, tolerance);
    EXPECT_NEAR(got.min_y, want.min_y, tolerance);
    EXPECT_NEAR(got.max_x, want.max_x, tolerance);
    EXPECT_NEAR(got.max_y, want.max_y, tolerance);
}

TEST(PlacedByParent, OnlyVisibleInFlowChildrenAndInsetAbsolutesOfFlowFrames) {
    auto hidden = rect(3, 1, 10, 10);
    hidden.properties.hidden = true;
    auto free_absolute = rect(4, 1, 10, 10);
    free_absolute.properties.flow_item.absolute = true;
    auto pinned_absolute = rect(5, 1, 10, 10);
    pinned_absolute.properties.flow_item.inset = inset(4.0f, std::nullopt, std::nullopt, std::nullopt);
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow()),
        rect(2, 1, 10, 10),
        hidden,
        free_absolute,
        pinned_absolute,
        spec(6, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
        rect(7, 6, 10, 10),
    });
    struct Case {
        const char* name;
        NodeId id;
        bool placed;
    };
    const Case cases[] = {
        {"in-flow child", 2, true},          {"hidden child", 3, false},
        {"free absolute child", 4, false},   {"absolute child with inset", 5, true},
        {"child of a frame without flow", 7, false}, {"node without parent", 1, false},
        {"unknown id", 99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placed_by_parent(scene, c.id), c.placed);
    }
}

TEST(TransformedBox, MapsCornersAndRefusesBadCoordinates) {
    auto rotated = transformed_box(rotation_degrees(90, 100, 0), Rect{0, 0, 10, 20});
    ASSERT_TRUE(rotated);
    expect_rect(*rotated, Rect{80, 0, 100, 10});

    struct Case {
        const char* name;
        Affine transform;
        Rect rect;
        ErrorKind error;
    };
    const Case cases[] = {
        {"NaN corner", Affine::identity(), Rect{nan, 0, 10, 10}, ErrorKind::NonFinite},
        {"infinite corner", Affine::identity(), Rect{0, 0, inf, 10}, ErrorKind::NonFinite},
        {"corner beyond 1e12", Affine::identity(), Rect{0, 0, 2e12, 10}, ErrorKind::CoordinateRange},
        {"mapped beyond 1e12", Affine::scale(1e6, 1), Rect{0, 0, 2e6, 10}, ErrorKind::CoordinateRange},
        {"mapped overflow", Affine::scale(1e300, 1), Rect{0, 0, 1e10, 10}, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = transformed_box(c.transform, c.rect);
        ASSERT_FALSE(box);
        EXPECT_EQ(box.error(), c.error);
    }
    auto point = transform_point(Affine::identity(), Point{nan, 0});
    ASSERT_FALSE(point);
    EXPECT_EQ(point.error(), ErrorKind::NonFinite);
}

TEST(FlowBox, RotatedFillKeepsItsOwnLengthWithin45Degrees) {
    const Rect local{0, 0, 100, 40};
    struct Case {
        const char* name;
        double degrees;
        Sizing width;
        Sizing height;
        bool own_width;
        bool own_height;
    };
    const Case cases[] = {
        {"30 degrees, fill width", 30, Sizing::Fill, Sizing::Fixed, true, false},
        {"30 degrees, fill both", 30, Sizing::Fill, Sizing::Fill, true, true},
        {"30 degrees, fixed", 30, Sizing::Fixed, Sizing::Fixed, false, false},
        {"60 degrees, fill width", 60, Sizing::Fill, Sizing::Fixed, false, false},
        {"upright, fill width", 0, Sizing::Fill, Sizing::Fixed, false, false},
        {"upside down, fill width", 180, Sizing::Fill, Sizing::Fixed, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Node node = made(sized(spec(2, 1, NodeKind::Rectangle, local, rotation_degrees(c.degrees, 50, 20)),
                                     c.width, c.height));
        auto rotated = transformed_box(node.transform(), local);
        ASSERT_TRUE(rotated);
        auto box = flow_box(node);
        ASSERT_TRUE(box);
        const double width = c.own_width ? 100.0 : rotated->width();
        const double height = c.own_height ? 40.0 : rotated->height();
        EXPECT_NEAR(box->width(), width, 1e-9);
        EXPECT_NEAR(box->height(), height, 1e-9);
        EXPECT_NEAR(box->center().x, rotated->center().x, 1e-9);
        EXPECT_NEAR(box->center().y, rotated->center().y, 1e-9);
    }
    // A scaled node is not a pure rotation: its plain box.
    const Node scaled = made(sized(spec(2, 1, NodeKind::Rectangle, local, Affine::scale(2, 1)), Sizing::Fill, Sizing::Fill));
    auto box = flow_box(scaled);
    ASSERT_TRUE(box);
    expect_rect(*box, Rect{0, 0, 200, 40});
}

TEST(PlaceBoxAt, MovesResizesOrLeavesTheNode) {
    const Node node = made(spec(2, 1, NodeKind::Rectangle, Rect{5, 5, 25, 15}, Affine::translate(10, 10)));
    // Its box starts at (15, 15).
    auto same = place_box_at(node, Point{15.0005, 15}, std::nullopt);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, node);

    auto moved = place_box_at(node, Point{40, 0}, std::nullopt);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->transform(), Affine::translate(35, -5));
    EXPECT_EQ(moved->local_bounds(), node.local_bounds());

    auto resized = place_box_at(node, Point{15, 15}, Point{30, 10});
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->local_bounds(), (Rect{5, 5, 35, 15}));
    EXPECT_EQ(resized->transform(), node.transform());

    auto nearly = place_box_at(node, Point{15, 15}, Point{20.0009, 10});
    ASSERT_TRUE(nearly);
    EXPECT_EQ(*nearly, node);

    auto negative = place_box_at(node, Point{15, 15}, Point{-4, 10});
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->local_bounds(), (Rect{5, 5, 5, 15}));

    // A NaN size counts as 0 once the other axis asks for new bounds.
    auto half_nan = place_box_at(node, Point{15, 15}, Point{nan, 30});
    ASSERT_TRUE(half_nan);
    EXPECT_EQ(half_nan->local_bounds(), (Rect{5, 5, 5, 35}));

    auto rotated = made(spec(3, 1, NodeKind::Rectangle, Rect{0, 0, 10, 20}, rotation_degrees(90)));
    auto placed = place_box_at(rotated, Point{0, 0}, std::nullopt);
    ASSERT_TRUE(placed);
    auto box = transformed_box(placed->transform(), placed->local_bounds());
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min_x, 0, 1e-9);
    EXPECT_NEAR(box->min_y, 0, 1e-9);

    struct Case {
        const char* name;
        Point target;
        std::optional<Point> size;
        ErrorKind error;
    };
    const Case cases[] = {
        {"infinite size", {15, 15}, Point{inf, 10}, ErrorKind::NonFinite},
        {"size beyond 1e12", {15, 15}, Point{2e12, 10}, ErrorKind::CoordinateRange},
        {"NaN target", {nan, 15}, std::nullopt, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = place_box_at(node, c.target, c.size);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

// A flow frame 1 with children 2, 3 and 4 centred at x = 10, 50 and 90 and the moved node 5.
Scene row_with_moved_node(FlowLayout layout, double node_x, double node_y = 0) {
    auto hidden = rect(6, 1, 10, 10, 200, 0);
    hidden.properties.hidden = true;
    return scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 200, 100}, layout),
        rect(2, 1, 10, 10, 5, 0),
        rect(3, 1, 10, 10, 45, 0),
        hidden,
        rect(4, 1, 10, 10, 85, 0),
        rect(5, 1, 10, 10, node_x - 5, node_y),
    });
}

TEST(FlowIndex, SingleLineCountsSiblingsBeforeTheNodeCentre) {
    // Sibling numbers without the node: 2 → 0, 3 → 1, 6 (hidden) → 2, 4 → 3.
    struct Case {
        const char* name;
        double centre;
        std::size_t position;
    };
    const Case cases[] = {
        {"between the second and third", 60, 2},
        {"before all", 5, 0},
        {"after all", 150, 4},
        {"on a sibling's centre", 50, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = row_with_moved_node(flow(), c.centre);
        auto index = flow_index(scene, 5);
        ASSERT_TRUE(index);
        ASSERT_TRUE(*index);
        EXPECT_EQ(**index, c.position);
    }
}

TEST(FlowIndex, WrappingFlowGoesByTheNearestSibling) {
    FlowLayout wrapping = flow();
    wrapping.wrap = true;
    struct Case {
        const char* name;
        double x;
        double y;
        std::size_t position;
    };
    const Case cases[] = {
        {"right of the nearest", 52, 30, 2},
        {"left of the nearest", 48, 30, 1},
        {"tie goes to the earlier sibling", 30, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = row_with_moved_node(wrapping, c.x, c.y);
        auto index = flow_index(scene, 5);
        ASSERT_TRUE(index && *index);
        EXPECT_EQ(**index, c.position);
    }
}

TEST(FlowIndex, NoneOutsideAFlowAndOwnPlaceWithoutSiblings) {
    auto absolute = rect(3, 1, 10, 10);
    absolute.properties.flow_item.inset = inset(std::nullopt, std::nullopt, std::nullopt, 1.0f);
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 100, 100}, flow()),
        rect(2, 1, 10, 10),
        absolute,
        spec(4, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
        rect(5, 4, 10, 10),
    });
    for (NodeId id : {NodeId{3}, NodeId{5}, NodeId{1}, NodeId{42}}) {
        auto index = flow_index(scene, id);
        ASSERT_TRUE(index);
        EXPECT_FALSE(*index) << id;
    }
    auto only = flow_index(scene, 2);
    ASSERT_TRUE(only && *only);
    EXPECT_EQ(**only, 0u);
}

TEST(KeepPinned, CentreAndEndPinnedChildrenKeepTheirAnchor) {
    auto make_child = [](NodeId id, Constraint horizontal, double width) {
        auto s = spec(id, 1, NodeKind::Rectangle, Rect{0, 0, width, 20}, Affine::translate(50, 10));
        s.properties.constraints.horizontal = horizontal;
        s.properties.constraints.vertical = Constraint::End;
        return s;
    };
    auto in_flow = rect(6, 5, 100, 20, 50, 10);
    const std::vector<NodeSpec> before = {
        spec(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 400, 100}),
        make_child(2, Constraint::End, 100),
        make_child(3, Constraint::Start, 100),
        make_child(4, Constraint::Center, 100),
        flow_frame(5, std::nullopt, Rect{0, 0, 400, 100}, flow()),
        in_flow,
    };
    // Every child grew to 140 wide; the vertical End constraint sees no change of height.
    std::vector<NodeSpec> after = before;
    for (auto& s : after) {
        if (s.id != 1 && s.id != 5) s.local_bounds.max_x = 140;
    }
    const Scene scene = scene_of(after);
    std::vector<Node> previous;
    for (const auto& s : before) previous.push_back(made(s));
    previous.push_back(made(rect(77, 1, 10, 10)));  // gone from the scene: skipped

    auto moved = keep_pinned(scene, previous);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 2u);
    EXPECT_EQ((*moved)[0].id(), 2u);
    EXPECT_EQ((*moved)[0].transform(), Affine::translate(10, 10));
    EXPECT_EQ((*moved)[1].id(), 4u);
    EXPECT_EQ((*moved)[1].transform(), Affine::translate(30, 10));
}

}  // namespace
}  // namespace vorlin_autolayout
