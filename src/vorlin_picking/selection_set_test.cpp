// Selection updates: replacing on flat and nested pages, normalised adding, toggling into the
// children of a selected container, and unknown ids.
#include "vorlin_picking/selection_set.hpp"

#include <gtest/gtest.h>

#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_picking::selection_set {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::hidden;
using vorlin_scene::scene::testing::locked;
using vorlin_scene::scene::testing::make_node;

constexpr std::optional<NodeId> top = std::nullopt;
constexpr Rect unit{0, 0, 10, 10};

// Group 1 { 2, 3, group 4 { 5, 6 }, 7 hidden, 8 locked }, 9, 10
const Scene& nested() {
    static const Scene s = *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Group, unit), make_node(2, 1, NodeKind::Rectangle, unit),
        make_node(3, 1, NodeKind::Rectangle, unit), make_node(4, 1, NodeKind::Group, unit),
        make_node(5, 4, NodeKind::Rectangle, unit), make_node(6, 4, NodeKind::Rectangle, unit),
        make_node(7, 1, NodeKind::Rectangle, unit, Affine::identity(), hidden()),
        make_node(8, 1, NodeKind::Rectangle, unit, Affine::identity(), locked()),
        make_node(9, top, NodeKind::Rectangle, unit), make_node(10, top, NodeKind::Rectangle, unit)});
    return s;
}

const Scene& flat() {
    static const Scene s = *Scene::from_nodes(std::vector<Node>{
        make_node(3, top, NodeKind::Rectangle, unit), make_node(5, top, NodeKind::Rectangle, unit),
        make_node(7, top, NodeKind::Rectangle, unit)});
    return s;
}

TEST(UpdateSelection, Modes) {
    struct Case {
        const char* name;
        const Scene& scene;
        SelectionUpdate update;
        std::vector<NodeId> expected;
    };
    const Case cases[] = {
        {"replace on a flat page", flat(), {{7}, {5, 3, 5}, UpdateMode::Replace}, {3, 5}},
        {"replace with nothing", flat(), {{7}, {}, UpdateMode::Replace}, {}},
        {"replace normalises a nested page", nested(), {{}, {5, 4, 9, 5}, UpdateMode::Replace}, {4, 9}},
        {"add keeps the current", flat(), {{7}, {3}, UpdateMode::Add}, {3, 7}},
        {"adding a group takes out its selected child", nested(), {{5, 9}, {4}, UpdateMode::Add}, {4, 9}},
        {"adding a child of a selected group changes nothing", nested(), {{1}, {5}, UpdateMode::Add}, {1}},
        {"toggle takes out a selected id", nested(), {{2, 9}, {9}, UpdateMode::Toggle}, {2}},
        {"toggle adds an unselected id", nested(), {{2}, {9}, UpdateMode::Toggle}, {2, 9}},
        // The group gives way to its other visible, unlocked children.
        {"toggle a child of a selected group", nested(), {{1, 9}, {2}, UpdateMode::Toggle}, {3, 4, 9}},
        // Down the path 1 > 4 > 5: 1's other children, then 4's.
        {"toggle a grandchild", nested(), {{1}, {5}, UpdateMode::Toggle}, {2, 3, 6}},
        {"toggle twice", nested(), {{1}, {2, 2}, UpdateMode::Toggle}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto next = update_selection(c.scene, c.update);
        ASSERT_TRUE(next);
        EXPECT_EQ(*next, c.expected);
    }
}

TEST(UpdateSelection, UnknownIdsAreRefused) {
    EXPECT_EQ(update_selection(nested(), {{}, {2, 99}, UpdateMode::Replace}).error(), ErrorKind::MissingId);
    EXPECT_EQ(update_selection(nested(), {{99}, {2}, UpdateMode::Add}).error(), ErrorKind::MissingId);
    const Scene empty;
    EXPECT_EQ(update_selection(empty, {{}, {1}, UpdateMode::Replace}).error(), ErrorKind::MissingId);
    auto nothing = update_selection(empty, {{}, {}, UpdateMode::Toggle});
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
}

TEST(UpdateSelection, AContainerOverManySelectedMembersWalksItsSubtree) {
    // 70 children of one group plus 10 top-level layers selected: adding the group takes out
    // exactly its children, by the subtree walk.
    std::vector<Node> nodes{make_node(1, top, NodeKind::Group, unit)};
    for (NodeId id = 2; id <= 71; ++id) nodes.push_back(make_node(id, 1, NodeKind::Rectangle, unit));
    for (NodeId id = 100; id < 110; ++id) nodes.push_back(make_node(id, top, NodeKind::Rectangle, unit));
    const Scene s = *Scene::from_nodes(nodes);
    SelectionUpdate update{{}, {1}, UpdateMode::Add};
    for (NodeId id = 2; id <= 71; ++id) update.current.push_back(id);
    for (NodeId id = 100; id < 110; ++id) update.current.push_back(id);
    auto next = update_selection(s, update);
    ASSERT_TRUE(next);
    std::vector<NodeId> expected{1};
    for (NodeId id = 100; id < 110; ++id) expected.push_back(id);
    EXPECT_EQ(*next, expected);
}

}  // namespace
}  // namespace vorlin_picking::selection_set
