// Random trees and styles, extreme and non-finite values included: every computation must end
// without a fault, and finite styles must give finite boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vorlin_flexgrid/tree.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_flexgrid {
namespace {

class StyleMaker {
public:
    StyleMaker(std::mt19937& rng, bool finite) : rng_(rng), finite_(finite) {}

    float number() {
        static constexpr float finite_values[] = {0, 1, 7.5f, 40, 100, 333.3f, -20, 1e6f};
        static constexpr float extreme[] = {std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity(), 3.4e38f};
        if (!finite_ && pick(10) == 0) return extreme[pick(4)];
        return finite_values[pick(8)];
    }
    Dimension dimension() {
        switch (pick(4)) {
            case 0:
                return Dimension::auto_();
            case 1:
                return Dimension::percent(number() / 100);
            default:
                return Dimension::points(number());
        }
    }
    TrackBreadth breadth(bool allow_fr) {
        switch (pick(allow_fr ? 6 : 5)) {
            case 0:
                return TrackBreadth::auto_();
            case 1:
                return TrackBreadth::min_content();
            case 2:
                return TrackBreadth::max_content();
            case 3:
                return TrackBreadth::percent(std::abs(number()) / 100);
            case 4:
                return TrackBreadth::points(std::abs(number()));
            default:
                return TrackBreadth::fr(std::abs(number()) / 10);
        }
    }
    std::vector<TrackEntry> tracks() {
        std::vector<TrackEntry> list;
        int n = pick(4);
        for (int i = 0; i < n; ++i) {
            TrackEntry e = TrackEntry::single(TrackSize::minmax(breadth(false), breadth(true)));
            if (pick(4) == 0) {
                e.repeat = pick(2) ? TrackEntry::Repeat::Count : TrackEntry::Repeat::AutoFill;
                e.count = static_cast<std::uint32_t>(1 + pick(5));
                e.tracks[0] = TrackSize::single(TrackBreadth::points(std::abs(number())));
            }
            list.push_back(e);
        }
        bool has_auto = false;
        for (auto& e : list) {
            if (e.repeat == TrackEntry::Repeat::AutoFill && has_auto) e.repeat = TrackEntry::Repeat::Count;
            if (e.repeat == TrackEntry::Repeat::AutoFill) has_auto = true;
        }
        return list;
    }
    GridLine line() {
        switch (pick(3)) {
            case 0:
                return GridLine::auto_();
            case 1:
                return GridLine::span(1 + pick(4));
            default: {
                int v = pick(9) - 4;
                return GridLine::line(v == 0 ? 1 : v);
            }
        }
    }
    Style style() {
        Style s;
        s.display = pick(8) == 0 ? Display::None : (pick(3) == 0 ? Display::Grid : Display::Flex);
        s.position = pick(6) == 0 ? Position::Absolute : Position::Relative;
        s.size = {dimension(), dimension()};
        if (pick(3) == 0) s.min_size = {dimension(), dimension()};
        if (pick(3) == 0) s.max_size = {dimension(), dimension()};
        if (pick(3) == 0) s.margin = {dimension(), dimension(), dimension(), dimension()};
        if (pick(3) == 0) s.padding = {dimension(), dimension(), dimension(), dimension()};
        if (pick(4) == 0) s.border = {dimension(), dimension(), dimension(), dimension()};
        if (pick(4) == 0) s.inset = {dimension(), dimension(), dimension(), dimension()};
        if (pick(3) == 0) s.gap = {dimension(), dimension()};
        s.flex_direction = static_cast<FlexDirection>(pick(4));
        s.flex_wrap = static_cast<FlexWrap>(pick(3));
        s.flex_basis = dimension();
        s.flex_grow = pick(2) ? std::abs(number()) : 0;
        s.flex_shrink = pick(2) ? std::abs(number()) : 1;
        s.align_items = static_cast<Align>(pick(8));
        s.align_self = static_cast<Align>(pick(8));
        s.justify_items = static_cast<Align>(pick(8));
        s.justify_self = static_cast<Align>(pick(8));
        s.align_content = static_cast<Distribute>(pick(10));
        s.justify_content = static_cast<Distribute>(pick(10));
        if (s.display == Display::Grid) {
            s.grid_template_columns = tracks();
            s.grid_template_rows = tracks();
            s.grid_auto_flow = pick(2) ? GridAutoFlow::Row : GridAutoFlow::Column;
        }
        s.grid_column = {line(), line()};
        s.grid_row = {line(), line()};
        if (pick(4) == 0) s.first_baseline = number();
        return s;
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

private:
    std::mt19937& rng_;
    bool finite_;
};

TEST(LayoutRobustness, RandomTreesAlwaysLayOut) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20261217})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 rng(seed.value);
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            bool finite = round % 2 == 0;
            StyleMaker make(rng, finite);
            LayoutTree tree;
            std::vector<NodeId> nodes;
            int count = 1 + make.pick(25);
            for (int i = 0; i < count; ++i)
                nodes.push_back(tree.new_node(make.style()));
            // Random parents among earlier nodes: a tree rooted at nodes[0].
            std::vector<std::vector<NodeId>> kids(nodes.size());
            for (int i = 1; i < count; ++i)
                kids[static_cast<std::size_t>(make.pick(i))].push_back(nodes[static_cast<std::size_t>(i)]);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(tree.set_children(nodes[static_cast<std::size_t>(i)], kids[static_cast<std::size_t>(i)]));
            Size<AvailableSpace> space{AvailableSpace::max_content(), AvailableSpace::max_content()};
            if (make.pick(2)) space.width = AvailableSpace::definite(static_cast<float>(make.pick(500)));
            if (make.pick(3) == 0) space.height = AvailableSpace::min_content();
            ASSERT_TRUE(tree.compute_layout(nodes[0], space));
            if (finite) {
                for (NodeId n : nodes) {
                    Layout l = tree.unrounded_layout(n);
                    EXPECT_TRUE(std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.width) &&
                                std::isfinite(l.height));
                }
            }
            // A change of one node and a second computation must agree with a fresh tree's.
            NodeId changed = nodes[static_cast<std::size_t>(make.pick(count))];
            Style restyled = make.style();
            ASSERT_TRUE(tree.set_style(changed, restyled));
            ASSERT_TRUE(tree.compute_layout(nodes[0], space));
            if (!finite) continue;
            LayoutTree fresh;
            std::vector<NodeId> copies;
            for (NodeId n : nodes)
                copies.push_back(fresh.new_node(*tree.style(n)));
            for (int i = 0; i < count; ++i) {
                std::vector<NodeId> list;
                for (NodeId k : kids[static_cast<std::size_t>(i)]) {
                    for (int j = 0; j < count; ++j)
                        if (nodes[static_cast<std::size_t>(j)] == k) list.push_back(copies[static_cast<std::size_t>(j)]);
                }
                ASSERT_TRUE(fresh.set_children(copies[static_cast<std::size_t>(i)], list));
            }
            ASSERT_TRUE(fresh.compute_layout(copies[0], space));
            // Cached answers are the answers a fresh computation gives: equal to the bit, rounded too.
            for (int i = 0; i < count; ++i) {
                std::size_t k = static_cast<std::size_t>(i);
                EXPECT_EQ(tree.unrounded_layout(nodes[k]), fresh.unrounded_layout(copies[k])) << "node " << i;
                EXPECT_EQ(tree.layout(nodes[k]), fresh.layout(copies[k])) << "node " << i;
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_flexgrid
