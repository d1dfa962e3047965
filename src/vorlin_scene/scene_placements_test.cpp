// Moved placements: the moved ranges from the move records, budgeted steps (outsets scanned
// first, then the moved positions), giving up whenever the plan would change shape, and a Ready
// preparation spliced into the kept plan equal to a whole plan, item by item.
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_placements.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::make_node;
using vorlin_foundation::ErrorKind;

node::NodeProperties stroked(float weight = 2.0f) {
    node::NodeProperties p;
    p.style.stroke = style::Stroke{0xFF000000u, weight, style::StrokeAlign::Outside};
    return p;
}

std::vector<DrawItem> whole_plan(const Scene& scene, const Camera& camera) {
    PlanScratch scratch;
    std::vector<DrawItem> out;
    if (!scene.plan_reusing(camera, scratch, out, nullptr)) vorlin_foundation::fatal("a whole plan");
    return out;
}

// The kept plan with every range's stretch replaced by the preparation's items.
std::vector<DrawItem> spliced(const std::vector<DrawItem>& kept, const PlacementPreparation& prep) {
    std::vector<DrawItem> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < prep.ranges().size(); ++i) {
        const MovedRange& r = prep.ranges()[i];
        out.insert(out.end(), kept.begin() + static_cast<std::ptrdiff_t>(from),
                   kept.begin() + static_cast<std::ptrdiff_t>(r.kept_start));
        out.insert(out.end(), prep.replacements()[i].begin(), prep.replacements()[i].end());
        from = r.kept_end;
    }
    out.insert(out.end(), kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end());
    return out;
}

PlacementProgress run_to_end(PlacementPreparation& prep, const Scene& scene, std::span<const DrawItem> kept,
                             std::size_t budget) {
    for (;;) {
        auto progress = prep.advance(scene, kept, budget);
        if (!progress) vorlin_foundation::fatal("an advance: " + progress.error().debug_string());
        if (*progress != PlacementProgress::Pending) return *progress;
    }
}

// 1,000 stroked rectangles in a row, then frame 2000 { frame 2001 { 30 ellipses } }, all in
// view of a camera over (0, 0)-(12000, 1000).
Scene styled_page() {
    std::vector<Node> nodes;
    for (NodeId id = 1; id <= 1000; ++id)
        nodes.push_back(make_node(id, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 8, 8},
                                  Affine::translate(double(id) * 10.0, 10), stroked()));
    nodes.push_back(make_node(2000, std::nullopt, NodeKind::Frame, Rect{0, 0, 400, 100}, Affine::translate(100, 300)));
    nodes.push_back(make_node(2001, 2000, NodeKind::Frame, Rect{0, 0, 300, 50}, Affine::translate(10, 10)));
    for (NodeId id = 2002; id < 2032; ++id)
        nodes.push_back(make_node(id, 2001, NodeKind::Ellipse, Rect{0, 0, 8, 8}, Affine::translate(double(id - 2002) * 9, 0)));
    return *Scene::from_nodes(nodes);
}

Camera page_camera() { return *Camera::create(6000, 500, 0.1, 1200, 100); }

TEST(MovedPlacements, OutsetsAreScannedInBudgetedStepsBeforeTheMovedPositions) {
    Scene scene = styled_page();
    const Camera camera = page_camera();
    const Generation kept_generation = scene.generation();
    const std::vector<DrawItem> kept = whole_plan(scene, camera);
    ASSERT_TRUE(scene.move_by(2001, {5, 5}));
    auto prepared = scene.prepare_moved_placements(camera, kept_generation, kept);
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(*prepared);
    PlacementPreparation& prep = **prepared;
    ASSERT_EQ(prep.ranges().size(), 1u);
    const MovedRange range = prep.ranges().front();
    EXPECT_EQ(range.end - range.start, 31u);
    EXPECT_EQ(range.kept_end - range.kept_start, 31u);
    EXPECT_EQ(kept[range.kept_start].id, 2001u);

    EXPECT_EQ(prep.advance(scene, kept, 0), PlacementProgress::Pending);  // nothing done
    EXPECT_EQ(prep.scanned(), 0u);
    for (int call = 1; call <= 15; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(prep.advance(scene, kept, 64), PlacementProgress::Pending);
        EXPECT_EQ(prep.scanned(), std::size_t(64 * call));
        EXPECT_FALSE(prep.culling());
        EXPECT_EQ(prep.position(), range.start);
    }
    // The 16th call scans the last 40 and walks 24 positions.
    EXPECT_EQ(prep.advance(scene, kept, 64), PlacementProgress::Pending);
    EXPECT_EQ(prep.scanned(), 1000u);
    EXPECT_TRUE(prep.culling());
    EXPECT_EQ(prep.position(), range.start + 24);
    EXPECT_EQ(prep.replacements().front().size(), 24u);
    EXPECT_EQ(prep.advance(scene, kept, 64), PlacementProgress::Ready);
    EXPECT_EQ(prep.advance(scene, kept, 64), PlacementProgress::Ready);  // unchanged once reached
    EXPECT_EQ(spliced(kept, prep), whole_plan(scene, camera));
}

TEST(MovedPlacements, NothingMovedIsReadyAtOnce) {
    const Scene scene = styled_page();
    const std::vector<DrawItem> kept = whole_plan(scene, page_camera());
    auto prepared = scene.prepare_moved_placements(page_camera(), scene.generation(), kept);
    ASSERT_TRUE(prepared && *prepared);
    EXPECT_EQ((*prepared)->progress(), PlacementProgress::Ready);
    EXPECT_TRUE((*prepared)->ranges().empty());
}

TEST(MovedPlacements, RangesMergeWhenNestedOrAdjacent) {
    Scene scene = styled_page();
    const Generation kept_generation = scene.generation();
    const std::vector<DrawItem> kept = whole_plan(scene, page_camera());
    // Two moves: an ellipse inside group 2001, then 2001 itself; and adjacent rectangles 5 and 6,
    // and 9 apart from them.
    ASSERT_TRUE(scene.move_by(2010, {1, 0}));
    ASSERT_TRUE(scene.translate_roots(std::vector<NodeId>{2001, 5, 6, 9}, {0, 1}));
    auto prepared = scene.prepare_moved_placements(page_camera(), kept_generation, kept);
    ASSERT_TRUE(prepared && *prepared);
    const auto at = [&](NodeId id) { return *scene.position_of(id); };
    EXPECT_EQ(std::vector<MovedRange>((*prepared)->ranges().begin(), (*prepared)->ranges().end()),
              (std::vector<MovedRange>{{at(5), at(6) + 1, 4, 6}, {at(9), at(9) + 1, 8, 9},
                                       {at(2001), at(2031) + 1, 1001, 1032}}));
    EXPECT_EQ(run_to_end(**prepared, scene, kept, 7), PlacementProgress::Ready);
    EXPECT_EQ(spliced(kept, **prepared), whole_plan(scene, page_camera()));
}

TEST(MovedPlacements, AChangeOfShapeGivesUpOrPlansWhole) {
    const Camera camera = page_camera();
    struct Case {
        const char* name;
        std::function<void(Scene&)> edit;
        std::optional<PlacementProgress> progress;  // none: nothing is prepared
    };
    const std::vector<Case> cases = {
        {"a node dragged out of view", [](Scene& s) { ASSERT_TRUE(s.move_by(2005, {0, 5000})); },
         PlacementProgress::Abandoned},
        {"a node dragged into view", [](Scene& s) { ASSERT_TRUE(s.move_by(3000, {0, -5000})); },
         PlacementProgress::Abandoned},
        {"a structural edit after a move",
         [](Scene& s) {
             ASSERT_TRUE(s.move_by(2005, {1, 0}));
             ASSERT_TRUE(s.remove_many(std::vector<NodeId>{7}));
         },
         std::nullopt},
        {"a structural edit alone", [](Scene& s) { ASSERT_TRUE(s.remove_many(std::vector<NodeId>{7})); },
         std::nullopt},
        {"a geometry edit that is not a move",
         [](Scene& s) { ASSERT_TRUE(s.set_geometry(7, LocalGeometry{Rect{0, 0, 9, 9}, Affine::translate(70, 10)})); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene base = styled_page();
        std::vector<Node> nodes(base.nodes().begin(), base.nodes().end());
        nodes.push_back(make_node(3000, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 8, 8}, Affine::translate(50, 5100)));
        Scene scene = *Scene::from_nodes(nodes);
        const Generation kept_generation = scene.generation();
        const std::vector<DrawItem> kept = whole_plan(scene, camera);
        c.edit(scene);
        auto prepared = scene.prepare_moved_placements(camera, kept_generation, kept);
        ASSERT_TRUE(prepared);
        if (!c.progress) {
            EXPECT_FALSE(*prepared);
            continue;
        }
        ASSERT_TRUE(*prepared);
        EXPECT_EQ(run_to_end(**prepared, scene, kept, 64), *c.progress);
    }

    // A preparation outlived by an edit, or handed another kept plan, gives up.
    Scene scene = styled_page();
    const Generation kept_generation = scene.generation();
    std::vector<DrawItem> kept = whole_plan(scene, camera);
    ASSERT_TRUE(scene.move_by(2005, {1, 0}));
    auto prepared = *scene.prepare_moved_placements(camera, kept_generation, kept);
    PlacementPreparation other_plan = *prepared;
    std::vector<DrawItem> shorter(kept.begin(), kept.end() - 1);
    EXPECT_EQ(other_plan.advance(scene, shorter, 64), PlacementProgress::Abandoned);
    ASSERT_TRUE(scene.move_by(2005, {1, 0}));
    EXPECT_EQ(prepared->advance(scene, kept, 64), PlacementProgress::Abandoned);
}

TEST(MovedPlacements, AShadowReachingIntoViewKeepsItsNodeDrawn) {
    node::NodeProperties shadowed;
    shadowed.style.effects.drop_shadow = style::DropShadow{{0, 0}, 40, 0, {0, 0, 0, 0xFF}};
    // The view is (0, 0)-(100, 100); the shadowed node lies right of it, its shadow reaching in.
    Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(10, 10)),
        make_node(2, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(110, 50), shadowed)});
    const Camera camera = *Camera::create(50, 50, 1, 100, 100);
    const Generation kept_generation = scene.generation();
    const std::vector<DrawItem> kept = whole_plan(scene, camera);
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_TRUE(scene.move_by(2, {5, 0}));
    auto prepared = scene.prepare_moved_placements(camera, kept_generation, kept);
    ASSERT_TRUE(prepared && *prepared);
    EXPECT_EQ(run_to_end(**prepared, scene, kept, 1), PlacementProgress::Ready);
    EXPECT_EQ(spliced(kept, **prepared), whole_plan(scene, camera));
}

// A random page: frames (some clipping, some rotated) and groups nesting rectangles and
// ellipses, some stroked or shadowed, some hidden.
std::vector<Node> random_page(std::mt19937_64& rng, std::size_t count) {
    const auto below = [&](std::size_t n) { return std::size_t(rng() % n); };
    std::vector<Node> nodes;
    std::vector<NodeId> containers;
    NodeId next = 1;
    while (nodes.size() < count) {
        std::optional<NodeId> parent;
        if (!containers.empty() && below(5) != 0) parent = containers[below(containers.size())];
        const NodeId id = next++;
        node::NodeProperties props;
        if (below(6) == 0) props = stroked(float(1 + below(4)));
        if (below(10) == 0) props.style.effects.drop_shadow = style::DropShadow{};
        if (below(25) == 0) props.hidden = true;
        Affine at = Affine::translate(double(below(parent ? 200 : 3000)), double(below(parent ? 200 : 3000)));
        const std::size_t pick = below(10);
        NodeKind kind = NodeKind::Rectangle;
        if (pick == 0) kind = NodeKind::Frame;
        else if (pick == 1) kind = NodeKind::Group;
        else if (pick == 2) kind = NodeKind::Ellipse;
        if (kind == NodeKind::Frame) {
            props.clip_children = below(2) == 0;
            if (below(4) == 0) at = at * Affine::rotate(0.3);
        }
        const double side = kind == NodeKind::Frame ? 250.0 : double(5 + below(40));
        nodes.push_back(make_node(id, parent, kind, Rect{0, 0, side, side}, at, props));
        if (kind.can_have_children()) containers.push_back(id);
    }
    return nodes;
}

TEST(MovedPlacements, AReadySpliceEqualsAWholePlanForRandomMoves) {
    std::size_t ready = 0;
    std::size_t runs = 0;
    for (const auto seed : vorlin_foundation::test_seed::seeds({11, 12, 13, 14})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        Scene scene = *Scene::from_nodes(random_page(rng, 1500));
        const Camera camera = *Camera::create(1500, 1500, 0.4, 1000, 800);
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE(round);
            const Generation kept_generation = scene.generation();
            const std::vector<DrawItem> kept = whole_plan(scene, camera);
            const int moves = 1 + int(rng() % 3);
            for (int m = 0; m < moves; ++m) {
                // Mostly nodes outside groups: moving a group's child re-fits the group, a
                // structural change that leaves nothing to prepare.
                std::vector<NodeId> roots;
                for (std::size_t k = 1 + rng() % 3; k > 0; --k) {
                    NodeId id = scene.nodes()[rng() % scene.node_count()].id();
                    for (int tries = 0; tries < 20; ++tries) {
                        const auto parent = scene.find(id)->parent();
                        if (!parent || scene.find(*parent)->kind() != NodeKind::Group) break;
                        id = scene.nodes()[rng() % scene.node_count()].id();
                    }
                    roots.push_back(id);
                }
                const Point delta{double(int(rng() % 41) - 20), double(int(rng() % 41) - 20)};
                ASSERT_TRUE(scene.translate_roots(roots, delta));
            }
            auto prepared = scene.prepare_moved_placements(camera, kept_generation, kept);
            ASSERT_TRUE(prepared);
            if (!*prepared) continue;  // a group re-fit made it a structural change
            ++runs;
            const auto progress = run_to_end(**prepared, scene, kept, 1 + rng() % 200);
            if (progress != PlacementProgress::Ready) continue;
            ++ready;
            const auto whole = whole_plan(scene, camera);
            const auto joined = spliced(kept, **prepared);
            ASSERT_EQ(joined.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ(joined[i], whole[i]) << "item " << i << ": " << joined[i].debug_string() << " vs "
                                               << whole[i].debug_string();
        }
    }
    // Most runs must actually reach Ready, or the comparison above proves little.
    EXPECT_GT(ready * 2, runs);
}

}  // namespace
}  // namespace vorlin_scene::scene
