// Point picking over a small nested page: which layer each press finds by depth, tolerance,
// frame backgrounds, clips and masks, the exact shapes of ellipses and paths, picking among the
// selection, and the refusals of outside ids.
#include "vorlin_picking/provider.hpp"

#include <gtest/gtest.h>

#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_picking::provider {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::clipping;
using vorlin_scene::scene::testing::hidden;
using vorlin_scene::scene::testing::locked;
using vorlin_scene::scene::testing::make_node;
using vorlin_scene::scene::testing::mask;

constexpr std::optional<NodeId> top = std::nullopt;

// Frame 1 (0..200) { group 2 { 3 (10..50), 4 (60..100) } at y 0..40, 5 (10..50 at y 100) }
// Frame 10, clipping (300..400 x 0..100) { 11 (350..450 x 20..60) }
// Group 20 { 21 (500..540), 22 (560..600) } at y 0..40
// 30 (700..800 x 0..100), 31 hidden and 32 locked over it, 33 an ellipse (900..1000 x 0..100)
// 40 a mask (1100..1150) masking 41 (1100..1200), both top-level
std::vector<Node> page() {
    return {
        make_node(1, top, NodeKind::Frame, Rect{0, 0, 200, 200}),
        make_node(2, 1, NodeKind::Group, Rect{10, 0, 100, 40}),
        make_node(3, 2, NodeKind::Rectangle, Rect{10, 0, 50, 40}),
        make_node(4, 2, NodeKind::Rectangle, Rect{60, 0, 100, 40}),
        make_node(5, 1, NodeKind::Rectangle, Rect{10, 100, 50, 140}),
        make_node(10, top, NodeKind::Frame, Rect{0, 0, 100, 100}, Affine::translate(300, 0), clipping()),
        make_node(11, 10, NodeKind::Rectangle, Rect{50, 20, 150, 60}),
        make_node(20, top, NodeKind::Group, Rect{500, 0, 600, 40}),
        make_node(21, 20, NodeKind::Rectangle, Rect{500, 0, 540, 40}),
        make_node(22, 20, NodeKind::Rectangle, Rect{560, 0, 600, 40}),
        make_node(30, top, NodeKind::Rectangle, Rect{700, 0, 800, 100}),
        make_node(31, top, NodeKind::Rectangle, Rect{700, 0, 800, 100}, Affine::identity(), hidden()),
        make_node(32, top, NodeKind::Rectangle, Rect{700, 0, 800, 100}, Affine::identity(), locked()),
        make_node(33, top, NodeKind::Ellipse, Rect{0, 0, 100, 100}, Affine::translate(900, 0)),
        make_node(40, top, NodeKind::Rectangle, Rect{1100, 0, 1150, 100}, Affine::identity(), mask()),
        make_node(41, top, NodeKind::Rectangle, Rect{1100, 0, 1200, 100}),
    };
}

const Scene& scene() {
    static const Scene s = *Scene::from_nodes(page());
    return s;
}

PickQuery at(Point p, PickDepth depth = PickDepth::Top, float tolerance = 4.0f) {
    PickQuery q;
    q.point = p;
    q.depth = depth;
    q.tolerance = tolerance;
    return q;
}

std::optional<NodeId> picked(const PickQuery& q) {
    PickScratch scratch;
    auto hit = pick(scene(), q, scratch);
    if (!hit) {
        ADD_FAILURE() << "pick failed: " << hit.error().debug_string();
        return std::nullopt;
    }
    return *hit ? std::optional<NodeId>((*hit)->id) : std::nullopt;
}

TEST(Pick, WhatAPressFinds) {
    struct Case {
        const char* name;
        PickQuery query;
        std::optional<NodeId> expected;
    };
    PickQuery background = at({150, 180});
    background.frame_background_selectable = true;
    PickQuery around = at({580, 20}, PickDepth::AroundSelection);
    around.selection = {21};
    PickQuery into_selected = at({550, 20}, PickDepth::IntoSelected);
    into_selected.selection = {20};
    into_selected.double_click = true;
    PickQuery into_child = into_selected;
    into_child.point = {530, 20};
    PickQuery all_clips = at({380, 40});
    all_clips.all_clips = true;
    // Within the clipping frame the child is a candidate wherever it lies.
    PickQuery clipped = at({420, 40});
    clipped.scope = 10;
    PickQuery unclipped = at({380, 40});
    unclipped.scope = 10;
    const Case cases[] = {
        // A group is hit as a whole; Deep reaches its child. Its place in a top-level frame
        // makes no difference.
        {"group child, top", at({520, 20}), 20},
        {"group child, deep", at({520, 20}, PickDepth::Deep), 21},
        {"group in a frame, top", at({30, 20}), 2},
        {"group in a frame, deep", at({30, 20}, PickDepth::Deep), 3},
        // Around the selection the group holding it is entered, so a sibling is found.
        {"around the selection", around, 22},
        {"without the selection", at({580, 20}, PickDepth::AroundSelection), 20},
        // A double click into a selected group reaches only its children.
        {"into selected, between children", into_selected, std::nullopt},
        {"into selected, on a child", into_child, 21},
        // Tolerance 4: 3 units away hits, exactly 4 does not.
        {"3 units away", at({803, 50}), 30},
        {"4 units away", at({804, 50}), std::nullopt},
        // A top-level frame's empty area.
        {"frame background", at({150, 180}), std::nullopt},
        {"frame background selectable", background, 1},
        {"frame background, deep", at({150, 180}, PickDepth::Deep), 1},
        {"frame child", at({30, 120}), 5},
        // A clipping frame's child is not there outside the frame.
        {"clipped away", clipped, std::nullopt},
        {"inside the clip", unclipped, 11},
        {"inside the clip, from the top", at({380, 40}), 11},
        {"inside the clip, all clips", all_clips, 11},
        // Hidden and locked layers are passed over; the ellipse is hit by its shape.
        {"locked and hidden over a layer", at({750, 50}), 30},
        {"ellipse centre", at({950, 50}), 33},
        {"ellipse bounding-box corner", at({902, 2}), std::nullopt},
        {"ellipse edge within tolerance", at({1003, 50}), 33},
        // A masked layer is there only within its mask.
        {"inside the mask", at({1120, 50}), 41},
        {"outside the mask", at({1180, 50}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picked(c.query), c.expected);
    }
}

TEST(Pick, DistancesAreWorldDistances) {
    PickScratch scratch;
    auto hit = pick(scene(), at({803, 50}), scratch);
    ASSERT_TRUE(hit && *hit);
    EXPECT_EQ((*hit)->distance, 3.0);
    // Candidates far from the point are culled by their bounds and their subtrees never visited.
    EXPECT_LT(scratch.visits, page().size());
}

TEST(Pick, PickingWithinAScope) {
    PickQuery q = at({30, 20});
    q.scope = 2;
    EXPECT_EQ(picked(q), 3);
    q.point = {520, 20};  // outside the scope's children
    EXPECT_EQ(picked(q), std::nullopt);
}

TEST(Pick, PickingAmongTheSelection) {
    PickQuery q = at({750, 50});
    q.selection = {30, 32};
    PickScratch scratch;
    // The last selected first: the locked one is found only by the visible variant.
    auto visible = pick_selected_visible(scene(), q, scratch);
    ASSERT_TRUE(visible && *visible);
    EXPECT_EQ((*visible)->id, 32u);
    auto plain = pick_selected(scene(), q, scratch);
    ASSERT_TRUE(plain && *plain);
    EXPECT_EQ((*plain)->id, 30u);
    // Ids the scene does not know are passed over here.
    q.selection = {999};
    auto none = pick_selected(scene(), q, scratch);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST(Pick, OutsideIdsAreErrorValues) {
    PickScratch scratch;
    PickQuery q = at({30, 20});
    q.scope = 999;
    EXPECT_EQ(pick(scene(), q, scratch).error(), ErrorKind::MissingId);
    q.scope.reset();
    q.selection = {3, 999};
    EXPECT_EQ(pick(scene(), q, scratch).error(), ErrorKind::MissingId);
}

// A path layer over (0, 0)-(100, 100): a triangle, filled by its colour or not.
Scene path_scene(std::uint32_t color, std::optional<vorlin_scene::style::Stroke> stroke) {
    using vorlin_scene::path::PathPoint;
    using vorlin_scene::path::PathValue;
    const auto p = [](double x, double y) { return PathPoint{{x, y}, {x, y}, {x, y}, false}; };
    const std::vector<PathPoint> points{p(0, 0), p(100, 0), p(50, 100)};
    auto value = PathValue::compound(points, true, {});
    auto table = std::make_shared<vorlin_scene::path::PathTable>();
    const auto id = table->intern(*value);
    vorlin_scene::node::NodeProperties props;
    props.style.stroke = stroke;
    std::vector<Node> nodes{
        make_node(1, top, NodeKind::Path(*id), Rect{0, 0, 100, 100}, Affine::identity(), props, color)};
    return *Scene::build(nodes, false, nullptr, {nullptr, table, nullptr}, false);
}

TEST(Pick, PathsByFillAndStroke) {
    using vorlin_scene::style::Stroke;
    using vorlin_scene::style::StrokeAlign;
    struct Case {
        const char* name;
        std::uint32_t color;
        std::optional<Stroke> stroke;
        Point point;
        std::optional<double> distance;
    };
    const Case cases[] = {
        {"filled, inside", 0xFF0000FFu, std::nullopt, {50, 40}, 0.0},
        {"unfilled, inside", 0x00000000u, std::nullopt, {50, 40}, std::nullopt},
        {"unfilled, near an edge", 0x00000000u, std::nullopt, {50, 2}, 2.0},
        // A centred stroke of width 4 reaches 2 beyond the outline.
        {"stroked, beyond the edge", 0x00000000u, Stroke{0xFF000000u, 4.0f, StrokeAlign::Center}, {50, -5}, 3.0},
        {"stroked, on the stroke", 0x00000000u, Stroke{0xFF000000u, 4.0f, StrokeAlign::Center}, {50, -1}, 0.0},
        // An outside stroke of a closed path reaches its whole width.
        {"outside stroke", 0x00000000u, Stroke{0xFF000000u, 4.0f, StrokeAlign::Outside}, {50, -5}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene s = path_scene(c.color, c.stroke);
        PickScratch scratch;
        auto hit = pick(s, at(c.point), scratch);
        ASSERT_TRUE(hit);
        if (!c.distance) {
            EXPECT_FALSE(*hit);
            continue;
        }
        ASSERT_TRUE(*hit);
        EXPECT_NEAR((*hit)->distance, *c.distance, 1e-9);
    }
}

TEST(Pick, DeeplyNestedGroupsAreMeasuredWithoutRecursion) {
    // Each group holds the next; the innermost holds one rectangle.
    constexpr NodeId depth = 20'000;
    std::vector<Node> nodes;
    nodes.reserve(depth + 1);
    for (NodeId id = 1; id <= depth; ++id)
        nodes.push_back(make_node(id, id == 1 ? top : std::optional<NodeId>(id - 1), NodeKind::Group, Rect{}));
    nodes.push_back(make_node(depth + 1, depth, NodeKind::Rectangle, Rect{0, 0, 10, 10}));
    const auto s = Scene::from_nodes(nodes);
    ASSERT_TRUE(s);
    PickScratch scratch;
    auto hit = pick(*s, at({5, 5}), scratch);
    ASSERT_TRUE(hit && *hit);
    EXPECT_EQ((*hit)->id, 1u);
    auto deep = pick(*s, at({5, 5}, PickDepth::Deep), scratch);
    ASSERT_TRUE(deep && *deep);
    EXPECT_EQ((*deep)->id, depth + 1);
}

}  // namespace
}  // namespace vorlin_picking::provider
