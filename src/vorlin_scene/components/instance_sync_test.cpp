// Instance synchronisation: instances follow edits of their main components through nesting,
// keep their overrides, scale and ids, settle without repeating work, and stop on cycles.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/sync.hpp"
#include "vorlin_scene/resize.hpp"

namespace vorlin_scene::components::sync {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;

// Every splice is checked against a full build; patching stays on whatever the environment says.
std::optional<std::string> switches(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK") return "";
    return std::nullopt;
}

[[maybe_unused]] const bool switches_set = [] {
    vorlin_foundation::env::set_lookup(&switches);
    return true;
}();

constexpr std::uint32_t red = 0xFF0000FFu;
constexpr std::uint32_t green = 0xFF00FF00u;
constexpr std::uint32_t blue = 0xFFFF0000u;

Result<bool> sync(Scene& scene, Components& components, std::optional<std::set<NodeId>> scope = std::nullopt,
                  const library::Library* library = nullptr) {
    return synchronize_scoped(scene, library, components, nullptr, scope ? &*scope : nullptr);
}

scene::Node with_color(const scene::Node& n, std::uint32_t color) {
    scene::NodeSpec spec = n.spec();
    spec.color = color;
    return *scene::Node::create(spec);
}

// Main 10 { rect 11 at (10,10)-(20,20), text 12 }, instances 20 and 30 as empty frames.
class Mirroring : public ::testing::Test {
protected:
    void SetUp() override {
        scene = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 50}),
                                   make_node(11, 10, NodeKind::Rectangle, Rect{10, 10, 20, 20}, Affine::identity(), {},
                                             red),
                                   make_node(12, 10, NodeKind::Text(0), Rect{0, 30, 40, 42}),
                                   make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1},
                                             Affine::translate(200, 0)),
                                   make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1},
                                             Affine::translate(400, 0))},
                                  {{"Label"}, {}, {}});
        components = Components::from_parts({{10, MainComponent{}}}, {},
                                            {{20, Instance::create(10, 20)}, {30, Instance::create(10, 30)}});
        ASSERT_EQ(sync(scene, components), true);
    }

    NodeId mirror(NodeId instance, NodeId main_layer) const { return components.instance(instance)->layers.at(main_layer); }
    std::uint32_t color(NodeId id) const { return scene.find(id)->color(); }

    Scene scene;
    Components components;
};

TEST_F(Mirroring, AFirstSyncBuildsEveryLayerOfTheMain) {
    for (const NodeId instance : {20, 30}) {
        SCOPED_TRACE(instance);
        const auto children = scene.children(instance);
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0], mirror(instance, 11));
        EXPECT_EQ(children[1], mirror(instance, 12));
        EXPECT_EQ(scene.find(instance)->local_bounds(), (Rect{0, 0, 100, 50}));
        EXPECT_EQ(scene.find(instance)->transform().tx, instance == 20 ? 200.0 : 400.0);
        EXPECT_EQ(color(mirror(instance, 11)), red);
        EXPECT_EQ(scene.node_text(mirror(instance, 12))->content, "Label");
        // A local text at scale 1 shares the main's text record.
        EXPECT_EQ(scene.find(mirror(instance, 12))->kind(), scene.find(12)->kind());
    }
}

TEST_F(Mirroring, AnEditReachesEveryMirrorButAnOverriddenOne) {
    Override o;
    o.color = blue;
    components.instance_mut(30)->overrides[11] = o;
    ASSERT_TRUE(scene.set_node(with_color(*scene.find(11), green)));
    std::set<NodeId> scope{11};
    ASSERT_EQ(synchronize_scoped(scene, nullptr, components, nullptr, &scope), true);
    EXPECT_EQ(color(mirror(20, 11)), green);
    EXPECT_EQ(color(mirror(30, 11)), blue);

    // Nothing left to do: no change, no commit.
    const auto revision = scene.revision();
    EXPECT_EQ(sync(scene, components, std::set<NodeId>{11}), false);
    EXPECT_EQ(sync(scene, components), false);
    EXPECT_EQ(scene.revision(), revision);
}

TEST_F(Mirroring, LayersAddedToTheMainAppearAndRemovedOnesGoWhileOthersKeepTheirIds) {
    const NodeId rect20 = mirror(20, 11);
    const NodeId text30 = mirror(30, 12);
    scene::NodeSpec spec = make_node(13, 10, NodeKind::Ellipse, Rect{50, 0, 60, 10}).spec();
    auto added = scene.insert_node(spec);
    ASSERT_TRUE(added);
    ASSERT_EQ(sync(scene, components, std::set<NodeId>{*added}), true);
    for (const NodeId instance : {20, 30}) {
        const NodeId copy = mirror(instance, *added);
        EXPECT_NE(copy, *added);
        EXPECT_EQ(scene.find(copy)->kind(), NodeKind::Ellipse);
        EXPECT_EQ(*scene.find(copy)->parent(), instance);
    }
    EXPECT_EQ(mirror(20, 11), rect20);
    EXPECT_EQ(mirror(30, 12), text30);

    const NodeId gone = mirror(20, *added);
    ASSERT_TRUE(scene.remove_many(std::vector<NodeId>{*added}));
    ASSERT_EQ(sync(scene, components, std::set<NodeId>{10}), true);
    EXPECT_EQ(scene.find(gone), nullptr);
    EXPECT_FALSE(components.instance(20)->layers.contains(*added));
    EXPECT_EQ(scene.children(20).size(), 2u);
    EXPECT_EQ(mirror(20, 11), rect20);
}

TEST_F(Mirroring, ScopedAndUnscopedGiveTheSameScene) {
    ASSERT_TRUE(scene.set_node(with_color(*scene.find(11), green)));
    Override hide;
    hide.hidden = true;
    components.instance_mut(20)->overrides[12] = hide;
    Scene unscoped_scene = scene::clone_scene(scene);
    Components unscoped = components;
    ASSERT_TRUE(sync(scene, components, std::set<NodeId>{11, 20}));
    ASSERT_TRUE(sync(unscoped_scene, unscoped));
    EXPECT_TRUE(std::ranges::equal(scene.nodes(), unscoped_scene.nodes()));
    EXPECT_TRUE(scene.find(mirror(20, 12))->properties().hidden);
}

TEST_F(Mirroring, AScopeThatReachesNothingChangesNothing) {
    const auto revision = scene.revision();
    std::set<NodeId> scope{999};
    EXPECT_EQ(synchronize_scoped(scene, nullptr, components, nullptr, &scope), false);
    EXPECT_EQ(scene.revision(), revision);
}

TEST_F(Mirroring, InvalidScalesMirrorAtOneAndScaleTwoDoublesGeometry) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double scale : {0.0, -2.0, nan, 150.0, 2.0}) {
        SCOPED_TRACE(scale);
        components.instance_mut(20)->scale = scale;
        ASSERT_TRUE(sync(scene, components, std::set<NodeId>{20}));
        const double expected = scale == 2.0 ? 2.0 : 1.0;
        EXPECT_EQ(scene.find(mirror(20, 11))->local_bounds(),
                  (Rect{10 * expected, 10 * expected, 20 * expected, 20 * expected}));
        EXPECT_EQ(scene.find(20)->local_bounds(), (Rect{0, 0, 100 * expected, 50 * expected}));
    }
    // The scaled text is a new record of doubled size.
    EXPECT_EQ(scene.node_text(mirror(20, 12))->style.size, 2 * scene.node_text(12)->style.size);
}

TEST_F(Mirroring, AnInstanceSizeSetsTheRootAndASizeOverrideOnTheRootIsIgnored) {
    Override sized;
    sized.size = Size{5, 5};
    Instance* record = components.instance_mut(20);
    record->size = Size{120, 60};
    record->overrides[10] = sized;
    ASSERT_TRUE(sync(scene, components, std::set<NodeId>{20}));
    EXPECT_EQ(scene.find(20)->local_bounds(), (Rect{0, 0, 120, 60}));
}

// Main 10 is 100 by 50; its children stretch, scale, stay at the start and hold a nested frame
// whose own child sticks to the far edge.
TEST(ResizedMirroring, AResizedInstanceLaysOutItsLayersAsTheMainsPlanDoes) {
    const auto constrained = [](vorlin_layout::constraints::Constraint c) {
        vorlin_scene::node::NodeProperties p;
        p.constraints = {c, c};
        return p;
    };
    using vorlin_layout::constraints::Constraint;
    Scene scene = testing::scene_of(
        {make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 50}),
         make_node(11, 10, NodeKind::Rectangle, Rect{10, 10, 30, 20}, Affine::identity(), constrained(Constraint::Stretch)),
         make_node(12, 10, NodeKind::Rectangle, Rect{0, 0, 20, 10}, Affine::translate(10, 30),
                   constrained(Constraint::Scale)),
         make_node(13, 10, NodeKind::Ellipse, Rect{60, 5, 70, 15}),
         make_node(14, 10, NodeKind::Frame, Rect{0, 0, 30, 20}, Affine::translate(65, 20), constrained(Constraint::Stretch)),
         make_node(15, 14, NodeKind::Rectangle, Rect{20, 5, 25, 10}, Affine::identity(), constrained(Constraint::End)),
         make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}, Affine::translate(200, 0)),
         make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}, Affine::translate(400, 0)),
         make_node(40, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}, Affine::translate(600, 0))});
    Instance twice_as_wide = Instance::create(10, 20);
    twice_as_wide.size = Size{200, 50};
    Instance scaled = Instance::create(10, 30);
    scaled.scale = 2.0;
    scaled.size = Size{200, 100};  // the main's size times the scale: no plan
    Instance plain_scaled = Instance::create(10, 40);
    plain_scaled.scale = 2.0;
    Components components = Components::from_parts(
        {{10, MainComponent{}}}, {}, {{20, twice_as_wide}, {30, scaled}, {40, plain_scaled}});
    ASSERT_EQ(sync(scene, components), true);

    auto plan = scene.prepare_resize(10)->plan(
        {Rect{0, 0, 200, 50}, Affine::identity(), 0.0, vorlin_scene::resize::ResizeMode::FollowConstraints});
    ASSERT_TRUE(plan);
    const auto expected = resized(*plan);
    for (const NodeId layer : {11, 12, 13, 14, 15}) {
        SCOPED_TRACE(layer);
        const scene::Node& mirrored = *scene.find(components.instance(20)->layers.at(layer));
        EXPECT_EQ(mirrored.local_bounds(), expected.at(layer).bounds);
        EXPECT_EQ(mirrored.transform(), expected.at(layer).transform);
    }
    EXPECT_EQ(scene.find(components.instance(20)->layers.at(11))->local_bounds(), (Rect{10, 10, 130, 20}));
    EXPECT_EQ(scene.find(20)->local_bounds(), (Rect{0, 0, 200, 50}));

    // At the main's size times its scale the instance mirrors exactly as one without a size.
    for (const NodeId layer : {11, 12, 13, 14, 15}) {
        SCOPED_TRACE(layer);
        const scene::Node& sized = *scene.find(components.instance(30)->layers.at(layer));
        const scene::Node& unsized = *scene.find(components.instance(40)->layers.at(layer));
        EXPECT_EQ(sized.local_bounds(), unsized.local_bounds());
        EXPECT_EQ(sized.transform(), unsized.transform());
    }

    // A size the plan refuses mirrors without a plan and is refused by the root's own checks.
    components.instance_mut(20)->size = Size{-5, 50};
    const auto refused = sync(scene, components, std::set<NodeId>{20});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ErrorKind::InvalidRect);
}

TEST_F(Mirroring, AStrokeOverrideSkipsTextsAndAPropertyDrivesText) {
    Override stroke;
    stroke.stroke = style::Stroke{};
    components.instance_mut(20)->overrides[12] = stroke;
    components.instance_mut(20)->overrides[11] = stroke;
    components = Components::with_properties(
        components, {{10, {PropertyDefinition{1, "Label", PropertyValue::text("Label"), {}}}}},
        {{12, Binding{1, std::nullopt, std::nullopt, {}, 0}}});
    components.instance_mut(20)->values[1] = PropertyValue::text("Changed");
    ASSERT_TRUE(sync(scene, components));
    EXPECT_FALSE(scene.find(mirror(20, 12))->properties().style.stroke);
    EXPECT_TRUE(scene.find(mirror(20, 11))->properties().style.stroke);
    EXPECT_EQ(scene.node_text(mirror(20, 12))->content, "Changed");
    EXPECT_EQ(scene.node_text(mirror(30, 12))->content, "Label");

    // A value too long for a text is refused whole: nothing is cut short.
    components.instance_mut(20)->values[1] = PropertyValue::text(std::string(70'000, 'x'));
    const auto refused = sync(scene, components);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ErrorKind::Capacity);
    EXPECT_EQ(scene.node_text(mirror(20, 12))->content, "Changed");
}

TEST_F(Mirroring, ANewTextFromAPropertyGoesInThroughTheSpliceWithItsTableEntry) {
    components = Components::with_properties(
        components, {{10, {PropertyDefinition{1, "Label", PropertyValue::text("Label"), {}}}}},
        {{12, Binding{1, std::nullopt, std::nullopt, {}, 0}}});
    ASSERT_TRUE(sync(scene, components));
    const scene::Node* buffer = scene.nodes().data();
    const auto revision = scene.revision();
    const std::size_t texts = scene.texts().size();

    components.instance_mut(20)->values[1] = PropertyValue::text("Changed");
    ASSERT_EQ(sync(scene, components, std::set<NodeId>{20}), true);
    EXPECT_EQ(scene.node_text(mirror(20, 12))->content, "Changed");
    EXPECT_EQ(scene.texts().size(), texts + 1);
    // One splice patched the node list in place; the page was not built again.
    EXPECT_EQ(scene.revision().value, revision.value + 1);
    EXPECT_EQ(scene.nodes().data(), buffer);
    auto rebuilt = Scene::build(std::vector<scene::Node>(scene.nodes().begin(), scene.nodes().end()), false, nullptr,
                                scene.tables(), false);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(scene::testing::table_difference(scene, *rebuilt), std::nullopt);
}

// Main A 100 { rect 101 }, main B 200 { instance 210 of A }, main C 300 { instance 310 of B },
// page instances 400 and 500 of C.
TEST(NestedMirroring, AnEditOfTheInnermostMainReachesThreeLevelsInOneCallAndOverridesSurvive) {
    Scene scene = testing::scene_of({make_node(100, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
                                     make_node(101, 100, NodeKind::Rectangle, Rect{5, 5, 15, 15}, Affine::identity(),
                                               {}, red),
                                     make_node(200, std::nullopt, NodeKind::Frame, Rect{0, 0, 60, 60}),
                                     make_node(210, 200, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                     make_node(300, std::nullopt, NodeKind::Frame, Rect{0, 0, 70, 70}),
                                     make_node(310, 300, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                     make_node(400, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                     make_node(500, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})});
    Components components = Components::from_parts(
        {{100, {}}, {200, {}}, {300, {}}}, {},
        {{210, Instance::create(100, 210)}, {310, Instance::create(200, 310)}, {400, Instance::create(300, 400)},
         {500, Instance::create(300, 500)}});
    ASSERT_EQ(sync(scene, components), true);
    const NodeId b_rect = components.instance(210)->layers.at(101);
    const NodeId c_rect = components.instance(310)->layers.at(b_rect);
    const NodeId deep1 = components.instance(400)->layers.at(c_rect);
    const NodeId deep2 = components.instance(500)->layers.at(c_rect);
    EXPECT_EQ(scene.find(deep1)->color(), red);

    Override keep;
    keep.color = blue;
    components.instance_mut(500)->overrides[c_rect] = keep;
    ASSERT_TRUE(scene.set_node(with_color(*scene.find(101), green)));
    std::set<NodeId> scope{101};
    ASSERT_EQ(synchronize_scoped(scene, nullptr, components, nullptr, &scope), true);
    EXPECT_EQ(scene.find(b_rect)->color(), green);
    EXPECT_EQ(scene.find(c_rect)->color(), green);
    EXPECT_EQ(scene.find(deep1)->color(), green);
    EXPECT_EQ(scene.find(deep2)->color(), blue);
    EXPECT_EQ(components.instance(400)->layers.at(c_rect), deep1);
    EXPECT_EQ(sync(scene, components), false);
}

// Main A 100 { rect 101 }, main B 150 { rect 151 }, main M 200 { instance 210 of A at (30, 40),
// rect 220 at (30, 40) }; page instance 400 of M at scale 2 swaps 210 for B. The swapped child
// sits in the instance's coordinates like its sibling, whatever its own scale.
TEST(NestedMirroring, ASwappedNestedInstancePlacesLikeItsSiblingsAtAnyOwnScale) {
    for (const double nested_scale : {0.5, 0.25, 1.0, 4.0}) {
        SCOPED_TRACE(nested_scale);
        Scene scene = testing::scene_of(
            {make_node(100, std::nullopt, NodeKind::Frame, Rect{0, 0, 40, 40}),
             make_node(101, 100, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
             make_node(150, std::nullopt, NodeKind::Frame, Rect{0, 0, 40, 40}),
             make_node(151, 150, NodeKind::Rectangle, Rect{5, 5, 15, 15}),
             make_node(200, std::nullopt, NodeKind::Frame, Rect{0, 0, 200, 200}),
             make_node(210, 200, NodeKind::Frame, Rect{0, 0, 40, 40}, Affine::translate(30, 40)),
             make_node(220, 200, NodeKind::Rectangle, Rect{0, 0, 10, 10}, Affine::translate(30, 40)),
             make_node(400, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}, Affine::translate(500, 0))});
        Instance nested = Instance::create(100, 210);
        nested.scale = nested_scale;
        Instance page = Instance::create(200, 400);
        page.scale = 2.0;
        page.swaps[210] = 150;
        Components components = Components::from_parts({{100, {}}, {150, {}}, {200, {}}}, {},
                                                        {{210, nested}, {400, page}});
        ASSERT_EQ(sync(scene, components), true);
        const auto& layers = components.instance(400)->layers;
        const scene::Node& swapped = *scene.find(layers.at(210));
        const scene::Node& sibling = *scene.find(layers.at(220));
        EXPECT_EQ(sibling.transform().tx, 60.0);
        EXPECT_EQ(sibling.transform().ty, 80.0);
        EXPECT_EQ(swapped.transform().tx, 60.0);
        EXPECT_EQ(swapped.transform().ty, 80.0);
        // The replacement's layer inside takes the product of the two scales.
        const scene::Node& inner = *scene.find(scene.children(swapped.id()).front());
        EXPECT_EQ(inner.local_bounds(), (Rect{5 * 2 * nested_scale, 5 * 2 * nested_scale, 15 * 2 * nested_scale,
                                              15 * 2 * nested_scale}));
    }
}

// Main K 10 { text 11 }, main O 20 { instance 21 of K }, page instance 30 of O setting K's text
// property on its nested instance. Binding the text to the property changes nothing inside O
// itself, so only the property reaches instance 30: one scoped call must carry it there.
TEST(NestedMirroring, ABindingInANestedMainReachesInstancesThatSetItsProperty) {
    Scene scene = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
                                     make_node(11, 10, NodeKind::Text(0), Rect{0, 0, 40, 12}),
                                     make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 60, 60}),
                                     make_node(21, 20, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                     make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})},
                                    {{"Label"}, {}, {}});
    Instance page = Instance::create(20, 30);
    page.nested_values[21][1] = PropertyValue::text("Nested");
    Components components = Components::with_properties(
        Components::from_parts({{10, {}}, {20, {}}}, {}, {{21, Instance::create(10, 21)}, {30, page}}),
        {{10, {PropertyDefinition{1, "Label", PropertyValue::text("Label"), {}}}}}, {});
    ASSERT_EQ(sync(scene, components), true);
    const NodeId in_main = components.instance(21)->layers.at(11);
    const NodeId in_page = components.instance(30)->layers.at(in_main);
    EXPECT_EQ(scene.node_text(in_page)->content, "Label");

    components.bindings_mut()[11] = Binding{1, std::nullopt, std::nullopt, {}, 0};
    Scene unscoped_scene = scene::clone_scene(scene);
    Components unscoped = components;
    std::set<NodeId> scope{11};
    ASSERT_EQ(synchronize_scoped(scene, nullptr, components, nullptr, &scope), true);
    EXPECT_EQ(scene.node_text(in_page)->content, "Nested");
    EXPECT_EQ(scene.node_text(in_main)->content, "Label");
    ASSERT_TRUE(sync(unscoped_scene, unscoped));
    EXPECT_TRUE(std::ranges::equal(scene.nodes(), unscoped_scene.nodes()));
}

TEST(SyncLimits, InstancesThatKeepChangingStopAtTheSweepLimit) {
    for (const int extra_mains : {4, 8}) {
        SCOPED_TRACE(extra_mains);
        // Main 1 holds an instance of main 2 and main 2 an instance of main 1: each sweep nests
        // one level deeper. Extra mains raise the limit: max(16, 2 x mains + 4).
        std::vector<scene::Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                       make_node(2, 1, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                       make_node(3, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                       make_node(4, 3, NodeKind::Frame, Rect{0, 0, 1, 1})};
        MainMap mains{{1, {}}, {3, {}}};
        for (int i = 0; i < extra_mains; ++i) {
            nodes.push_back(make_node(50 + i, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}));
            mains.emplace(50 + i, MainComponent{});
        }
        Scene scene = testing::scene_of(nodes);
        Components components =
            Components::from_parts(mains, {}, {{2, Instance::create(3, 2)}, {4, Instance::create(1, 4)}});
        const auto revision = scene.revision();
        const auto result = sync(scene, components);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), ErrorKind::HierarchyCycle);
        const std::uint64_t limit = std::max(16, 2 * (2 + extra_mains) + 4);
        EXPECT_EQ(scene.revision().value - revision.value, limit);
    }
}

TEST(SyncLimits, NestingDeeperThan256LevelsIsACycle) {
    std::vector<scene::Node> nodes{make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10})};
    for (NodeId id = 2; id <= 260; ++id) nodes.push_back(make_node(id, id - 1, NodeKind::Frame, Rect{0, 0, 10, 10}));
    nodes.push_back(make_node(1000, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}));
    Scene scene = testing::scene_of(nodes);
    Components components = Components::from_parts({{1, {}}}, {}, {{1000, Instance::create(1, 1000)}});
    const auto result = sync(scene, components);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ErrorKind::HierarchyCycle);
}

TEST(ForeignMirroring, AnInstanceOfAComponentOnAnotherPageMirrorsTheLibrary) {
    scene::PaintRecord shadowed;
    shadowed.drop_shadows.push_back(style::DropShadow{});
    Scene other = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 30, 30}),
                                     make_node(11, 10, NodeKind::Text(0), Rect{0, 0, 20, 10}),
                                     make_node(12, 10, NodeKind::Path(0), Rect{0, 10, 20, 20})},
                                    {{"Remote"}, {testing::line_path(3, 4)}, {shadowed}});
    {
        scene::NodeSpec painted = other.find(12)->spec();
        painted.properties.paint = 0;
        ASSERT_TRUE(other.set_node(*scene::Node::create(painted)));
    }
    const Components other_components = Components::from_parts({{10, {}}}, {}, {});
    const Doc page{&other, &other_components, nullptr, 7};
    auto library = library::Library::build(std::span<const Doc>(&page, 1));
    ASSERT_TRUE(library) << library.error().debug_string();

    Scene scene = testing::scene_of({make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})});
    Components components = Components::from_parts({{10, {}}}, {}, {{20, Instance::create(10, 20)}});
    ASSERT_EQ(sync(scene, components, std::nullopt, &*library), true);
    const NodeId text = components.instance(20)->layers.at(11);
    const NodeId path = components.instance(20)->layers.at(12);
    EXPECT_EQ(scene.node_text(text)->content, "Remote");
    EXPECT_EQ(*scene.node_path(path), testing::line_path(3, 4));
    EXPECT_EQ(*scene.node_paint(path), shadowed);
    // Mirrored again, everything is found in the page's tables: nothing changes.
    EXPECT_EQ(sync(scene, components, std::nullopt, &*library), false);
}

}  // namespace
}  // namespace vorlin_scene::components::sync
