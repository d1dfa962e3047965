// Component errors and the operations that create components, sets and instance records.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/ops.hpp"
#include "vorlin_scene/components/sync.hpp"

namespace vorlin_scene::components::ops {
namespace {

using Kind = ComponentError::Kind;
using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::ErrorKind;

TEST(ComponentErrors, EveryRefusalPrintsItsMessageExactly) {
    const struct {
        Kind kind;
        const char* message;
    } cases[] = {
        {Kind::EmptySelection, "Select layers first"},
        {Kind::AlreadyComponent, "The selection is already a component"},
        {Kind::InsideInstance, "Layers inside an instance follow its main component; detach the instance first"},
        {Kind::InsideComponent, "Components cannot be created inside another component"},
        {Kind::ContainsMain, "The selection contains a main component"},
        {Kind::OnlyVariantsInSet, "Only variants can live directly in a component set"},
        {Kind::MixedParents, "Select layers that share a parent"},
        {Kind::NotMainComponent, "Select main components"},
        {Kind::AlreadyVariant, "A selected component is already a variant"},
        {Kind::NotInstance, "Select an instance"},
        {Kind::NestedInstance, "Detach the outer instance first"},
        {Kind::NotInSet, "The main component is not part of a component set"},
        {Kind::SelfInstance, "A component cannot contain an instance of itself"},
        {Kind::InvalidName, "Names are a single non-empty line of at most 256 characters"},
        {Kind::DuplicateProperty, "The set already has a property with that name"},
        {Kind::UnknownProperty, "The set has no property with that name"},
        {Kind::UnknownVariantValue, "No variant has that value"},
        {Kind::ValueKindMismatch, "The value does not fit the property's kind"},
        {Kind::InvalidBindingTarget,
         "Bind text content to a text layer, visibility to any layer and swaps to a nested instance"},
        {Kind::NotInMainComponent, "The layer is not inside a main component"},
        {Kind::MainOnOtherPage, "The main component is on another page; edit it there"},
        {Kind::NothingToPush, "The instance has no changes to push"},
        {Kind::ScaleOutOfRange, "Scale instances between 1% and 10,000%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComponentError(c.kind).to_string(), c.message);
    EXPECT_EQ(ComponentError(vorlin_foundation::Error(ErrorKind::MissingId)).to_string(), "VORLIN_MissingId");
    EXPECT_EQ(ComponentError(vorlin_foundation::Error::newer_version("W", 9, 8)).to_string(),
              "made by a newer Orrel (W version 9; this build reads up to 8): update Orrel to open it");
}

TEST(ComponentErrors, NamesAreTrimmedSingleLinesOfAtMost256Characters) {
    std::string multibyte;
    for (int i = 0; i < 256; ++i) multibyte += "\u00E9";
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> stored;
    } cases[] = {
        {"256 two-byte characters", multibyte, multibyte},
        {"257 characters", multibyte + "e", std::nullopt},
        {"empty", "", std::nullopt},
        {"spaces only", " \u3000 ", std::nullopt},
        {"line break", "a\nb", std::nullopt},
        {"tab", "a\tb", std::nullopt},
        {"C1 control", "a\u0085b", std::nullopt},
        {"not UTF-8", "a\xFF", std::nullopt},
        {"overlong space", "\xC0\xA0Size", std::nullopt},
        {"surrogate", "a\xED\xA0\x80", std::nullopt},
        {"cut short", "a\xE2\x82", std::nullopt},
        {"trimmed", "  Size \u00A0", "Size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = clean_name(c.text);
        if (c.stored) {
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, *c.stored);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().to_string(), "Names are a single non-empty line of at most 256 characters");
        }
    }
}

TEST(ComponentErrors, ScalesAreValidFromOnePercentToTenThousand) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double ok : {0.01, 1.0, 100.0}) EXPECT_TRUE(checked_scale(ok)) << ok;
    for (const double bad : {0.0099, 100.01, inf, nan, -1.0}) {
        const auto r = checked_scale(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().to_string(), "Scale instances between 1% and 10,000%");
    }
}

// 1 frame { 2 rect, 3 rect }, 4 group { 5 rect }, 6 main frame { 7 rect }, 8 frame { 9 main }
class Creating : public ::testing::Test {
protected:
    void SetUp() override {
        scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                   make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                   make_node(3, 1, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
                                   make_node(4, std::nullopt, NodeKind::Group, Rect{0, 0, 10, 10}),
                                   make_node(5, 4, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                   make_node(6, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
                                   make_node(7, 6, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                   make_node(8, std::nullopt, NodeKind::Frame, Rect{0, 0, 80, 80}),
                                   make_node(9, 8, NodeKind::Frame, Rect{0, 0, 20, 20}),
                                   make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})});
        components = Components::from_parts({{6, {}}, {9, {}}}, {}, {{10, Instance::create(6, 10)}});
        ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
    }

    Scene scene;
    Components components;
};

TEST_F(Creating, AFrameBecomesTheComponentItself) {
    const auto count = scene.node_count();
    const NodeId ids[] = {1};
    const auto made = create_component(scene, components, ids);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, 1u);
    EXPECT_EQ(scene.node_count(), count);
    EXPECT_TRUE(components.main(1)->values.empty());
}

TEST_F(Creating, OtherSelectionsAreWrappedIntoANewFrame) {
    for (const std::vector<NodeId>& ids : {std::vector<NodeId>{2, 3}, std::vector<NodeId>{4}, std::vector<NodeId>{10}}) {
        const NodeId next = scene.next_id();
        const auto made = create_component(scene, components, ids);
        ASSERT_TRUE(made) << made.error().to_string();
        EXPECT_EQ(*made, next);
        EXPECT_EQ(scene.find(*made)->kind(), NodeKind::Frame);
        EXPECT_TRUE(components.is_main(*made));
        for (const NodeId id : ids) EXPECT_EQ(*scene.find(id)->parent(), *made);
    }
    // The selected instance is now nested in the new component.
    EXPECT_NE(components.instance(10), nullptr);
}

TEST_F(Creating, RefusalsComeBeforeAnyChange) {
    const NodeId mirrored = components.instance(10)->layers.at(7);
    const struct {
        const char* name;
        std::vector<NodeId> ids;
        ComponentError error;
    } cases[] = {
        {"nothing selected", {}, Kind::EmptySelection},
        {"unknown layer", {99}, vorlin_foundation::Error(ErrorKind::MissingId)},
        {"a main component", {6}, Kind::AlreadyComponent},
        {"a layer inside an instance", {mirrored}, Kind::InsideInstance},
        {"a layer inside a main", {7}, Kind::InsideComponent},
        {"a frame holding a main", {8}, Kind::ContainsMain},
        {"layers of different parents", {2, 5}, Kind::MixedParents},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto revision = scene.revision();
        const auto mains = components.mains().size();
        const auto r = create_component(scene, components, c.ids);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(scene.revision(), revision);
        EXPECT_EQ(components.mains().size(), mains);
    }
}

TEST(Combining, VariantsGetDefaultThenNumberedValuesAndTheSetItsStroke) {
    Scene scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                     make_node(2, std::nullopt, NodeKind::Frame, Rect{20, 0, 30, 10}),
                                     make_node(3, std::nullopt, NodeKind::Frame, Rect{40, 0, 50, 10}),
                                     make_node(4, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 5, 5})});
    MainComponent old;
    old.values["Old"] = "x";
    Components components = Components::from_parts({{1, old}, {2, {}}, {3, {}}}, {}, {});
    const NodeId ids[] = {1, 2, 3};
    const auto set = combine_as_variants(scene, components, ids);
    ASSERT_TRUE(set);
    EXPECT_EQ(components.set(*set)->properties, (std::vector<std::string>{"Property 1"}));
    const auto& stroke = scene.find(*set)->properties().style.stroke;
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->color, 0xFFFF4797u);
    EXPECT_EQ(stroke->weight, 1.0f);
    EXPECT_EQ(stroke->align, style::StrokeAlign::Inside);
    const std::pair<NodeId, const char*> values[] = {{1, "Default"}, {2, "Variant2"}, {3, "Variant3"}};
    for (const auto& [id, value] : values)
        EXPECT_EQ(components.main(id)->values, (std::map<std::string, std::string>{{"Property 1", value}}));

    const NodeId again[] = {1};
    EXPECT_EQ(combine_as_variants(scene, components, again).error(), Kind::AlreadyVariant);
    const NodeId not_main[] = {4};
    EXPECT_EQ(combine_as_variants(scene, components, not_main).error(), Kind::NotMainComponent);
    EXPECT_EQ(combine_as_variants(scene, components, {}).error(), Kind::EmptySelection);
}

TEST(InstanceRecords, ScaleIsMadeValidAndASizeKeptOnlyWhenItDiffers) {
    const Scene scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 40}),
                                           make_node(2, std::nullopt, NodeKind::Frame, Rect{0, 0, 200, 80}),
                                           make_node(3, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 40})});
    const Sources sources(scene);
    const struct {
        double scale;
        NodeId root;
        double stored_scale;
        bool sized;
    } cases[] = {{2.0, 2, 2.0, false}, {0.0, 3, 1.0, false}, {250.0, 3, 1.0, false}, {1.0, 2, 1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        InstanceParts parts;
        parts.main = 1;
        parts.scale = c.scale;
        parts.swaps[7] = 8;
        const auto record = instance_from(sources, parts, c.root);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->scale, c.stored_scale);
        EXPECT_EQ(record->size.has_value(), c.sized);
        EXPECT_EQ(record->layers.at(1), c.root);
        EXPECT_EQ(record->swaps.at(7), 8u);
    }
    InstanceParts missing;
    missing.main = 99;
    EXPECT_FALSE(instance_from(sources, missing, 2));
    missing.main = 1;
    EXPECT_FALSE(instance_from(sources, missing, 99));
}

}  // namespace
}  // namespace vorlin_scene::components::ops
