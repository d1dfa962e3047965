// Components inside the named-chunk container: which chunks a page gets, seeded round trips of
// random pages with components, names and exports, and states the container refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorlin_document/names.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/random_components.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::names;
using namespace vorlin_scene::components;
using vorlin_document::testing::RandomPage;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;
using vorlin_scene::scene::testing::table_difference;
namespace test_seed = vorlin_foundation::test_seed;

Camera camera() { return *Camera::create(10, 20, 1, 800, 600); }

// Frame 2 is a main component, frame 10 its instance.
Scene two_frames() {
    return scene_of({make_node(2, std::nullopt, NodeKind::Frame, {0, 0, 10, 10}),
                     make_node(10, std::nullopt, NodeKind::Frame, {20, 0, 30, 10})});
}

Components instance_of_two(const std::function<void(Instance&)>& change = {}) {
    Instance instance = Instance::create(2, 10);
    if (change) change(instance);
    std::map<NodeId, Instance> instances;
    instances.emplace(10, std::move(instance));
    MainMap mains;
    mains[2] = {};
    return Components::from_parts(std::move(mains), {}, std::move(instances));
}

bool has_tag(const Bytes& bytes, std::string_view tag) {
    return std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) != bytes.end();
}

TEST(NamesComponents, ChunksAreWrittenOnlyWhenTheirPartsArePresent) {
    struct Case {
        const char* name;
        Components components;
        std::vector<std::string_view> present;
        std::vector<std::string_view> absent;
    };
    Override image;
    image.image = std::optional<ImageFill>();
    Override color;
    color.color = 7;
    const Case cases[] = {
        {"no components", Components{}, {}, {"COMPNTS1", "CPROPS01", "CINSTGEO", "INSTOVR1"}},
        {"plain instance", instance_of_two(), {"COMPNTS1"}, {"CPROPS01", "CINSTGEO", "INSTOVR1"}},
        {"scaled", instance_of_two([](Instance& i) { i.scale = 2; }), {"COMPNTS1", "CINSTGEO"}, {"CPROPS01", "INSTOVR1"}},
        {"image override", instance_of_two([&](Instance& i) { i.overrides[5] = image; }), {"COMPNTS1", "INSTOVR1"},
         {"CPROPS01", "CINSTGEO"}},
        {"values", instance_of_two([&](Instance& i) { i.values[1] = PropertyValue::boolean(true); }),
         {"COMPNTS1", "CPROPS01"}, {"CINSTGEO", "INSTOVR1"}},
        {"colour override", instance_of_two([&](Instance& i) { i.overrides[5] = color; }), {"COMPNTS1"},
         {"CPROPS01", "CINSTGEO", "INSTOVR1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = encode_named_with_exports(two_frames(), camera(), {}, {}, c.components);
        ASSERT_TRUE(bytes) << bytes.error().debug_string();
        for (const auto tag : c.present) EXPECT_TRUE(has_tag(*bytes, tag)) << tag;
        for (const auto tag : c.absent) EXPECT_FALSE(has_tag(*bytes, tag)) << tag;
        auto back = decode_named(*bytes);
        ASSERT_TRUE(back) << back.error().debug_string();
        EXPECT_EQ(back->components.mains(), c.components.mains());
        for (const auto& [id, record] : c.components.instances()) EXPECT_EQ(*back->components.instance(id), *record.get());
    }
}

TEST(NamesComponents, StatesThatCouldNotBeReadBackAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Components components;
        ErrorKind error;
    };
    const Case cases[] = {
        {"instance width NaN", instance_of_two([&](Instance& i) { i.size = Size{nan, 1}; }), ErrorKind::InvalidDocument},
        {"instance height negative", instance_of_two([](Instance& i) { i.size = Size{1, -1}; }), ErrorKind::InvalidDocument},
        {"scale 500", instance_of_two([](Instance& i) { i.scale = 500; }), ErrorKind::InvalidDocument},
        {"layer size infinite", instance_of_two([](Instance& i) {
             Override o;
             o.size = Size{std::numeric_limits<double>::infinity(), 1};
             i.overrides[5] = o;
         }),
         ErrorKind::InvalidDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = encode_named_with_exports(two_frames(), camera(), {}, {}, c.components);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().kind(), c.error);
    }
}

TEST(NamesComponents, ComponentsThatDoNotFitTheSceneAreRefusedOnReading) {
    // Written against a scene that holds both frames, then the same chunks put around a scene
    // where the instance's frame is missing.
    auto good = encode_named_with_exports(two_frames(), camera(), {}, {}, instance_of_two());
    ASSERT_TRUE(good);
    auto lone = encode_named_with_exports(scene_of({make_node(2, std::nullopt, NodeKind::Frame, {0, 0, 10, 10})}),
                                          camera(), {}, {}, Components{});
    ASSERT_TRUE(lone);
    // Header and counts (56 bytes) of the good page, its one chunk, then the lone page's scene body.
    const std::uint64_t chunk_length = vorlin_foundation::bytes::load_u64(good->data() + 56 + 8);
    Bytes spliced(good->begin(), good->begin() + 56 + 16 + static_cast<std::ptrdiff_t>(chunk_length));
    spliced.insert(spliced.end(), lone->begin() + 56, lone->end());
    vorlin_document::testing::seal(spliced);
    auto read = decode_named(spliced);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::InvalidDocument);
}

TEST(NamesComponents, RandomPagesWithComponentsRoundTrip) {
    for (const auto seed : test_seed::seeds({1, 2, 3, 4, 5})) {
        const test_seed::Trace trace(seed);
        RandomPage page(seed.value);
        vorlin_document::testing::PageParts parts;
        parts.nodes = 1 + page.below(250);
        const Scene scene = page.scene(parts);
        const Components components = vorlin_document::testing::random_components(page, scene);
        LayerNames names;
        vorlin_document::exports::ExportMap settings;
        for (const auto& node : scene.nodes()) {
            if (page.chance(30)) names[node.id()] = vorlin_document::testing::random_component_name(page);
            if (page.chance(5)) {
                settings[node.id()].push_back({vorlin_document::exports::ExportFormat::Png,
                                               vorlin_document::exports::ExportConstraint::of_scale(2), "", true});
            }
        }
        auto bytes = encode_named_with_exports(scene, page.camera(), {}, names, components, settings);
        ASSERT_TRUE(bytes) << bytes.error().debug_string();
        auto back = decode_named(*bytes);
        ASSERT_TRUE(back) << back.error().debug_string();
        EXPECT_EQ(back->names, names);
        EXPECT_EQ(back->exports, settings);
        EXPECT_EQ(table_difference(back->scene, scene), std::nullopt);
        EXPECT_EQ(back->components.mains(), components.mains());
        EXPECT_EQ(back->components.sets(), components.sets());
        EXPECT_EQ(back->components.definitions_map(), components.definitions_map());
        EXPECT_EQ(back->components.bindings(), components.bindings());
        ASSERT_EQ(back->components.instances().size(), components.instances().size());
        for (const auto& [id, record] : components.instances()) EXPECT_EQ(*back->components.instance(id), *record.get());
        auto again = encode_named_with_exports(back->scene, back->camera, back->policy, back->names, back->components,
                                               back->exports);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *bytes);
    }
}

}  // namespace
