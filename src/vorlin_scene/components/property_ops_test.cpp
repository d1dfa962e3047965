// Component properties: names, value checks, owners, the main a bound layer belongs to, storing
// bindings and natural values.
#include <limits>

#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/property_ops.hpp"
#include "vorlin_scene/components/sync.hpp"

namespace vorlin_scene::components::property_ops {
namespace {

using Kind = ops::ComponentError::Kind;
using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::ErrorKind;

// Set 1 { variant 2 { text 3 "Hello" }, variant 4 { rect 5 }, instance 14 of main 10 },
// standalone main 6 { text 7 "Title", nested instance 8 of main 10 }, plain frame 9 { rect 13 },
// main 10 { rect 11 }, instance 12 of main 6, instance 15 of variant 2 setting property 1, main
// 16 { instance 17 of main 6 }.
class Properties : public ::testing::Test {
protected:
    void SetUp() override {
        scene = testing::scene_of(
            {make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 100}),
             make_node(2, 1, NodeKind::Frame, Rect{0, 0, 100, 40}),
             make_node(3, 2, NodeKind::Text(0), Rect{0, 0, 40, 12}),
             make_node(4, 1, NodeKind::Frame, Rect{0, 0, 100, 40}),
             make_node(5, 4, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
             make_node(6, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
             make_node(7, 6, NodeKind::Text(1), Rect{0, 0, 40, 12}),
             make_node(8, 6, NodeKind::Frame, Rect{0, 0, 1, 1}),
             make_node(9, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
             make_node(13, 9, NodeKind::Rectangle, Rect{0, 0, 5, 5}),
             make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 20, 20}),
             make_node(11, 10, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
             make_node(12, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}),
             make_node(14, 1, NodeKind::Frame, Rect{0, 0, 20, 20}),
             make_node(15, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 40}),
             make_node(16, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
             make_node(17, 16, NodeKind::Frame, Rect{0, 0, 100, 100})},
            {{"Hello", "Title"}, {}, {}});
        MainComponent on;
        on.values["State"] = "On";
        Instance variant = Instance::create(2, 15);
        variant.values[1] = PropertyValue::text("Hi");
        components = Components::from_parts({{2, on}, {4, {}}, {6, {}}, {10, {}}, {16, {}}}, {{1, {{"State"}}}},
                                            {{8, Instance::create(10, 8)},
                                             {12, Instance::create(6, 12)},
                                             {14, Instance::create(10, 14)},
                                             {15, variant},
                                             {17, Instance::create(6, 17)}});
        ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
    }

    NodeId mirror(NodeId instance, NodeId main_layer) const { return components.instance(instance)->layers.at(main_layer); }

    Scene scene;
    Components components;
};

TEST(PropertyNames, TrimmedOrNone) {
    EXPECT_EQ(properties::property_name("  Label "), "Label");
    EXPECT_EQ(properties::property_name(std::string(256, 'x')), std::string(256, 'x'));
    for (const std::string& bad : {std::string(), std::string(" \t "), std::string("a\nb"), std::string(257, 'x')})
        EXPECT_FALSE(properties::property_name(bad)) << bad;
}

TEST_F(Properties, ValuesAreChecked) {
    const Sources sources(scene);
    const struct {
        const char* name;
        PropertyValue value;
        std::optional<ops::ComponentError> error;
    } cases[] = {
        {"65,536 text bytes", PropertyValue::text(std::string(65'536, 'a')), std::nullopt},
        {"one byte more", PropertyValue::text(std::string(65'537, 'a')),
         vorlin_foundation::Error(ErrorKind::Capacity)},
        {"a boolean", PropertyValue::boolean(false), std::nullopt},
        {"a swap to a main", PropertyValue::swap(10), std::nullopt},
        {"a swap to a plain frame", PropertyValue::swap(9), Kind::NotMainComponent},
        {"a swap to an unknown id", PropertyValue::swap(99), Kind::NotMainComponent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = check_value(sources, components, c.value);
        if (!c.error) {
            EXPECT_TRUE(r);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), *c.error);
        }
    }
    EXPECT_EQ(check_value(sources, components, PropertyValue::swap(9)).error().to_string(), "Select main components");
}

TEST_F(Properties, OwnersAndMains) {
    const Sources sources(scene);
    EXPECT_EQ(owner_of(sources, components, 2), 1u);
    EXPECT_EQ(owner_of(sources, components, 1), 1u);
    EXPECT_EQ(owner_of(sources, components, 6), 6u);
    EXPECT_EQ(owner_of(sources, components, 9).error(), Kind::NotMainComponent);
    EXPECT_EQ(mains_of(sources, components, 1), (std::vector<NodeId>{2, 4}));
    EXPECT_EQ(mains_of(sources, components, 9), (std::vector<NodeId>{9}));
    EXPECT_EQ(mains_of(sources, components, 2), (std::vector<NodeId>{2}));
}

TEST_F(Properties, TheMainHoldingALayer) {
    const Sources sources(scene);
    const struct {
        const char* name;
        NodeId layer;
        ops::ComponentResult<NodeId> expected;
    } cases[] = {
        {"a text inside a variant", 3, 2},
        {"a text inside a main", 7, 6},
        {"a nested instance root inside a main", 8, 6},
        {"a main's own root, outside any main", 6, ops::refuse(Kind::NotInMainComponent)},
        {"a variant, whose set is no main", 2, ops::refuse(Kind::NotInMainComponent)},
        {"a plain layer", 13, ops::refuse(Kind::NotInMainComponent)},
        {"a layer mirrored by an instance", mirror(12, 7), ops::refuse(Kind::InsideInstance)},
        {"a layer inside a nested instance", mirror(8, 11), ops::refuse(Kind::InsideInstance)},
        {"an instance root outside any main", 12, ops::refuse(Kind::NotInMainComponent)},
        {"an unknown layer", 99, ops::refuse(Kind::NotInMainComponent)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = main_of_layer(sources, components, c.layer);
        ASSERT_EQ(r.has_value(), c.expected.has_value());
        if (r)
            EXPECT_EQ(*r, *c.expected);
        else
            EXPECT_EQ(r.error(), c.expected.error());
    }
    EXPECT_EQ(main_of_layer(sources, components, mirror(12, 7)).error().to_string(),
              "Layers inside an instance follow its main component; detach the instance first");
    EXPECT_EQ(main_of_layer(sources, components, 13).error().to_string(), "The layer is not inside a main component");
}

TEST_F(Properties, EmptyBindingsAreNeverStored) {
    Binding text;
    text.text = 1;
    store_binding(components, 7, text);
    EXPECT_EQ(*components.binding(7), text);
    Binding flagged;
    flagged.exposed_flag = 1;
    store_binding(components, 8, flagged);
    EXPECT_EQ(*components.binding(8), flagged);
    const Components before = components;
    store_binding(components, 7, Binding{});
    EXPECT_EQ(components.binding(7), nullptr);
    EXPECT_NE(before.binding(7), nullptr);  // the earlier state keeps its map
    store_binding(components, 99, Binding{});
    EXPECT_EQ(components.bindings().size(), 1u);
}

TEST_F(Properties, NaturalValues) {
    // Main 6 defines text property 1 (bound to text 7), boolean 2 (bound to nothing) and swap 3
    // (bound to the nested instance 8).
    components.definitions_mut()[6] = {{1, "Label", PropertyValue::text("Default"), {}},
                                       {2, "Shown", PropertyValue::boolean(false), {}},
                                       {3, "Icon", PropertyValue::swap(10), {}}};
    Binding text;
    text.text = 1;
    store_binding(components, 7, text);
    Binding swap;
    swap.swap = 3;
    store_binding(components, 8, swap);
    const Sources sources(scene);
    const Instance& instance = *components.instance(12);
    const auto index = components.index();
    const auto fields = properties::bound(components, *index, sources, instance);

    EXPECT_EQ(natural_value(sources, components, instance, fields.fields, std::nullopt, 1, 6),
              PropertyValue::text("Title"));
    EXPECT_EQ(natural_value(sources, components, instance, fields.fields, std::nullopt, 2, 6),
              PropertyValue::boolean(false));
    EXPECT_EQ(natural_value(sources, components, instance, fields.fields, std::nullopt, 3, 6),
              PropertyValue::swap(10));
    EXPECT_EQ(natural_value(sources, components, instance, fields.fields, std::nullopt, 4, 6), std::nullopt);
    // Entries of the instance itself do not answer for a nested instance; the main's own bound
    // text does.
    EXPECT_EQ(natural_value(sources, components, instance, fields.fields, NodeId{8}, 1, 6),
              PropertyValue::text("Title"));

    // Without a usable entry the main's first bound field of the property's kind answers.
    EXPECT_EQ(natural_value(sources, components, instance, {}, std::nullopt, 1, 6), PropertyValue::text("Title"));
    // A swap stored in the instance wins over what the layer shows.
    Instance swapped = instance;
    swapped.swaps[8] = 2;
    EXPECT_EQ(natural_value(sources, components, swapped, fields.fields, std::nullopt, 3, 6),
              PropertyValue::swap(2));
}

TEST_F(Properties, TextAndVisibilityValues) {
    const NodeId label = 3;
    const auto write = [&](NodeId layer, std::uint8_t field, const PropertyValue& value) {
        const Sources sources(scene);
        return apply_to_layer(scene, sources, components, layer, field, value);
    };
    const struct {
        const char* name;
        NodeId layer;
        std::uint8_t field;
        PropertyValue value;
        std::optional<ops::ComponentError> error;
        bool changes;
    } cases[] = {
        {"a boolean for a text field, before any lookup", 999, 0, PropertyValue::boolean(true), Kind::ValueKindMismatch, false},
        {"a text for a visibility field", label, 1, PropertyValue::text("x"), Kind::ValueKindMismatch, false},
        {"a swap for a text field", label, 0, PropertyValue::swap(10), Kind::ValueKindMismatch, false},
        {"a field number past swap", label, 3, PropertyValue::swap(10), Kind::ValueKindMismatch, false},
        {"the same characters", label, 0, PropertyValue::text("Hello"), std::nullopt, false},
        {"a text for a layer without text", 5, 0, PropertyValue::text("x"), std::nullopt, false},
        {"characters the text model refuses", label, 0, PropertyValue::text("Hel\x01lo"), Kind::ValueKindMismatch, false},
        {"true on a shown layer", 5, 1, PropertyValue::boolean(true), std::nullopt, false},
        {"visibility of a missing layer", 999, 1, PropertyValue::boolean(true),
         vorlin_foundation::Error(ErrorKind::MissingId), false},
        {"new characters", label, 0, PropertyValue::text("Hello world"), std::nullopt, true},
        {"hiding a layer", 5, 1, PropertyValue::boolean(false), std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto revision = scene.revision();
        const auto r = write(c.layer, c.field, c.value);
        if (c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), *c.error);
        } else {
            EXPECT_TRUE(r) << r.error().to_string();
        }
        EXPECT_EQ(scene.revision() != revision, c.changes);
    }
    EXPECT_EQ(scene.node_text(label)->content, "Hello world");
    EXPECT_EQ(scene.node_text(label)->style, testing::text_value("Hello").style);
    EXPECT_TRUE(scene.find(5)->properties().hidden);
    ASSERT_TRUE(write(5, 1, PropertyValue::boolean(true)));
    EXPECT_FALSE(scene.find(5)->properties().hidden);
    EXPECT_EQ(write(999, 0, PropertyValue::boolean(true)).error().to_string(), "The value does not fit the property's kind");
}

TEST_F(Properties, SwapValues) {
    components.definitions_mut()[1] = {{1, "Label", PropertyValue::text("Hello"), {}}};
    const auto swap = [&](NodeId layer, NodeId target) {
        const Sources sources(scene);
        auto r = apply_to_layer(scene, sources, components, layer, 2, PropertyValue::swap(target));
        if (r) {
            EXPECT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
        }
        return r;
    };
    const struct {
        const char* name;
        NodeId layer;
        NodeId target;
        const char* message;
    } refusals[] = {
        {"a target that is no main", 12, 9, "Select main components"},
        {"a layer that is no instance", 13, 10, "Select an instance"},
        {"an instance directly in a set", 14, 2, "Only variants can live directly in a component set"},
        {"a main that would hold an instance of itself", 8, 16, "A component cannot contain an instance of itself"},
        {"a layer inside an instance", mirror(12, 7), 10, "Select an instance"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto revision = scene.revision();
        const Components before = components;
        const auto r = swap(c.layer, c.target);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), c.message);
        EXPECT_EQ(scene.revision(), revision);
        EXPECT_TRUE(components.differing_instances(before).empty());
    }
    // The main an instance shows already: nothing happens, even directly in a set.
    const auto revision = scene.revision();
    EXPECT_TRUE(swap(14, 10));
    EXPECT_EQ(scene.revision(), revision);

    // Between variants of one set the values stay; to another main they go.
    ASSERT_TRUE(swap(15, 4));
    EXPECT_EQ(components.instance(15)->main, 4u);
    EXPECT_EQ(components.instance(15)->layers.at(4), 15u);
    EXPECT_FALSE(components.instance(15)->layers.contains(2));
    EXPECT_EQ(components.instance(15)->values.at(1), PropertyValue::text("Hi"));
    ASSERT_TRUE(swap(15, 10));
    EXPECT_TRUE(components.instance(15)->values.empty());

    // A nested instance swapped away and back: the outer swap entry comes and goes.
    const NodeId nested = mirror(12, 8);
    ASSERT_TRUE(swap(nested, 4));
    EXPECT_EQ(components.instance(12)->swaps, (std::map<NodeId, NodeId>{{8, 4}}));
    ASSERT_TRUE(swap(nested, 10));
    EXPECT_TRUE(components.instance(12)->swaps.empty());
}

TEST(WritingOverrides, PartsLandOnTheLayer) {
    Scene scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                     make_node(2, 1, NodeKind::Rectangle, Rect{10, 10, 20, 20}),
                                     make_node(3, 1, NodeKind::Group, Rect{0, 0, 10, 10}),
                                     make_node(4, 3, NodeKind::Text(0), Rect{0, 0, 40, 12})},
                                    {{"Hello"}, {}, {}});
    const style::Stroke stroke{0xFF00FF00u, 3.0f, style::StrokeAlign::Center};
    Override all;
    all.color = 0xFFFF0000u;
    all.stroke = std::optional<style::Stroke>{stroke};
    all.hidden = true;
    all.size = Size{30, 5};
    all.paint = std::optional<PaintId>{77};  // not in the table: the paint stays
    ASSERT_TRUE(write_override(scene, 2, all));
    const scene::Node& rect = *scene.find(2);
    EXPECT_EQ(rect.color(), 0xFFFF0000u);
    EXPECT_EQ(rect.properties().style.stroke, stroke);
    EXPECT_TRUE(rect.properties().hidden);
    EXPECT_EQ(rect.local_bounds(), (Rect{10, 10, 40, 15}));
    EXPECT_FALSE(rect.properties().paint);

    // A group and a text keep their strokes; the text gets its characters and box.
    Override text_part;
    text_part.stroke = std::optional<style::Stroke>{stroke};
    text_part.text = OverrideText{std::make_shared<const TextValue>(testing::text_value("Bye")), {50, 20}};
    ASSERT_TRUE(write_override(scene, 3, text_part));
    EXPECT_FALSE(scene.find(3)->properties().style.stroke);
    ASSERT_TRUE(write_override(scene, 4, text_part));
    EXPECT_FALSE(scene.find(4)->properties().style.stroke);
    EXPECT_EQ(scene.node_text(4)->content, "Bye");

    const struct {
        const char* name;
        NodeId layer;
        Size size;
        ErrorKind error;
    } refusals[] = {
        {"a negative width", 2, {-1, 5}, ErrorKind::InvalidRect},
        {"a width that is not finite", 2, {std::numeric_limits<double>::infinity(), 5}, ErrorKind::NonFinite},
        {"a right edge beyond 1e12", 2, {2e12, 5}, ErrorKind::CoordinateRange},
        {"a missing layer", 99, {1, 1}, ErrorKind::MissingId},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        Override sized;
        sized.size = c.size;
        const auto r = write_override(scene, c.layer, sized);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), ops::ComponentError(vorlin_foundation::Error(c.error)));
    }
}

}  // namespace
}  // namespace vorlin_scene::components::property_ops
