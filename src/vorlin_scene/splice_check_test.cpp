// The rebuild check: each table a patched scene may get wrong stops the process with its own
// message, in the order the tables are compared; what only looks different passes.
#include <gtest/gtest.h>

#include <functional>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_splice.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {

// Reaches the tables, to make a scene differ from its rebuild in exactly one place.
struct SceneAccess {
    static std::vector<Node>& nodes(Scene& s) { return s.mutable_nodes(); }
    static std::vector<Affine>& world(Scene& s) { return s.world_; }
    static std::vector<Shape>& bounds(Scene& s) { return s.bounds_; }
    static std::vector<std::uint8_t>& flags(Scene& s) { return s.flags_; }
    static std::vector<GeometryStatus>& status(Scene& s) { return s.status_; }
    static std::vector<OptionalNodeId>& masks(Scene& s) { return s.masks_; }
    static IdLookup& ids(Scene& s) { return s.ids_; }
    static ChildLists& children(Scene& s) { return s.children_; }
    static std::vector<NodeId>& roots(Scene& s) { return s.roots_; }
    static std::vector<std::uint32_t>& styled(Scene& s) { return s.styled_; }
    static NodeId& next_id(Scene& s) { return s.next_id_; }
    static index::SceneIndex& index(Scene& s) { return s.index_; }
};

namespace {

using testing::make_node;
using A = SceneAccess;

constexpr Rect unit{0, 0, 10, 10};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<Node> page() {
    return {make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 200, 200}),
            make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 20, 20}),
            make_node(3, 1, NodeKind::Group, unit, Affine::translate(50, 50)),
            make_node(4, 3, NodeKind::Rectangle, unit),
            make_node(5, 3, NodeKind::Ellipse, unit, Affine::translate(20, 0)),
            make_node(6, 1, NodeKind::Rectangle, unit, Affine::translate(100, 100)),
            make_node(7, std::nullopt, NodeKind::Rectangle, unit, Affine::translate(300, 0)),
            make_node(8, std::nullopt, NodeKind::Group, unit),
            make_node(9, 8, NodeKind::Rectangle, unit, Affine::translate(400, 0))};
}

Scene built(const std::vector<Node>& nodes) { return *Scene::from_nodes(nodes); }

TEST(SpliceCheckDeathTest, EachTableStopsWithItsOwnMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* message;
        std::function<void(Scene&)> spoil;
    };
    const Case cases[] = {
        {"node count differs from a rebuild",
         [](Scene& s) {
             std::vector<Node> fewer = page();
             fewer.pop_back();
             s = built(fewer);
         }},
        {"node 1 differs from a rebuild",
         [](Scene& s) { A::nodes(s)[1] = make_node(2, 1, NodeKind::Ellipse, Rect{10, 10, 20, 20}); }},
        // Only the world of the last node: the world message, not a node message.
        {"world 8 differs: \\[1, 0, 401, 0, 1, 0\\] vs \\[1, 0, 400, 0, 1, 0\\]",
         [](Scene& s) { A::world(s)[8].tx = 401; }},
        {"bounds 3 differ", [](Scene& s) { A::bounds(s)[3].rect.max_x += 1; }},
        {"color 3 differs", [](Scene& s) { A::bounds(s)[3].color ^= 1; }},
        {"shape id 3 differs", [](Scene& s) { A::bounds(s)[3].id = 99; }},
        {"flags 3 differ", [](Scene& s) { A::flags(s)[3] = flag_locked; }},
        {"mask 3 differs", [](Scene& s) { A::masks(s)[3] = OptionalNodeId{2}; }},
        {"status 3 differs", [](Scene& s) { A::status(s)[3] = GeometryStatus::Unavailable; }},
        {"id lookup differs", [](Scene& s) { *A::ids(s).find(9) = 7; }},
        {"child lists differ", [](Scene& s) { A::children(s).set(8, std::vector<NodeId>{9, 9}); }},
        {"roots differ", [](Scene& s) { std::swap(A::roots(s)[0], A::roots(s)[1]); }},
        {"styled list differs", [](Scene& s) { A::styled(s).push_back(4); }},
        {"next id differs", [](Scene& s) { A::next_id(s) += 5; }},
        {"index query differs",
         [](Scene& s) {
             std::vector<Rect> boxes;
             for (const Shape& shape : s.bounds_records()) boxes.push_back(shape.rect);
             boxes[2] = Rect{5000, 5000, 5001, 5001};
             A::index(s) = index::SceneIndex::build(boxes);
         }},
    };
    const Scene rebuilt = built(page());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Scene spliced = clone_scene(rebuilt);
        c.spoil(spliced);
        EXPECT_DEATH(splice::check_against_rebuild(spliced, rebuilt), c.message);
    }
}

TEST(SpliceCheckDeathTest, NanIsADifferenceEvenInTheSamePlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Scene a = built(page());
    Scene b = built(page());
    A::bounds(a)[4].rect.min_y = nan;
    A::bounds(b)[4].rect.min_y = nan;
    EXPECT_DEATH(splice::check_against_rebuild(a, b), "bounds 4 differ");
}

TEST(SpliceCheck, WhatOnlyLooksDifferentPasses) {
    // Two empty scenes.
    splice::check_against_rebuild(Scene{}, Scene{});

    // Two trees of different shape over the same boxes: only query answers count.
    Scene a = built(page());
    const Scene b = built(page());
    std::vector<Rect> boxes;
    for (const Shape& shape : a.bounds_records()) boxes.push_back(shape.rect);
    A::index(a) = index::SceneIndex::build({});
    A::index(a).splice(0, {}, std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}, boxes);
    ASSERT_NE(a.index().nodes().size(), 0u);
    splice::check_against_rebuild(a, b);

    // Every node hidden: nothing to query over, so the index is not compared.
    std::vector<Node> hidden;
    for (const Node& n : page()) {
        NodeSpec spec = n.spec();
        spec.properties.hidden = true;
        hidden.push_back(*Node::create(spec));
    }
    Scene c = built(hidden);
    A::index(c) = index::SceneIndex::build({});
    splice::check_against_rebuild(c, built(hidden));

    // A page reaching 1e12: the grown rectangle is refused, so the index is not compared.
    std::vector<Node> far = page();
    far[6] = make_node(7, std::nullopt, NodeKind::Rectangle, unit, Affine::translate(1e12 - 10, 0));
    Scene d = built(far);
    A::index(d) = index::SceneIndex::build({});
    splice::check_against_rebuild(d, built(far));
}

}  // namespace
}  // namespace vorlin_scene::scene
