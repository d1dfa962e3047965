// Layout behaviours the scene's flows rely on, as small trees of styles with the boxes they must get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorlin_flexgrid/css_style.hpp"
#include "vorlin_flexgrid/tree.hpp"

namespace vorlin_flexgrid {
namespace {

// A node of a test tree: declarations, children, and the unrounded box it must get.
struct N {
    std::vector<std::pair<const char*, const char*>> style;
    std::vector<N> children;
    Layout want;
};

struct Case {
    const char* name;
    N root;
};

NodeId build(LayoutTree& tree, const N& n, std::vector<std::pair<NodeId, const N*>>& all) {
    Style s;
    for (auto [p, v] : n.style)
        EXPECT_TRUE(css_style::apply_declaration(s, p, v)) << p << ": " << v;
    std::vector<NodeId> kids;
    for (const N& c : n.children)
        kids.push_back(build(tree, c, all));
    NodeId id = tree.new_node(s);
    EXPECT_TRUE(tree.set_children(id, kids));
    all.emplace_back(id, &n);
    return id;
}

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    LayoutTree tree;
    std::vector<std::pair<NodeId, const N*>> all;
    NodeId root = build(tree, c.root, all);
    ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::max_content(), AvailableSpace::max_content()}));
    for (std::size_t i = 0; i < all.size(); ++i) {
        Layout got = tree.unrounded_layout(all[i].first);
        const Layout& want = all[i].second->want;
        SCOPED_TRACE("node " + std::to_string(i) + " in post-order");
        EXPECT_NEAR(got.x, want.x, 0.01);
        EXPECT_NEAR(got.y, want.y, 0.01);
        EXPECT_NEAR(got.width, want.width, 0.01);
        EXPECT_NEAR(got.height, want.height, 0.01);
    }
}

TEST(Layout, FlexJustifyAndAlign) {
    const Case cases[] = {
        {"space-evenly",
         {{{"width", "100px"}, {"height", "10px"}, {"justify-content", "space-evenly"}},
          {{{{"width", "20px"}}, {}, {20, 0, 20, 10}}, {{{"width", "20px"}}, {}, {60, 0, 20, 10}}},
          {0, 0, 100, 10}}},
        {"start in a reversed row packs to the left, flex-start to the right",
         {{{"width", "100px"}, {"height", "10px"}, {"flex-direction", "row-reverse"}, {"justify-content", "start"}},
          {{{{"width", "20px"}}, {}, {20, 0, 20, 10}}, {{{"width", "20px"}}, {}, {0, 0, 20, 10}}},
          {0, 0, 100, 10}}},
        {"align-items and align-self",
         {{{"width", "60px"}, {"height", "30px"}, {"align-items", "center"}},
          {{{{"width", "20px"}, {"height", "10px"}}, {}, {0, 10, 20, 10}},
           {{{"width", "20px"}, {"height", "10px"}, {"align-self", "flex-end"}}, {}, {20, 20, 20, 10}},
           {{{"width", "20px"}, {"align-self", "stretch"}}, {}, {40, 0, 20, 30}}},
          {0, 0, 60, 30}}},
        {"auto margins take the free space before justify-content",
         {{{"width", "100px"}, {"height", "10px"}, {"justify-content", "center"}},
          {{{{"width", "20px"}, {"margin-left", "auto"}}, {}, {80, 0, 20, 10}}},
          {0, 0, 100, 10}}},
        {"wrapped lines with a line gap, placed by align-content",
         {{{"width", "50px"},
           {"height", "100px"},
           {"flex-wrap", "wrap"},
           {"row-gap", "10px"},
           {"align-content", "flex-end"}},
          {{{{"width", "30px"}, {"height", "20px"}}, {}, {0, 50, 30, 20}},
           {{{"width", "30px"}, {"height", "20px"}}, {}, {0, 80, 30, 20}}},
          {0, 0, 50, 100}}},
        {"wrap-reverse stacks lines from the bottom",
         {{{"width", "50px"}, {"height", "100px"}, {"flex-wrap", "wrap-reverse"}, {"align-content", "flex-start"}},
          {{{{"width", "30px"}, {"height", "20px"}}, {}, {0, 80, 30, 20}},
           {{{"width", "30px"}, {"height", "20px"}}, {}, {0, 60, 30, 20}}},
          {0, 0, 50, 100}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Layout, FlexSizing) {
    const Case cases[] = {
        {"grow shares free space by factor from a zero basis",
         {{{"width", "90px"}, {"height", "10px"}, {"column-gap", "6px"}},
          {{{{"flex-grow", "1"}, {"flex-basis", "0"}}, {}, {0, 0, 28, 10}},
           {{{"flex-grow", "2"}, {"flex-basis", "0"}}, {}, {34, 0, 56, 10}}},
          {0, 0, 90, 10}}},
        {"shrink stops at a minimum and the rest shrinks more",
         {{{"width", "100px"}, {"height", "10px"}},
          {{{{"width", "100px"}, {"min-width", "80px"}}, {}, {0, 0, 80, 10}},
           {{{"width", "100px"}}, {}, {80, 0, 20, 10}}},
          {0, 0, 100, 10}}},
        {"automatic minimum keeps content from shrinking away",
         {{{"width", "50px"}, {"height", "10px"}},
          {{{}, {{{{"width", "40px"}, {"flex-shrink", "0"}}, {}, {0, 0, 40, 10}}}, {0, 0, 40, 10}},
           {{{"width", "40px"}}, {}, {40, 0, 10, 10}}},
          {0, 0, 50, 10}}},
        {"no shrink: a fixed item overflows",
         {{{"width", "50px"}, {"height", "10px"}},
          {{{{"width", "80px"}, {"flex-shrink", "0"}}, {}, {0, 0, 80, 10}}},
          {0, 0, 50, 10}}},
        {"max size caps growth",
         {{{"width", "100px"}, {"height", "10px"}},
          {{{{"flex-grow", "1"}, {"max-width", "30px"}}, {}, {0, 0, 30, 10}},
           {{{"flex-grow", "1"}}, {}, {30, 0, 70, 10}}},
          {0, 0, 100, 10}}},
        {"percentages of a definite container, padding and border",
         {{{"width", "200px"}, {"height", "100px"}, {"padding", "10px"}, {"border-width", "5px"}},
          {{{{"width", "50%"}, {"height", "50%"}}, {}, {15, 15, 85, 35}}},
          {0, 0, 200, 100}}},
        {"a hugging column takes its content's size",
         {{{"flex-direction", "column"}, {"padding", "8px"}, {"row-gap", "4px"}},
          {{{{"width", "30px"}, {"height", "10px"}}, {}, {8, 8, 30, 10}},
           {{{"width", "50px"}, {"height", "20px"}}, {}, {8, 22, 50, 20}}},
          {0, 0, 66, 50}}},
        {"a hugging wrapped column is as wide as its columns",
         {{{"flex-direction", "column"}, {"flex-wrap", "wrap"}, {"height", "50px"}, {"align-items", "flex-start"}},
          {{{{"width", "10px"}, {"height", "20px"}}, {}, {0, 0, 10, 20}},
           {{{"width", "20px"}, {"height", "20px"}}, {}, {0, 20, 20, 20}},
           {{{"width", "30px"}, {"height", "20px"}}, {}, {20, 0, 30, 20}},
           {{{"width", "10px"}, {"height", "20px"}}, {}, {20, 20, 10, 20}},
           {{{"width", "20px"}, {"height", "20px"}}, {}, {50, 0, 20, 20}}},
          {0, 0, 70, 50}}},
        {"hug with a maximum clamps and shrinks the content",
         {{{"flex-direction", "column"}, {"max-height", "25px"}},
          {{{{"width", "10px"}, {"height", "20px"}, {"min-height", "0"}}, {}, {0, 0, 10, 12.5f}},
           {{{"width", "10px"}, {"height", "20px"}, {"min-height", "0"}}, {}, {0, 12.5f, 10, 12.5f}}},
          {0, 0, 10, 25}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Layout, AbsoluteChildren) {
    const Case cases[] = {
        {"insets on both sides decide the size",
         {{{"width", "100px"}, {"height", "60px"}, {"padding", "5px"}},
          {{{{"position", "absolute"}, {"left", "10px"}, {"right", "20px"}, {"top", "0"}, {"bottom", "30px"}},
            {},
            {10, 0, 70, 30}},
           {{{"width", "10px"}, {"height", "10px"}}, {}, {5, 5, 10, 10}}},
          {0, 0, 100, 60}}},
        {"right and bottom insets with a fixed size",
         {{{"width", "100px"}, {"height", "60px"}},
          {{{{"position", "absolute"}, {"right", "5px"}, {"bottom", "10%"}, {"width", "20px"}, {"height", "20px"}},
            {},
            {75, 34, 20, 20}}},
          {0, 0, 100, 60}}},
        {"auto insets: the static position follows the alignment",
         {{{"width", "100px"}, {"height", "60px"}, {"justify-content", "center"}, {"align-items", "flex-end"}},
          {{{{"position", "absolute"}, {"width", "20px"}, {"height", "20px"}}, {}, {40, 40, 20, 20}}},
          {0, 0, 100, 60}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Layout, GridTracksAndPlacement) {
    const Case cases[] = {
        {"fixed, fractions and max-content tracks",
         {{{"display", "grid"},
           {"width", "400px"},
           {"justify-items", "start"},
           {"grid-template-columns",
            "minmax(100px, 100px) minmax(0, 1fr) minmax(0, 2fr) minmax(max-content, max-content)"}},
          // 100, a third of the remaining 260, two thirds of it, and the content's 40.
          {{{}, {}, {0, 0, 0, 10}},
           {{}, {}, {100, 0, 0, 10}},
           {{}, {}, {186.667f, 0, 0, 10}},
           {{{"width", "40px"}, {"height", "10px"}}, {}, {360, 0, 40, 10}},
           {{{"grid-column", "2 / span 2"}, {"justify-self", "stretch"}, {"height", "5px"}}, {}, {100, 10, 260, 5}}},
          {0, 0, 400, 15}}},
        {"implicit rows, gaps and a span with an auto end",
         {{{"display", "grid"}, {"grid-template-columns", "30px 30px"}, {"column-gap", "10px"}, {"row-gap", "5px"}},
          {{{{"grid-column", "span 2"}, {"height", "10px"}}, {}, {0, 0, 70, 10}},
           {{{"height", "20px"}}, {}, {0, 15, 30, 20}},
           {{{"height", "8px"}, {"align-self", "end"}}, {}, {40, 27, 30, 8}}},
          {0, 0, 70, 35}}},
        {"auto-fit collapses empty repeated tracks",
         {{{"display", "grid"},
           {"width", "100px"},
           {"grid-template-columns", "repeat(auto-fit, 20px)"},
           {"justify-content", "center"}},
          {{{{"height", "10px"}}, {}, {30, 0, 20, 10}}, {{{"height", "10px"}}, {}, {50, 0, 20, 10}}},
          {0, 0, 100, 10}}},
        {"an absolute child within its grid area",
         {{{"display", "grid"}, {"grid-template-columns", "40px 60px"}, {"grid-template-rows", "50px"}},
          {{{{"position", "absolute"},
             {"grid-column", "2"},
             {"left", "5px"},
             {"right", "5px"},
             {"top", "0"},
             {"height", "10px"}},
            {},
            {45, 0, 50, 10}}},
          {0, 0, 100, 50}}},
    };
    for (const Case& c : cases)
        check(c);
}

}  // namespace
}  // namespace vorlin_flexgrid
