// Stored pages: decoding with the summary check, and the component aliases laid in on decoding
// with every case the page does not admit.
#include <gtest/gtest.h>

#include "vorlin_document/page_summary.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::page_summary;
using namespace vorlin_scene::components;
using vorlin_document::names::Camera;
using vorlin_document::testing::scene_of;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;

// Main 2 holds the instance 10 of main 20; main 20 is a variant of set 30. The outer main
// defines text 7 and boolean 8; the set defines text 1.
vorlin_document::names::Scene page_scene() {
    return scene_of({make_node(2, std::nullopt, NodeKind::Frame, {0, 0, 100, 100}),
                     make_node(10, 2, NodeKind::Frame, {0, 0, 50, 50}),
                     make_node(30, std::nullopt, NodeKind::Frame, {200, 0, 300, 100}),
                     make_node(20, 30, NodeKind::Frame, {0, 0, 50, 50})});
}

Components page_components(BindingMap bindings = {}) {
    std::map<NodeId, Instance> instances;
    instances.emplace(10, Instance::create(20, 10));
    MainMap mains{{2, {}}, {20, {{{"State", "On"}}}}};
    SetMap sets{{30, {{"State"}}}};
    DefinitionMap definitions;
    definitions[2] = {{7, "Title", PropertyValue::text("Hi"), {}}, {8, "Shown", PropertyValue::boolean(true), {}}};
    definitions[30] = {{1, "Label", PropertyValue::text("A"), {}}, {2, "Flag", PropertyValue::boolean(false), {}}};
    return Components::with_properties(Components::from_parts(std::move(mains), std::move(sets), std::move(instances)),
                                       std::move(definitions), std::move(bindings));
}

StoredPage stored(std::vector<ComponentAlias> aliases, BindingMap bindings = {}) {
    const auto scene = page_scene();
    const auto components = page_components(std::move(bindings));
    auto bytes = vorlin_document::names::encode_named_with_exports(scene, *Camera::create(0, 0, 1, 100, 100), {}, {},
                                                                    components);
    if (!bytes) vorlin_foundation::fatal("test page refused: " + bytes.error().debug_string());
    return StoredPage{PageSummary::of(scene, {}, components), std::move(aliases),
                      std::make_shared<const vorlin_foundation::bytes::Bytes>(std::move(*bytes))};
}

TEST(StoredPage, DecodingTellsWhetherTheSummaryStillMatches) {
    StoredPage page = stored({});
    auto decoded = StoredPage::decode(page);
    ASSERT_TRUE(decoded) << decoded.error().debug_string();
    EXPECT_TRUE(decoded->summary_matches);
    EXPECT_EQ(decoded->document.scene.node_count(), 4u);
    page.summary.next_id += 1;
    auto stale = StoredPage::decode(page);
    ASSERT_TRUE(stale);
    EXPECT_FALSE(stale->summary_matches);
    EXPECT_EQ(stale->document.scene.node_count(), 4u);
    StoredPage broken = page;
    auto damaged = std::make_shared<vorlin_foundation::bytes::Bytes>(*page.bytes);
    damaged->back() ^= 1;
    broken.bytes = damaged;
    auto failed = StoredPage::decode(broken);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), vorlin_foundation::ErrorKind::Checksum);
}

TEST(StoredPage, AliasesThePageAdmitsAndThoseItDrops) {
    Binding earlier;
    earlier.text = 7;
    earlier.exposed[1] = 99;
    struct Case {
        const char* name;
        std::vector<ComponentAlias> aliases;
        BindingMap bindings;
        std::optional<Binding> expected;  // the binding of layer 10 after decoding
    };
    Binding label_title;
    label_title.exposed[1] = 7;
    Binding replaced = earlier;
    replaced.exposed[1] = 7;
    Binding flag_shown;
    flag_shown.exposed[2] = 8;
    const Case cases[] = {
        {"text follows text", {{10, 1, 7}}, {}, label_title},
        {"boolean follows boolean", {{10, 2, 8}}, {}, flag_shown},
        {"an earlier alias replaced, other bindings kept", {{10, 1, 7}}, {{10, earlier}}, replaced},
        {"second id of 2^32 skipped", {{10, 1, std::uint64_t{1} << 32}}, {}, std::nullopt},
        {"first id of 2^32 skipped", {{10, std::uint64_t{1} << 32, 7}}, {}, std::nullopt},
        {"layer is no instance", {{2, 1, 7}}, {}, std::nullopt},
        {"first is no property of the nested component", {{10, 5, 7}}, {}, std::nullopt},
        {"second is no property of the outer main", {{10, 1, 9}}, {}, std::nullopt},
        {"kinds differ", {{10, 1, 8}}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = StoredPage::decode(stored(c.aliases, c.bindings));
        ASSERT_TRUE(decoded) << decoded.error().debug_string();
        const Binding* binding = decoded->document.components.binding(10);
        if (!c.expected) {
            if (c.bindings.contains(10)) {
                ASSERT_NE(binding, nullptr);
                EXPECT_EQ(binding->text, c.bindings.at(10).text);
            } else {
                EXPECT_EQ(binding, nullptr);
            }
        } else {
            ASSERT_NE(binding, nullptr);
            EXPECT_EQ(binding->exposed, c.expected->exposed);
            EXPECT_EQ(binding->text, c.expected->text);
        }
    }
}

TEST(StoredPage, AnInstanceOutsideAnyMainTakesNoAlias) {
    vorlin_document::names::Document document;
    document.scene = scene_of({make_node(10, std::nullopt, NodeKind::Frame, {0, 0, 50, 50}),
                               make_node(20, std::nullopt, NodeKind::Frame, {100, 0, 150, 50})});
    std::map<NodeId, Instance> instances;
    instances.emplace(10, Instance::create(20, 10));
    DefinitionMap definitions;
    definitions[20] = {{1, "Label", PropertyValue::text("A"), {}}};
    document.components = Components::with_properties(
        Components::from_parts({{20, MainComponent{}}}, {}, std::move(instances)), std::move(definitions), {});
    apply_component_alias(document, 10, 1, 1);
    EXPECT_EQ(document.components.binding(10), nullptr);
}

}  // namespace
