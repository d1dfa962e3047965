// A relayout of a warm flex tree allocates nothing: the working lists of the algorithms are kept and
// reused. Counted by replacing the global allocation functions of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "vorlin_flexgrid/tree.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vorlin_flexgrid;

// The allocations made while `f` runs.
template <class F>
std::size_t allocations_in(F&& f) {
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations.load();
}

Dimension pt(float v) { return Dimension::points(v); }

struct Fixture {
    LayoutTree tree{64};
    NodeId root;
    NodeId leaf;          // deep inside; its width changes between layouts
    NodeId hidden_box;    // display none with children
    NodeId absolute_box;  // absolutely positioned container
    Style leaf_style;

    Fixture() {
        Style root_style;
        root_style.position = Position::Absolute;
        root_style.flex_direction = FlexDirection::Column;
        root_style.padding = {pt(3), pt(3), Dimension::percent(0.02f), pt(3)};
        root = tree.new_node(root_style);
        std::vector<NodeId> rows;
        for (int r = 0; r < 4; ++r) {
            Style row;
            row.flex_wrap = r % 2 == 0 ? FlexWrap::Wrap : FlexWrap::NoWrap;
            row.gap = {pt(2), Dimension::percent(0.01f)};
            row.align_items = r == 1 ? Align::Baseline : Align::Normal;
            row.justify_content = r == 2 ? Distribute::SpaceBetween : Distribute::Normal;
            row.size.width = r == 3 ? Dimension::percent(0.5f) : Dimension::auto_();
            NodeId row_id = tree.new_node(row);
            std::vector<NodeId> cells;
            for (int c = 0; c < 6; ++c) {
                Style cell;
                cell.flex_direction = c % 2 == 0 ? FlexDirection::Column : FlexDirection::RowReverse;
                cell.flex_grow = static_cast<float>(c % 3);
                cell.margin = {pt(1), Dimension::auto_(), pt(2), pt(0)};
                cell.min_size.width = c == 4 ? Dimension::percent(0.1f) : Dimension::auto_();
                NodeId cell_id = tree.new_node(cell);
                std::vector<NodeId> leaves;
                for (int l = 0; l < 3; ++l) {
                    Style s;
                    s.size = {pt(static_cast<float>(5 + l + c)), pt(static_cast<float>(4 + r))};
                    s.flex_shrink = l == 0 ? 0.0f : 1.0f;
                    if (l == 2) s.first_baseline = 3.0f;
                    leaves.push_back(tree.new_node(s));
                }
                (void)tree.set_children(cell_id, leaves);
                cells.push_back(cell_id);
                if (r == 2 && c == 3) {
                    leaf = leaves[0];
                    leaf_style = *tree.style(leaf);
                }
            }
            rows.push_back(row_id);
            (void)tree.set_children(row_id, cells);
        }
        Style none;
        none.display = Display::None;
        hidden_box = tree.new_node(none);
        (void)tree.set_children(hidden_box, std::vector{tree.new_node(Style{}), tree.new_node(Style{})});
        Style absolute;
        absolute.position = Position::Absolute;
        absolute.inset = {pt(4), Dimension::auto_(), Dimension::auto_(), pt(2)};
        absolute_box = tree.new_node(absolute);
        (void)tree.set_children(absolute_box, std::vector{tree.new_node(Style{})});
        rows.push_back(hidden_box);
        rows.push_back(absolute_box);
        (void)tree.set_children(root, rows);
    }

    void set_leaf_width(float w) {
        Style s = leaf_style;
        s.size.width = pt(w);
        ASSERT_TRUE(tree.set_style(leaf, s));
    }
};

constexpr Size<AvailableSpace> max_content{AvailableSpace::max_content(), AvailableSpace::max_content()};

TEST(Allocation, WarmRelayoutAllocatesNothing) {
    Fixture f;
    const float widths[] = {3.0f, 30.0f, 12.0f, 300.0f};
    // Warm-up: a layout at each width sizes the kept lists.
    ASSERT_TRUE(f.tree.compute_layout(f.root, max_content));
    for (float width : widths) {
        f.set_leaf_width(width);
        ASSERT_TRUE(f.tree.compute_layout(f.root, max_content));
    }
    const std::uint64_t runs = f.tree.layouts_run();
    std::vector<Layout> roots;
    roots.reserve(std::size(widths));
    for (float width : widths) {
        SCOPED_TRACE(width);
        f.set_leaf_width(width);
        bool ok = false;
        EXPECT_EQ(allocations_in([&] { ok = f.tree.compute_layout(f.root, max_content).has_value(); }), 0u);
        EXPECT_TRUE(ok);
        roots.push_back(f.tree.layout(f.root));
    }
    // The relayouts did lay out again: containers ran, and the root's box followed the leaf's width.
    EXPECT_GT(f.tree.layouts_run(), runs);
    EXPECT_NE(roots[0], roots[3]);
}

// The counter sees an allocation, so the zeros above are not a counter that never counts.
TEST(Allocation, CounterCountsAllocations) {
    void* volatile sink = nullptr;
    EXPECT_GE(allocations_in([&] { sink = new std::vector<int>(1000); }), 1u);
    delete static_cast<std::vector<int>*>(sink);
}

}  // namespace
