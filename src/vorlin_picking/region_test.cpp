// Box picking: positive-area contact, groups and top-level frames entered or hit whole, rotated
// layers, the flat page's index, and the hit cache that a growing box reuses.
#include "vorlin_picking/region.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_picking::region {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::hidden;
using vorlin_scene::scene::testing::locked;
using vorlin_scene::scene::testing::make_node;

constexpr std::optional<NodeId> top = std::nullopt;

// Frame 1 (0..200 x 0..200) { 2 (10..50 x 10..50), 3 (100..140 x 10..50) }
// Group 10 { 11 (300..340 x 0..40), 12 (360..400 x 0..40) }
// 20 (500..600 x 0..100), 21 hidden and 22 locked at 700..800
// 30 a square of side 100 turned by 45 degrees about (950, 50)
std::vector<Node> page() {
    const Affine turned = *Affine::about(Affine::rotate(std::numbers::pi / 4), {50, 50});
    return {
        make_node(1, top, NodeKind::Frame, Rect{0, 0, 200, 200}),
        make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 50, 50}),
        make_node(3, 1, NodeKind::Rectangle, Rect{100, 10, 140, 50}),
        make_node(10, top, NodeKind::Group, Rect{300, 0, 400, 40}),
        make_node(11, 10, NodeKind::Rectangle, Rect{300, 0, 340, 40}),
        make_node(12, 10, NodeKind::Rectangle, Rect{360, 0, 400, 40}),
        make_node(20, top, NodeKind::Rectangle, Rect{500, 0, 600, 100}),
        make_node(21, top, NodeKind::Rectangle, Rect{700, 0, 800, 100}, Affine::identity(), hidden()),
        make_node(22, top, NodeKind::Rectangle, Rect{700, 0, 800, 100}, Affine::identity(), locked()),
        make_node(30, top, NodeKind::Rectangle, Rect{0, 0, 100, 100},
                  Affine::translate(900, 0) * turned),
    };
}

const Scene& scene() {
    static const Scene s = *Scene::from_nodes(page());
    return s;
}

BoxQuery box(Rect r) {
    BoxQuery q;
    q.box = r;
    return q;
}

std::vector<NodeId> picked(const Scene& s, const BoxQuery& q) {
    BoxPickScratch scratch;
    auto hits = pick_box(s, q, scratch);
    if (!hits) {
        ADD_FAILURE() << "pick_box failed: " << hits.error().debug_string();
        return {};
    }
    return {hits->begin(), hits->end()};
}

TEST(PickBox, WhatAMarqueeSelects) {
    struct Case {
        const char* name;
        BoxQuery query;
        std::vector<NodeId> expected;
    };
    BoxQuery deep_group = box({330, 10, 350, 20});
    deep_group.deep = true;
    BoxQuery partial = box({0, 0, 120, 100});
    partial.frame_partial_box = true;
    BoxQuery partial_deep = partial;
    partial_deep.deep = true;
    BoxQuery around = box({330, 10, 350, 20});
    around.selection = {12};
    const Case cases[] = {
        {"touching an edge only", box({600, 0, 650, 100}), {}},
        {"zero-area box inside a layer", box({550, 50, 550, 50}), {}},
        {"zero-height box across a layer", box({450, 50, 650, 50}), {}},
        {"overlapping a layer", box({590, 90, 650, 150}), {20}},
        {"one child of a group", box({330, 10, 350, 20}), {10}},
        {"one child of a group, deep", deep_group, {11}},
        {"a group holding the selection is entered", around, {11}},
        {"half over a top-level frame", box({0, 0, 120, 100}), {2, 3}},
        {"over the whole frame", box({-10, -10, 210, 210}), {1}},
        {"half over the frame, partial box", partial, {1}},
        {"half over the frame, partial box and deep", partial_deep, {2, 3}},
        {"hidden and locked", box({690, 0, 810, 100}), {}},
        // The turned square's bounds reach this corner, the square does not.
        {"rotated bounds only", box({900, 0, 910, 10}), {}},
        {"rotated square itself", box({940, 40, 960, 60}), {30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picked(scene(), c.query), c.expected);
    }
}

TEST(PickBox, AGrowingBoxReusesEarlierHitsAndAShrinkingOneRecomputes) {
    // Nested page: the walk takes the top-level layers and tests each that the box reaches.
    BoxPickScratch scratch;
    BoxQuery q = box({290, -10, 610, 110});
    ASSERT_TRUE(pick_box(scene(), q, scratch));
    EXPECT_EQ(std::vector<NodeId>(scratch.result.begin(), scratch.result.end()), (std::vector<NodeId>{10, 20}));
    const std::size_t fresh = scratch.measured;
    EXPECT_GT(fresh, 0u);

    q.box = {280, -20, 620, 120};
    ASSERT_TRUE(pick_box(scene(), q, scratch));
    EXPECT_EQ(std::vector<NodeId>(scratch.result.begin(), scratch.result.end()), (std::vector<NodeId>{10, 20}));
    EXPECT_EQ(scratch.measured, 0u);

    q.box = {295, -5, 605, 105};
    ASSERT_TRUE(pick_box(scene(), q, scratch));
    EXPECT_EQ(std::vector<NodeId>(scratch.result.begin(), scratch.result.end()), (std::vector<NodeId>{10, 20}));
    EXPECT_EQ(scratch.measured, fresh);

    // Another scene state starts afresh even for a growing box.
    Scene edited = scene();
    ASSERT_TRUE(edited.move_by(20, {1, 0}));
    q.box = {200, -40, 700, 140};
    ASSERT_TRUE(pick_box(edited, q, scratch));
    EXPECT_EQ(scratch.measured, fresh);
}

TEST(PickBox, AFlatPageAsksTheIndexAndAnswersInDocumentOrder) {
    std::vector<Node> nodes;
    for (NodeId id = 1; id <= 200; ++id) {
        const double x = static_cast<double>((id * 37) % 200) * 10.0;
        nodes.push_back(make_node(id, top, NodeKind::Rectangle, Rect{x, 0, x + 5, 5}));
    }
    const Scene flat = *Scene::from_nodes(nodes);
    BoxPickScratch scratch;
    auto hits = pick_box(flat, box({0, 0, 300, 10}), scratch);
    ASSERT_TRUE(hits);
    std::vector<NodeId> expected;
    for (NodeId id = 1; id <= 200; ++id)
        if ((id * 37) % 200 * 10.0 < 300) expected.push_back(id);
    EXPECT_EQ(std::vector<NodeId>(hits->begin(), hits->end()), expected);
    // Only the index's candidates were taken: those the box reaches, touching included.
    std::size_t touching = 0;
    for (NodeId id = 1; id <= 200; ++id) touching += (id * 37) % 200 * 10.0 <= 300 ? 1 : 0;
    EXPECT_EQ(scratch.visits, touching);
}

TEST(PickBox, OutsideIdsAreErrorValues) {
    BoxPickScratch scratch;
    BoxQuery q = box({0, 0, 10, 10});
    q.scope = 999;
    EXPECT_EQ(pick_box(scene(), q, scratch).error(), ErrorKind::MissingId);
    q.scope.reset();
    q.selection = {999};
    EXPECT_EQ(pick_box(scene(), q, scratch).error(), ErrorKind::MissingId);
    // Within a scope the scope's children are the candidates.
    q.selection.clear();
    q.scope = 1;
    q.box = {0, 0, 300, 300};
    auto hits = pick_box(scene(), q, scratch);
    ASSERT_TRUE(hits);
    EXPECT_EQ(std::vector<NodeId>(hits->begin(), hits->end()), (std::vector<NodeId>{2, 3}));
}

}  // namespace
}  // namespace vorlin_picking::region
