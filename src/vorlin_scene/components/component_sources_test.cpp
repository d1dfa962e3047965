// Layer sources and the subtree walk: the page first, then the other pages; labels.
#include <gtest/gtest.h>

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/sources.hpp"

namespace vorlin_scene::components {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using scene::testing::make_node;

constexpr Rect box{0, 0, 10, 10};

Scene scene_with_texts(const std::vector<scene::Node>& nodes, const std::vector<std::string>& contents) {
    return testing::scene_of(nodes, {contents, {testing::line_path(5, 5)}, {}});
}

TEST(ComponentSources, ThePageWinsAndForeignLayersAreTheOtherPagesOnly) {
    const Scene page = scene_with_texts({make_node(1, std::nullopt, NodeKind::Frame, box),
                                         make_node(2, 1, NodeKind::Rectangle, box)},
                                        {});
    const Scene other = scene_with_texts({make_node(2, std::nullopt, NodeKind::Ellipse, box),
                                          make_node(3, std::nullopt, NodeKind::Path(0), box)},
                                         {});
    const Sources both(page, &other);
    EXPECT_EQ(both.holder(2), &page);
    EXPECT_EQ(both.node(2)->kind(), NodeKind::Rectangle);
    EXPECT_FALSE(both.is_foreign(2));
    EXPECT_EQ(both.holder(3), &other);
    EXPECT_TRUE(both.is_foreign(3));
    EXPECT_EQ(both.label(3), "Vector");
    for (const Sources& s : {both, Sources(page)}) {
        EXPECT_EQ(s.holder(9), nullptr);
        EXPECT_FALSE(s.node(9));
        EXPECT_EQ(s.node_paint(9), nullptr);
        EXPECT_FALSE(s.is_foreign(9));
        EXPECT_EQ(s.label(9), "");
    }
    EXPECT_EQ(Sources(page).holder(3), nullptr);
}

TEST(ComponentSources, LabelsComeFromNamesTextsOrKinds) {
    const Scene page = scene_with_texts({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                         make_node(2, 1, NodeKind::Text(0), box),
                                         make_node(3, 1, NodeKind::Text(1), box),
                                         make_node(4, 1, NodeKind::Text(2), box)},
                                        {"\n \u00A0Word  \nsecond", "  \n\n ", "Named text"});
    const Sources unnamed(page);
    EXPECT_EQ(unnamed.label(1), "Frame");
    EXPECT_EQ(unnamed.label(2), "Word");
    EXPECT_EQ(unnamed.label(3), "Text");
    EXPECT_EQ(unnamed.label(4), "Named text");
    const sources::NameLookup names = [](NodeId id) -> std::optional<std::string> {
        if (id == 4) return "Title";
        return std::nullopt;
    };
    EXPECT_EQ(Sources(page, nullptr, &names).label(4), "Title");
    EXPECT_EQ(Sources(page, nullptr, &names).label(2), "Word");  // no name: the text
}

TEST(ComponentSources, SubtreeIsPreOrderThroughBothScenes) {
    const Scene page = scene_with_texts({make_node(1, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100}),
                                         make_node(2, 1, NodeKind::Frame, box),
                                         make_node(3, 2, NodeKind::Rectangle, box),
                                         make_node(4, 1, NodeKind::Rectangle, box)},
                                        {});
    const Scene other = scene_with_texts({make_node(7, std::nullopt, NodeKind::Group, box),
                                          make_node(8, 7, NodeKind::Rectangle, box)},
                                         {});
    const Sources sources(page, &other);
    EXPECT_EQ(subtree(sources, 1), (std::vector<NodeId>{1, 2, 3, 4}));
    EXPECT_EQ(subtree(sources, 7), (std::vector<NodeId>{7, 8}));
    EXPECT_TRUE(subtree(sources, 99).empty());
}

}  // namespace
}  // namespace vorlin_scene::components
