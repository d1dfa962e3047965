// Component queries and properties: source layers, correspondences through nesting, bound fields,
// variant pairing and text replacement.
#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/properties.hpp"
#include "vorlin_scene/components/queries.hpp"
#include "vorlin_scene/components/sync.hpp"

namespace vorlin_scene::components {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;

// Main A 100 { rect 101 }, main B 200 { instance 210 of A at scale 0.5 }, page instance 300 of B
// at scale 2, all mirrored.
class Nesting : public ::testing::Test {
protected:
    void SetUp() override {
        scene = testing::scene_of({make_node(100, std::nullopt, NodeKind::Frame, Rect{0, 0, 40, 40}),
                                   make_node(101, 100, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                   make_node(200, std::nullopt, NodeKind::Frame, Rect{0, 0, 60, 60}),
                                   make_node(210, 200, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                   make_node(300, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})});
        Instance inner = Instance::create(100, 210);
        inner.scale = 0.5;
        Instance outer = Instance::create(200, 300);
        outer.scale = 2.0;
        components = Components::from_parts({{100, {}}, {200, {}}}, {}, {{210, inner}, {300, outer}});
        ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
        index = components.index();
        nested = components.instance(300)->layers.at(210);
    }

    Scene scene;
    Components components;
    std::shared_ptr<const ComponentIndex> index;
    NodeId nested = 0;
};

TEST_F(Nesting, SourceLayersFollowNestingAndStopAtTheirLimit) {
    EXPECT_EQ(source_layer(components, *index, 300), 200u);
    EXPECT_EQ(source_layer(components, *index, nested), 100u);
    EXPECT_EQ(source_layer(components, *index, components.instance(300)->layers.at(components.instance(210)->layers.at(101))),
              std::nullopt);
    EXPECT_EQ(source_layer(components, *index, 101), std::nullopt);
    EXPECT_EQ(source_layer(components, *index, 999), std::nullopt);
    EXPECT_EQ(source_layer(components, *index, 300, 64), 200u);
    EXPECT_EQ(source_layer(components, *index, 300, 65), std::nullopt);
    EXPECT_EQ(nested_main(components, *index, 300, 200), std::nullopt);
}

TEST_F(Nesting, ANestedCorrespondenceMultipliesScalesAndStopsAtDepth65) {
    const Sources sources(scene);
    const auto c = correspondence_at(components, *index, sources, nested);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->main, 100u);
    EXPECT_EQ(c->scale, 1.0);
    // Its layers are the real layers inside the outer instance.
    EXPECT_EQ(c->layers.at(100), nested);
    EXPECT_EQ(*scene.find(c->layers.at(101))->parent(), nested);
    EXPECT_TRUE(correspondence_at(components, *index, sources, 300, 64));
    EXPECT_FALSE(correspondence_at(components, *index, sources, 300, 65));
}

TEST_F(Nesting, OuterOverridesWinAndFillFromTheNestedRecord) {
    const NodeId b_rect = components.instance(210)->layers.at(101);
    Override inner, outer;
    inner.color = 1;
    inner.hidden = true;
    outer.color = 2;
    components.instance_mut(210)->overrides[101] = inner;
    components.instance_mut(300)->overrides[b_rect] = outer;
    components.instance_mut(300)->nested_values[210] = {{1, PropertyValue::text("outer")}};
    components.instance_mut(210)->values = {{1, PropertyValue::text("inner")}, {2, PropertyValue::boolean(true)}};
    const auto fresh = components.index();
    const auto c = correspondence_at(components, *fresh, Sources(scene), nested);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->overrides.at(101).color, 2u);
    EXPECT_EQ(c->overrides.at(101).hidden, true);
    EXPECT_EQ(c->values.at(1), PropertyValue::text("outer"));
    EXPECT_EQ(c->values.at(2), PropertyValue::boolean(true));
}

TEST(ComponentProperties, OuterBindingsWinAndUndefinedOrMistypedOnesAreIgnored) {
    // Main 10 { text 11, rect 12, instance 13 of main 20 { rect 21 } }; main 20 binds 21's
    // visibility to its own property 5; main 10 binds 13's mirror of 21 to property 1.
    Scene scene = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
                                     make_node(11, 10, NodeKind::Text(0), Rect{0, 0, 20, 10}),
                                     make_node(12, 10, NodeKind::Rectangle, Rect{0, 20, 10, 30}),
                                     make_node(13, 10, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                     make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 30, 30}),
                                     make_node(21, 20, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                     make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})},
                                    {{"Hi"}, {}, {}});
    Components components = Components::from_parts({{10, {}}, {20, {}}}, {},
                                                   {{13, Instance::create(20, 13)}, {30, Instance::create(10, 30)}});
    ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
    const NodeId mirrored21 = components.instance(13)->layers.at(21);
    components = Components::with_properties(
        components,
        {{10, {{1, "Shown", PropertyValue::boolean(true), {}}, {2, "Flag", PropertyValue::boolean(true), {}}}},
         {20, {{5, "Inner", PropertyValue::boolean(true), {}}}}},
        {{11, Binding{2, std::nullopt, std::nullopt, {}, 0}},   // text bound to a boolean: ignored
         {12, Binding{std::nullopt, 9, std::nullopt, {}, 0}},   // undefined property: ignored
         {mirrored21, Binding{std::nullopt, 1, std::nullopt, {}, 0}},
         {21, Binding{std::nullopt, 5, std::nullopt, {}, 0}}});
    Instance record = *components.instance(30);
    record.values[1] = PropertyValue::boolean(false);
    const auto index = components.index();
    const Sources sources(scene);
    const auto fields = properties::bound(components, *index, sources, record);
    EXPECT_FALSE(fields.fields.contains({11, 0}));
    EXPECT_FALSE(fields.fields.contains({12, 1}));
    ASSERT_TRUE(fields.fields.contains({mirrored21, 1}));
    EXPECT_EQ(fields.fields.at({mirrored21, 1}).source, properties::Bound::Source::Own);
    const auto effects = properties::effects(fields, record);
    EXPECT_EQ(effects.at(mirrored21).hidden, true);
    EXPECT_TRUE(properties::derived_for(components, *index, sources, record).empty());
}

TEST(ComponentProperties, RetextSplicesOnlyTheChangedMiddle) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"one word", "Hello big world", "Hello small world"},
        {"insert at start", "world", "Hello world"},
        {"multibyte neighbours", "caf\u00E9s", "caf\u00E8s"},
        {"same", "same", "same"},
        {"to empty", "gone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = properties::retext(testing::text_value(c.before), c.after);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->content, c.after);
    }
    const auto too_long = properties::retext(testing::text_value("x"), std::string(70'000, 'y'));
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), vorlin_text::error::TextErrorKind::ContentTooLong);
}

TEST(ComponentProperties, VariantLayersPairByLabelAndRank) {
    // Variant A 1 { rect 2 "Icon", rect 3 "Icon" }, variant B 10 { ellipse 11, rect 12 "Icon", rect 13 "Icon" }
    const sources::NameLookup names = [](NodeId id) -> std::optional<std::string> {
        if (id == 2 || id == 3 || id == 12 || id == 13) return "Icon";
        return std::nullopt;
    };
    const Scene scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(2, 1, NodeKind::Rectangle, Rect{0, 0, 1, 1}),
                                           make_node(3, 1, NodeKind::Rectangle, Rect{0, 0, 1, 1}),
                                           make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(11, 10, NodeKind::Ellipse, Rect{0, 0, 1, 1}),
                                           make_node(12, 10, NodeKind::Rectangle, Rect{0, 0, 1, 1}),
                                           make_node(13, 10, NodeKind::Rectangle, Rect{0, 0, 1, 1})});
    const Sources sources(scene, nullptr, &names);
    const auto a = properties::match_tree(sources, 1);
    const auto b = properties::match_tree(sources, 10);
    EXPECT_EQ(a.order, (std::vector<NodeId>{2, 3}));
    EXPECT_EQ(a.labels.at(1), "Frame");
    EXPECT_EQ(matching::pair_variant_layers(a, b, {1, 2, 3}), (std::map<NodeId, NodeId>{{1, 10}, {2, 12}, {3, 13}}));
}

}  // namespace
}  // namespace vorlin_scene::components
