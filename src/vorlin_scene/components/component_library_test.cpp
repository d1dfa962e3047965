// The component library gathered from other pages.
#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/library.hpp"

namespace vorlin_scene::components::library {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;

scene::PaintRecord shadowed() {
    scene::PaintRecord record;
    record.drop_shadows.push_back(style::DropShadow{});
    return record;
}

scene::Node painted(scene::Node node, PaintId paint) {
    scene::NodeSpec spec = node.spec();
    spec.properties.paint = paint;
    return *scene::Node::create(spec);
}

TEST(ComponentLibrary, GathersTopComponentsWithTheirLayersAndOwnTables) {
    // Page: frame 1 at (5,5) { main 10 at (10,0) { text 11, painted rect 12 } }, main 20 { main 21 }
    const Scene page = testing::scene_of(
        {make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}, Affine::translate(5, 5)),
         make_node(10, 1, NodeKind::Frame, Rect{0, 0, 50, 50}, Affine::translate(10, 0)),
         make_node(11, 10, NodeKind::Text(1), Rect{0, 0, 20, 10}),
         painted(make_node(12, 10, NodeKind::Rectangle, Rect{0, 20, 10, 30}), 3),
         make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
         make_node(21, 20, NodeKind::Frame, Rect{0, 0, 10, 10})},
        {{"unused", "Title"}, {}, {{}, {}, {}, shadowed()}});
    const Components components = Components::from_parts({{10, {}}, {20, {}}, {21, {}}}, {}, {});
    const std::map<NodeId, std::string> names{{12, "Swatch"}};
    const Doc doc{&page, &components, &names, 42};
    const auto library = Library::build(std::span<const Doc>(&doc, 1));
    ASSERT_TRUE(library) << library.error().debug_string();

    std::vector<NodeId> ids;
    for (const auto& n : library->scene.nodes()) ids.push_back(n.id());
    EXPECT_EQ(ids, (std::vector<NodeId>{10, 11, 12, 20, 21}));
    const scene::Node& root = *library->scene.find(10);
    EXPECT_FALSE(root.parent());
    EXPECT_EQ(root.transform(), Affine::translate(15, 5));
    EXPECT_EQ(library->scene.node_text(11)->content, "Title");
    EXPECT_NE(library->scene.find(11)->kind(), page.find(11)->kind());  // the library's own text id
    EXPECT_EQ(*library->scene.node_paint(12), shadowed());
    EXPECT_EQ(library->names, names);
    EXPECT_EQ(library->origins.at(21), 42u);
    EXPECT_EQ(library->components.mains().size(), 3u);
    EXPECT_GE(library->scene.next_id(), library_first_id);
}

TEST(ComponentLibrary, TheFirstPageWinsAndOverridePaintsAreCopiedOrDropped) {
    const Scene first = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10})});
    const Scene second = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 99, 99}),
                                            make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                            make_node(31, 30, NodeKind::Frame, Rect{0, 0, 10, 10})},
                                           {{}, {}, {shadowed()}});
    Instance nested = Instance::create(10, 31);
    Override kept, lost;
    kept.paint = std::optional<PaintId>{0};
    lost.paint = std::optional<PaintId>{7};
    nested.overrides = {{1, kept}, {2, lost}};
    const Components a = Components::from_parts({{10, {}}}, {}, {});
    const Components b = Components::from_parts({{10, {}}, {30, {}}}, {}, {{31, nested}});
    const Doc pages[] = {{&first, &a, nullptr, 1}, {&second, &b, nullptr, 2}};
    const auto library = Library::build(pages);
    ASSERT_TRUE(library) << library.error().debug_string();
    EXPECT_EQ(library->scene.find(10)->local_bounds(), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(library->origins.at(10), 1u);
    EXPECT_EQ(library->origins.at(31), 2u);
    const Instance& copy = *library->components.instance(31);
    ASSERT_TRUE(copy.overrides.at(1).paint);
    EXPECT_EQ(*library->scene.paints().get(**copy.overrides.at(1).paint), shadowed());
    EXPECT_FALSE(copy.overrides.at(2).paint);
}

TEST(ComponentLibrary, EmptyLibrariesDifferInTheirNextId) {
    const auto built = Library::build({});
    ASSERT_TRUE(built);
    EXPECT_EQ(built->scene.next_id(), NodeId{4'611'686'018'427'387'904});
    EXPECT_EQ(built->scene.node_count(), 0u);
    const Library empty = Library::empty();
    EXPECT_LT(empty.scene.next_id(), library_first_id);
    EXPECT_TRUE(empty.components.mains().empty());
}

}  // namespace
}  // namespace vorlin_scene::components::library
