// The full build of a scene: order, validation errors, masks, inherited flags, group re-fit,
// statuses, world transforms, bounds records, styled list, next id and the constructors.
#include <gtest/gtest.h>

#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/grid.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::scene {
namespace {

using testing::clipping;
using testing::hidden;
using testing::locked;
using testing::make_node;
using testing::mask;
using testing::table_difference;
using vorlin_foundation::ErrorKind;

constexpr Rect unit{0, 0, 10, 10};

std::vector<NodeId> ids_of(std::span<const Node> nodes) {
    std::vector<NodeId> out;
    for (const Node& n : nodes) out.push_back(n.id());
    return out;
}

std::vector<NodeId> to_vector(std::span<const NodeId> ids) { return {ids.begin(), ids.end()}; }

TEST(SceneBuild, EmptyListGivesEmptyScene) {
    auto s = Scene::from_nodes({});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->node_count(), 0u);
    EXPECT_TRUE(s->roots().empty());
    EXPECT_EQ(s->next_id(), 1u);
    EXPECT_FALSE(s->bounds());
    EXPECT_TRUE(s->index().empty());
}

TEST(SceneBuild, AnyOrderLinksSiblingsInListOrder) {
    // Children listed before their parent, siblings in list order, roots in list order.
    const std::vector<Node> list{
        make_node(3, 1, NodeKind::Rectangle, unit),
        make_node(5, 2, NodeKind::Ellipse, unit),
        make_node(1, std::nullopt, NodeKind::Frame, unit),
        make_node(2, 1, NodeKind::Frame, unit),
        make_node(4, std::nullopt, NodeKind::Rectangle, unit),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s) << s.error().debug_string();
    EXPECT_EQ(ids_of(s->nodes()), (std::vector<NodeId>{1, 3, 2, 5, 4}));
    EXPECT_EQ(to_vector(s->roots()), (std::vector<NodeId>{1, 4}));
    EXPECT_EQ(to_vector(s->children(1)), (std::vector<NodeId>{3, 2}));
    EXPECT_EQ(to_vector(s->children(2)), (std::vector<NodeId>{5}));
    EXPECT_TRUE(s->children(3).empty());
    EXPECT_TRUE(s->children(99).empty());
    EXPECT_EQ(s->child_lists().size(), 2u);  // only parents with children have an entry
    EXPECT_EQ(*s->position_of(5), 3u);
    EXPECT_EQ(s->next_id(), 6u);
}

TEST(SceneBuild, RefusesInvalidLists) {
    auto record = std::make_shared<paints::PaintRecord>();
    record->continues = 7;  // only a text box continues a story
    auto paint_table = std::make_shared<PaintTable>();
    paint_table->insert(1, record);
    node::NodeProperties painted;
    painted.paint = 1;
    node::NodeProperties unknown_paint;
    unknown_paint.paint = 2;

    struct Case {
        const char* name;
        std::vector<Node> nodes;
        ErrorKind error;
    };
    const std::vector<Case> cases{
        {"duplicate id", {make_node(1, std::nullopt, NodeKind::Rectangle, unit), make_node(1, std::nullopt, NodeKind::Ellipse, unit)},
         ErrorKind::DuplicateId},
        {"missing parent", {make_node(1, 9, NodeKind::Rectangle, unit)}, ErrorKind::MissingParent},
        {"child of a rectangle",
         {make_node(1, std::nullopt, NodeKind::Rectangle, unit), make_node(2, 1, NodeKind::Rectangle, unit)},
         ErrorKind::UnsupportedBehavior},
        {"child of an ellipse",
         {make_node(1, std::nullopt, NodeKind::Ellipse, unit), make_node(2, 1, NodeKind::Rectangle, unit)},
         ErrorKind::UnsupportedBehavior},
        {"two nodes each other's parent",
         {make_node(1, 2, NodeKind::Frame, unit), make_node(2, 1, NodeKind::Frame, unit)}, ErrorKind::HierarchyCycle},
        {"cycle beside a valid tree",
         {make_node(5, std::nullopt, NodeKind::Frame, unit), make_node(1, 3, NodeKind::Frame, unit),
          make_node(2, 1, NodeKind::Frame, unit), make_node(3, 2, NodeKind::Frame, unit)},
         ErrorKind::HierarchyCycle},
        {"text id not in the table", {make_node(1, std::nullopt, NodeKind::Text(4), unit)}, ErrorKind::InvalidDocument},
        {"path id not in the table", {make_node(1, std::nullopt, NodeKind::Path(0), unit)}, ErrorKind::InvalidDocument},
        {"paint id not in the table", {make_node(1, std::nullopt, NodeKind::Rectangle, unit, {}, unknown_paint)},
         ErrorKind::InvalidDocument},
        {"paint record refused for the kind", {make_node(1, std::nullopt, NodeKind::Rectangle, unit, {}, painted)},
         ErrorKind::UnsupportedBehavior},
        {"corner beyond 1e12",
         {make_node(1, std::nullopt, NodeKind::Frame, unit), make_node(2, 1, NodeKind::Rectangle, unit, Affine::translate(1e12, 0))},
         ErrorKind::CoordinateRange},
        {"world overflows",
         {make_node(1, std::nullopt, NodeKind::Frame, unit, Affine::scale(1e150, 1e150)),
          make_node(2, 1, NodeKind::Frame, unit, Affine::scale(1e150, 1e150)),
          make_node(3, 2, NodeKind::Frame, unit, Affine::scale(1e150, 1e150))},
         ErrorKind::NonFinite},
        {"group child beyond 1e12",
         {make_node(1, std::nullopt, NodeKind::Group, unit), make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 2e11, 1}, Affine::translate(9e11, 0))},
         ErrorKind::CoordinateRange},
        // The first failing check decides: ids before parents, parents before cycles.
        {"duplicate reported before a missing parent",
         {make_node(1, 9, NodeKind::Rectangle, unit), make_node(2, std::nullopt, NodeKind::Rectangle, unit),
          make_node(2, std::nullopt, NodeKind::Rectangle, unit)},
         ErrorKind::DuplicateId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Scene::build(c.nodes, false, nullptr, SceneTables{nullptr, nullptr, paint_table}, false);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), c.error) << s.error().debug_string();
    }
}

TEST(SceneBuild, MasksFollowTheSiblingWalk) {
    // Under frame 1: a, visible mask m, b (masked by m), clipping frame c (ends masking), d,
    // hidden mask hm (masks nothing), e, mask m2 (itself unmasked), mask m3, f (masked by m3).
    const std::vector<Node> list{
        make_node(1, std::nullopt, NodeKind::Frame, unit),
        make_node(2, 1, NodeKind::Rectangle, unit),
        make_node(3, 1, NodeKind::Rectangle, unit, {}, mask()),
        make_node(4, 1, NodeKind::Rectangle, unit),
        make_node(5, 1, NodeKind::Frame, unit, {}, clipping()),
        make_node(6, 1, NodeKind::Rectangle, unit),
        make_node(7, 1, NodeKind::Rectangle, unit, {}, mask(true)),
        make_node(8, 1, NodeKind::Rectangle, unit),
        make_node(9, 1, NodeKind::Rectangle, unit, {}, mask()),
        make_node(10, 1, NodeKind::Rectangle, unit, {}, mask()),
        make_node(11, 1, NodeKind::Ellipse, unit),
        make_node(12, 5, NodeKind::Rectangle, unit),  // a new list: not masked by m3
        make_node(20, std::nullopt, NodeKind::Rectangle, unit, {}, mask()),
        make_node(21, std::nullopt, NodeKind::Rectangle, unit),  // roots are walked too
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s) << s.error().debug_string();
    const std::vector<std::pair<NodeId, NodeId>> expected{{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 0}, {6, 0},  {7, 0},
                                                          {8, 0}, {9, 0}, {10, 0}, {11, 10}, {12, 0}, {20, 0}, {21, 20}};
    for (const auto& [id, masked_by] : expected) {
        SCOPED_TRACE(id);
        EXPECT_EQ(s->masks()[*s->position_of(id)].value_or(0), masked_by);
    }
}

TEST(SceneBuild, FlagsInheritHiddenAndLocked) {
    const std::vector<Node> list{
        make_node(1, std::nullopt, NodeKind::Frame, unit, {}, hidden()),
        make_node(2, 1, NodeKind::Frame, unit, {}, locked()),
        make_node(3, 2, NodeKind::Rectangle, unit),
        make_node(4, std::nullopt, NodeKind::Frame, unit, {}, locked()),
        make_node(5, 4, NodeKind::Rectangle, unit, {}, hidden()),
        make_node(6, std::nullopt, NodeKind::Rectangle, unit),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s);
    const std::vector<std::pair<NodeId, std::uint8_t>> expected{{1, 1}, {2, 3}, {3, 3}, {4, 2}, {5, 3}, {6, 0}};
    for (const auto& [id, flags] : expected) {
        SCOPED_TRACE(id);
        EXPECT_EQ(s->flags()[*s->position_of(id)], flags);
        EXPECT_EQ(s->is_visible(id), (flags & 1) == 0);
        EXPECT_EQ(s->is_unlocked(id), (flags & 2) == 0);
    }
    EXPECT_FALSE(s->is_visible(99));
    EXPECT_FALSE(s->is_unlocked(99));
}

TEST(SceneBuild, GroupRefitMovesTheOriginAndKeepsPagePlacement) {
    // Group at (100, 50); children boxes in group space (10,20)-(30,40) and (40,5)-(50,15).
    const std::vector<Node> list{
        make_node(1, std::nullopt, NodeKind::Group, Rect{0, 0, 1, 1}, Affine::translate(100, 50)),
        make_node(2, 1, NodeKind::Rectangle, Rect{10, 20, 30, 40}),
        make_node(3, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(40, 5)),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s) << s.error().debug_string();
    const Node group = *s->node(1);
    EXPECT_EQ(group.local_bounds(), (Rect{0, 0, 40, 35}));
    EXPECT_EQ(group.transform(), Affine::translate(110, 55));
    EXPECT_EQ(s->node(2)->transform(), Affine::translate(-10, -5));
    EXPECT_EQ(s->node(3)->transform(), Affine::translate(30, 0));
    EXPECT_EQ(s->get(2)->rect, (Rect{110, 70, 130, 90}));
    EXPECT_EQ(s->get(3)->rect, (Rect{140, 55, 150, 65}));
    EXPECT_EQ(s->get(1)->rect, (Rect{110, 55, 150, 90}));
    EXPECT_EQ(s->statuses()[0], GeometryStatus::Available);
}

TEST(SceneBuild, NestedGroupsRefitInnermostFirst) {
    const std::vector<Node> list{
        make_node(10, std::nullopt, NodeKind::Group, unit),
        make_node(11, 10, NodeKind::Group, unit, Affine::translate(1, 1)),
        make_node(12, 11, NodeKind::Rectangle, Rect{0, 0, 5, 5}, Affine::translate(3, 4)),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s) << s.error().debug_string();
    // Inner: origin (3, 4) moves into its transform (1+3, 1+4); outer then takes (4, 5).
    EXPECT_EQ(s->node(11)->local_bounds(), (Rect{0, 0, 5, 5}));
    EXPECT_EQ(s->node(11)->transform(), Affine::translate(0, 0));
    EXPECT_EQ(s->node(10)->transform(), Affine::translate(4, 5));
    EXPECT_EQ(s->node(10)->local_bounds(), (Rect{0, 0, 5, 5}));
    EXPECT_EQ(s->node(12)->transform(), Affine::translate(0, 0));
    EXPECT_EQ(s->get(12)->rect, (Rect{4, 5, 9, 10}));
}

TEST(SceneBuild, GroupStatusesAndEmptyGroups) {
    const std::vector<Node> list{
        // Only a hidden child: no geometry.
        make_node(1, std::nullopt, NodeKind::Group, unit, Affine::translate(7, 7)),
        make_node(2, 1, NodeKind::Rectangle, unit, {}, hidden()),
        // No children at all: becomes a frame.
        make_node(3, std::nullopt, NodeKind::Group, Rect{1, 2, 3, 4}),
        // A visible unmasked child without geometry makes the parent group lose its own.
        make_node(4, std::nullopt, NodeKind::Group, unit),
        make_node(5, 4, NodeKind::Rectangle, unit),
        make_node(6, 4, NodeKind::Group, unit),
        make_node(7, 6, NodeKind::Rectangle, unit, {}, hidden()),
        // A masked child does not count; the mask does.
        make_node(8, std::nullopt, NodeKind::Group, unit),
        make_node(9, 8, NodeKind::Rectangle, Rect{0, 0, 2, 2}, {}, mask()),
        make_node(10, 8, NodeKind::Rectangle, Rect{0, 0, 50, 50}),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s) << s.error().debug_string();
    const auto status = [&](NodeId id) { return s->statuses()[*s->position_of(id)]; };
    EXPECT_EQ(status(1), GeometryStatus::Unavailable);
    EXPECT_EQ(s->node(1)->local_bounds(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(s->node(1)->transform(), Affine::translate(7, 7));
    EXPECT_EQ(s->get(1)->rect, (Rect{0, 0, 0, 0}));

    EXPECT_EQ(s->node(3)->kind(), NodeKind::Frame);
    EXPECT_EQ(s->node(3)->local_bounds(), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(status(3), GeometryStatus::Available);

    EXPECT_EQ(status(6), GeometryStatus::Unavailable);
    EXPECT_EQ(status(4), GeometryStatus::Unavailable);

    EXPECT_EQ(status(8), GeometryStatus::Available);
    EXPECT_EQ(s->node(8)->local_bounds(), (Rect{0, 0, 2, 2}));

    // Scene bounds leave out hidden and geometry-less nodes.
    EXPECT_EQ(*s->bounds(), (Rect{0, 0, 50, 50}));
}

TEST(SceneBuild, KeepGroupsKeepsRecordedGeometryAndComputesStatus) {
    const std::vector<Node> list{
        make_node(1, std::nullopt, NodeKind::Group, Rect{0, 0, 99, 99}, Affine::translate(5, 5)),
        make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 20, 20}),
        make_node(3, std::nullopt, NodeKind::Group, Rect{0, 0, 4, 4}),
        make_node(4, 3, NodeKind::Rectangle, unit, {}, hidden()),
        make_node(5, std::nullopt, NodeKind::Group, Rect{0, 0, 4, 4}),
    };
    auto s = Scene::build(list, false, nullptr, {}, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->node(1)->local_bounds(), (Rect{0, 0, 99, 99}));
    EXPECT_EQ(s->node(2)->transform(), Affine::identity());
    EXPECT_EQ(s->statuses()[*s->position_of(3)], GeometryStatus::Unavailable);
    EXPECT_EQ(s->node(3)->local_bounds(), (Rect{0, 0, 4, 4}));
    EXPECT_EQ(s->node(5)->kind(), NodeKind::Group);
    EXPECT_EQ(s->statuses()[*s->position_of(5)], GeometryStatus::Available);
}

TEST(SceneBuild, StatusesCarryOverForUnchangedNodesOnly) {
    const std::vector<Node> first{make_node(1, std::nullopt, NodeKind::Group, unit),
                                  make_node(2, 1, NodeKind::Rectangle, unit, {}, hidden()),
                                  make_node(3, std::nullopt, NodeKind::Frame, unit),
                                  make_node(4, 3, NodeKind::Rectangle, unit)};
    auto before = Scene::from_nodes(first);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->statuses()[0], GeometryStatus::Unavailable);
    // Node 1 is now a frame: a changed node starts Available, as a spliced one would.
    std::vector<Node> list(before->nodes().begin(), before->nodes().end());
    list[0] = make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 0, 0});
    auto after = Scene::build(list, false, &*before, {}, false);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->statuses()[0], GeometryStatus::Available);
    EXPECT_EQ(after->get(1)->rect, (Rect{0, 0, 0, 0}));
    // Unchanged, the group keeps what its re-fit gives, with or without a previous scene.
    auto again = Scene::build(before->nodes(), false, &*before, {}, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(table_difference(*again, *before), std::nullopt);
}

TEST(SceneBuild, AGroupAPreviousSceneHoldsUnchangedKeepsItsGeometry) {
    // A fitted group of turned children that a fresh re-fit moves by rounding steps.
    const std::vector<Node> list{
        make_node(3, std::nullopt, NodeKind::Group, Rect{0, 0, 386.37195381967632, 533.07941034053329},
                  Affine{-0.5013500597748064, 0.86524454205952539, 765.77901247375826, -0.86524454205952528,
                         -0.50135005977480629, 199.70939852670929}),
        make_node(4, 3, NodeKind::Rectangle, Rect{11.496133691978644, 10, 397.86808751165472, 543.07941034053317},
                  Affine{-1, -5.5511151231257827e-16, 397.86808751165501, -7.2164496600635175e-16,
                         0.99999999999999989, -9.9999999999997158}),
        make_node(5, 3, NodeKind::Rectangle, Rect{144.41339917789986, 20, 238.73395607708272, 67.710213095188294},
                  Affine{-0.012039243433133119, 0.99992752568251542, -1.7806434147379377, -0.99992752568251542,
                         -0.012039243433132953, 447.23512222800497}),
        make_node(8, std::nullopt, NodeKind::Rectangle, unit),
    };
    auto recorded = Scene::build(list, false, nullptr, {}, true);
    ASSERT_TRUE(recorded);
    auto fresh = Scene::from_nodes(recorded->nodes());
    ASSERT_TRUE(fresh);
    ASSERT_FALSE(*fresh->node(4) == *recorded->node(4)) << "the case needs a group that a re-fit moves";

    // An edit elsewhere leaves the group and its children exactly as they were.
    const Node moved = make_node(8, std::nullopt, NodeKind::Rectangle, Rect{50, 50, 60, 60});
    auto elsewhere = recorded->rebuilt_with(std::span<const Node>(&moved, 1));
    ASSERT_TRUE(elsewhere);
    for (const NodeId id : {3, 4, 5}) {
        const Node now = *elsewhere->node(id);
        const Node then = *recorded->node(id);
        EXPECT_TRUE(now == then) << now.debug_string() << "\n" << then.debug_string();
    }

    // An edit of a child re-fits the group as a build from nothing does.
    const Node child = make_node(5, 3, NodeKind::Rectangle, Rect{144.41339917789986, 20, 250, 80},
                                 recorded->node(5)->transform());
    auto inside = recorded->rebuilt_with(std::span<const Node>(&child, 1));
    ASSERT_TRUE(inside);
    std::vector<Node> edited(recorded->nodes().begin(), recorded->nodes().end());
    edited[*recorded->position_of(5)] = child;
    auto whole = Scene::from_nodes(edited);
    ASSERT_TRUE(whole);
    EXPECT_EQ(table_difference(*inside, *whole), std::nullopt);
}

TEST(SceneBuild, WorldTransformsAndBoundsRecords) {
    const Affine rotate = Affine{0, -1, 0, 1, 0, 0};  // a quarter turn
    const std::vector<Node> list{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}, Affine::translate(10, 20), {}, 0x11223344u),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 4, 2}, rotate),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s->world_transform(2), (Affine{0, -1, 10, 1, 0, 20}));
    EXPECT_EQ(*s->parent_transform(2), Affine::translate(10, 20));
    EXPECT_EQ(*s->parent_transform(1), Affine::identity());
    EXPECT_EQ(s->world_transform(9).error(), ErrorKind::MissingId);
    EXPECT_EQ(s->parent_transform(9).error(), ErrorKind::MissingId);
    const Shape shape = *s->get(2);
    EXPECT_EQ(shape.rect, (Rect{8, 20, 10, 24}));
    EXPECT_EQ(shape.id, 2u);
    EXPECT_EQ(s->get(1)->color, 0x11223344u);
    EXPECT_FALSE(s->get(9));
}

TEST(SceneBuild, StyledListFlowMembersAndNextId) {
    node::NodeProperties stroked;
    stroked.style.stroke = style::Stroke{0xFF000000u, 4.0f, style::StrokeAlign::Outside};
    node::NodeProperties flowing;
    flowing.flow = vorlin_layout::auto_layout::FlowLayout{};
    node::NodeProperties item;
    item.flow_item.absolute = true;
    const std::vector<Node> list{
        make_node(40, std::nullopt, NodeKind::Frame, unit, {}, flowing),
        make_node(7, 40, NodeKind::Rectangle, unit, {}, stroked),
        make_node(8, 40, NodeKind::Rectangle, unit, {}, item),
        make_node(9, std::nullopt, NodeKind::Rectangle, unit),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s);
    EXPECT_EQ(std::vector<std::uint32_t>(s->styled().begin(), s->styled().end()), (std::vector<std::uint32_t>{1}));
    EXPECT_GT(s->visual_outset(7), 0.0);
    EXPECT_EQ(s->visual_outset(9), 0.0);
    EXPECT_EQ(s->flow_member_count(), 2u);
    EXPECT_EQ(s->next_id(), 41u);
}

TEST(SceneBuild, TablesAreNamedAndRead) {
    auto texts = std::make_shared<TextTable>();
    TextValue hello;
    hello.content = "hello";
    const TextId text_id = *texts->intern(hello);
    auto paths = std::make_shared<PathTable>();
    path::Contour contour;
    contour.points = {path::PathPoint{{0, 0}, {0, 0}, {0, 0}}, path::PathPoint{{4, 2}, {4, 2}, {4, 2}}};
    const PathId path_id = *paths->intern(*PathValue::compound(std::vector<path::Contour>{contour}));
    auto paints = std::make_shared<PaintTable>();
    paints::PaintRecord record;
    record.fills.push_back(paints::Paint::solid(1, 2, 3));
    paints->insert(3, record);
    node::NodeProperties painted;
    painted.paint = 3;
    const std::vector<Node> list{
        make_node(1, std::nullopt, NodeKind::Text(text_id), unit),
        make_node(2, std::nullopt, NodeKind::Path(path_id), Rect{10, 10, 18, 14}, {}, painted),
    };
    auto s = Scene::build(list, false, nullptr, SceneTables{texts, paths, paints}, false);
    ASSERT_TRUE(s) << s.error().debug_string();
    EXPECT_EQ(s->node_text(1)->content, "hello");
    EXPECT_EQ(s->node_text(2), nullptr);
    EXPECT_EQ(s->text(text_id)->content, "hello");
    EXPECT_NE(s->node_path(2), nullptr);
    EXPECT_EQ(s->node_path(1), nullptr);
    EXPECT_EQ(*s->node_paint(2), record);
    EXPECT_EQ(s->node_paint(1), nullptr);
    EXPECT_EQ(s->node_paint(99), nullptr);
    // The path's bounds (0,0)-(4,2) stretched onto (10,10)-(18,14).
    const auto placed = s->path_placement(2);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->scale, (Point{2, 2}));
    EXPECT_EQ(placed->offset, (Point{10, 10}));
    EXPECT_FALSE(s->path_placement(1));
}

TEST(SceneBuild, PaintRecordsAreStoredAsValidated) {
    vorlin_paint::gradient::Gradient gradient;
    gradient.stops = {{0.8f, {255, 0, 0, 255}}, {0.2f, {0, 0, 255, 255}}};
    paints::Paint paint;
    paint.kind = gradient;
    paints::PaintRecord record;
    record.fills.push_back(paint);
    auto table = std::make_shared<PaintTable>();
    table->insert(4, record);
    table->set_next_id(9);
    const PaintTable given = *table;
    node::NodeProperties painted;
    painted.paint = 4;
    const std::vector<Node> list{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                 make_node(2, 1, NodeKind::Rectangle, unit, {}, painted),
                                 make_node(3, 1, NodeKind::Ellipse, unit, {}, painted)};
    auto s = Scene::build(list, false, nullptr, SceneTables{nullptr, nullptr, table}, false);
    ASSERT_TRUE(s) << s.error().debug_string();
    const auto stored = s->node_paint(2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, *paints::PaintRecord::validated(record, NodeKind::Rectangle));
    EXPECT_EQ(std::get<vorlin_paint::gradient::Gradient>(stored->fills[0].kind).stops[0].position, 0.2f);
    EXPECT_EQ(s->paints().next_id(), 9u);
    EXPECT_EQ(*table, given);  // the caller's table is not changed
    // A node naming the record can now be put in by the splice instead of being declined.
    const std::vector<PlacedNode> inserted{{make_node(5, 1, NodeKind::Rectangle, unit, {}, painted), 3}};
    EXPECT_EQ(s->splice_checked({}, inserted, false), true);
}

TEST(SceneBuild, ContentBoundsCoverTheSubtreeAndFollowResets) {
    node::NodeProperties shadowed;
    shadowed.style.effects.drop_shadow = style::DropShadow{};
    const std::vector<Node> list{
        make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
        make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(50, 0)),
        make_node(3, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(-50, 0), hidden()),
        make_node(4, std::nullopt, NodeKind::Rectangle, unit, {}, shadowed),
        make_node(5, std::nullopt, NodeKind::Group, unit),
        make_node(6, 5, NodeKind::Rectangle, unit, {}, hidden()),
    };
    auto s = Scene::from_nodes(list);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s->content_bounds(1), (ContentBox{0, 0, 60, 10}));
    const ContentBox with_shadow = *s->content_bounds(4);
    EXPECT_LT(with_shadow.min_x, 0.0f);
    EXPECT_GT(with_shadow.max_y, 10.0f);
    EXPECT_TRUE(s->content_bounds(5)->empty());
    EXPECT_EQ(s->content_bounds(99).error(), ErrorKind::MissingId);
    // A reset walks up through the filled entries; computing again gives the same answers.
    const std::size_t leaf = *s->position_of(2);
    s->reset_content_bounds(std::span<const std::size_t>(&leaf, 1));
    EXPECT_EQ(*s->content_bounds(1), (ContentBox{0, 0, 60, 10}));
}

TEST(SceneBuild, SameListBuildsIdenticalTablesTwice) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        // A random forest of frames, groups, masks and hidden nodes.
        std::mt19937 random(seed.value);
    std::vector<Node> list;
    std::vector<NodeId> containers;
    for (NodeId id = 1; id <= 400; ++id) {
        std::optional<NodeId> parent;
        if (!containers.empty() && random() % 5 != 0) parent = containers[random() % containers.size()];
        const unsigned pick = random() % 6;
        const NodeKind kind = pick == 0 ? NodeKind::Group : pick == 1 ? NodeKind::Frame : NodeKind::Rectangle;
        node::NodeProperties props;
        props.hidden = random() % 9 == 0;
        props.locked = random() % 9 == 0;
        props.mask.enabled = random() % 11 == 0;
        const double x = double(random() % 500), y = double(random() % 500);
        const Affine t = random() % 4 == 0 ? Affine{0.5, -0.25, x, 0.25, 0.5, y} : Affine::translate(x, y);
        list.push_back(make_node(id, parent, kind, Rect{0, 0, double(1 + random() % 90), double(1 + random() % 70)}, t, props));
        if (kind.can_have_children()) containers.push_back(id);
    }
    std::shuffle(list.begin(), list.end(), random);
    auto a = Scene::from_nodes(list);
    auto b = Scene::from_nodes(list);
    ASSERT_TRUE(a && b) << (a ? b.error() : a.error()).debug_string();
    EXPECT_EQ(table_difference(*a, *b), std::nullopt);
    // Building again from the built (already re-fitted) list changes nothing either.
    auto c = Scene::from_nodes(a->nodes());
    ASSERT_TRUE(c);
    EXPECT_EQ(table_difference(*a, *c), std::nullopt);
    }
}

TEST(SceneBuild, ConstructorsFromShapesStorageAndGrid) {
    const std::vector<Shape> shapes{{Rect{0, 0, 4, 4}, 9, 0xFFu}, {Rect{5, 5, 6, 6}, 3, 0xFF00u}};
    auto s = Scene::from_shapes(shapes);
    ASSERT_TRUE(s);
    EXPECT_EQ(ids_of(s->nodes()), (std::vector<NodeId>{9, 3}));
    EXPECT_EQ(*s->get(3), shapes[1]);
    EXPECT_EQ(s->next_id(), 10u);

    auto rounded = Scene::from_nodes_with_storage(
        std::vector<Node>{make_node(1, std::nullopt, NodeKind::Rectangle, Rect{0.1, 0.2, 1.3, 1.4}, Affine::translate(0.7, 0))},
        true);
    ASSERT_TRUE(rounded);
    EXPECT_TRUE(rounded->single_precision());
    EXPECT_EQ(rounded->node(1)->local_bounds().min_x, double(0.1f));
    EXPECT_EQ(rounded->world_transforms()[0].tx, double(0.7f));

    auto five = grid(5);
    auto again = grid(5);
    ASSERT_TRUE(five && again);
    EXPECT_EQ(*five, *again);
    EXPECT_EQ(ids_of(*five), (std::vector<NodeId>{1, 2, 3, 4, 5}));
    EXPECT_EQ((*five)[4].local_bounds(), (Rect{100, 80, 180, 140}));  // 3 columns
    EXPECT_EQ(grid(2'000'001).error(), ErrorKind::Capacity);
    EXPECT_TRUE(grid(0)->empty());
}

}  // namespace
}  // namespace vorlin_scene::scene
