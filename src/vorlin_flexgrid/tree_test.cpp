// The layout tree's own interface: node handles, child lists, dirtiness and caches, rounding,
// baselines, measure callbacks, the available space of a computation and the depth it lays out.
#include "vorlin_flexgrid/tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vorlin_flexgrid {
namespace {

using vorlin_foundation::ErrorKind;

constexpr Size<AvailableSpace> max_content{AvailableSpace::max_content(), AvailableSpace::max_content()};

Style sized(float w, float h) {
    Style s;
    s.size = {Dimension::points(w), Dimension::points(h)};
    return s;
}

Layout box(float x, float y, float w, float h) { return {x, y, w, h}; }

TEST(LayoutTree, ChildListsRefuseStaleDuplicateAndCyclicChildren) {
    LayoutTree tree;
    NodeId a = tree.new_node({});
    NodeId b = tree.new_node({});
    NodeId c = tree.new_node({});
    ASSERT_TRUE(tree.set_children(a, std::vector{b}));
    ASSERT_TRUE(tree.set_children(b, std::vector{c}));

    struct Case {
        const char* name;
        NodeId parent;
        std::vector<NodeId> children;
        ErrorKind error;
    };
    NodeId stale{99, 1};
    const Case cases[] = {
        {"stale parent", stale, {b}, ErrorKind::MissingId},
        {"stale child", a, {stale}, ErrorKind::MissingId},
        {"child twice", a, {b, b}, ErrorKind::DuplicateId},
        {"node under itself", c, {c}, ErrorKind::HierarchyCycle},
        {"ancestor under descendant", c, {a}, ErrorKind::HierarchyCycle},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto r = tree.set_children(k.parent, k.children);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), k.error);
    }
    // Nothing changed.
    ASSERT_EQ(tree.children(a).size(), 1u);
    EXPECT_EQ(tree.children(a)[0], b);
    EXPECT_EQ(tree.parent(c), b);
}

TEST(LayoutTree, MovingAChildDetachesItFromItsOldParent) {
    LayoutTree tree;
    NodeId p1 = tree.new_node({});
    NodeId p2 = tree.new_node({});
    NodeId child = tree.new_node({});
    ASSERT_TRUE(tree.set_children(p1, std::vector{child}));
    ASSERT_TRUE(tree.add_child(p2, child));
    EXPECT_TRUE(tree.children(p1).empty());
    EXPECT_EQ(tree.parent(child), p2);
    auto again = tree.add_child(p2, child);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), ErrorKind::DuplicateId);
    EXPECT_EQ(tree.add_child(child, p2).error(), ErrorKind::HierarchyCycle);
    EXPECT_EQ(tree.add_child(p2, NodeId{42, 9}).error(), ErrorKind::MissingId);
    EXPECT_EQ(tree.children(p2).size(), 1u);
}

TEST(LayoutTree, RemovedNodeIsDetachedAndItsHandleGoesStale) {
    LayoutTree tree(16);
    NodeId root = tree.new_node({});
    NodeId mid = tree.new_node({});
    NodeId leaf = tree.new_node(sized(10, 10));
    ASSERT_TRUE(tree.set_children(root, std::vector{mid}));
    ASSERT_TRUE(tree.set_children(mid, std::vector{leaf}));
    ASSERT_TRUE(tree.remove_node(mid));

    EXPECT_FALSE(tree.contains(mid));
    EXPECT_TRUE(tree.children(root).empty());
    EXPECT_FALSE(tree.parent(leaf).has_value());
    EXPECT_EQ(tree.node_count(), 2u);
    EXPECT_EQ(tree.style(mid), nullptr);
    EXPECT_EQ(tree.remove_node(mid).error(), ErrorKind::MissingId);
    EXPECT_EQ(tree.set_style(mid, {}).error(), ErrorKind::MissingId);

    // The slot is reused under a new generation: the old handle stays stale.
    NodeId reused = tree.new_node({});
    EXPECT_EQ(reused.index, mid.index);
    EXPECT_NE(reused, mid);
    EXPECT_FALSE(tree.contains(mid));
    EXPECT_TRUE(tree.contains(reused));
}

TEST(LayoutTree, ComputeRefusesStaleRootAndBadSpace) {
    LayoutTree tree;
    NodeId root = tree.new_node(sized(10, 10));
    EXPECT_EQ(tree.compute_layout(NodeId{7, 3}, max_content).error(), ErrorKind::MissingId);
    const AvailableSpace bad[] = {AvailableSpace::definite(-1),
                                  AvailableSpace::definite(std::numeric_limits<float>::infinity()),
                                  AvailableSpace::definite(std::numeric_limits<float>::quiet_NaN())};
    for (AvailableSpace s : bad) {
        EXPECT_EQ(tree.compute_layout(root, {s, AvailableSpace::max_content()}).error(), ErrorKind::InvalidRect);
        EXPECT_EQ(tree.compute_layout(root, {AvailableSpace::max_content(), s}).error(), ErrorKind::InvalidRect);
    }
}

// A column of rows of leaves: 1 + 3 + 9 nodes.
struct SmallTree {
    LayoutTree tree;
    NodeId root;
    std::vector<NodeId> rows;
    std::vector<NodeId> leaves;

    SmallTree() {
        Style col;
        col.flex_direction = FlexDirection::Column;
        root = tree.new_node(col);
        for (int r = 0; r < 3; ++r) {
            NodeId row = tree.new_node({});
            std::vector<NodeId> kids;
            for (int i = 0; i < 3; ++i) {
                kids.push_back(tree.new_node(sized(10, 5)));
                leaves.push_back(kids.back());
            }
            (void)tree.set_children(row, kids);
            rows.push_back(row);
        }
        (void)tree.set_children(root, rows);
    }
};

TEST(LayoutTree, UnchangedTreeIsAnsweredFromCache) {
    SmallTree t;
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    EXPECT_EQ(t.tree.layout(t.root), box(0, 0, 30, 15));
    std::uint64_t first = t.tree.layouts_run();
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    EXPECT_EQ(t.tree.layouts_run(), first);
    // Setting an equal style changes nothing either.
    ASSERT_TRUE(t.tree.set_style(t.leaves[4], sized(10, 5)));
    EXPECT_FALSE(t.tree.is_dirty(t.root));
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    EXPECT_EQ(t.tree.layouts_run(), first);
}

TEST(LayoutTree, ChangedLeafDirtiesItsAncestorsOnlyAndRelaysOutThem) {
    SmallTree t;
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    std::uint64_t full = t.tree.layouts_run();
    ASSERT_TRUE(t.tree.set_style(t.leaves[4], sized(10, 8)));
    EXPECT_TRUE(t.tree.is_dirty(t.leaves[4]));
    EXPECT_TRUE(t.tree.is_dirty(t.rows[1]));
    EXPECT_TRUE(t.tree.is_dirty(t.root));
    EXPECT_FALSE(t.tree.is_dirty(t.rows[0]));
    EXPECT_FALSE(t.tree.is_dirty(t.leaves[3]));

    std::uint64_t before = t.tree.layouts_run();
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    // The other rows and leaves keep their cached layouts: only the dirty path is laid out.
    EXPECT_LE(t.tree.layouts_run() - before, full / 2);
    EXPECT_FALSE(t.tree.is_dirty(t.root));
    EXPECT_EQ(t.tree.layout(t.root), box(0, 0, 30, 18));
    EXPECT_EQ(t.tree.layout(t.rows[1]), box(0, 5, 30, 8));
    EXPECT_EQ(t.tree.layout(t.leaves[4]), box(10, 0, 10, 8));
    EXPECT_EQ(t.tree.layout(t.leaves[5]), box(20, 0, 10, 5));
    EXPECT_EQ(t.tree.layout(t.rows[2]), box(0, 13, 30, 5));

    // A wider leaf widens the column, so every row is laid out again at the new width.
    ASSERT_TRUE(t.tree.set_style(t.leaves[4], sized(20, 8)));
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    EXPECT_EQ(t.tree.layout(t.rows[0]), box(0, 0, 40, 5));
    EXPECT_EQ(t.tree.layout(t.leaves[5]), box(30, 0, 10, 5));
}

TEST(LayoutTree, ChildListChangesAreLaidOutAgain) {
    SmallTree t;
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    ASSERT_TRUE(t.tree.remove_node(t.leaves[0]));
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    EXPECT_EQ(t.tree.layout(t.rows[0]), box(0, 0, 30, 5));
    EXPECT_EQ(t.tree.layout(t.leaves[1]), box(0, 0, 10, 5));
    ASSERT_TRUE(t.tree.set_children(t.root, std::vector{t.rows[2], t.rows[1]}));
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    EXPECT_EQ(t.tree.layout(t.rows[2]), box(0, 0, 30, 5));
    EXPECT_EQ(t.tree.layout(t.rows[1]), box(0, 5, 30, 5));
    EXPECT_EQ(t.tree.layout(t.root), box(0, 0, 30, 10));
}

TEST(LayoutTree, SubtreeLaidOutAloneIsPlacedAgainByItsParent) {
    SmallTree t;
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    Layout placed = t.tree.layout(t.rows[1]);
    ASSERT_TRUE(t.tree.compute_layout(t.rows[1], {AvailableSpace::definite(100), AvailableSpace::max_content()}));
    EXPECT_EQ(t.tree.layout(t.rows[1]), box(0, 0, 30, 5));
    EXPECT_TRUE(t.tree.is_dirty(t.root));
    ASSERT_TRUE(t.tree.compute_layout(t.root, max_content));
    EXPECT_EQ(t.tree.layout(t.rows[1]), placed);
}

TEST(LayoutTree, FinalBoxesAreRoundedOnAbsoluteEdges) {
    // Three equal thirds of 100: unrounded 33.33 each; rounded edges stay abutting.
    LayoutTree tree;
    NodeId root = tree.new_node(sized(100, 10));
    std::vector<NodeId> kids;
    for (int i = 0; i < 3; ++i) {
        Style s;
        s.flex_grow = 1;
        s.flex_basis = Dimension::points(0);
        kids.push_back(tree.new_node(s));
    }
    ASSERT_TRUE(tree.set_children(root, kids));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_NEAR(tree.unrounded_layout(kids[1]).x, 33.333f, 1e-3);
    EXPECT_NEAR(tree.unrounded_layout(kids[1]).width, 33.333f, 1e-3);
    EXPECT_EQ(tree.layout(kids[0]), box(0, 0, 33, 10));
    EXPECT_EQ(tree.layout(kids[1]), box(33, 0, 34, 10));
    EXPECT_EQ(tree.layout(kids[2]), box(67, 0, 33, 10));
    tree.set_rounding(false);
    EXPECT_EQ(tree.layout(kids[1]), tree.unrounded_layout(kids[1]));
}

TEST(LayoutTree, RoundingFollowsAMovedSubtreeWhoseOwnBoxIsCached) {
    // The second child's subtree is not laid out again when the first grows, but it moves: its
    // rounded boxes must follow the move.
    LayoutTree tree;
    NodeId root = tree.new_node({});
    NodeId first = tree.new_node(sized(10.4f, 10));
    NodeId second = tree.new_node({});
    NodeId inner = tree.new_node(sized(5.3f, 5));
    ASSERT_TRUE(tree.set_children(second, std::vector{inner}));
    ASSERT_TRUE(tree.set_children(root, std::vector{first, second}));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    // Absolute edges 10.4 and 15.7 round to 10 and 16.
    EXPECT_EQ(tree.layout(inner), box(0, 0, 6, 5));
    ASSERT_TRUE(tree.set_style(first, sized(10.6f, 10)));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_EQ(tree.layout(second), box(11, 0, 5, 10));
    // Absolute edges 10.6 and 15.9 round to 11 and 16.
    EXPECT_EQ(tree.layout(inner), box(0, 0, 5, 5));
}

TEST(LayoutTree, ExplicitFirstBaselineAlignsSiblings) {
    LayoutTree tree;
    Style row;
    row.align_items = Align::Baseline;
    NodeId root = tree.new_node(row);
    Style a = sized(10, 20);
    a.first_baseline = 15;
    Style b = sized(10, 30);
    b.first_baseline = 5;
    NodeId na = tree.new_node(a);
    NodeId nb = tree.new_node(b);
    NodeId nc = tree.new_node(sized(10, 12));  // no baseline: its bottom edge
    ASSERT_TRUE(tree.set_children(root, std::vector{na, nb, nc}));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_EQ(tree.layout(na), box(0, 0, 10, 20));
    EXPECT_EQ(tree.layout(nb), box(10, 10, 10, 30));
    EXPECT_EQ(tree.layout(nc), box(20, 3, 10, 12));
    EXPECT_EQ(tree.layout(root), box(0, 0, 30, 40));
    EXPECT_EQ(tree.first_baseline(na), 15.0f);
    // The row's own baseline comes from its first baseline-aligned item.
    EXPECT_EQ(tree.first_baseline(root), 15.0f);
}

TEST(LayoutTree, NestedContainerBaselineComesFromItsFirstItem) {
    LayoutTree tree;
    Style row;
    row.align_items = Align::Baseline;
    NodeId root = tree.new_node(row);
    Style leaf = sized(10, 10);
    leaf.first_baseline = 8;
    NodeId inner_leaf = tree.new_node(leaf);
    Style padded;
    padded.padding.top = Dimension::points(6);
    NodeId container = tree.new_node(padded);
    ASSERT_TRUE(tree.set_children(container, std::vector{inner_leaf}));
    NodeId tall = tree.new_node(sized(10, 40));
    ASSERT_TRUE(tree.set_children(root, std::vector{tall, container}));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    // The container's baseline is 6 + 8 = 14 from its top; the tall leaf's is 40.
    EXPECT_EQ(tree.layout(container).y, 26.0f);
    // A container's own explicit baseline is not used: only leaves report theirs.
    Style with_baseline = padded;
    with_baseline.first_baseline = 1;
    ASSERT_TRUE(tree.set_style(container, with_baseline));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_EQ(tree.layout(container).y, 26.0f);
}

TEST(LayoutTree, MeasureCallbackSizesALeafAndIsCached) {
    LayoutTree tree;
    Style col;
    col.flex_direction = FlexDirection::Column;
    col.size.width = Dimension::points(50);
    NodeId root = tree.new_node(col);
    Style text;
    text.padding = {Dimension::points(1), Dimension::points(1), Dimension::points(2), Dimension::points(2)};
    NodeId leaf = tree.new_node(text);
    ASSERT_TRUE(tree.set_children(root, std::vector{leaf}));

    // A "paragraph" of 120 units of text, 10 high per line, wrapping at the width it gets.
    int calls = 0;
    float text_length = 120;
    std::vector<Size<std::optional<float>>> seen;
    ASSERT_TRUE(tree.set_measure(leaf, [&](Size<std::optional<float>> known, Size<AvailableSpace> avail) {
        ++calls;
        seen.push_back(known);
        float width = known.width                                            ? *known.width
                      : avail.width.kind == AvailableSpace::Kind::MinContent ? 20.0f
                      : avail.width.is_definite()                            ? std::min(avail.width.value, text_length)
                                                                             : text_length;
        float lines = std::ceil(text_length / std::max(width, 1.0f));
        return Size<float>{width, lines * 10};
    }));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    // Stretched to the column's width: 48 units of content per line, three lines.
    EXPECT_EQ(tree.layout(leaf), box(0, 0, 50, 34));
    EXPECT_EQ(tree.layout(root), box(0, 0, 50, 34));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().width, 48.0f);

    int after_first = calls;
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_EQ(calls, after_first);

    // New content: the leaf is marked dirty and measured again.
    text_length = 200;
    ASSERT_TRUE(tree.mark_dirty(leaf));
    EXPECT_TRUE(tree.is_dirty(root));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_GT(calls, after_first);
    EXPECT_EQ(tree.layout(leaf), box(0, 0, 50, 54));
}

TEST(LayoutTree, MeasuredLeafGivesItsIntrinsicWidthsToARow) {
    LayoutTree tree;
    NodeId root = tree.new_node({});
    NodeId leaf = tree.new_node({});
    ASSERT_TRUE(tree.set_children(root, std::vector{leaf}));
    ASSERT_TRUE(tree.set_measure(leaf, [](Size<std::optional<float>> known, Size<AvailableSpace> avail) {
        float w = known.width ? *known.width : avail.width.kind == AvailableSpace::Kind::MinContent ? 30.0f : 90.0f;
        return Size<float>{w, 12};
    }));
    // Under a definite width of 60 the row's width is its max-content 90 clamped to fit: 60, and
    // the leaf shrinks down to it (its automatic minimum is its min-content 30).
    ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::definite(60), AvailableSpace::max_content()}));
    EXPECT_EQ(tree.layout(root), box(0, 0, 60, 12));
    EXPECT_EQ(tree.layout(leaf), box(0, 0, 60, 12));
    ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::definite(10), AvailableSpace::max_content()}));
    EXPECT_EQ(tree.layout(root).width, 30.0f);
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_EQ(tree.layout(root).width, 90.0f);
    // Clearing the callback makes it an empty leaf.
    ASSERT_TRUE(tree.set_measure(leaf, nullptr));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_EQ(tree.layout(leaf), box(0, 0, 0, 0));
}

TEST(LayoutTree, DisplayNoneSubtreeHasNoBoxes) {
    LayoutTree tree;
    NodeId root = tree.new_node({});
    NodeId shown = tree.new_node(sized(10, 10));
    Style none = sized(20, 20);
    none.display = Display::None;
    NodeId hidden = tree.new_node(none);
    NodeId inside = tree.new_node(sized(5, 5));
    ASSERT_TRUE(tree.set_children(hidden, std::vector{inside}));
    ASSERT_TRUE(tree.set_children(root, std::vector{hidden, shown}));
    ASSERT_TRUE(tree.compute_layout(root, max_content));
    EXPECT_EQ(tree.layout(shown), box(0, 0, 10, 10));
    EXPECT_EQ(tree.layout(hidden), Layout{});
    EXPECT_EQ(tree.layout(inside), Layout{});
    EXPECT_EQ(tree.layout(root), box(0, 0, 10, 10));
}

TEST(LayoutTree, RootTakesItsSizeFromStyleOrContentUnderEachSpace) {
    struct Case {
        const char* name;
        Style style;
        Size<AvailableSpace> space;
        Layout want;
    };
    Style auto_size;
    Style fixed = sized(70, 30);
    Style with_margin = sized(10, 10);
    with_margin.margin.left = Dimension::points(4);
    with_margin.margin.top = Dimension::points(3);
    const Case cases[] = {
        {"content under max-content", auto_size, max_content, box(0, 0, 40, 10)},
        {"content fitted into a definite width",
         auto_size,
         {AvailableSpace::definite(25), AvailableSpace::definite(5)},
         box(0, 0, 40, 10)},
        {"fixed size ignores the space",
         fixed,
         {AvailableSpace::definite(10), AvailableSpace::definite(10)},
         box(0, 0, 70, 30)},
        {"margins offset the root", with_margin, max_content, box(4, 3, 10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutTree tree;
        NodeId root = tree.new_node(c.style);
        if (c.style.size.width.is_auto()) {
            Style child = sized(40, 10);
            child.flex_shrink = 0;
            ASSERT_TRUE(tree.set_children(root, std::vector{tree.new_node(child)}));
        }
        ASSERT_TRUE(tree.compute_layout(root, c.space));
        EXPECT_EQ(tree.layout(root), c.want);
    }
}

// A chain of containers, each holding the next, `levels` below the first, ending in a 5 x 5 leaf.
// The style of each container comes from `container(level)`.
struct Chain {
    LayoutTree tree;
    std::vector<NodeId> nodes;  // the root first, the leaf last

    template <class Container>
    Chain(std::size_t levels, Container container) {
        nodes.resize(levels + 1);
        nodes[levels] = tree.new_node(sized(5, 5));
        for (std::size_t level = levels; level-- > 0;) {
            nodes[level] = tree.new_node(container(level));
            if (!tree.set_children(nodes[level], std::vector{nodes[level + 1]})) ADD_FAILURE() << "children refused";
        }
    }
};

Style padded(float padding) {
    Style s;
    s.padding = {Dimension::points(padding), Dimension::points(padding), Dimension::points(padding),
                 Dimension::points(padding)};
    return s;
}

// A computation lays out max_depth levels below its root and refuses one more with Capacity,
// whichever algorithm descends (flex, grid, intrinsic widths, absolute placement), and what it
// cached on the way does not survive the refusal. Runs in the sanitized build too, where a level
// takes several times the stack it takes in the optimised one.
TEST(LayoutTree, DepthIsBoundedWithAnError) {
    using Container = Style (*)(std::size_t level);
    struct Case {
        const char* name;
        Container container;
        std::optional<float> root_size;  // both sides
    };
    const float padded_size = static_cast<float>(5 + 2 * max_depth);
    const Case cases[] = {
        {"rows", [](std::size_t) { return padded(1); }, padded_size},
        {"columns",
         [](std::size_t) {
             Style s = padded(1);
             s.flex_direction = FlexDirection::Column;
             return s;
         },
         padded_size},
        {"grids of max-content tracks",
         [](std::size_t) {
             Style s = padded(1);
             s.display = Display::Grid;
             s.grid_template_columns = {
                 TrackEntry::single(TrackSize::minmax(TrackBreadth::max_content(), TrackBreadth::max_content()))};
             return s;
         },
         padded_size},
        {"rows and grids",
         [](std::size_t level) {
             Style s = padded(1);
             if (level % 2 == 1) s.display = Display::Grid;
             return s;
         },
         padded_size},
        {"absolute every third level",
         [](std::size_t level) {
             Style s = padded(1);
             if (level % 3 == 1) {
                 s.position = Position::Absolute;
                 s.inset = {Dimension::points(0), Dimension::auto_(), Dimension::points(0), Dimension::auto_()};
             }
             return s;
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain at_limit(max_depth, c.container);
        ASSERT_TRUE(at_limit.tree.compute_layout(at_limit.nodes.front(), max_content));
        if (c.root_size) {
            EXPECT_EQ(at_limit.tree.layout(at_limit.nodes.front()), box(0, 0, *c.root_size, *c.root_size));
        }
        EXPECT_EQ(at_limit.tree.layout(at_limit.nodes.back()).width, 5.0f);

        Chain past(max_depth + 1, c.container);
        auto refused = past.tree.compute_layout(past.nodes.front(), max_content);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), ErrorKind::Capacity);
        // The subtree below the root is within the limit: laid out alone it gives the boxes of a
        // fresh tree of the same styles.
        ASSERT_TRUE(past.tree.compute_layout(past.nodes[1], max_content));
        Chain fresh(max_depth, [&](std::size_t level) { return c.container(level + 1); });
        ASSERT_TRUE(fresh.tree.compute_layout(fresh.nodes.front(), max_content));
        for (std::size_t level = 0; level <= max_depth; ++level) {
            ASSERT_EQ(past.tree.layout(past.nodes[level + 1]), fresh.tree.layout(fresh.nodes[level])) << level;
        }

        // Eight times deeper: refused at once, and laid out from a node within the limit of its end.
        Chain deep(8 * max_depth, c.container);
        EXPECT_EQ(deep.tree.compute_layout(deep.nodes.front(), max_content).error(), ErrorKind::Capacity);
        EXPECT_TRUE(deep.tree.compute_layout(deep.nodes[7 * max_depth], max_content));
    }
}

// Hidden subtrees are not laid out, so their depth is not limited; their boxes are zero.
TEST(LayoutTree, HiddenSubtreesOfAnyDepthAreZeroed) {
    constexpr std::size_t levels = 50 * max_depth;
    Chain hidden(levels, [](std::size_t) { return padded(1); });
    Style none;
    none.display = Display::None;
    ASSERT_TRUE(hidden.tree.set_style(hidden.nodes[1], none));
    ASSERT_TRUE(hidden.tree.compute_layout(hidden.nodes.front(), max_content));
    EXPECT_EQ(hidden.tree.layout(hidden.nodes.front()), box(0, 0, 2, 2));
    for (std::size_t level = 1; level <= levels; level += 997) {
        ASSERT_EQ(hidden.tree.layout(hidden.nodes[level]), box(0, 0, 0, 0)) << level;
    }
    EXPECT_EQ(hidden.tree.layout(hidden.nodes.back()), box(0, 0, 0, 0));
}

}  // namespace
}  // namespace vorlin_flexgrid
