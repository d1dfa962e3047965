// Geometry edits of a scene: in-place patches equal the full build, root translations and their
// move records, published geometry, closures, history replay and rebuilt states.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

// Edits and replays that go through the splice are also compared with a full build.
[[maybe_unused]] const bool checks_on = [] {
    vorlin_foundation::env::set_lookup([](std::string_view name) -> std::optional<std::string> {
        if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK") return "";
        return std::nullopt;
    });
    return true;
}();

using testing::make_node;
using testing::table_difference;
using vorlin_foundation::ErrorKind;

constexpr Rect unit{0, 0, 10, 10};

// 1 frame at (10,10) { 2 rect, 3 group { 4 rect, 5 ellipse at (20,0) } }, 6 rect at (300,0) { }, 7 frame { 8 rect }
std::vector<Node> page() {
    return {make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 200, 200}, Affine::translate(10, 10)),
            make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 20, 20}),
            make_node(3, 1, NodeKind::Group, unit, Affine::translate(50, 50)),
            make_node(4, 3, NodeKind::Rectangle, unit),
            make_node(5, 3, NodeKind::Ellipse, unit, Affine::translate(20, 0)),
            make_node(6, std::nullopt, NodeKind::Rectangle, unit, Affine::translate(300, 0)),
            make_node(7, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}, Affine{2, 0, 500, 0, 2, 0}),
            make_node(8, 7, NodeKind::Rectangle, unit, Affine::translate(5, 5))};
}

// What a full build of the scene's own node list gives: every table must match it.
void expect_matches_full_build(const Scene& scene) {
    auto rebuilt = Scene::from_nodes(scene.nodes());
    ASSERT_TRUE(rebuilt) << rebuilt.error().debug_string();
    EXPECT_EQ(table_difference(scene, *rebuilt), std::nullopt);
}

class SceneGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        auto built = Scene::from_nodes(page());
        ASSERT_TRUE(built);
        scene = std::move(*built);
    }
    Scene scene;
};

TEST_F(SceneGeometry, PreviewUnderTheCurrentParent) {
    auto preview = scene.preview_geometry(2, Rect{0, 0, 5, 5}, Affine::translate(1, 2));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->local.bounds, (Rect{0, 0, 5, 5}));
    EXPECT_EQ(preview->world, Affine::translate(11, 12));
    EXPECT_EQ(scene.preview_geometry(404, unit, Affine::identity()).error(), ErrorKind::MissingId);
    EXPECT_EQ(scene.preview_geometry(2, Rect{3, 0, 1, 1}, Affine::identity()).error(), ErrorKind::InvalidRect);
    auto given = scene.geometry_with(Affine::scale(2, 2), unit, Affine::translate(1, 0));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->world, (Affine{2, 0, 2, 0, 2, 0}));
}

TEST_F(SceneGeometry, ApplyGeometriesPatchesOrRebuildsAndCommitsOnce) {
    const auto revision = scene.revision();
    const auto entries = scene.journal().entries().size();
    // Under a frame and at the top level: patched in place.
    const GeometryUpdate updates[] = {{Rect{0, 0, 30, 5}, Affine::translate(7, 8), 2},
                                      {unit, Affine::translate(-40, 3), 7}};
    ASSERT_TRUE(scene.apply_geometries(updates));
    EXPECT_EQ(scene.revision().value, revision.value + 1);
    EXPECT_EQ(scene.journal().entries().size(), entries + 1);
    EXPECT_EQ(scene.get(2)->rect, (Rect{17, 18, 47, 23}));
    EXPECT_EQ(scene.get(8)->rect, (Rect{-35, 8, -25, 18}));  // follows its frame
    expect_matches_full_build(scene);
    const auto& stored = scene.journal().entries().back();
    EXPECT_EQ(*stored.ids, (std::vector<NodeId>{2, 7}));

    // Under a group: the group re-fits, so the full path is taken.
    const GeometryUpdate in_group[] = {{unit, Affine::translate(-5, 0), 4}};
    ASSERT_TRUE(scene.apply_geometries(in_group));
    EXPECT_EQ(scene.node(3)->transform(), Affine::translate(45, 50));
    expect_matches_full_build(scene);

    // The stored geometry again changes nothing and commits nothing.
    const auto settled = scene.revision();
    const NodeId group_children[] = {4, 5};
    ASSERT_TRUE(scene.apply_geometries(*scene.geometry_state(group_children)));
    EXPECT_EQ(scene.revision(), settled);

    const Scene before = clone_scene(scene);
    const GeometryUpdate twice[] = {{unit, Affine::identity(), 2}, {unit, Affine::identity(), 2}};
    EXPECT_EQ(scene.apply_geometries(twice).error(), ErrorKind::DuplicateId);
    const GeometryUpdate unknown[] = {{unit, Affine::identity(), 2}, {unit, Affine::identity(), 404}};
    EXPECT_EQ(scene.apply_geometries(unknown).error(), ErrorKind::MissingId);
    const GeometryUpdate far[] = {{unit, Affine::translate(2e12, 0), 6}};
    EXPECT_EQ(scene.apply_geometries(far).error(), ErrorKind::CoordinateRange);
    EXPECT_EQ(scene.revision(), before.revision());
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
}

TEST_F(SceneGeometry, RandomGeometryEditsMatchTheFullBuild) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({99})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        // Each seed from the same page, so that VORLIN_TEST_SEED replays it alone.
        auto built = Scene::from_nodes(page());
        ASSERT_TRUE(built);
        scene = std::move(*built);
        std::mt19937 random(seed.value);
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        const NodeId id = 1 + random() % 8;
        const Node& nd = *scene.find(id);
        const double w = 1 + double(random() % 40), h = 1 + double(random() % 40);
        const Affine t = random() % 3 == 0 ? Affine{0.5, -0.5, double(random() % 90), 0.5, 0.5, double(random() % 90)}
                                           : Affine::translate(double(random() % 90) - 45, double(random() % 90) - 45);
        const GeometryUpdate update{Rect{0, 0, w, h}, t, nd.id()};
        ASSERT_TRUE(scene.apply_geometries(std::span<const GeometryUpdate>(&update, 1)));
        expect_matches_full_build(scene);
    }
    }
}

TEST_F(SceneGeometry, PublishGeometryInPlace) {
    const auto revision = scene.revision();
    const auto stamp = scene.change_stamp();
    const auto generation = scene.generation();
    const auto entries = scene.journal().entries().size();
    const SceneSnapshot reader = scene.snapshot();
    const Node before = *scene.node(8);
    ASSERT_TRUE(scene.publish_geometry(8, LocalGeometry{Rect{0, 0, 20, 20}, Affine::translate(1, 1)}));
    EXPECT_EQ(scene.get(8)->rect, (Rect{502, 2, 542, 42}));
    expect_matches_full_build(scene);
    // One change like any other: readers keyed on the revision, the stamp or the moves see it.
    EXPECT_EQ(scene.revision().value, revision.value + 1);
    EXPECT_NE(scene.change_stamp(), stamp);
    EXPECT_GT(scene.generation(), generation);
    EXPECT_EQ(scene.journal().entries().size(), entries + 1);
    EXPECT_EQ(scene.changed_since(stamp), (std::vector<NodeId>{8}));
    EXPECT_FALSE(scene.certifies_moves_since(stamp, {}));
    const auto delta = scene.changes_since(reader);
    ASSERT_TRUE(delta) << delta.error().debug_string();
    EXPECT_EQ(delta->before, (std::vector<PlacedNode>{{before, 7}}));
    EXPECT_EQ(delta->after, (std::vector<PlacedNode>{{*scene.node(8), 7}}));
    // The same geometry again changes nothing.
    const auto published = scene.change_stamp();
    ASSERT_TRUE(scene.publish_geometry(8, LocalGeometry{Rect{0, 0, 20, 20}, Affine::translate(1, 1)}));
    EXPECT_EQ(scene.change_stamp(), published);
    EXPECT_EQ(scene.changed_since(published), std::vector<NodeId>{});
    // Reaching a group re-fit builds the list whole, and that is one change too.
    ASSERT_TRUE(scene.publish_geometry(5, LocalGeometry{unit, Affine::translate(-10, 0)}));
    EXPECT_EQ(scene.revision().value, revision.value + 2);
    expect_matches_full_build(scene);
    const auto refit = scene.changed_since(published);
    ASSERT_TRUE(refit);
    EXPECT_TRUE(std::ranges::includes(*refit, std::vector<NodeId>{3, 5}));
    EXPECT_TRUE(scene.changes_since(reader));
    EXPECT_EQ(scene.publish_geometry(404, LocalGeometry{unit, Affine::identity()}).error(), ErrorKind::MissingId);
}

TEST_F(SceneGeometry, TranslateRootsRecordsACertifiedMove) {
    const ChangeStamp stamp = scene.change_stamp();
    const Generation generation = scene.generation();
    const NodeId roots[] = {7, 1};
    ASSERT_TRUE(scene.translate_roots(roots, Point{3, -2}));
    expect_matches_full_build(scene);
    EXPECT_EQ(scene.get(4)->rect, (Rect{63, 58, 73, 68}));
    EXPECT_EQ(scene.get(8)->rect, (Rect{513, 8, 533, 28}));
    ASSERT_EQ(scene.moves().size(), 1u);
    const Move& move = scene.moves().back();
    EXPECT_EQ(move.stamp_before, stamp);
    EXPECT_EQ(move.stamp_after, scene.change_stamp());
    EXPECT_EQ(move.generation_before, generation);
    EXPECT_EQ(move.generation_after, scene.generation());
    EXPECT_EQ(*move.ids, (std::vector<NodeId>{1, 7}));
    EXPECT_TRUE(move.certifies);
    // The journal holds the move, so change capture sees it.
    const auto& entry = scene.journal().entries().back();
    ASSERT_TRUE(entry.delta && entry.delta->moves());
    EXPECT_EQ(*scene.changed_since(stamp), (std::vector<NodeId>{1, 7}));

    const NodeId again[] = {6};
    ASSERT_TRUE(scene.move_by(6, Point{1, 1}));
    ASSERT_TRUE(scene.translate_roots(again, Point{1, 1}));
    const std::vector<MovedBy> expected{{1, 3, -2}, {6, 2, 2}, {7, 3, -2}};
    EXPECT_EQ(*scene.moves_since(stamp), expected);
    EXPECT_TRUE(scene.certifies_moves_since(stamp, expected));
    EXPECT_FALSE(scene.certifies_moves_since(stamp, std::vector<MovedBy>{{1, 3, -2}}));
    EXPECT_TRUE(scene.certifies_moves_since(scene.change_stamp(), {}));
    EXPECT_EQ(*scene.moves_since(scene.change_stamp()), std::vector<MovedBy>{});
    EXPECT_FALSE(scene.moves_since(ChangeStamp{1}));

    // A structural change empties the move records.
    ASSERT_TRUE(scene.remove_many(std::vector<NodeId>{6}));
    EXPECT_TRUE(scene.moves().empty());
    EXPECT_FALSE(scene.moves_since(stamp));
    EXPECT_FALSE(scene.certifies_moves_since(stamp, expected));
}

TEST_F(SceneGeometry, TranslateRootsEdgeCases) {
    const auto revision = scene.revision();
    const NodeId roots[] = {6};
    ASSERT_TRUE(scene.translate_roots(roots, Point{0, 0}));
    EXPECT_EQ(scene.revision(), revision);  // nothing moved
    const NodeId unknown[] = {6, 404};
    EXPECT_EQ(scene.translate_roots(unknown, Point{1, 0}).error(), ErrorKind::MissingId);
    EXPECT_EQ(scene.translate_roots(roots, Point{std::nan(""), 0}).error(), ErrorKind::NonFinite);
    EXPECT_EQ(scene.translate_roots(roots, Point{2e12, 0}).error(), ErrorKind::CoordinateRange);
    EXPECT_EQ(scene.revision(), revision);
    // Under a group the group moves as well: a full change, no move record.
    const NodeId in_group[] = {4};
    ASSERT_TRUE(scene.translate_roots(in_group, Point{-5, 0}));
    EXPECT_TRUE(scene.moves().empty());
    EXPECT_EQ(scene.revision().value, revision.value + 1);
    expect_matches_full_build(scene);
    // A translated group keeps its fitted form and moves in place.
    const NodeId group[] = {3};
    ASSERT_TRUE(scene.translate_roots(group, Point{1, 1}));
    EXPECT_EQ(scene.moves().size(), 1u);
    expect_matches_full_build(scene);
}

TEST_F(SceneGeometry, ClosureStateNodesAndChanges) {
    const NodeId of_leaf[] = {4};
    auto closure = scene.geometry_closure(of_leaf);
    ASSERT_TRUE(closure);
    std::vector<NodeId> ids;
    for (const auto& g : *closure) ids.push_back(g.id);
    EXPECT_EQ(ids, (std::vector<NodeId>{3, 4, 5}));  // its group re-fits and shifts its siblings
    const NodeId of_frame[] = {7};
    ids.clear();
    const auto frame_closure = scene.geometry_closure(of_frame);
    for (const auto& g : *frame_closure) ids.push_back(g.id);
    EXPECT_EQ(ids, (std::vector<NodeId>{7, 8}));
    const NodeId unknown[] = {404};
    EXPECT_EQ(scene.geometry_closure(unknown).error(), ErrorKind::MissingId);

    const NodeId listed[] = {8, 2};
    const auto state = *scene.geometry_state(listed);
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[0], (GeometryUpdate{unit, Affine::translate(5, 5), 8}));
    EXPECT_EQ(scene.geometry_state(unknown).error(), ErrorKind::MissingId);

    const GeometryUpdate moved[] = {{unit, Affine::translate(9, 9), 8}};
    const auto nodes = *scene.geometry_nodes(moved);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].transform(), Affine::translate(9, 9));
    EXPECT_EQ(nodes[0].color(), scene.node(8)->color());

    ASSERT_TRUE(scene.apply_geometries(moved));
    const auto delta = *scene.geometry_changes_since(state);
    ASSERT_EQ(delta.before.size(), 1u);  // node 2 did not change
    EXPECT_EQ(delta.before[0].node.transform(), Affine::translate(5, 5));
    EXPECT_EQ(delta.after[0].node.transform(), Affine::translate(9, 9));
    EXPECT_EQ(delta.after[0].index, *scene.position_of(8));
}

TEST_F(SceneGeometry, SnapshotWithGeometrySeesTheGesturesStart) {
    const GeometryUpdate start[] = {{unit, Affine::translate(5, 5), 8}};
    auto snapshot = scene.snapshot_with_geometry(start);
    ASSERT_TRUE(snapshot);
    // A drag publishes in place, then a commit lands elsewhere.
    ASSERT_TRUE(scene.publish_geometry(8, LocalGeometry{unit, Affine::translate(30, 30)}));
    ASSERT_TRUE(scene.set_node(make_node(6, std::nullopt, NodeKind::Rectangle, unit, {}, {}, 0x12345678u)));
    const NodeId extra[] = {2};
    const auto delta = *scene.changes_since_including(*snapshot, extra);
    ASSERT_EQ(delta.before.size(), 3u);
    EXPECT_EQ(delta.before[0].node.id(), 2u);
    EXPECT_EQ(delta.before[1].node.id(), 6u);
    EXPECT_EQ(delta.before[2].node.transform(), Affine::translate(5, 5));
    EXPECT_EQ(delta.after[2].node.transform(), Affine::translate(30, 30));

    const GeometryUpdate twice[] = {start[0], start[0]};
    EXPECT_EQ(scene.snapshot_with_geometry(twice).error(), ErrorKind::DuplicateId);
    const GeometryUpdate unknown[] = {{unit, Affine::identity(), 404}};
    EXPECT_EQ(scene.snapshot_with_geometry(unknown).error(), ErrorKind::MissingId);
}

TEST_F(SceneGeometry, ApplyHistoryBothWays) {
    const Scene original = clone_scene(scene);
    const SceneSnapshot snapshot = scene.snapshot();
    ASSERT_TRUE(scene.remove_many(std::vector<NodeId>{3}));
    ASSERT_TRUE(scene.insert_node(NodeSpec{0, OptionalNodeId{1}, NodeKind::Ellipse, unit, Affine::identity(), 0, {}}));
    const Scene edited = clone_scene(scene);
    const SceneDelta delta = *scene.changes_since(snapshot);

    EXPECT_EQ(scene.apply_history(delta, SceneRevision{0}, HistoryDirection::Backwards).error(), ErrorKind::StaleRevision);
    ASSERT_TRUE(scene.apply_history(delta, scene.revision(), HistoryDirection::Backwards));
    auto back = Scene::from_nodes(original.nodes());
    EXPECT_EQ(std::vector<Node>(scene.nodes().begin(), scene.nodes().end()),
              std::vector<Node>(original.nodes().begin(), original.nodes().end()));
    ASSERT_TRUE(scene.apply_history(delta, scene.revision(), HistoryDirection::Forwards));
    EXPECT_EQ(std::vector<Node>(scene.nodes().begin(), scene.nodes().end()),
              std::vector<Node>(edited.nodes().begin(), edited.nodes().end()));

    // Reverting into the state without a commit.
    const auto revision = scene.revision();
    ASSERT_TRUE(scene.apply_history_with(delta));
    EXPECT_EQ(scene.revision(), revision);
    EXPECT_EQ(scene.node_count(), original.node_count());
    bool called = false;
    ASSERT_TRUE(scene.apply_history_with(SceneDelta{}, [&](std::vector<Node>& list) -> Result<void> {
        called = true;
        list.pop_back();
        return {};
    }));
    EXPECT_TRUE(called);
    EXPECT_EQ(scene.node_count(), original.node_count() - 1);
}

TEST_F(SceneGeometry, RefreshRebuildAndPatchChecked) {
    const std::vector<PlacedNode> records{{*scene.node(8), 0}, {*scene.node(2), 0}};
    const auto fresh = *scene.refresh_history(records);
    EXPECT_EQ(fresh[0].index, *scene.position_of(8));
    EXPECT_EQ(fresh[1].index, 1u);
    const std::vector<PlacedNode> gone{{make_node(404, std::nullopt, NodeKind::Rectangle, unit), 0}};
    EXPECT_EQ(scene.refresh_history(gone).error(), ErrorKind::MissingId);

    // A patch of a frame child applies; one under a group asks for a rebuild.
    Scene state = clone_scene(scene);
    const auto frame_child = *scene.geometry_nodes(std::vector<GeometryUpdate>{{unit, Affine::translate(1, 2), 2}});
    EXPECT_EQ(*Scene::patch_checked(state, frame_child), true);
    expect_matches_full_build(state);
    const auto group_child = *scene.geometry_nodes(std::vector<GeometryUpdate>{{unit, Affine::translate(1, 2), 4}});
    Scene untouched = clone_scene(scene);
    EXPECT_EQ(*Scene::patch_checked(untouched, group_child), false);
    EXPECT_EQ(table_difference(untouched, scene), std::nullopt);

    auto rebuilt = scene.rebuilt_with(group_child);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->node(3)->transform(), Affine::translate(51, 50));
    EXPECT_EQ(scene.rebuilt_with(std::vector<Node>{gone[0].node}).error(), ErrorKind::MissingId);

    const auto revision = scene.revision();
    const auto stamp = scene.change_stamp();
    ASSERT_TRUE(scene.rebuild(rebuilt->nodes()));
    EXPECT_EQ(scene.revision(), revision);
    EXPECT_EQ(scene.change_stamp(), stamp);
    EXPECT_EQ(table_difference(scene, *rebuilt), std::nullopt);
    auto list = std::vector<Node>(scene.nodes().begin(), scene.nodes().end());
    list.push_back(list[1]);
    EXPECT_EQ(scene.rebuild(list).error(), ErrorKind::DuplicateId);
    EXPECT_EQ(table_difference(scene, *rebuilt), std::nullopt);
}

}  // namespace
}  // namespace vorlin_scene::scene
