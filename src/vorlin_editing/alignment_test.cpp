// Alignment snapshots: which layers give lines, rounding to whole units, the one-axis query with
// its matching rules, overlays of re-measured and excluded nodes, and guide plans.
#include "vorlin_editing/alignment.hpp"

#include <gtest/gtest.h>

#include <set>

#include "vorlin_editing/editor.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_editing::alignment {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;
using vorlin_snapping::scalar::Anchor;
using vorlin_snapping::scalar::AnchorClass;
using vorlin_snapping::scalar::ScalarAnswer;
using vorlin_snapping::scalar::ScalarQuery;

constexpr std::optional<NodeId> top = std::nullopt;
const Rect everywhere{-1e6, -1e6, 1e6, 1e6};

// The node ids whose lines a snapshot holds (blocks numbered by node index).
std::set<NodeId> measured(const Scene& scene, const AlignmentSnapshot& snapshot) {
    std::set<NodeId> ids;
    for (const auto list : {snapshot.base()->horizontal(), snapshot.base()->vertical()})
        for (const AxisLine& line : list) ids.insert(scene.nodes()[line.guide_id / guides_per_node].id());
    return ids;
}

TEST(AlignmentSnapshot, WhichLayersGiveLines) {
    // Group 1 { 2, 3 }; frame 10 { 11 }; hidden frame 20 { 21 }; frame 30 { group 31 { 32 } }.
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Group, Rect{}),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(3, 1, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
        make_node(10, top, NodeKind::Frame, Rect{0, 100, 100, 200}),
        make_node(11, 10, NodeKind::Rectangle, Rect{10, 110, 20, 120}),
        make_node(20, top, NodeKind::Frame, Rect{200, 0, 300, 100}, Affine::identity(),
                  vorlin_scene::scene::testing::hidden()),
        make_node(21, 20, NodeKind::Rectangle, Rect{210, 10, 220, 20}),
        make_node(30, top, NodeKind::Frame, Rect{400, 0, 500, 100}),
        make_node(31, 30, NodeKind::Group, Rect{}),
        make_node(32, 31, NodeKind::Rectangle, Rect{410, 10, 420, 20}),
    });
    struct Case {
        const char* name;
        SnapshotRequest request;
        std::set<NodeId> ids;
    };
    const Case cases[] = {
        {"the page: groups opened, frames not", {}, {2, 3, 10, 30}},
        {"a frame as scope", {10, {}, false, false}, {10, 11}},
        {"a hidden frame as scope", {20, {}, false, false}, {}},
        {"an excluded child", {30, {31}, false, false}, {30}},
        {"an excluded group", {std::nullopt, {1}, false, false}, {10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto snapshot = AlignmentSnapshot::build(scene, c.request, true);
        ASSERT_TRUE(snapshot) << snapshot.error().debug_string();
        EXPECT_EQ(measured(scene, *snapshot), c.ids);
    }
    EXPECT_EQ(AlignmentSnapshot::build(scene, {99, {}, false, false}, true).error().kind(), ErrorKind::MissingId);
    // Edges only: four lines a node.
    EXPECT_EQ(AlignmentSnapshot::build(scene, {10, {}, false, true}, true)->base()->size(), 8u);
}

TEST(AlignmentSnapshot, WholeUnitsRoundHalfAwayFromZero) {
    const Scene scene = *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{10.5, 0, 20, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{-10.5, 50, -5, 60}),
    });
    const auto snapshot = AlignmentSnapshot::build(scene, {std::nullopt, {}, true, false}, true);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->base()->line(0)->coordinate, 11.0);
    EXPECT_EQ(snapshot->base()->line(6)->coordinate, -11.0);
}

// Vertical lines at the given x, each spanning y 0 .. 100, blocks 0, 6, 12, ...
std::shared_ptr<const AxisIndex> vertical_lines(std::vector<std::pair<double, std::uint32_t>> lines) {
    std::vector<AxisLine> vertical;
    GuideId id = 0;
    for (const auto& [x, kind] : lines) {
        vertical.push_back(AxisLine{id, x, 0.0, 100.0, kind, false});
        id += guides_per_node;
    }
    return std::make_shared<const AxisIndex>(*AxisIndex::from_sorted({}, std::move(vertical)));
}

TEST(AlignmentSnapshot, OneAxisQueries) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::uint32_t>> lines;
        std::vector<Anchor> anchors;
        Point direction;
        double threshold;
        std::vector<GuideId> guides;
        double offset;
    };
    const Case cases[] = {
        {"the nearer line below wins", {{97, 0}, {103.5, 0}}, {{{100, 50}, AnchorClass::Start}}, {1, 0}, 5,
         {0}, -3},
        {"equal distances: the lower line", {{97, 0}, {103, 0}}, {{{100, 50}, AnchorClass::Start}}, {-1, 0}, 5,
         {0}, -3},
        {"a centre anchor only meets centre lines", {{99, 0}, {102, centre_line_kind}},
         {{{100, 50}, AnchorClass::Centre}}, {1, 0}, 5, {6}, 2},
        {"a side anchor never meets a centre line", {{102, centre_line_kind}}, {{{100, 50}, AnchorClass::End}},
         {1, 0}, 5, {}, 0},
        {"two anchors with one offset answer together", {{97, 0}, {117, 0}},
         {{{100, 50}, AnchorClass::Start}, {{120, 50}, AnchorClass::End}}, {1, 0}, 5, {0, 6}, -3},
        {"threshold 0", {{99, 0}}, {{{100, 50}, AnchorClass::Start}}, {1, 0}, 0, {}, 0},
        {"a slanted direction", {{99, 0}}, {{{100, 50}, AnchorClass::Start}}, {1, 1}, 5, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AlignmentSnapshot snapshot(vertical_lines(c.lines), std::nullopt);
        const ScalarAnswer answer = snapshot.query_scalar(ScalarQuery{c.anchors, c.direction, c.threshold, everywhere});
        EXPECT_EQ(answer.guide_ids, c.guides);
        if (!c.guides.empty()) EXPECT_DOUBLE_EQ(answer.offset, c.offset);
    }
}

TEST(AlignmentSnapshot, CentresOfMeasuredLayersMeetCentreAnchors) {
    const Scene scene =
        *Scene::from_nodes(std::vector<Node>{make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10})});
    const auto snapshot = AlignmentSnapshot::build(scene, {}, true);
    ASSERT_TRUE(snapshot);
    const ScalarAnswer answer =
        snapshot->query_scalar(ScalarQuery{{{{4, 50}, AnchorClass::Centre}}, {1, 0}, 3, everywhere});
    EXPECT_EQ(answer.guide_ids, std::vector<GuideId>{4});
    EXPECT_DOUBLE_EQ(answer.offset, 1.0);
}

TEST(AlignmentSnapshot, OverlaysReplaceAndExcludeNodes) {
    // Node 0's base line at 97 is stale: the overlay holds it at 90. Node 1 (103) is excluded.
    const auto base = vertical_lines({{97, 0}, {103, 0}, {110, 0}});
    const auto overlay = vertical_lines({{90, 0}});
    const AlignmentSnapshot snapshot(base, AlignmentSnapshot::Overlay{
                                               std::make_shared<const std::vector<bool>>(std::vector<bool>{false, true}),
                                               overlay, std::make_shared<const std::vector<bool>>(std::vector<bool>{true})});
    const auto ask = [&](double x) {
        return snapshot.query_scalar(ScalarQuery{{{{x, 50}, AnchorClass::Start}}, {1, 0}, 5, everywhere});
    };
    EXPECT_EQ(ask(100).guide_ids, std::vector<GuideId>{});  // neither 97 (stale) nor 103 (excluded)
    EXPECT_EQ(ask(92).guide_ids, std::vector<GuideId>{0});
    EXPECT_DOUBLE_EQ(ask(92).offset, -2.0);
    EXPECT_EQ(ask(108).guide_ids, std::vector<GuideId>{12});

    // A replaced node's guide is drawn from the overlay.
    const auto plans = snapshot.guide_plan(GuideRequest{{0}, {-2, 0}, {{92, 150}}, 5, 5});
    ASSERT_TRUE(plans);
    ASSERT_EQ(plans->size(), 1u);
    EXPECT_EQ((*plans)[0].markers, (std::vector<Point>{{90, 0}, {90, 100}, {90, 150}}));
    EXPECT_EQ((*plans)[0].from, (Point{90, 0}));
    EXPECT_EQ((*plans)[0].to, (Point{90, 150}));
}

TEST(AlignmentSnapshot, GuidePlans) {
    std::vector<AxisLine> horizontal{AxisLine{0, 40.0, -30.0, -30.0, 0, true}};
    const AlignmentSnapshot snapshot(std::make_shared<const AxisIndex>(*AxisIndex::from_sorted(horizontal, {})),
                                     std::nullopt);
    // A point line with no anchor near it: one marker, from = to.
    auto plans = snapshot.guide_plan(GuideRequest{{0}, {0, 0}, {{50, 60}}, 5, 5});
    ASSERT_TRUE(plans);
    EXPECT_EQ((*plans)[0].markers, (std::vector<Point>{{30, 40}}));
    EXPECT_EQ((*plans)[0].from, (*plans)[0].to);
    EXPECT_EQ(snapshot.guide_plan(GuideRequest{{7}, {0, 0}, {}, 5, 5}).error().kind(), ErrorKind::MissingId);
}

TEST(PrepareAlignment, MeasuresThePageOnlyWhenAlignmentIsOn) {
    const Scene scene =
        *Scene::from_nodes(std::vector<Node>{make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10})});
    editor::Editor off;
    ASSERT_TRUE(off.prepare_alignment(scene));
    EXPECT_EQ(off.retained_alignment(), nullptr);

    editor::EditPolicy policy;
    policy.alignment = AlignmentSettings{5.0, true, false, false};
    editor::Editor on(policy);
    ASSERT_TRUE(on.prepare_alignment(scene));
    ASSERT_NE(on.retained_alignment(), nullptr);
    EXPECT_EQ(on.retained_alignment()->base->size(), 6u);
    EXPECT_EQ(on.retained_alignment()->change_stamp, scene.change_stamp().value);
    EXPECT_TRUE(on.retained_alignment()->whole_units);
}

}  // namespace
}  // namespace vorlin_editing::alignment
