// Writing solved boxes back into node values: unchanged boxes, anchored roots, rotated children,
// refused sizes, staging, and plain frames whose children follow their constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorlin_autolayout/solve.hpp"
#include "vorlin_autolayout/test_support.hpp"

namespace vorlin_autolayout::solve {
namespace {

using namespace testing;
using vorlin_foundation::ErrorKind;
using vorlin_layout::constraints::Constraint;

// Every switch reads as unset, whatever the process environment holds.
const bool installed = SwitchValues::install({});

NodeSpec constrained(NodeSpec s, Constraint horizontal, Constraint vertical = Constraint::Start) {
    s.properties.constraints = {horizontal, vertical};
    return s;
}

TEST(WriteSolvedBox, UnchangedBoxTouchesNothingAndMovedBoxIsStaged) {
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{10, 20, 210, 120}, flow()),
        rect(2, 1, 30, 40, 15, 25),
    });
    NoBaselines none;
    ArrangeContext context(scene, none);
    // Relative to the parent's box, whose local origin is (10, 20).
    ASSERT_TRUE(write_solved_box(context, SolvedBox{1, 2, 5, 5, 30, 40}));
    EXPECT_TRUE(context.touched.empty());
    EXPECT_TRUE(context.arranged.empty());

    ASSERT_TRUE(write_solved_box(context, SolvedBox{1, 2, 0, 0, 50, 40}));
    EXPECT_EQ(context.touched, std::vector<NodeId>{2});
    const Node& moved = context.arranged.at(2);
    EXPECT_EQ(moved.local_bounds(), (Rect{0, 0, 50, 40}));
    EXPECT_EQ(moved.transform(), Affine::translate(10, 20));

    // Put back where the scene has it: dropped from the arranged nodes, touched all the same.
    ASSERT_TRUE(write_solved_box(context, SolvedBox{1, 2, 5, 5, 30, 40}));
    EXPECT_EQ(context.touched, (std::vector<NodeId>{2, 2}));
    EXPECT_TRUE(context.arranged.empty());

    auto missing = write_solved_box(context, SolvedBox{1, 99, 0, 0, 1, 1});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ErrorKind::MissingId);
}

TEST(WriteSolvedBox, ResizedRootKeepsTheAnchorItsConstraintsAsk) {
    struct Case {
        const char* name;
        Constraint horizontal;
        Affine transform;
        double new_min_x;
    };
    const Case cases[] = {
        {"centre", Constraint::Center, Affine::translate(100, 50), 80},
        {"end", Constraint::End, Affine::translate(100, 50), 60},
        {"start", Constraint::Start, Affine::translate(100, 50), 100},
        {"stretch", Constraint::Stretch, Affine::translate(100, 50), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = scene_of({
            spec(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 500, 500}),
            constrained(sized(flow_frame(2, 1, Rect{0, 0, 100, 30}, flow(), c.transform), Sizing::Hug, Sizing::Fixed),
                        c.horizontal),
        });
        NoBaselines none;
        ArrangeContext context(scene, none);
        ASSERT_TRUE(write_solved_box(context, SolvedBox{std::nullopt, 2, 0, 0, 140, 30}));
        const Rect box = box_of(context, 2);
        EXPECT_DOUBLE_EQ(box.min_x, c.new_min_x);
        EXPECT_DOUBLE_EQ(box.width(), 140);
        EXPECT_DOUBLE_EQ(box.min_y, 50);
    }

    // Rotated, it keeps its local origin and grows its local bounds.
    const Affine tilted = rotation_degrees(10, 100, 50);
    const Scene scene = scene_of({
        spec(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 500, 500}),
        constrained(flow_frame(2, 1, Rect{0, 0, 100, 30}, flow(), tilted), Constraint::Center),
    });
    NoBaselines none;
    ArrangeContext context(scene, none);
    ASSERT_TRUE(write_solved_box(context, SolvedBox{std::nullopt, 2, 0, 0, 140, 30}));
    EXPECT_EQ(context.arranged.at(2).local_bounds(), (Rect{0, 0, 140, 30}));
    EXPECT_EQ(context.arranged.at(2).transform(), tilted);
}

TEST(WriteSolvedBox, RootSizesAreCheckedWhenTheyGrowFromTheOrigin) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double width;
        double height;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"zero width", 0, 30, std::nullopt},
        {"negative width", -1, 30, ErrorKind::InvalidRect},
        {"NaN height", 100, nan, ErrorKind::NonFinite},
        {"infinite width", inf, 30, ErrorKind::NonFinite},
        {"beyond 1e12", 2e12, 30, ErrorKind::CoordinateRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = scene_of({flow_frame(1, std::nullopt, Rect{5, 5, 105, 35}, flow())});
        NoBaselines none;
        ArrangeContext context(scene, none);
        auto written = write_solved_box(context, SolvedBox{std::nullopt, 1, 0, 0, c.width, c.height});
        if (c.error) {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error(), *c.error);
            EXPECT_TRUE(context.arranged.empty());
        } else {
            ASSERT_TRUE(written);
            EXPECT_EQ(context.arranged.at(1).local_bounds(), (Rect{5, 5, 5 + c.width, 5 + c.height}));
        }
    }
}

TEST(WriteSolvedBox, RotatedChildFillsItsSlotWithin45DegreesOnly) {
    struct Case {
        const char* name;
        double degrees;
        double local_width;
    };
    const Case cases[] = {
        {"20 degrees takes the slot width and is centred", 20, 200},
        {"90 degrees keeps its size and is moved", 90, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = scene_of({
            flow_frame(1, std::nullopt, Rect{0, 0, 400, 100}, flow()),
            sized(spec(2, 1, NodeKind::Rectangle, Rect{0, 0, 40, 20}, rotation_degrees(c.degrees, 10, 10)),
                  Sizing::Fill, Sizing::Fixed),
        });
        NoBaselines none;
        ArrangeContext context(scene, none);
        ASSERT_TRUE(write_solved_box(context, SolvedBox{1, 2, 50, 0, 200, 60}));
        const Node& child = *context.current(2);
        EXPECT_NEAR(child.local_bounds().width(), c.local_width, 1e-9);
        EXPECT_NEAR(child.local_bounds().height(), 20, 1e-9);
        const Rect box = box_of(context, 2);
        if (c.local_width == 200) {
            EXPECT_NEAR(box.center().x, 150, 1e-9);
            EXPECT_NEAR(box.min_y, 0, 1e-9);
        } else {
            EXPECT_NEAR(box.min_x, 50, 1e-9);
            EXPECT_NEAR(box.min_y, 0, 1e-9);
        }
    }
}

TEST(FollowConstraints, ChildrenOfAPlainFrameFollowItsNewWidth) {
    // A plain frame in a flow grows from 200 to 300 wide; its children start at the frame's local
    // origin (5, 5).
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 1000, 500}, flow()),
        spec(2, 1, NodeKind::Frame, Rect{5, 5, 205, 105}),
        constrained(rect(3, 2, 20, 10, 15, 5), Constraint::Start, Constraint::End),
        constrained(rect(4, 2, 30, 10, 155, 5), Constraint::End),
        constrained(rect(5, 2, 20, 10, 95, 5), Constraint::Center),
        constrained(rect(6, 2, 160, 10, 15, 5), Constraint::Stretch),
        constrained(rect(7, 2, 40, 10, 25, 5), Constraint::Scale),
        constrained(spec(8, 2, NodeKind::Rectangle, Rect{0, 0, 20, 10}, rotation_degrees(90, 205, 5)),
                    Constraint::End),
    });
    NoBaselines none;
    ArrangeContext context(scene, none);
    ASSERT_TRUE(write_solved_box(context, SolvedBox{1, 2, 5, 5, 300, 100}));
    struct Want {
        NodeId id;
        Rect box;
    };
    const Want wants[] = {
        {3, {15, 5, 35, 15}},    // keeps its offset (and its place under the unchanged height)
        {4, {255, 5, 285, 15}},  // keeps its distance to the right edge
        {5, {145, 5, 165, 15}},  // stays centred
        {6, {15, 5, 275, 15}},   // grows by 100
        {7, {35, 5, 95, 15}},    // offset 20 → 30, width 40 → 60
        {8, {295, 5, 305, 25}},  // rotated: keeps its size, only moved
    };
    for (const auto& w : wants) {
        SCOPED_TRACE(w.id);
        const Rect got = box_of(context, w.id);
        EXPECT_NEAR(got.min_x, w.box.min_x, 1e-9);
        EXPECT_NEAR(got.min_y, w.box.min_y, 1e-9);
        EXPECT_NEAR(got.max_x, w.box.max_x, 1e-9);
        EXPECT_NEAR(got.max_y, w.box.max_y, 1e-9);
    }
    // The frame first, then its children in child order; the child that kept its box is absent.
    EXPECT_EQ(context.touched, (std::vector<NodeId>{2, 4, 5, 6, 7, 8}));
}

TEST(FollowConstraints, NestedPlainFramesPassTheChangeOn) {
    const Scene scene = scene_of({
        flow_frame(1, std::nullopt, Rect{0, 0, 1000, 500}, flow()),
        spec(2, 1, NodeKind::Frame, Rect{0, 0, 100, 100}),
        constrained(spec(3, 2, NodeKind::Frame, Rect{0, 0, 100, 50}), Constraint::Stretch),
        constrained(rect(4, 3, 10, 10, 90, 0), Constraint::End),
    });
    NoBaselines none;
    ArrangeContext context(scene, none);
    ASSERT_TRUE(write_solved_box(context, SolvedBox{1, 2, 0, 0, 200, 100}));
    EXPECT_EQ(box_of(context, 3), (Rect{0, 0, 200, 50}));
    EXPECT_EQ(box_of(context, 4), (Rect{190, 0, 200, 10}));

    // Equal sizes do nothing, even for an unknown frame; a changed size needs the frame.
    EXPECT_TRUE(follow_constraints(context, 99, {10, 10}, {10, 10}));
    auto missing = follow_constraints(context, 99, {10, 10}, {20, 10});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ErrorKind::MissingId);
}

// Plain frames nest to any depth in a scene: the change reaches the innermost one, and each
// frame's children follow right after it, before its later siblings.
TEST(FollowConstraints, PlainFramesNestedToAnyDepth) {
    constexpr NodeId frames = 10000;
    // Frame k (2 <= k < 2 + frames) holds frame k + 1 (stretching) and then a square pinned to its
    // end, numbered 100000 + k.
    std::vector<NodeSpec> specs{flow_frame(1, std::nullopt, Rect{0, 0, 1000, 500}, flow()),
                                spec(2, 1, NodeKind::Frame, Rect{0, 0, 100, 100})};
    for (NodeId k = 2; k < 2 + frames; ++k) {
        if (k + 1 < 2 + frames) {
            specs.push_back(constrained(spec(k + 1, k, NodeKind::Frame, Rect{0, 0, 100, 100}), Constraint::Stretch));
        }
        specs.push_back(constrained(rect(100000 + k, k, 10, 10, 90, 0), Constraint::End));
    }
    const Scene scene = scene_of(specs);
    NoBaselines none;
    ArrangeContext context(scene, none);
    ASSERT_TRUE(write_solved_box(context, SolvedBox{1, 2, 0, 0, 200, 100}));

    std::vector<NodeId> order;
    for (NodeId k = 2; k < 2 + frames; ++k) order.push_back(k);
    for (NodeId k = 2 + frames; k-- > 2;) order.push_back(100000 + k);
    EXPECT_EQ(context.touched, order);
    EXPECT_EQ(box_of(context, 1 + frames), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(box_of(context, 100001 + frames), (Rect{190, 0, 200, 10}));
}

}  // namespace
}  // namespace vorlin_autolayout::solve
