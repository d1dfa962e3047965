// The scene splice: what it declines or refuses (leaving the scene untouched), and what an applied
// splice does to child lists, masks, flags, group geometry, statuses, the index, the content boxes,
// the stamps and the journal. Both self-checks are on in this binary, so every applied splice is
// also compared table by table with a full build of the same list.
#include <gtest/gtest.h>

#include <cstring>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {

// Reaches the revision, which no edit can bring to its limit in a test.
struct SceneAccess {
    static void set_revision(Scene& scene, std::uint64_t value) { scene.revision_ = SceneRevision{value}; }
};

namespace {

using testing::make_node;
using testing::table_difference;
using vorlin_foundation::ErrorKind;

std::optional<std::string> retain_value;  // VORLIN_RETAIN_INDEX_LEAVES, read at every splice

std::optional<std::string> switches(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK") return "";
    if (name == "VORLIN_RETAIN_INDEX_LEAVES") return retain_value;
    return std::nullopt;
}

[[maybe_unused]] const bool switches_set = [] {
    vorlin_foundation::env::set_lookup(&switches);
    return true;
}();

constexpr Rect unit{0, 0, 10, 10};

// 1 frame { 2 rect, 3 group at (50,50) { 4 rect, 5 ellipse at (20,0) }, 6 rect }, 7 rect,
// 8 group { 9 rect at (400,0) }: node k at position k - 1.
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

// Paints: 1 the empty record, 2 a fill, 3 a record only a text may carry.
SceneTables tables() {
    auto paints = std::make_shared<PaintTable>();
    paints->insert(1, PaintRecord{});
    PaintRecord filled;
    filled.fills.push_back(paints::Paint::solid(10, 20, 30));
    paints->insert(2, filled);
    PaintRecord continued;
    continued.continues = 1;
    paints->insert(3, continued);
    return {nullptr, nullptr, paints};
}

Scene built(const std::vector<Node>& nodes, bool single_precision = false) {
    auto scene = Scene::build(nodes, single_precision, nullptr, tables(), false);
    if (!scene) vorlin_foundation::fatal("test page refused: " + scene.error().debug_string());
    return std::move(*scene);
}

// A record that skipped validation: the given id on an otherwise valid node.
Node with_raw_id(Node node, NodeId id) {
    static_assert(sizeof(Node) == sizeof(NodeSpec));
    NodeSpec spec = node.spec();
    spec.id = id;
    std::memcpy(static_cast<void*>(&node), &spec, sizeof(Node));
    return node;
}

Node with_paint(Node node, PaintId paint) {
    NodeSpec spec = node.spec();
    spec.properties.paint = paint;
    return *Node::create(spec);
}

node::NodeProperties properties(bool hidden, bool locked) {
    node::NodeProperties p;
    p.hidden = hidden;
    p.locked = locked;
    return p;
}

// The scene exactly as it was: tables, revision, both stamps, journal.
void expect_untouched(const Scene& scene, const Scene& before) {
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    EXPECT_EQ(scene.revision(), before.revision());
    EXPECT_EQ(scene.generation(), before.generation());
    EXPECT_EQ(scene.change_stamp(), before.change_stamp());
    EXPECT_EQ(scene.journal().entries().size(), before.journal().entries().size());
}

// The scene one applied splice later: the revision up by 1, both stamps new, one more entry.
void expect_one_splice(const Scene& scene, const Scene& before) {
    EXPECT_EQ(scene.revision().value, before.revision().value + 1);
    EXPECT_NE(scene.generation(), before.generation());
    EXPECT_NE(scene.change_stamp(), before.change_stamp());
    EXPECT_NE(scene.generation().value, scene.change_stamp().value);
    ASSERT_EQ(scene.journal().entries().size(), before.journal().entries().size() + 1);
    EXPECT_EQ(scene.journal().entries().back().from, before.change_stamp());
    EXPECT_EQ(scene.journal().entries().back().to, scene.change_stamp());
}

TEST(SceneSplice, DeclinesAndErrorsLeaveTheSceneUntouched) {
    const Node rect = make_node(20, 1, NodeKind::Rectangle, unit);
    const Node top = make_node(20, std::nullopt, NodeKind::Rectangle, unit);
    std::vector<PlacedNode> too_many(2'000'001, PlacedNode{top, 0});
    for (std::size_t i = 0; i < too_many.size(); ++i) too_many[i].index = i;

    struct Case {
        const char* name;
        std::vector<std::size_t> removed;
        std::vector<PlacedNode> inserted;
        std::optional<ErrorKind> error;  // none: declined
        bool single_precision = false;
        bool revision_at_limit = false;
    };
    const std::vector<Case> cases = {
        {"a result of 2,000,001 nodes", {}, {}, std::nullopt},  // records put in below
        {"removed out of order", {3, 1}, {}, std::nullopt},
        {"removed past the end", {9}, {}, std::nullopt},
        {"inserted out of order", {}, {{rect, 5}, {make_node(21, 1, NodeKind::Rectangle, unit), 2}}, std::nullopt},
        {"inserted past the new end", {}, {{rect, 10}}, std::nullopt},
        {"text missing from the text table", {}, {{make_node(20, 1, NodeKind::Text(77), unit), 6}}, std::nullopt},
        {"path missing from the path table", {}, {{make_node(20, 1, NodeKind::Path(5), unit), 6}}, std::nullopt},
        {"paint missing from the paint table", {}, {{with_paint(rect, 9), 6}}, std::nullopt},
        {"paint record empty", {}, {{with_paint(rect, 1), 6}}, std::nullopt},
        {"paint record refused for the kind", {}, {{with_paint(rect, 3), 6}}, std::nullopt},
        {"two records with one id", {}, {{rect, 6}, {make_node(20, 1, NodeKind::Ellipse, unit), 7}}, std::nullopt},
        {"present id not taken out", {}, {{make_node(7, std::nullopt, NodeKind::Rectangle, unit), 9}}, std::nullopt},
        {"parent placed after its child",
         {},
         {{make_node(21, 22, NodeKind::Rectangle, unit), 9}, {make_node(22, std::nullopt, NodeKind::Frame, unit), 10}},
         std::nullopt},
        {"parent missing", {}, {{make_node(20, 99, NodeKind::Rectangle, unit), 9}}, std::nullopt},
        {"parent a rectangle", {}, {{make_node(20, 2, NodeKind::Rectangle, unit), 2}}, std::nullopt},
        {"parent an ellipse", {}, {{make_node(20, 5, NodeKind::Rectangle, unit), 5}}, std::nullopt},
        {"children left behind", {2}, {}, std::nullopt},
        {"replaced leaf keeps children", {2}, {{make_node(3, 1, NodeKind::Rectangle, unit), 2}}, std::nullopt},
        {"group emptied", {3, 4}, {}, std::nullopt},
        {"last child of a group removed", {8}, {}, std::nullopt},
        {"single-precision scene", {}, {{rect, 6}}, std::nullopt, true},
        {"id 0", {}, {{with_raw_id(rect, 0), 6}}, ErrorKind::InvalidDocument},
        {"id 2^64 - 1", {}, {{with_raw_id(rect, ~NodeId{0}), 6}}, ErrorKind::InvalidDocument},
        {"corner beyond 1e12",
         {},
         {{make_node(20, std::nullopt, NodeKind::Rectangle, unit, Affine::translate(1e12 - 5, 0)), 9}},
         ErrorKind::CoordinateRange},
        {"world transform overflows",
         {},
         {{make_node(20, std::nullopt, NodeKind::Frame, unit, Affine{1e300, 0, 0, 0, 1e-300, 0}), 9},
          {make_node(21, 20, NodeKind::Rectangle, unit, Affine{1e300, 0, 0, 0, 1e-300, 0}), 10}},
         ErrorKind::NonFinite},
        {"revision at its limit", {}, {{rect, 6}}, ErrorKind::Capacity, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = built(page(), c.single_precision);
        if (c.revision_at_limit) SceneAccess::set_revision(scene, ~std::uint64_t{0});
        const Scene before = clone_scene(scene);
        const std::span<const PlacedNode> inserted = c.name == std::string_view("a result of 2,000,001 nodes")
                                                         ? std::span<const PlacedNode>(too_many)
                                                         : std::span<const PlacedNode>(c.inserted);
        auto result = scene.splice_checked(c.removed, inserted, false);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        } else {
            ASSERT_TRUE(result) << result.error().debug_string();
            EXPECT_FALSE(*result);
        }
        expect_untouched(scene, before);
    }
}

TEST(SceneSplice, EmptyRequestAppliesWithAnEmptyEntry) {
    Scene scene = built(page());
    const Scene before = clone_scene(scene);
    ASSERT_EQ(scene.splice_checked({}, {}, false), true);
    expect_one_splice(scene, before);
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
    const journal::Changed& entry = scene.journal().entries().back();
    EXPECT_TRUE(entry.ids->empty());
    ASSERT_TRUE(entry.delta);
    ASSERT_TRUE(entry.delta->nodes());
    EXPECT_TRUE(entry.delta->nodes()->empty());
}

TEST(SceneSplice, MoveKeepsTheIdAndRelistsBothParents) {
    Scene scene = built(page());
    const Scene before = clone_scene(scene);
    // Rectangle 2 from the frame to the end of group 8: out at 1, in at 8.
    const Node moved = make_node(2, 8, NodeKind::Rectangle, Rect{10, 10, 20, 20});
    const std::vector<std::size_t> removed{1};
    const std::vector<PlacedNode> inserted{{moved, 8}};
    ASSERT_EQ(scene.splice_checked(removed, inserted, false), true);
    expect_one_splice(scene, before);
    EXPECT_EQ(scene.position_of(2), 8u);
    EXPECT_EQ(std::vector<NodeId>(scene.children(1).begin(), scene.children(1).end()), (std::vector<NodeId>{3, 6}));
    EXPECT_EQ(std::vector<NodeId>(scene.children(8).begin(), scene.children(8).end()), (std::vector<NodeId>{9, 2}));
    // The group grew to take it in; its other child did not move on the page.
    EXPECT_EQ(scene.get(9)->rect, before.get(9)->rect);
    EXPECT_EQ(scene.find(8)->local_bounds(), (Rect{0, 0, 20, 20}));
    EXPECT_EQ(scene.get(2)->rect, (Rect{410, 10, 420, 20}));

    const journal::Changed& entry = scene.journal().entries().back();
    EXPECT_EQ(*entry.ids, (std::vector<NodeId>{2, 2, 8, 1, 8}));  // removed, inserted, modified, parents
    const SceneDelta& delta = *entry.delta->nodes();
    ASSERT_EQ(delta.before.size(), 2u);
    EXPECT_EQ(delta.before[0], (PlacedNode{before.nodes()[1], 1}));
    EXPECT_EQ(delta.before[1], (PlacedNode{before.nodes()[7], 7}));
    ASSERT_EQ(delta.after.size(), 2u);
    EXPECT_EQ(delta.after[0], (PlacedNode{scene.nodes()[8], 8}));
    EXPECT_EQ(delta.after[1], (PlacedNode{scene.nodes()[6], 6}));
}

TEST(SceneSplice, TopLevelChangesRelistTheRoots) {
    Scene scene = built(page());
    const std::vector<std::size_t> removed{6};
    ASSERT_EQ(scene.splice_checked(removed, {}, false), true);
    EXPECT_EQ(std::vector<NodeId>(scene.roots().begin(), scene.roots().end()), (std::vector<NodeId>{1, 8}));
    EXPECT_EQ(*scene.journal().entries().back().ids, (std::vector<NodeId>{7, ~NodeId{0}}));
    EXPECT_FALSE(scene.position_of(7));
}

TEST(SceneSplice, AGroupRefitKeepsEveryNodeInPlaceOnThePage) {
    // Beyond the left and top edges: the origin moves and every child shifts back by as much.
    Scene scene = built(page());
    Scene before = clone_scene(scene);
    const std::vector<PlacedNode> left{{make_node(20, 3, NodeKind::Rectangle, Rect{-10, -5, 0, 0}), 5}};
    ASSERT_EQ(scene.splice_checked({}, left, false), true);
    EXPECT_EQ(scene.find(3)->local_bounds(), (Rect{0, 0, 40, 15}));
    EXPECT_EQ(scene.find(3)->transform(), Affine::translate(40, 45));
    EXPECT_EQ(scene.find(4)->transform(), Affine::translate(10, 5));
    EXPECT_EQ(scene.get(20)->rect, (Rect{40, 45, 50, 50}));
    for (const NodeId id : {4, 5}) EXPECT_EQ(scene.get(id)->rect, before.get(id)->rect);

    // Beyond the right edge only: the bounds grow, no child is rewritten.
    scene = built(page());
    before = clone_scene(scene);
    const std::vector<PlacedNode> right{{make_node(20, 3, NodeKind::Rectangle, Rect{30, 0, 40, 10}), 5}};
    ASSERT_EQ(scene.splice_checked({}, right, false), true);
    EXPECT_EQ(scene.find(3)->local_bounds(), (Rect{0, 0, 40, 10}));
    EXPECT_EQ(scene.find(4)->spec(), before.find(4)->spec());
    const SceneDelta& delta = *scene.journal().entries().back().delta->nodes();
    EXPECT_EQ(delta.after.size(), 2u);  // the group and the new rectangle
}

TEST(SceneSplice, GroupStatusFollowsItsCountingChildren) {
    // Group 3 keeps a hidden child only: zero bounds, no geometry, a zero bounds record.
    std::vector<Node> nodes = page();
    nodes[4] = make_node(5, 3, NodeKind::Ellipse, unit, Affine::translate(20, 0), testing::hidden());
    Scene scene = built(nodes);
    const std::vector<std::size_t> removed{3};
    ASSERT_EQ(scene.splice_checked(removed, {}, false), true);
    EXPECT_EQ(scene.statuses()[*scene.position_of(3)], GeometryStatus::Unavailable);
    EXPECT_EQ(scene.find(3)->local_bounds(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(scene.get(3)->rect, (Rect{0, 0, 0, 0}));

    // A visible child put back gives it geometry again.
    const std::vector<PlacedNode> back{{make_node(4, 3, NodeKind::Rectangle, unit), 3}};
    ASSERT_EQ(scene.splice_checked({}, back, false), true);
    EXPECT_EQ(scene.statuses()[*scene.position_of(3)], GeometryStatus::Available);

    // A group without geometry replaced by a rectangle of the same id: the rectangle has geometry
    // at once, so the group around it has too.
    const std::vector<Node> nested{make_node(1, std::nullopt, NodeKind::Group, unit),
                                   make_node(2, 1, NodeKind::Group, unit),
                                   make_node(3, 2, NodeKind::Rectangle, unit, {}, testing::hidden())};
    scene = built(nested);
    EXPECT_EQ(scene.statuses()[0], GeometryStatus::Unavailable);
    const std::vector<std::size_t> removed_group{1, 2};
    const std::vector<PlacedNode> rectangle{
        {make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 30, 20}, Affine::translate(5, 5)), 1}};
    ASSERT_EQ(scene.splice_checked(removed_group, rectangle, false), true);
    EXPECT_EQ(scene.statuses()[0], GeometryStatus::Available);
    EXPECT_EQ(scene.statuses()[1], GeometryStatus::Available);
    EXPECT_EQ(scene.get(1)->rect, (Rect{5, 5, 35, 25}));
}

TEST(SceneSplice, AGroupWithoutGeometryStaysSoWhenPutBackIn) {
    // 1 frame { 2 group { 3 rect (hidden) } }, 4 frame: group 2 has no geometry.
    const std::vector<Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, unit),
                                  make_node(2, 1, NodeKind::Group, unit),
                                  make_node(3, 2, NodeKind::Rectangle, unit, {}, testing::hidden()),
                                  make_node(4, std::nullopt, NodeKind::Frame, unit, Affine::translate(50, 0))};
    const Node group = built(nodes).nodes()[1];
    NodeSpec recoloured = group.spec();
    recoloured.color = 0xFF00FF00u;
    NodeSpec under_four = group.spec();
    under_four.parent = OptionalNodeId{4};
    struct Case {
        const char* name;
        std::vector<std::size_t> removed;
        std::vector<PlacedNode> inserted;
        bool keep_groups;
    };
    const Case cases[] = {
        {"moved with its child", {1, 2}, {{*Node::create(under_four), 2}, {nodes[2], 3}}, false},
        {"replaced alone", {1}, {{*Node::create(recoloured), 1}}, false},
        {"replayed as history records it", {1, 2}, {{group, 1}, {nodes[2], 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = built(nodes);
        ASSERT_EQ(scene.statuses()[1], GeometryStatus::Unavailable);
        ASSERT_EQ(scene.splice_checked(c.removed, c.inserted, c.keep_groups), true);
        EXPECT_EQ(scene.statuses()[*scene.position_of(2)], GeometryStatus::Unavailable);
        EXPECT_EQ(table_difference(scene, built(std::vector<Node>(scene.nodes().begin(), scene.nodes().end()))),
                  std::nullopt);
    }

    // Undo and redo of a move replay it through the splice.
    Scene scene = built(nodes);
    const SceneSnapshot start = scene.snapshot();
    ASSERT_EQ(scene.reparent(2, 4, false), true);
    const SceneDelta moved = *scene.changes_since(start);
    ASSERT_TRUE(scene.apply_history(moved, scene.revision(), HistoryDirection::Backwards));
    EXPECT_EQ(scene.statuses()[1], GeometryStatus::Unavailable);
    ASSERT_TRUE(scene.apply_history(moved, scene.revision(), HistoryDirection::Forwards));
    EXPECT_EQ(scene.statuses()[*scene.position_of(2)], GeometryStatus::Unavailable);
}

TEST(SceneSplice, NestedGroupsClimbOnlyWhenTheInnerOneChanges) {
    // 1 group { 2 group { 3 rect }, 4 rect at (50, 50) }
    const std::vector<Node> nodes{make_node(1, std::nullopt, NodeKind::Group, unit),
                                  make_node(2, 1, NodeKind::Group, unit),
                                  make_node(3, 2, NodeKind::Rectangle, Rect{0, 0, 20, 20}),
                                  make_node(4, 1, NodeKind::Rectangle, unit, Affine::translate(50, 50))};
    Scene scene = built(nodes);
    // Inside the inner group's box: the inner group stays as it is, the outer one is not touched.
    const std::vector<PlacedNode> inside{{make_node(5, 2, NodeKind::Rectangle, Rect{5, 5, 10, 10}), 3}};
    ASSERT_EQ(scene.splice_checked({}, inside, false), true);
    EXPECT_EQ(scene.journal().entries().back().delta->nodes()->after.size(), 1u);
    // Beyond it: the inner group grows, and so does the outer one.
    const std::vector<PlacedNode> beyond{{make_node(6, 2, NodeKind::Rectangle, Rect{0, 0, 80, 80}), 4}};
    ASSERT_EQ(scene.splice_checked({}, beyond, false), true);
    EXPECT_EQ(scene.find(1)->local_bounds(), (Rect{0, 0, 80, 80}));
}

TEST(SceneSplice, KeepGroupsKeepsRecordedGroupGeometry) {
    Scene scene = built(page());
    // A group as history recorded it, bounds and transform as given, not fitted to its child.
    const std::vector<PlacedNode> inserted{{make_node(20, std::nullopt, NodeKind::Group, Rect{0, 0, 5, 5},
                                                      Affine::translate(7, 7)),
                                            9},
                                           {make_node(21, 20, NodeKind::Rectangle, unit), 10}};
    ASSERT_EQ(scene.splice_checked({}, inserted, true), true);
    EXPECT_EQ(scene.find(20)->local_bounds(), (Rect{0, 0, 5, 5}));
    EXPECT_EQ(scene.find(20)->transform(), Affine::translate(7, 7));
    EXPECT_EQ(scene.statuses()[9], GeometryStatus::Available);
}

TEST(SceneSplice, InheritedFlagsFollowMovedSubtrees) {
    // 1 frame (locked) { 2 group (hidden) { 3 rect, 4 rect (locked) } }, 5 frame
    const std::vector<Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, unit, {}, properties(false, true)),
                                  make_node(2, 1, NodeKind::Group, unit, {}, properties(true, false)),
                                  make_node(3, 2, NodeKind::Rectangle, unit),
                                  make_node(4, 2, NodeKind::Rectangle, unit, {}, properties(false, true)),
                                  make_node(5, std::nullopt, NodeKind::Frame, unit)};
    Scene scene = built(nodes);
    EXPECT_EQ(scene.flags()[2], flag_hidden | flag_locked);
    // The hidden group goes under the plain frame: still hidden through itself, no longer locked
    // except where a node is locked itself.
    const std::vector<std::size_t> removed{1, 2, 3};
    const std::vector<PlacedNode> inserted{{make_node(2, 5, NodeKind::Group, scene.find(2)->local_bounds(),
                                                      scene.find(2)->transform(), properties(true, false)),
                                            2},
                                           {scene.nodes()[2], 3},
                                           {scene.nodes()[3], 4}};
    ASSERT_EQ(scene.splice_checked(removed, inserted, false), true);
    EXPECT_EQ(scene.flags()[*scene.position_of(2)], flag_hidden);
    EXPECT_EQ(scene.flags()[*scene.position_of(3)], flag_hidden);
    EXPECT_EQ(scene.flags()[*scene.position_of(4)], flag_hidden | flag_locked);
}

TEST(SceneSplice, MasksFollowTheSiblingWalk) {
    // Frame 1 { 2 rect, 3 mask, 4 rect, 5 clipping frame, 6 rect }
    const std::vector<Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                  make_node(2, 1, NodeKind::Rectangle, unit),
                                  make_node(3, 1, NodeKind::Rectangle, unit, {}, testing::mask()),
                                  make_node(4, 1, NodeKind::Rectangle, unit),
                                  make_node(5, 1, NodeKind::Frame, unit, {}, testing::clipping()),
                                  make_node(6, 1, NodeKind::Rectangle, unit)};
    Scene scene = built(nodes);
    EXPECT_EQ(scene.masks()[3], OptionalNodeId{3});
    // Appended after the clipping frame: not masked; a mask, then a child it masks.
    std::vector<PlacedNode> appended{{make_node(7, 1, NodeKind::Rectangle, unit), 6},
                                     {make_node(8, 1, NodeKind::Ellipse, unit, {}, testing::mask()), 7},
                                     {make_node(9, 1, NodeKind::Rectangle, unit), 8},
                                     {make_node(10, 1, NodeKind::Ellipse, unit, {}, testing::mask(true)), 9},
                                     {make_node(11, 1, NodeKind::Rectangle, unit), 10}};
    ASSERT_EQ(scene.splice_checked({}, appended, false), true);
    EXPECT_EQ(scene.masks()[6], OptionalNodeId{});
    EXPECT_EQ(scene.masks()[7], OptionalNodeId{});   // a mask is never masked
    EXPECT_EQ(scene.masks()[8], OptionalNodeId{8});
    EXPECT_EQ(scene.masks()[10], OptionalNodeId{});  // after a hidden mask
    // A mask put in before rectangle 2 masks it; the mask after it takes over from there.
    const std::vector<PlacedNode> first{{make_node(12, 1, NodeKind::Rectangle, unit, {}, testing::mask()), 1}};
    ASSERT_EQ(scene.splice_checked({}, first, false), true);
    EXPECT_EQ(scene.masks()[2], OptionalNodeId{12});
    EXPECT_EQ(scene.masks()[4], OptionalNodeId{3});
    EXPECT_EQ(*scene.journal().entries().back().delta->nodes(),
              (SceneDelta{{}, {{scene.nodes()[1], 1}}}));  // a frame: nothing else rewritten
}

TEST(SceneSplice, IndexAnswersAsAFreshOneWithEveryRetainSetting) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{"1"}, std::optional<std::string>{""}}) {
        SCOPED_TRACE(value ? "set to \"" + *value + "\"" : "unset");
        retain_value = value;
        Scene scene = built(page());
        // Moves back and forth between the frame and group 8, and a removal.
        for (int round = 0; round < 6; ++round) {
            const std::size_t from = *scene.position_of(6);
            const NodeId parent = round % 2 == 0 ? 8 : 1;
            std::size_t to = *scene.subtree_end(parent);
            if (to > from) --to;
            const std::vector<std::size_t> removed{from};
            const std::vector<PlacedNode> inserted{
                {make_node(6, parent, NodeKind::Rectangle, unit, Affine::translate(100 + round, 100)), to}};
            ASSERT_EQ(scene.splice_checked(removed, inserted, false), true);
        }
        const std::vector<std::size_t> removed{*scene.position_of(7)};
        ASSERT_EQ(scene.splice_checked(removed, {}, false), true);
        const Scene fresh = built(std::vector<Node>(scene.nodes().begin(), scene.nodes().end()));
        std::vector<std::size_t> a, b;
        std::vector<index::Slot> stack;
        for (double x = -50; x < 600; x += 37) {
            const Rect probe{x, -20, x + 60, 300};
            scene.index().query(probe, 0.0, a, stack);
            fresh.index().query(probe, 0.0, b, stack);
            EXPECT_EQ(a, b);
        }
    }
    retain_value.reset();
}

TEST(SceneSplice, ContentBoundsFollowNodesWhoseWorldChanged) {
    Scene scene = built(page());
    ASSERT_TRUE(scene.content_bounds(1));  // fills the boxes of the frame's subtree
    const ContentBox old_box = *scene.content_bounds(4);
    // Group 3 put back in its place with another transform: its children stay where they are in
    // the list, but not on the page.
    const std::vector<std::size_t> removed{2};
    const std::vector<PlacedNode> inserted{
        {make_node(3, 1, NodeKind::Group, scene.find(3)->local_bounds(), Affine::translate(70, 90)), 2}};
    ASSERT_EQ(scene.splice_checked(removed, inserted, false), true);
    const Rect r = scene.get(4)->rect;
    EXPECT_EQ(r, (Rect{70, 90, 80, 100}));
    const ContentBox now = *scene.content_bounds(4);
    EXPECT_NE(now, old_box);
    EXPECT_EQ(now, (ContentBox{static_cast<float>(r.min_x), static_cast<float>(r.min_y),
                               static_cast<float>(r.max_x), static_cast<float>(r.max_y)}));
}

TEST(SceneSplice, SharedNodeListsAreCopiedNotChanged) {
    Scene scene = built(page());
    const Scene copy = clone_scene(scene);  // shares the node list
    const std::vector<std::size_t> removed{6};
    ASSERT_EQ(scene.splice_checked(removed, {}, false), true);
    EXPECT_EQ(copy.node_count(), 9u);
    EXPECT_EQ(copy.nodes()[6].id(), 7u);
}

TEST(SceneSplice, FlowMembersFollowTheEdit) {
    node::NodeProperties flow;
    flow.flow = vorlin_layout::auto_layout::FlowLayout{};
    node::NodeProperties item;
    item.flow_item.margin.top = 4.0f;
    const std::vector<Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}, {}, flow),
                                  make_node(2, 1, NodeKind::Rectangle, unit, {}, item)};
    Scene scene = built(nodes);
    EXPECT_EQ(scene.flow_member_count(), 2u);
    const std::vector<std::size_t> removed{1};
    const std::vector<PlacedNode> inserted{{make_node(2, 1, NodeKind::Rectangle, unit), 1},
                                           {make_node(3, 1, NodeKind::Rectangle, unit, {}, item), 2}};
    ASSERT_EQ(scene.splice_checked(removed, inserted, false), true);
    EXPECT_EQ(scene.flow_member_count(), 2u);
}

}  // namespace
}  // namespace vorlin_scene::scene
