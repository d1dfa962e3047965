// Override detection: edits of mirrored layers become overrides, an instance size or property
// values, and survive the next synchronisation.
#include <functional>

#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/overrides.hpp"
#include "vorlin_scene/components/sync.hpp"

namespace vorlin_scene::components::overrides {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::affine::Affine;

constexpr std::uint32_t red = 0xFF0000FFu;
constexpr std::uint32_t green = 0xFF00FF00u;
constexpr std::uint32_t blue = 0xFFFF0000u;

node::NodeProperties stroked(float weight) {
    node::NodeProperties p;
    p.style.stroke = style::Stroke{red, weight, style::StrokeAlign::Inside};
    return p;
}

void edit(Scene& scene, NodeId id, const std::function<void(scene::NodeSpec&)>& change) {
    scene::NodeSpec spec = scene.find(id)->spec();
    change(spec);
    auto node = scene::Node::create(spec);
    ASSERT_TRUE(node);
    ASSERT_TRUE(scene.set_node(*node));
}

// New characters in the layer's own styles.
void retype(Scene& scene, NodeId id, const std::string& content) {
    auto text = properties::retext(*scene.node_text(id), content);
    ASSERT_TRUE(text);
    ASSERT_TRUE(scene::replace_text(scene, id, std::move(*text), std::nullopt));
}

std::optional<std::optional<style::Stroke>> stroke_part(std::optional<style::Stroke> stroke) { return stroke; }

// Main 10 (100 x 50) { rect 11 stroked 2, text 12 "Label", rect 13 shown by boolean 1, text 14
// "Name" driven by text 2 }; instance 20 at scale 1, instance 30 at scale 2.
class Detecting : public ::testing::Test {
public:  // the case table's functions reach the fixture through a reference
    void SetUp() override {
        scene = testing::scene_of(
            {make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 50}),
             make_node(11, 10, NodeKind::Rectangle, Rect{10, 10, 20, 20}, Affine::identity(), stroked(2), red),
             make_node(12, 10, NodeKind::Text(0), Rect{0, 30, 40, 42}),
             make_node(13, 10, NodeKind::Rectangle, Rect{50, 10, 60, 20}),
             make_node(14, 10, NodeKind::Text(1), Rect{60, 30, 90, 42}),
             make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}, Affine::translate(200, 0)),
             make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}, Affine::translate(400, 0))},
            {{"Label", "Name"}, {}, {}});
        Instance scaled = Instance::create(10, 30);
        scaled.scale = 2.0;
        components = Components::from_parts({{10, MainComponent{}}}, {},
                                            {{20, Instance::create(10, 20)}, {30, scaled}});
        Binding shown;
        shown.visible = 1;
        Binding named;
        named.text = 2;
        components = Components::with_properties(
            components,
            {{10, {{1, "Shown", PropertyValue::boolean(true), {}}, {2, "Name", PropertyValue::text("Name"), {}}}}},
            {{13, shown}, {14, named}});
        settle();
    }

    // Synchronises and retakes the baseline.
    void settle() {
        ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
        taken = baseline(scene, components);
    }

    NodeId mirror(NodeId instance, NodeId main_layer) const {
        return components.instance(instance)->layers.at(main_layer);
    }

    // The instance record as detection leaves it.
    Instance detected(NodeId instance) const {
        const Sources sources(scene);
        Instance copy = *components.instance(instance);
        const auto index = components.index();
        const auto bound = properties::bound(components, *index, sources, copy);
        EXPECT_TRUE(detect(sources, copy, bound, taken));
        return copy;
    }

    Scene scene;
    Components components;
    std::map<NodeId, scene::Node> taken;
};

TEST_F(Detecting, EditsBecomeParts) {
    const struct {
        const char* name;
        NodeId instance;
        std::function<void(Detecting&)> before;  // stored parts, then synchronised
        std::function<void(Detecting&)> change;
        std::function<void(const Instance&)> check;
    } cases[] = {
        {"a colour set back to the main's removes the part and the emptied override",
         20,
         [](Detecting& t) { t.components.instance_mut(20)->overrides[11].color = green; },
         [](Detecting& t) { edit(t.scene, t.mirror(20, 11), [](auto& s) { s.color = red; }); },
         [](const Instance& i) { EXPECT_FALSE(i.overrides.contains(11)); }},
        {"another colour is recorded", 20, nullptr,
         [](Detecting& t) { edit(t.scene, t.mirror(20, 11), [](auto& s) { s.color = blue; }); },
         [](const Instance& i) { EXPECT_EQ(i.overrides.at(11).color, blue); }},
        {"at scale 2 a stroke of 4 over 2 records nothing", 30, nullptr,
         [](Detecting& t) {
             edit(t.scene, t.mirror(30, 11), [](auto& s) { s.properties.style.stroke->weight = 4.0f; });
         },
         [](const Instance& i) { EXPECT_TRUE(i.overrides.empty()); }},
        {"at scale 2 a stroke of 6 records 3", 30, nullptr,
         [](Detecting& t) {
             edit(t.scene, t.mirror(30, 11), [](auto& s) { s.properties.style.stroke->weight = 6.0f; });
         },
         [](const Instance& i) { EXPECT_EQ(i.overrides.at(11).stroke, stroke_part(style::Stroke{red, 3.0f, style::StrokeAlign::Inside})); }},
        {"a removed stroke is recorded as no stroke", 20, nullptr,
         [](Detecting& t) { edit(t.scene, t.mirror(20, 11), [](auto& s) { s.properties.style.stroke.reset(); }); },
         [](const Instance& i) { EXPECT_EQ(i.overrides.at(11).stroke, stroke_part(std::nullopt)); }},
        {"a root at main size times scale clears the size; resized children record nothing", 30,
         [](Detecting& t) { t.components.instance_mut(30)->size = Size{300, 150}; },
         [](Detecting& t) {
             edit(t.scene, 30, [](auto& s) { s.local_bounds = Rect{0, 0, 200 + 1e-10, 100}; });
             edit(t.scene, t.mirror(30, 11), [](auto& s) { s.local_bounds = Rect{0, 0, 5, 5}; });
         },
         [](const Instance& i) {
             EXPECT_FALSE(i.size);
             EXPECT_TRUE(i.overrides.empty());
         }},
        {"a root at another size keeps it", 30, nullptr,
         [](Detecting& t) { edit(t.scene, 30, [](auto& s) { s.local_bounds = Rect{0, 0, 250, 100}; }); },
         [](const Instance& i) { EXPECT_EQ(i.size, (Size{250, 100})); }},
        {"a resized child records its size in the main's units", 30, nullptr,
         [](Detecting& t) { edit(t.scene, t.mirror(30, 11), [](auto& s) { s.local_bounds = Rect{20, 20, 80, 60}; }); },
         [](const Instance& i) { EXPECT_EQ(i.overrides.at(11).size, (Size{30, 20})); }},
        {"a child resized back to the main's size clears the part", 20,
         [](Detecting& t) { t.components.instance_mut(20)->overrides[11].size = Size{30, 30}; },
         [](Detecting& t) { edit(t.scene, t.mirror(20, 11), [](auto& s) { s.local_bounds = Rect{10, 10, 20, 20}; }); },
         [](const Instance& i) { EXPECT_FALSE(i.overrides.contains(11)); }},
        {"a resized text records no size", 20, nullptr,
         [](Detecting& t) { edit(t.scene, t.mirror(20, 12), [](auto& s) { s.local_bounds = Rect{0, 30, 80, 42}; }); },
         [](const Instance& i) { EXPECT_TRUE(i.overrides.empty()); }},
        {"hiding a layer bound to a boolean writes the value", 20, nullptr,
         [](Detecting& t) { edit(t.scene, t.mirror(20, 13), [](auto& s) { s.properties.hidden = true; }); },
         [](const Instance& i) {
             EXPECT_TRUE(i.overrides.empty());
             EXPECT_EQ(i.values.at(1), PropertyValue::boolean(false));
         }},
        {"showing it again as the main does clears the value", 20,
         [](Detecting& t) { t.components.instance_mut(20)->values[1] = PropertyValue::boolean(false); },
         [](Detecting& t) { edit(t.scene, t.mirror(20, 13), [](auto& s) { s.properties.hidden = false; }); },
         [](const Instance& i) { EXPECT_TRUE(i.values.empty()); }},
        {"hiding an unbound layer records the flag", 20, nullptr,
         [](Detecting& t) { edit(t.scene, t.mirror(20, 11), [](auto& s) { s.properties.hidden = true; }); },
         [](const Instance& i) { EXPECT_EQ(i.overrides.at(11).hidden, true); }},
        {"a retyped text is recorded with its box", 20, nullptr,
         [](Detecting& t) { retype(t.scene, t.mirror(20, 12), "Other"); },
         [](const Instance& i) {
             ASSERT_TRUE(i.overrides.at(12).text);
             EXPECT_EQ(i.overrides.at(12).text->text->content, "Other");
             EXPECT_EQ(i.overrides.at(12).text->box, (Size{40, 12}));
         }},
        {"a text at scale 2 is kept in the main's units", 30, nullptr,
         [](Detecting& t) { retype(t.scene, t.mirror(30, 12), "Other"); },
         [&](const Instance& i) {
             ASSERT_TRUE(i.overrides.at(12).text);
             EXPECT_EQ(i.overrides.at(12).text->text->style.run_style().size,
                       testing::text_value("Other").style.run_style().size);
             EXPECT_EQ(i.overrides.at(12).text->box, (Size{40, 12}));
         }},
        {"a bound text writes its property value", 20, nullptr,
         [](Detecting& t) { retype(t.scene, t.mirror(20, 14), "Ada"); },
         [](const Instance& i) {
             EXPECT_EQ(i.values.at(2), PropertyValue::text("Ada"));
             EXPECT_TRUE(i.overrides.empty());
         }},
        {"the main's text typed back into a bound text clears the value", 20,
         [](Detecting& t) { t.components.instance_mut(20)->values[2] = PropertyValue::text("Ada"); },
         [](Detecting& t) { retype(t.scene, t.mirror(20, 14), "Name"); },
         [](const Instance& i) { EXPECT_TRUE(i.values.empty()); }},
        {"a layer without a snapshot records nothing", 20, nullptr,
         [](Detecting& t) {
             t.taken.erase(t.mirror(20, 11));
             edit(t.scene, t.mirror(20, 11), [](auto& s) { s.color = blue; });
         },
         [](const Instance& i) { EXPECT_TRUE(i.overrides.empty()); }},
    };
    const Scene scene0 = scene;
    const Components components0 = components;
    const auto taken0 = taken;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene = scene::clone_scene(scene0);
        components = components0;
        taken = taken0;
        if (c.before) {
            c.before(*this);
            settle();
        }
        const Instance stored = *components.instance(c.instance);
        EXPECT_FALSE(touched(scene, stored, taken));
        c.change(*this);
        c.check(detected(c.instance));
    }
}

TEST(OverrideValues, SetAndCleared) {
    using Source = properties::Bound::Source;
    Instance instance = Instance::create(1, 2);
    set_value(instance, Source::Own, 0, 4, PropertyValue::text("a"));
    set_value(instance, Source::Nested, 7, 5, PropertyValue::boolean(true));
    set_value(instance, Source::Nested, 7, 6, PropertyValue::boolean(false));
    EXPECT_EQ(instance.values.at(4), PropertyValue::text("a"));
    EXPECT_EQ(instance.nested_values.at(7).size(), 2u);
    set_value(instance, Source::Nested, 7, 5, std::nullopt);
    EXPECT_EQ(instance.nested_values.at(7).size(), 1u);
    set_value(instance, Source::Nested, 7, 6, std::nullopt);
    EXPECT_FALSE(instance.nested_values.contains(7));
    set_value(instance, Source::Nested, 8, 6, std::nullopt);
    set_value(instance, Source::Own, 0, 4, std::nullopt);
    set_value(instance, Source::Own, 0, 4, std::nullopt);
    EXPECT_EQ(instance, Instance::create(1, 2));
}

TEST_F(Detecting, EditsSurviveTheNextSynchronisation) {
    const NodeId rect = mirror(20, 11);
    const NodeId label = mirror(20, 12);
    const NodeId toggled = mirror(20, 13);
    edit(scene, rect, [](auto& s) {
        s.color = blue;
        s.local_bounds = Rect{10, 10, 40, 30};
    });
    edit(scene, toggled, [](auto& s) { s.properties.hidden = true; });
    retype(scene, label, "Other");
    EXPECT_TRUE(touched(scene, *components.instance(20), taken));
    EXPECT_FALSE(touched(scene, *components.instance(30), taken));
    components.insert_instance(20, detected(20));

    // The main changes: its rect moves and its toggled rect turns green.
    edit(scene, 11, [](auto& s) { s.transform = Affine::translate(5, 0); });
    edit(scene, 13, [](auto& s) { s.color = green; });
    std::set<NodeId> scope{11, 13};
    ASSERT_EQ(sync::synchronize_scoped(scene, nullptr, components, nullptr, &scope), true);

    EXPECT_EQ(scene.find(rect)->color(), blue);
    EXPECT_EQ(scene.find(rect)->local_bounds().width(), 30);
    EXPECT_EQ(scene.find(rect)->local_bounds().height(), 20);
    EXPECT_EQ(scene.find(rect)->transform(), Affine::translate(5, 0));
    EXPECT_TRUE(scene.find(toggled)->properties().hidden);
    EXPECT_EQ(scene.find(toggled)->color(), green);
    EXPECT_EQ(scene.node_text(label)->content, "Other");
    // The other instance follows the main only.
    EXPECT_EQ(scene.find(mirror(30, 11))->color(), red);
    EXPECT_EQ(scene.find(mirror(30, 13))->color(), green);
    EXPECT_FALSE(scene.find(mirror(30, 13))->properties().hidden);

    const auto revision = scene.revision();
    std::set<NodeId> again{11, 13};
    EXPECT_EQ(sync::synchronize_scoped(scene, nullptr, components, nullptr, &again), false);
    EXPECT_EQ(scene.revision(), revision);
    // A fresh baseline shows no further edits.
    taken = baseline(scene, components);
    EXPECT_EQ(detected(20), *components.instance(20));
}

}  // namespace
}  // namespace vorlin_scene::components::overrides
