// Variant properties, switching variants, the variant matrix and unique variant values.
#include <functional>

#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/ops.hpp"
#include "vorlin_scene/components/sync.hpp"

namespace vorlin_scene::components::ops {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::affine::Affine;
using Values = std::map<std::string, std::string>;

constexpr const char* invalid_name = "Names are a single non-empty line of at most 256 characters";
constexpr const char* duplicate = "The set already has a property with that name";
constexpr const char* unknown = "The set has no property with that name";
constexpr const char* not_in_set = "The main component is not part of a component set";
constexpr const char* not_main = "Select main components";

// Set 1 { variant 2 {State On, Size S}, variant 3 {State Off, Size S}, plain frame 4 }, plain
// frame 5 { frame 6 }.
class VariantProperties : public ::testing::Test {
public:  // the case table's functions reach the fixture through a reference
    void SetUp() override {
        scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 100}),
                                   make_node(2, 1, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                   make_node(3, 1, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                   make_node(4, 1, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                   make_node(5, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                   make_node(6, 5, NodeKind::Frame, Rect{0, 0, 10, 10})});
        components = Components::from_parts(
            {{2, {Values{{"State", "On"}, {"Size", "S"}}}}, {3, {Values{{"State", "Off"}, {"Size", "S"}}}}, {6, {}}},
            {{1, {{"State", "Size"}}}}, {});
    }

    std::vector<std::string> properties() const { return components.set(1)->properties; }
    Values values(NodeId v) const { return components.main(v)->values; }

    Scene scene;
    Components components;
};

TEST_F(VariantProperties, ChangesAndRefusals) {
    const struct {
        const char* name;
        std::function<ComponentResult<void>(VariantProperties&)> call;
        const char* error;  // null: success
        std::vector<std::string> properties;
        Values on;  // variant 2 afterwards
    } cases[] = {
        {"add a property", [](auto& t) { return add_variant_property(t.scene, t.components, 1, " Tone "); }, nullptr,
         {"State", "Size", "Tone"}, {{"State", "On"}, {"Size", "S"}, {"Tone", "Default"}}},
        {"add a trimmed duplicate", [](auto& t) { return add_variant_property(t.scene, t.components, 1, " State "); },
         duplicate, {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"add 257 characters",
         [](auto& t) { return add_variant_property(t.scene, t.components, 1, std::string(257, 'x')); }, invalid_name,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"add to no set", [](auto& t) { return add_variant_property(t.scene, t.components, 5, "Tone"); }, not_in_set,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"rename keeps the place", [](auto& t) { return rename_variant_property(t.scene, t.components, 1, "State", "Mode"); },
         nullptr, {"Mode", "Size"}, {{"Mode", "On"}, {"Size", "S"}}},
        {"rename to itself", [](auto& t) { return rename_variant_property(t.scene, t.components, 1, "State", "State"); },
         nullptr, {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"rename onto a trimmed existing name",
         [](auto& t) { return rename_variant_property(t.scene, t.components, 1, "State", " Size "); }, duplicate,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"rename a current name given untrimmed",
         [](auto& t) { return rename_variant_property(t.scene, t.components, 1, " State", "Mode"); }, unknown,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"rename to a line break",
         [](auto& t) { return rename_variant_property(t.scene, t.components, 1, "State", "a\nb"); }, invalid_name,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"remove a property", [](auto& t) { return remove_variant_property(t.scene, t.components, 1, "State"); },
         nullptr, {"Size"}, {{"Size", "S"}}},
        {"remove an unknown property", [](auto& t) { return remove_variant_property(t.scene, t.components, 1, "Tone"); },
         unknown, {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"set a value", [](auto& t) { return set_variant_value(t.scene, t.components, 2, "State", " Hover "); },
         nullptr, {"State", "Size"}, {{"State", "Hover"}, {"Size", "S"}}},
        {"a value equal to another variant's is allowed",
         [](auto& t) { return set_variant_value(t.scene, t.components, 2, "State", "Off"); }, nullptr,
         {"State", "Size"}, {{"State", "Off"}, {"Size", "S"}}},
        {"set a value of an unknown property",
         [](auto& t) { return set_variant_value(t.scene, t.components, 2, "Tone", "x"); }, unknown,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"set a value on a main outside a set",
         [](auto& t) { return set_variant_value(t.scene, t.components, 6, "State", "x"); }, not_in_set,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"set a value on a plain layer in the set",
         [](auto& t) { return set_variant_value(t.scene, t.components, 4, "State", "x"); }, not_main,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
        {"a line feed is refused before anything else",
         [](auto& t) { return set_variant_value(t.scene, t.components, 99, "Tone", "a\nb"); }, invalid_name,
         {"State", "Size"}, {{"State", "On"}, {"Size", "S"}}},
    };
    const Components start = components;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        components = start;
        const auto r = c.call(*this);
        if (c.error == nullptr) {
            EXPECT_TRUE(r) << r.error().to_string();
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().to_string(), c.error);
            EXPECT_EQ(components.mains(), start.mains());
        }
        EXPECT_EQ(properties(), c.properties);
        EXPECT_EQ(values(2), c.on);
    }
    // Removing the last property leaves an empty list and variants without values.
    components = start;
    ASSERT_TRUE(remove_variant_property(scene, components, 1, "State"));
    ASSERT_TRUE(remove_variant_property(scene, components, 1, "Size"));
    EXPECT_TRUE(properties().empty());
    EXPECT_TRUE(values(2).empty());
    EXPECT_TRUE(values(3).empty());
    EXPECT_FALSE(start.set(1)->properties.empty());  // the earlier state is untouched
}

TEST_F(VariantProperties, UniqueValues) {
    const Sources sources(scene);
    Values values{{"State", "On"}};
    ASSERT_TRUE(unique_variant(components, sources, 1, values));
    EXPECT_EQ(values.at("State"), "Variant2");
    components.mains_mut()[2].values["State"] = "Default";
    components.mains_mut()[3].values["State"] = "Variant2";
    components.mains_mut()[6].values["State"] = "Variant3";  // not a variant of the set: ignored
    ASSERT_TRUE(unique_variant(components, sources, 1, values));
    EXPECT_EQ(values.at("State"), "Variant3");
    ASSERT_TRUE(scene.reparent(6, 1, false));
    ASSERT_TRUE(unique_variant(components, Sources(scene), 1, values));
    EXPECT_EQ(values.at("State"), "Variant4");
    // A set without variants, a set without properties, an id without a set record.
    components.sets_mut()[5] = ComponentSet{{"State"}};
    ASSERT_TRUE(unique_variant(components, Sources(scene), 5, values));
    EXPECT_EQ(values.at("State"), "Variant2");
    components.sets_mut()[5] = ComponentSet{};
    Values untouched{{"State", "x"}};
    ASSERT_TRUE(unique_variant(components, Sources(scene), 5, untouched));
    EXPECT_EQ(untouched, (Values{{"State", "x"}}));
    const auto missing = unique_variant(components, Sources(scene), 2, untouched);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), not_in_set);
    EXPECT_EQ(untouched, (Values{{"State", "x"}}));
}

// Set 1 { variant 2 (100 x 40) {State On, Size S}, variant 3 (80 x 60) {State Off, Size S},
// variant 4 (120 x 30) {State On, Size L} { text 5 bound to property 1, main 6 { rect 7 } } }.
class Matrix : public ::testing::Test {
protected:
    void SetUp() override {
        scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                   make_node(2, 1, NodeKind::Frame, Rect{0, 0, 100, 40}),
                                   make_node(3, 1, NodeKind::Frame, Rect{5, 5, 85, 65}),
                                   make_node(4, 1, NodeKind::Frame, Rect{0, 0, 120, 30}),
                                   make_node(5, 4, NodeKind::Text(0), Rect{0, 0, 40, 12}),
                                   make_node(6, 4, NodeKind::Frame, Rect{0, 0, 20, 20}),
                                   make_node(7, 6, NodeKind::Rectangle, Rect{0, 0, 5, 5})},
                                  {{"Hi"}, {}, {}});
        components = Components::from_parts({{2, {Values{{"State", "On"}, {"Size", "S"}}}},
                                             {3, {Values{{"State", "Off"}, {"Size", "S"}}}},
                                             {4, {Values{{"State", "On"}, {"Size", "L"}}}},
                                             {6, {}}},
                                            {{1, {{"State", "Size"}}}}, {});
        Binding text;
        text.text = 1;
        components.bindings_mut()[5] = text;
    }

    Scene scene;
    Components components;
};

TEST_F(Matrix, MissingCombinationsAreCopiedAndTheGridLaidOut) {
    const std::vector<std::string> values{" On", "On", "Off"};
    const auto added = variant_matrix(scene, components, 1, "State", values);
    ASSERT_TRUE(added) << added.error().to_string();
    ASSERT_EQ(added->size(), 1u);
    const NodeId copy = added->front();
    EXPECT_EQ(components.main(copy)->values, (Values{{"State", "Off"}, {"Size", "L"}}));
    EXPECT_EQ(scene.find(copy)->parent(), scene::OptionalNodeId{1});

    // The copy's layers carry their records: the text its binding, the nested main becomes an
    // instance of the main it was copied from.
    const auto children = scene.children(copy);
    ASSERT_EQ(children.size(), 2u);
    ASSERT_NE(components.binding(children[0]), nullptr);
    EXPECT_EQ(components.binding(children[0])->text, PropertyId{1});
    ASSERT_NE(components.instance(children[1]), nullptr);
    EXPECT_EQ(components.instance(children[1])->main, 6u);
    EXPECT_FALSE(components.is_main(children[1]));

    // Columns On, Off; rows S, L; cells of 140 x 80; a set of 300 x 180.
    const std::pair<NodeId, std::pair<double, double>> places[] = {
        {2, {20, 20}}, {3, {160 - 5, 20 - 5}}, {4, {20, 100}}, {copy, {160, 100}}};
    for (const auto& [id, at] : places) {
        SCOPED_TRACE(id);
        EXPECT_EQ(scene.find(id)->transform().tx, at.first);
        EXPECT_EQ(scene.find(id)->transform().ty, at.second);
    }
    EXPECT_EQ(scene.find(1)->local_bounds(), (Rect{0, 0, 300, 180}));

    // Every combination is there now: nothing is added, and the grid stays.
    const auto again = variant_matrix(scene, components, 1, "State", values);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(scene.find(1)->local_bounds(), (Rect{0, 0, 300, 180}));
}

TEST_F(Matrix, ANewPropertyGivesEveryGroupEachValue) {
    const std::vector<std::string> values{"Light", "Dark"};
    const auto added = variant_matrix(scene, components, 1, "Theme", values);
    ASSERT_TRUE(added);
    EXPECT_EQ(components.set(1)->properties, (std::vector<std::string>{"State", "Size", "Theme"}));
    for (const NodeId v : {2, 3, 4}) EXPECT_EQ(components.main(v)->values.at("Theme"), "Light");
    ASSERT_EQ(added->size(), 3u);
    EXPECT_EQ(components.main((*added)[0])->values, (Values{{"State", "On"}, {"Size", "S"}, {"Theme", "Dark"}}));
    EXPECT_EQ(components.main((*added)[1])->values, (Values{{"State", "Off"}, {"Size", "S"}, {"Theme", "Dark"}}));
    EXPECT_EQ(components.main((*added)[2])->values, (Values{{"State", "On"}, {"Size", "L"}, {"Theme", "Dark"}}));
}

TEST_F(Matrix, Refusals) {
    const struct {
        const char* name;
        NodeId set;
        std::string property;
        std::vector<std::string> values;
        std::string error;
    } cases[] = {
        {"no values", 1, "State", {}, invalid_name},
        {"a value of 257 characters", 1, "State", {"On", std::string(257, 'x')}, invalid_name},
        {"a value with a tab", 1, "State", {"O\tn"}, invalid_name},
        {"an empty property name", 1, " ", {"On"}, invalid_name},
        {"no set", 2, "State", {"On"}, not_in_set},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = variant_matrix(scene, components, c.set, c.property, c.values);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), c.error);
    }
    const std::vector<std::string> longest{std::string(256, 'x')};
    EXPECT_TRUE(variant_matrix(scene, components, 1, "State", longest));
}

TEST(MatrixLayout, ASetWithoutVariantsIsLeftAlone) {
    Scene scene = testing::scene_of({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10})});
    Components components = Components::from_parts({}, {{1, {{"State"}}}}, {});
    const std::vector<std::string> values{"On"};
    const auto r = variant_matrix(scene, components, 1, "State", values);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
    EXPECT_EQ(scene.find(1)->local_bounds(), (Rect{0, 0, 10, 10}));
}

TEST(Switching, OverridesKeepOnlyTheAgreeingParts) {
    // Old variant 10 { rect 11 red, text 12 "Hi" red, rect 13 10 x 10 }, new variant 20 { rect
    // 21 blue, text 22 "Hi" blue, rect 23 10 x 10 elsewhere, rect 24 }; the instance's layers 31
    // to 34.
    constexpr std::uint32_t red = 0xFF0000FFu;
    constexpr std::uint32_t blue = 0xFFFF0000u;
    const Scene scene = testing::scene_of(
        {make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
         make_node(11, 10, NodeKind::Rectangle, Rect{0, 0, 5, 5}, Affine::identity(), {}, red),
         make_node(12, 10, NodeKind::Text(0), Rect{0, 0, 20, 10}, Affine::identity(), {}, red),
         make_node(13, 10, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
         make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
         make_node(21, 20, NodeKind::Rectangle, Rect{0, 0, 5, 5}, Affine::identity(), {}, blue),
         make_node(22, 20, NodeKind::Text(0), Rect{0, 0, 20, 10}, Affine::identity(), {}, blue),
         make_node(23, 20, NodeKind::Rectangle, Rect{30, 30, 40, 40}),
         make_node(24, 20, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
         make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
         make_node(31, 30, NodeKind::Rectangle, Rect{0, 0, 5, 5}),
         make_node(32, 30, NodeKind::Text(0), Rect{0, 0, 20, 10}),
         make_node(33, 30, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
         make_node(34, 30, NodeKind::Rectangle, Rect{0, 0, 10, 10})},
        {{"Hi"}, {}, {}});
    const Sources sources(scene);
    Override text_and_color;
    text_and_color.text = OverrideText{std::make_shared<const TextValue>(testing::text_value("Yo")), {20, 10}};
    text_and_color.color = 0xFF00FF00u;
    Override color_only;
    color_only.color = 0xFF00FF00u;
    Override sized;
    sized.size = Size{12, 12};
    Override image_and_color = color_only;
    image_and_color.image = std::optional<ImageFill>{};
    Instance switched = Instance::create(20, 30);
    switched.layers = {{20, 30}, {21, 31}, {22, 32}, {23, 33}, {24, 34}};
    switched.overrides = {{21, color_only}, {22, text_and_color}, {23, sized}, {24, color_only}};
    Components components = Components::from_parts({{10, {}}, {20, {}}}, {}, {{30, switched}});
    const std::map<NodeId, NodeId> old_layers{{10, 30}, {11, 31}, {12, 32}, {13, 33}};
    keep_agreeing_overrides(sources, components, 30, old_layers);

    Override text_only = text_and_color;
    text_only.color.reset();
    EXPECT_EQ(components.instance(30)->overrides,
              (std::map<NodeId, Override>{{22, text_only}, {23, sized}, {24, color_only}}));

    // An image part is never dropped, so its override stays.
    components.instance_mut(30)->overrides[21] = image_and_color;
    keep_agreeing_overrides(sources, components, 30, old_layers);
    Override image_only;
    image_only.image = std::optional<ImageFill>{};
    EXPECT_EQ(components.instance(30)->overrides.at(21), image_only);
    keep_agreeing_overrides(sources, components, 99, old_layers);  // no record: nothing happens
}

}  // namespace
}  // namespace vorlin_scene::components::ops
