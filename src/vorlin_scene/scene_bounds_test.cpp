#include <gtest/gtest.h>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;

// A scene assigned over another answers the bounds of what it now holds, not a union cached
// from the tables it held before.
TEST(SceneBounds, AssignmentDropsTheCachedUnion) {
    std::vector<Node> small = {make_node(1, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 10, 10})};
    std::vector<Node> large = {make_node(1, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 500, 500})};
    auto a = Scene::from_nodes(small);
    auto b = Scene::from_nodes(large);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->bounds(), (Rect{0, 0, 10, 10}));
    ASSERT_EQ(b->bounds(), (Rect{0, 0, 500, 500}));
    *a = *b;
    EXPECT_EQ(a->bounds(), (Rect{0, 0, 500, 500}));
}

}  // namespace
}  // namespace vorlin_scene::scene
