// Commits, snapshots with marks, change capture and clones.
#include <gtest/gtest.h>

#include <functional>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {

// Reaches the journal, to make it lose what a live mark needs, which no edit can do.
struct SceneAccess {
    static void forget_journal(Scene& scene) { scene.journal_ = journal::Journal{}; }
};

namespace {

using testing::make_node;
using testing::table_difference;
using vorlin_foundation::ErrorKind;

// Every switch reads as unset, whatever the process environment holds.
[[maybe_unused]] const bool switches_unset = [] {
    vorlin_foundation::env::set_lookup([](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    return true;
}();

constexpr Rect unit{0, 0, 10, 10};

std::vector<Node> small_page() {
    return {make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
            make_node(2, 1, NodeKind::Rectangle, unit),
            make_node(3, 1, NodeKind::Ellipse, unit, Affine::translate(20, 0)),
            make_node(4, std::nullopt, NodeKind::Rectangle, unit, Affine::translate(200, 0))};
}

// The page with node 3 moved and node 4 removed.
std::vector<Node> edited_page() {
    auto list = small_page();
    list[2] = make_node(3, 1, NodeKind::Ellipse, unit, Affine::translate(30, 5));
    list.pop_back();
    return list;
}

TEST(SceneCommit, RenewsBothStampsAndJournalsOnce) {
    auto scene = Scene::from_nodes(small_page());
    ASSERT_TRUE(scene);
    const SceneRevision revision = scene->revision();
    const Generation generation = scene->generation();
    const ChangeStamp stamp = scene->change_stamp();
    const auto marks = scene->marks();
    const auto identity = scene->identity();
    const std::size_t entries = scene->journal().entries().size();

    auto edited = Scene::from_nodes(edited_page());
    ASSERT_TRUE(edited);
    ASSERT_TRUE(scene->commit(*edited, {3, 4}, std::nullopt));

    EXPECT_EQ(scene->revision().value, revision.value + 1);
    EXPECT_GT(scene->generation(), generation);
    // Drawn in this order from one counter: the first stamp, then the second.
    EXPECT_EQ(scene->change_stamp().value, scene->generation().value + 1);
    EXPECT_EQ(scene->marks(), marks);
    EXPECT_EQ(scene->identity(), identity);
    ASSERT_EQ(scene->journal().entries().size(), entries + 1);
    const auto& entry = scene->journal().entries().back();
    EXPECT_EQ(entry.from, stamp);
    EXPECT_EQ(entry.to, scene->change_stamp());
    EXPECT_EQ(*entry.ids, (std::vector<NodeId>{3, 4}));
    EXPECT_EQ(scene->node_count(), 3u);
}

TEST(SceneCommit, ComparingCommitFindsTheDeltaAndKeepsTheNextId) {
    auto scene = Scene::from_nodes(small_page());
    ASSERT_TRUE(scene);
    scene->raise_next_id(50);
    const ChangeStamp stamp = scene->change_stamp();
    auto edited = Scene::from_nodes(edited_page());
    ASSERT_TRUE(edited);
    ASSERT_TRUE(scene->commit(*edited));
    EXPECT_EQ(scene->next_id(), 50u);  // never lowered
    // Removed 4, changed 3, and the top level lost a child.
    EXPECT_EQ(*scene->changed_since(stamp), (std::vector<NodeId>{3, 4, ~NodeId{0}}));
    EXPECT_EQ(*scene->changed_since(scene->change_stamp()), std::vector<NodeId>{});
    EXPECT_FALSE(scene->changed_since(ChangeStamp{1}));
    const auto& stored = scene->journal().entries().back().delta;
    ASSERT_TRUE(stored && stored->nodes());
    const SceneDelta& delta = *stored->nodes();
    ASSERT_EQ(delta.before.size(), 2u);
    EXPECT_EQ(delta.before[0].node.id(), 3u);
    EXPECT_EQ(delta.before[0].index, 2u);
    EXPECT_EQ(delta.before[1].node.id(), 4u);
    EXPECT_EQ(delta.before[1].index, 3u);
    ASSERT_EQ(delta.after.size(), 1u);
    EXPECT_EQ(delta.after[0].node.transform(), Affine::translate(30, 5));
}

TEST(SceneCommit, SnapshotMarksAndChangesSince) {
    auto scene = Scene::from_nodes(small_page());
    ASSERT_TRUE(scene);
    const std::vector<Node> before_nodes(scene->nodes().begin(), scene->nodes().end());
    std::optional<SceneSnapshot> snapshot = scene->snapshot();
    EXPECT_FALSE(snapshot->has_nodes);
    EXPECT_EQ(snapshot->stamp, scene->change_stamp());
    EXPECT_EQ(snapshot->revision, scene->revision());
    EXPECT_EQ(scene->marks()->count(scene->change_stamp()), 1u);

    EXPECT_TRUE(scene->changes_since(*snapshot)->empty());
    auto edited = Scene::from_nodes(edited_page());
    ASSERT_TRUE(scene->commit(*edited));
    const SceneDelta delta = *scene->changes_since(*snapshot);
    ASSERT_EQ(delta.before.size(), 2u);
    EXPECT_EQ(delta.before[0].node, before_nodes[2]);

    // The delta takes the scene back to the snapshot's list.
    auto reverted = delta.revert(scene->nodes());
    ASSERT_TRUE(reverted);
    EXPECT_EQ(*reverted, before_nodes);

    // An extra id that nothing changed is included with equal records.
    const NodeId extra[] = {2};
    const SceneDelta including = *scene->changes_since_including(*snapshot, extra);
    ASSERT_EQ(including.before.size(), 3u);
    EXPECT_EQ(including.before[0].node.id(), 2u);
    EXPECT_EQ(including.before[0], including.after[0]);

    const ChangeStamp marked = snapshot->stamp;
    snapshot.reset();
    EXPECT_EQ(scene->marks()->count(marked), 0u);
}

TEST(SceneCommit, SnapshotOfAnotherSceneCannotBeAnswered) {
    auto a = Scene::from_nodes(small_page());
    auto b = Scene::from_nodes(small_page());
    ASSERT_TRUE(a && b);
    const SceneSnapshot foreign = b->snapshot();
    EXPECT_EQ(a->changes_since(foreign).error(), ErrorKind::StaleRevision);
    EXPECT_EQ(a->changes_since_including(foreign, {}).error(), ErrorKind::StaleRevision);
}

TEST(SceneCommit, CapturesTheJournalCannotAnswerAreStale) {
    struct Case {
        const char* name;
        // Makes the two scenes and the snapshot; the second scene is asked.
        std::function<void(Scene& source, Scene& asked, std::optional<SceneSnapshot>& snapshot)> make;
    };
    const Scene edited = *Scene::from_nodes(edited_page());
    const Case cases[] = {
        {"a change committed without its delta",
         [&](Scene&, Scene& asked, std::optional<SceneSnapshot>& snapshot) {
             snapshot = asked.snapshot();
             ASSERT_TRUE(asked.commit(edited, {3}, std::nullopt));
         }},
        {"a clone asked about its source",
         [&](Scene& source, Scene& asked, std::optional<SceneSnapshot>& snapshot) {
             asked = clone_scene(source);
             ASSERT_TRUE(source.commit(edited));
             snapshot = source.snapshot();
         }},
        {"a source asked about its clone",
         [&](Scene& source, Scene& asked, std::optional<SceneSnapshot>& snapshot) {
             Scene clone = clone_scene(source);
             asked = std::move(source);
             ASSERT_TRUE(clone.commit(edited));
             snapshot = clone.snapshot();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene source = *Scene::from_nodes(small_page());
        Scene asked = clone_scene(source);
        std::optional<SceneSnapshot> snapshot;
        c.make(source, asked, snapshot);
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(asked.changes_since(*snapshot).error(), ErrorKind::StaleRevision);
        EXPECT_EQ(asked.changes_since_including(*snapshot, {}).error(), ErrorKind::StaleRevision);
    }
}

TEST(SceneCommitDeathTest, UnanswerableCaptureOfTheSameSceneStops) {
    auto scene = Scene::from_nodes(small_page());
    ASSERT_TRUE(scene);
    const SceneSnapshot snapshot = scene->snapshot();
    auto edited = Scene::from_nodes(edited_page());
    ASSERT_TRUE(scene->commit(*edited));
    // A journal that lost entries a live mark pins is broken.
    SceneAccess::forget_journal(*scene);
    EXPECT_EQ(scene->changes_since(snapshot).error(), ErrorKind::StaleRevision);
    EXPECT_DEATH((void)scene->changes_since_including(snapshot, {}), "unrestricted change capture");
}

TEST(SceneCommit, RecordChangeAndReparentedSince) {
    auto scene = Scene::from_nodes(small_page());
    ASSERT_TRUE(scene);
    const ChangeStamp stamp = scene->change_stamp();
    // Node 4 moves under frame 1.
    auto list = small_page();
    list[3] = make_node(4, 1, NodeKind::Rectangle, unit);
    ASSERT_TRUE(scene->commit(*Scene::from_nodes(list)));
    EXPECT_EQ(*scene->reparented_since(stamp), std::vector<NodeId>{4});

    const std::size_t entries = scene->journal().entries().size();
    const ChangeStamp now = scene->change_stamp();
    scene->record_change(now, {7}, SceneDelta{});
    ASSERT_EQ(scene->journal().entries().size(), entries + 1);
    EXPECT_EQ(scene->journal().entries().back().from, now);
}

TEST(SceneCommit, CloneSharesNodesUntilAWriteAndEditsStayApart) {
    auto scene = Scene::from_nodes(small_page());
    ASSERT_TRUE(scene);
    Scene copy = clone_scene(*scene);
    EXPECT_EQ(copy.nodes().data(), scene->nodes().data());
    EXPECT_NE(copy.identity(), scene->identity());
    EXPECT_EQ(table_difference(copy, *scene), std::nullopt);
    ASSERT_TRUE(copy.commit(*Scene::from_nodes(edited_page())));
    EXPECT_EQ(scene->node_count(), 4u);
    EXPECT_EQ(copy.node_count(), 3u);
    EXPECT_EQ(scene->node(3)->transform(), Affine::translate(20, 0));
}

TEST(SceneCommit, BoundsCacheFollowsTheScene) {
    auto scene = Scene::from_nodes(small_page());
    ASSERT_TRUE(scene);
    EXPECT_EQ(*scene->bounds(), (Rect{0, 0, 210, 100}));
    ASSERT_TRUE(scene->commit(*Scene::from_nodes(edited_page())));
    EXPECT_EQ(*scene->bounds(), (Rect{0, 0, 100, 100}));
}

}  // namespace
}  // namespace vorlin_scene::scene
