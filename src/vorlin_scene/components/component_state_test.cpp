// Whole-state operations: history deltas, merging and splitting, extracting, retaining,
// validation against a scene and renumbering.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/delta.hpp"

namespace vorlin_scene::components {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::ErrorKind;

Components sample() {
    Instance a = Instance::create(1, 10);
    a.layers[2] = 11;
    Instance b = Instance::create(1, 20);
    b.layers[2] = 21;
    MainComponent variant;
    variant.values["Size"] = "Large";
    return Components::with_properties(
        Components::from_parts({{1, variant}}, {{5, ComponentSet{{"Size"}}}}, {{10, a}, {20, b}}),
        {{1, {PropertyDefinition{1, "Label", PropertyValue::text("x"), {}}}}},
        {{2, Binding{1, std::nullopt, std::nullopt, {}, 0}}});
}

bool same_maps(const Components& a, const Components& b) {
    return ComponentsDelta::between(a, b).is_empty();
}

TEST(ComponentsDelta, UndoAndRedoRestoreBothStatesWithTheSameRecords) {
    const Components a = sample();
    Components b = a;
    b.instance_mut(10)->scale = 2.0;
    b.remove_instance(20);
    b.insert_instance(30, Instance::create(1, 30));
    b.mains_mut()[1].values["Size"] = "Small";
    b.bindings_mut().erase(2);
    const ComponentsDelta d = ComponentsDelta::between(a, b);
    EXPECT_EQ(d.instances.size(), 3u);
    EXPECT_FALSE(d.only_node_maps());

    Components state = b;
    d.apply(state, true);
    EXPECT_TRUE(same_maps(state, a));
    EXPECT_EQ(state.instance_record(20), a.instance_record(20));
    EXPECT_EQ(state.index_cache().built(), nullptr);
    d.apply(state, false);
    EXPECT_TRUE(same_maps(state, b));
    EXPECT_EQ(state.instance_record(30), b.instance_record(30));

    EXPECT_TRUE(ComponentsDelta::between(a, a).is_empty());
    EXPECT_TRUE(ComponentsDelta::between(a, a).only_node_maps());
}

TEST(ComponentsDelta, OnlyNodeMapsHoldsForLayerChangesAlone) {
    const Components a = sample();
    Components relinked = a;
    relinked.instance_mut(10)->layers[3] = 12;
    EXPECT_TRUE(ComponentsDelta::between(a, relinked).only_node_maps());
    Components overridden = relinked;
    overridden.instance_mut(10)->overrides[2].hidden = true;
    EXPECT_FALSE(ComponentsDelta::between(a, overridden).only_node_maps());
}

TEST(ComponentsDelta, ThenKeepsTheEarliestBeforeAndTheLatestAfter) {
    const Components a = sample();
    Components b = a;
    b.insert_instance(40, Instance::create(1, 40));
    Components c = b;
    c.remove_instance(40);
    c.mains_mut().erase(1);
    const ComponentsDelta joined = ComponentsDelta::between(a, b).then(ComponentsDelta::between(b, c));
    ASSERT_TRUE(joined.instances.contains(40));
    EXPECT_FALSE(joined.instances.at(40).before);
    EXPECT_FALSE(joined.instances.at(40).after);
    Components state = a;
    joined.apply(state, false);
    EXPECT_TRUE(same_maps(state, c));
    joined.apply(state, true);
    EXPECT_TRUE(same_maps(state, a));
}

TEST(ComponentsDelta, EdgesOfApplyingAndComparing) {
    const Components a = sample();
    // An empty delta changes no map but empties the index cache.
    Components state = a;
    (void)state.index();
    ASSERT_NE(state.index_cache().built(), nullptr);
    ComponentsDelta{}.apply(state, true);
    EXPECT_EQ(state.index_cache().built(), nullptr);
    EXPECT_TRUE(same_maps(state, a));

    // A scale change is more than a change of layer maps.
    Components scaled = a;
    scaled.instance_mut(10)->scale = 3.0;
    EXPECT_FALSE(ComponentsDelta::between(a, scaled).only_node_maps());

    // Derived swaps are not compared: a state differing only there gives an empty delta, and
    // applying it does not restore them.
    Components derived = a;
    derived.set_derived_swaps(10, {{2, 1}});
    EXPECT_TRUE(ComponentsDelta::between(a, derived).is_empty());

    // A key created and then removed: applied either way, it is removed where present and
    // nothing happens where absent.
    Components b = a;
    b.insert_instance(40, Instance::create(1, 40));
    Components c = b;
    c.remove_instance(40);
    const ComponentsDelta joined = ComponentsDelta::between(a, b).then(ComponentsDelta::between(b, c));
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo);
        Components holding = b;
        joined.apply(holding, undo);
        EXPECT_EQ(holding.instance(40), nullptr);
        Components lacking = a;
        joined.apply(lacking, undo);
        EXPECT_TRUE(same_maps(lacking, a));
    }
}

TEST(ComponentsSplit, MergedThenSplitFindsEditsOfThePart) {
    Components page = Components::from_parts({{100, {}}}, {}, {{110, Instance::create(100, 110)}});
    const auto built = page.index();
    EXPECT_EQ(page.merged(Components()).index(), built);
    EXPECT_TRUE(page.split_from(Components()));

    const Components part = sample();
    Components whole = page.merged(part);
    EXPECT_EQ(whole.instances().size(), 3u);
    Components untouched = whole;
    EXPECT_TRUE(untouched.split_from(part));
    EXPECT_TRUE(same_maps(untouched, page));

    whole.instance_mut(10)->scale = 3.0;
    EXPECT_FALSE(whole.split_from(part));
    EXPECT_TRUE(same_maps(whole, page));

    Components lacking = page.merged(part);
    lacking.remove_instance(20);
    EXPECT_FALSE(lacking.split_from(part));
    EXPECT_FALSE(lacking.instance(10));
}

TEST(ComponentsSplit, ExtractMovesEntriesAndRetainedKeepsLiveOnes) {
    Components state = sample();
    (void)state.index();
    const Components moved = state.extract({1, 10, 99});
    EXPECT_TRUE(moved.is_main(1));
    EXPECT_NE(moved.instance(10), nullptr);
    EXPECT_FALSE(state.is_main(1));
    EXPECT_EQ(state.instance(10), nullptr);
    EXPECT_EQ(state.index_cache().built(), nullptr);

    // Instance 10's mirror 11 is gone from the scene; the main 1 is not in it either.
    const Scene scene = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(2, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10})});
    Components with_empty = sample();
    with_empty.bindings_mut()[10] = Binding{};
    const Components kept = with_empty.retained(scene);
    EXPECT_FALSE(kept.is_main(1));
    ASSERT_NE(kept.instance(10), nullptr);
    EXPECT_EQ(kept.instance(10)->layers, (std::map<NodeId, NodeId>{{1, 10}}));
    EXPECT_EQ(kept.instance(20), nullptr);
    EXPECT_TRUE(kept.bindings().contains(2));
    EXPECT_FALSE(kept.bindings().contains(10));
}

TEST(ComponentsCopies, ACopySharesItsMapsUntilEitherSideChanges) {
    // Copies share every map; each way of changing one copy must leave the other as it was, and
    // the comparisons that take a shared map as equal must see the change.
    struct Case {
        const char* name;
        std::function<void(Components&)> change;
        bool instances_differ;
    };
    const Case cases[] = {
        {"record changed", [](Components& c) { c.instance_mut(10)->scale = 2.0; }, true},
        {"record inserted", [](Components& c) { c.insert_instance(30, Instance::create(1, 30)); }, true},
        {"record removed", [](Components& c) { (void)c.remove_instance(20); }, true},
        {"map changed whole", [](Components& c) { c.instances_mut().erase(10); }, true},
        {"part split off",
         [](Components& c) { (void)c.split_from(Components::from_parts({}, {}, {{20, Instance::create(1, 20)}})); },
         true},
        {"entries extracted", [](Components& c) { (void)c.extract({10}); }, true},
        {"main changed", [](Components& c) { c.mains_mut()[1].values["Size"] = "Small"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Components original = sample();
        (void)original.index();
        Components copy = original;
        EXPECT_TRUE(same_maps(original, copy));
        EXPECT_TRUE(original.differing_instances(copy).empty());
        c.change(copy);
        EXPECT_TRUE(same_maps(original, sample())) << "the original changed with its copy";
        EXPECT_EQ(original.instances().size(), 2u);
        EXPECT_FALSE(same_maps(original, copy));
        EXPECT_EQ(original.differing_instances(copy).empty(), !c.instances_differ);
    }

    // Derived swaps are not part of a record's value: the original keeps its own.
    const Components original = sample();
    Components copy = original;
    ASSERT_TRUE(copy.set_derived_swaps(10, {{2, 7}}));
    EXPECT_TRUE(original.instance(10)->derived_swaps.empty());
    EXPECT_EQ(copy.instance(10)->derived_swaps, (std::map<NodeId, NodeId>{{2, 7}}));
    EXPECT_FALSE(copy.set_derived_swaps(99, {}));
    EXPECT_EQ(copy.instance_mut(99), nullptr);
    EXPECT_FALSE(copy.remove_instance(99));
    EXPECT_TRUE(same_maps(original, copy));
}

TEST(ComponentsValidation, RulesFailInOrder) {
    // Main 1 { 2 }, frame 3 for instances, rect 4, frame 5 inside main 1.
    const Scene scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(2, 1, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(3, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(4, std::nullopt, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                           make_node(6, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10})});
    const auto instance_with = [](auto change) {
        Instance record = Instance::create(1, 3);
        change(record);
        return record;
    };
    const auto definitions = [](std::size_t count, bool repeat_name) {
        Definitions list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back({static_cast<PropertyId>(i), repeat_name ? "same" : "p" + std::to_string(i),
                            PropertyValue::boolean(true), {}});
        return list;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Components state;
        std::optional<ErrorKind> error;
    } cases[] = {
        {"empty", Components(), std::nullopt},
        {"main not a frame", Components::from_parts({{4, {}}}, {}, {}), ErrorKind::InvalidDocument},
        {"main and set", Components::from_parts({{1, {}}}, {{1, {}}}, {}), ErrorKind::InvalidDocument},
        {"scale 0.01", Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.scale = 0.01; })}}),
         std::nullopt},
        {"scale 100", Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.scale = 100; })}}),
         std::nullopt},
        {"scale 0.0099",
         Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.scale = 0.0099; })}}),
         ErrorKind::InvalidDocument},
        {"scale 100.0001",
         Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.scale = 100.0001; })}}),
         ErrorKind::InvalidDocument},
        {"NaN scale", Components::from_parts({{1, {}}}, {}, {{3, instance_with([nan](Instance& r) { r.scale = nan; })}}),
         ErrorKind::InvalidDocument},
        {"size -0", Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.size = Size{-0.0, 0}; })}}),
         std::nullopt},
        {"size -1", Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.size = Size{-1, 0}; })}}),
         ErrorKind::InvalidDocument},
        {"a layer claimed twice",
         Components::from_parts({{1, {}}}, {},
                                {{3, instance_with([](Instance& r) { r.layers[2] = 6; })},
                                 {6, [] {
                                      Instance r = Instance::create(1, 6);
                                      return r;
                                  }()}}),
         ErrorKind::DuplicateId},
        {"inside its own main", Components::from_parts({{1, {}}}, {}, {{2, Instance::create(1, 2)}}),
         ErrorKind::HierarchyCycle},
        {"256 definitions", Components::with_properties(Components::from_parts({{1, {}}}, {}, {}), {{1, definitions(256, false)}}, {}),
         std::nullopt},
        {"257 definitions", Components::with_properties(Components::from_parts({{1, {}}}, {}, {}), {{1, definitions(257, false)}}, {}),
         ErrorKind::InvalidDocument},
        {"repeated names", Components::with_properties(Components::from_parts({{1, {}}}, {}, {}), {{1, definitions(2, true)}}, {}),
         ErrorKind::InvalidDocument},
        {"definitions of a plain frame", Components::with_properties(Components(), {{3, definitions(1, false)}}, {}),
         ErrorKind::InvalidDocument},
        {"definitions of an unknown holder", Components::with_properties(Components(), {{77, definitions(1, false)}}, {}),
         std::nullopt},
        {"257 definitions of an unknown holder",
         Components::with_properties(Components(), {{77, definitions(257, false)}}, {}), ErrorKind::InvalidDocument},
        {"a set that is no frame", Components::from_parts({}, {{4, {}}}, {}), ErrorKind::InvalidDocument},
        {"an instance that is no frame", Components::from_parts({{1, {}}}, {}, {{4, Instance::create(1, 4)}}),
         ErrorKind::InvalidDocument},
        {"an instance that is also a main",
         Components::from_parts({{1, {}}, {3, {}}}, {}, {{3, Instance::create(1, 3)}}), ErrorKind::InvalidDocument},
        {"an instance that is also a set", Components::from_parts({{1, {}}}, {{3, {}}}, {{3, Instance::create(1, 3)}}),
         ErrorKind::InvalidDocument},
        {"a layer map without the main's root",
         Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.layers.erase(1); })}}),
         ErrorKind::InvalidDocument},
        {"a main's root mapped elsewhere",
         Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.layers[1] = 6; })}}),
         ErrorKind::InvalidDocument},
        {"two main layers on one layer",
         Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.layers[2] = 3; })}}),
         ErrorKind::DuplicateId},
        {"size 0 by 0", Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.size = Size{0, 0}; })}}),
         std::nullopt},
        {"an override size that is negative",
         Components::from_parts({{1, {}}}, {}, {{3, instance_with([](Instance& r) { r.overrides[2].size = Size{5, -1}; })}}),
         ErrorKind::InvalidDocument},
        {"an override size that is not finite",
         Components::from_parts({{1, {}}}, {}, {{3, instance_with([nan](Instance& r) { r.overrides[2].size = Size{nan, 1}; })}}),
         ErrorKind::InvalidDocument},
        {"repeated ids",
         Components::with_properties(Components::from_parts({{1, {}}}, {}, {}),
                                     {{1, {{4, "a", PropertyValue::boolean(true), {}}, {4, "b", PropertyValue::boolean(true), {}}}}},
                                     {}),
         ErrorKind::InvalidDocument},
    };
    const Scene empty = testing::scene_of({});
    EXPECT_TRUE(Components().validate(empty));
    EXPECT_EQ(Components::from_parts({{1, {}}}, {}, {}).validate(empty).error(), ErrorKind::InvalidDocument);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = c.state.validate(scene);
        if (c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), *c.error);
        } else {
            EXPECT_TRUE(r) << r.error().debug_string();
        }
    }
}

TEST(ComponentsRenumbering, EveryIdFollowsAndCollisionsKeepTheGreaterOldId) {
    Components state = sample();
    state.instance_mut(10)->values[7] = PropertyValue::swap(1);
    state.instance_mut(10)->values[8] = PropertyValue::text("1");
    state.definitions_mut()[1].push_back({9, "Icon", PropertyValue::swap(1), {1}});
    const Components same = state.renumbered([](NodeId id) { return id; });
    EXPECT_TRUE(same_maps(same, state));
    EXPECT_EQ(same.index_cache().built(), nullptr);

    const Components moved = state.renumbered([](NodeId id) { return id + 1000; });
    const Instance& record = *moved.instance(1010);
    EXPECT_EQ(record.main, 1001u);
    EXPECT_EQ(record.layers.at(1001), 1010u);
    EXPECT_EQ(record.values.at(7), PropertyValue::swap(1001));
    EXPECT_EQ(record.values.at(8), PropertyValue::text("1"));
    EXPECT_EQ(moved.definitions(1001).back().default_value, PropertyValue::swap(1001));
    EXPECT_EQ(moved.definitions(1001).back().mains, (std::vector<NodeId>{1001}));

    // A reversing renumbering orders the maps by the new ids; nested swap values follow, override
    // and binding contents (paint ids among them) come through as they were.
    state.instance_mut(20)->nested_values[2][3] = PropertyValue::swap(1);
    state.instance_mut(20)->overrides[2].paint = std::optional<PaintId>{1};
    const Components reversed = state.renumbered([](NodeId id) { return 100 - id; });
    std::vector<NodeId> order;
    for (const auto& [id, record] : reversed.instances()) order.push_back(id);
    EXPECT_EQ(order, (std::vector<NodeId>{80, 90}));
    EXPECT_EQ(reversed.instance(80)->nested_values.at(98).at(3), PropertyValue::swap(99));
    EXPECT_EQ(reversed.instance(80)->overrides.at(98).paint, std::optional<std::optional<PaintId>>(PaintId{1}));
    EXPECT_EQ(reversed.bindings().at(98), state.bindings().at(2));

    // 10 and 20 both become 10: the entry of old id 20 wins.
    const Components merged = state.renumbered([](NodeId id) { return id == 20 ? NodeId{10} : id; });
    EXPECT_EQ(merged.instances().size(), 1u);
    EXPECT_EQ(merged.instance(10)->layers.at(2), 21u);
}

}  // namespace
}  // namespace vorlin_scene::components
