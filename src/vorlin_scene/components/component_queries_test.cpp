// Component queries and properties: source layers, correspondences through nesting, bound fields,
// variant pairing, text replacement, layer roles, field values, reach, sync candidates, the
// instances two states differ in and unscaled texts.
#include <limits>
#include <string>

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

namespace vorlin_scene::components {
namespace {

// Main A 100 { rect 101 }, main B 200 { instance 210 of A }, set 400 { variant 401, rect 402 },
// page instance 300 of B, all mirrored; text 500 and a hidden rectangle 501 on the page.
class Roles : public ::testing::Test {
protected:
    void SetUp() override {
        scene = testing::scene_of({make_node(100, std::nullopt, NodeKind::Frame, Rect{0, 0, 40, 40}),
                                   make_node(101, 100, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                   make_node(200, std::nullopt, NodeKind::Frame, Rect{0, 0, 60, 60}),
                                   make_node(210, 200, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                   make_node(300, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                   make_node(400, std::nullopt, NodeKind::Frame, Rect{0, 0, 90, 90}),
                                   make_node(401, 400, NodeKind::Frame, Rect{0, 0, 20, 20}),
                                   make_node(402, 400, NodeKind::Rectangle, Rect{0, 0, 5, 5}),
                                   make_node(500, std::nullopt, NodeKind::Text(0), Rect{0, 0, 30, 10}),
                                   make_node(501, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 5, 5},
                                             scene::Affine::identity(), scene::testing::hidden())},
                                  {{"Title"}, {}, {}});
        components = Components::from_parts({{100, {}}, {200, {}}, {401, {}}}, {{400, ComponentSet{}}},
                                            {{210, Instance::create(100, 210)}, {300, Instance::create(200, 300)}});
        ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
        nested = components.instance(300)->layers.at(210);
        inner_rect = components.instance(210)->layers.at(101);
        outer_rect = components.instance(300)->layers.at(inner_rect);
    }

    Scene scene;
    Components components;
    NodeId nested = 0;      // the mirror of 210 inside 300
    NodeId inner_rect = 0;  // the mirror of 101 inside 210
    NodeId outer_rect = 0;  // its mirror inside 300
};

TEST_F(Roles, EveryKindOfLayerHasItsRole) {
    using Role = LayerRole;
    const Sources sources(scene);
    struct Case {
        const char* name;
        NodeId layer;
        std::optional<Role> role;
    };
    const std::vector<Case> cases = {
        {"a set", 400, Role{Role::Set{}}},
        {"a variant", 401, Role{Role::Main{400}}},
        {"a main outside a set", 100, Role{Role::Main{}}},
        {"an instance root", 300, Role{Role::InstanceRoot{200, 300}}},
        {"an instance inside a main", 210, Role{Role::InstanceRoot{100, 210}}},
        {"a nested instance's mirror", nested, Role{Role::NestedInstance{210, 100, 300}}},
        {"a layer inside an instance", outer_rect, Role{Role::InsideInstance{300, inner_rect}}},
        {"a main's own layer", 101, std::nullopt},
        {"a layer of a set that is no variant", 402, std::nullopt},
        {"a layer no scene holds", 999, std::nullopt},
    };
    const auto index = components.index();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layer_role(components, *index, sources, c.layer), c.role);
    }
    // A swap decides what the nested instance shows.
    components.instance_mut(300)->swaps[210] = 401;
    EXPECT_EQ(layer_role(components, *components.index(), sources, nested), (Role{Role::NestedInstance{210, 401, 300}}));
}

TEST_F(Roles, FieldValuesOfEachKind) {
    const Sources sources(scene);
    struct Case {
        const char* name;
        NodeId layer;
        int kind;
        std::optional<PropertyValue> value;
    };
    const std::vector<Case> cases = {
        {"the text of a text layer", 500, 0, PropertyValue::text("Title")},
        {"no text on a rectangle", 101, 0, std::nullopt},
        {"a shown layer", 101, 1, PropertyValue::boolean(true)},
        {"a hidden layer", 501, 1, PropertyValue::boolean(false)},
        {"the component a nested instance shows", nested, 2, PropertyValue::swap(100)},
        {"no component on a plain layer", 101, 2, std::nullopt},
        {"another kind", 101, 3, std::nullopt},
        {"a layer no scene holds", 999, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(components.field_value(sources, c.layer, c.kind), c.value);
    }
}

TEST_F(Roles, VariantsAndSyncCandidates) {
    // The set held by the other pages only: the page-only form does not see it.
    const Scene other = testing::scene_of({make_node(700, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
                                           make_node(701, 700, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(702, 700, NodeKind::Frame, Rect{0, 0, 10, 10})});
    components.mains_mut()[701];
    components.mains_mut()[702];
    components.sets_mut()[700];
    const Sources both(scene, &other);
    EXPECT_EQ(set_variants(components, both, 400), std::vector<NodeId>{401});
    EXPECT_EQ(set_variants(components, scene, 400), std::vector<NodeId>{401});
    EXPECT_EQ(set_variants(components, both, 700), (std::vector<NodeId>{701, 702}));
    EXPECT_TRUE(set_variants(components, scene, 700).empty());

    struct Case {
        const char* name;
        NodeId candidate, excluded, start;
        bool candidate_is;
    };
    const Case cases[] = {
        {"a frame elsewhere", 401, 0, outer_rect, true},
        {"the start itself", 300, 0, 300, true},
        {"a frame of the other pages", 701, 0, outer_rect, true},
        {"not a frame", 101, 0, outer_rect, false},
        {"the excluded layer", 401, 401, outer_rect, false},
        {"an ancestor of the start", 300, 0, outer_rect, false},
        {"the start's parent", nested, 0, outer_rect, false},
        {"a layer no scene holds", 999, 0, outer_rect, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_sync_candidate(both, c.candidate, c.excluded, c.start), c.candidate_is);
    }
}

TEST(ComponentReach, ThroughInstancesSwapsAndSwapValues) {
    // Mains 1..9, each holding frames that stand for instances; only the records matter here.
    std::vector<scene::Node> nodes;
    for (NodeId main = 1; main <= 9; ++main) {
        nodes.push_back(make_node(main, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}));
        nodes.push_back(make_node(main * 10, main, NodeKind::Frame, Rect{0, 0, 1, 1}));
    }
    const Scene scene = testing::scene_of(nodes);
    std::map<NodeId, Instance> instances;
    const auto instance_in = [&](NodeId main_holding, NodeId shown) -> Instance& {
        return instances[main_holding * 10] = Instance::create(shown, main_holding * 10);
    };
    instance_in(1, 2);                                             // 1 holds an instance of 2
    instance_in(2, 1);                                             // and 2 one of 1: a cycle
    instance_in(3, 1).swaps[5] = 4;                                // 3 swaps a nested instance to 4
    instance_in(4, 1).derived_swaps[5] = 6;                        // 4 derives a swap to 6
    instance_in(6, 1).values[1] = PropertyValue::swap(7);          // 6 sets a swap value naming 7
    instance_in(7, 1).nested_values[5] = {{2, PropertyValue::swap(8)}};  // 7 on a nested instance: 8
    std::map<NodeId, MainComponent> mains;
    for (NodeId main = 1; main <= 9; ++main) mains[main];
    const Components components = Components::from_parts(mains, {}, instances);
    const Sources sources(scene);
    struct Case {
        NodeId start, target;
        bool reached;
    };
    const Case cases[] = {
        {5, 5, true}, {1, 2, true}, {2, 1, true}, {1, 9, false}, {3, 4, true}, {3, 8, true},
        {4, 6, true}, {6, 7, true}, {7, 8, true}, {8, 1, false}, {999, 1, false}, {999, 999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " reaches " + std::to_string(c.target));
        EXPECT_EQ(reaches(components, sources, c.start, c.target), c.reached);
    }
}

TEST(ComponentStates, DifferingInstancesLeaveDerivedSwapsAside) {
    Instance a = Instance::create(1, 10);
    a.layers[2] = 11;
    Instance b = Instance::create(1, 20);
    b.layers[2] = 21;
    const Components before = Components::from_parts({{1, {}}}, {}, {{10, a}, {20, b}});
    EXPECT_TRUE(before.differing_instances(before).empty());

    Components after = before;
    after.insert_instance(10, Instance(*before.instance(10)));  // an equal copy
    after.set_derived_swaps(20, {{2, 1}});                        // derived swaps only
    EXPECT_TRUE(before.differing_instances(after).empty());

    after.instance_mut(20)->layers[3] = 22;  // changed
    after.remove_instance(10);                // removed
    after.insert_instance(30, Instance::create(1, 30));  // added
    EXPECT_EQ(before.differing_instances(after), (std::set<NodeId>{10, 20, 30}));
    EXPECT_EQ(after.differing_instances(before), (std::set<NodeId>{10, 20, 30}));
    EXPECT_EQ(before.changed_instance_layers(after), (std::set<NodeId>{10, 11, 20, 21, 22, 30}));
}

TEST(ComponentTexts, UnscaledTextsComeBackToTheMainsScale) {
    const auto text = std::make_shared<const TextValue>(testing::text_value("Words"));
    const auto same = unscaled_text(text, 1.0);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, text);
    const auto halved = unscaled_text(text, 2.0);
    ASSERT_TRUE(halved);
    EXPECT_EQ((*halved)->style.size, text->style.size / 2);
    EXPECT_EQ((*halved)->content, "Words");

    // Scaling that changes nothing gives the value itself: sizes stop at 1.
    auto style = testing::text_style();
    style.size = 1.0;
    const auto smallest = std::make_shared<const TextValue>(*TextValue::create("Words", style, {}));
    const auto kept = unscaled_text(smallest, 2.0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, smallest);

    // A scale that gives no valid factor is refused, not dropped.
    for (const double scale : {0.0, -2.0, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(scale);
        const auto refused = unscaled_text(text, scale);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), vorlin_text::error::TextErrorKind::InvalidSize);
    }
}

}  // namespace
}  // namespace vorlin_scene::components
