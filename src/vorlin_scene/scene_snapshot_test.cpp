// Snapshots with VORLIN_SCENE_PATCH set to "0": they carry the node list instead of a mark, and
// change capture compares lists. A binary of its own, since the switch is read once per process.
#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;

constexpr Rect unit{0, 0, 10, 10};

std::optional<std::string> patching_off(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH") return std::string("0");
    return std::nullopt;
}

TEST(SceneSnapshotLists, CaptureByComparingListsGivesTheJournalsDelta) {
    vorlin_foundation::env::set_lookup(&patching_off);
    const std::vector<Node> list{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                 make_node(2, 1, NodeKind::Rectangle, unit),
                                 make_node(3, 1, NodeKind::Rectangle, unit),
                                 make_node(4, std::nullopt, NodeKind::Ellipse, unit)};
    auto scene = Scene::from_nodes(list);
    ASSERT_TRUE(scene);
    const SceneSnapshot snapshot = scene->snapshot();
    ASSERT_TRUE(snapshot.has_nodes);
    EXPECT_EQ(snapshot.mark, nullptr);
    EXPECT_EQ(snapshot.nodes->data(), scene->nodes().data());  // shared, not copied

    ASSERT_TRUE(scene->reorder(3, 0));
    ASSERT_TRUE(scene->remove_many(std::vector<NodeId>{4}));
    EXPECT_EQ(snapshot.nodes->size(), 4u);  // the snapshot's list was never written

    const SceneDelta by_lists = *scene->changes_since(snapshot);
    // The same capture from the journal (which the edits recorded as well).
    const SceneDelta by_journal = *scene->journal().changes_since(scene->change_stamp(), snapshot.stamp);
    EXPECT_EQ(by_lists, by_journal);
    auto reverted = by_lists.revert(scene->nodes());
    ASSERT_TRUE(reverted);
    EXPECT_EQ(*reverted, list);
    vorlin_foundation::env::set_lookup(nullptr);
}

}  // namespace
}  // namespace vorlin_scene::scene
