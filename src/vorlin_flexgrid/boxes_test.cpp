// The boxes of generated trees, bit for bit: hashes of known trees that a change of the engine's
// inner workings must keep, and relayouts after style changes that must give what a fresh tree gives.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "vorlin_flexgrid/tree.hpp"
#include "vorlin_foundation/hash.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace {

using namespace vorlin_flexgrid;
namespace test_seed = vorlin_foundation::test_seed;

// The same numbers from the same seed on every platform (unlike the standard distributions).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() { return vorlin_foundation::hash::mix(state_ += 0x9E3779B97F4A7C15ull); }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    float points(std::uint32_t max) { return static_cast<float>(below(max * 4 + 1)) / 4.0f; }

private:
    std::uint64_t state_;
};

Dimension length(Random& r, std::uint32_t auto_percent, std::uint32_t max) {
    std::uint32_t pick = r.below(100);
    if (pick < auto_percent) return Dimension::auto_();
    if (pick < auto_percent + 15) return Dimension::percent(static_cast<float>(r.below(101)) / 100.0f);
    return Dimension::points(r.points(max));
}

Edges<Dimension> edges(Random& r, std::uint32_t auto_percent, std::uint32_t max) {
    if (r.chance(50)) {
        Dimension d = r.chance(80) ? Dimension::points(r.points(max)) : length(r, auto_percent, max);
        return {d, d, d, d};
    }
    return {length(r, auto_percent, max), length(r, auto_percent, max), length(r, auto_percent, max),
            length(r, auto_percent, max)};
}

// Styles over most of what the flexbox algorithm reads; grids now and then when `grids`.
Style random_style(Random& r, bool grids) {
    Style s;
    if (r.chance(3)) s.display = Display::None;
    if (grids && r.chance(8)) {
        s.display = Display::Grid;
        for (std::uint32_t i = 0, n = 1 + r.below(3); i < n; ++i) {
            TrackBreadth b = r.chance(40)   ? TrackBreadth::fr(1.0f + static_cast<float>(r.below(3)))
                             : r.chance(50) ? TrackBreadth::points(r.points(60))
                                            : TrackBreadth::auto_();
            s.grid_template_columns.push_back(TrackEntry::single(TrackSize::single(b)));
        }
    }
    if (r.chance(5)) {
        s.position = Position::Absolute;
        s.inset = edges(r, 60, 30);
    } else if (r.chance(5)) {
        s.inset = edges(r, 70, 10);
    }
    s.size = {length(r, 45, 150), length(r, 50, 120)};
    if (r.chance(20)) s.min_size = {length(r, 40, 80), length(r, 40, 80)};
    if (r.chance(20)) s.max_size = {length(r, 40, 200), length(r, 40, 200)};
    if (r.chance(40)) s.margin = edges(r, 15, 6);
    if (r.chance(40)) s.padding = edges(r, 0, 5);
    if (r.chance(15)) s.border = edges(r, 0, 3);
    if (r.chance(30)) s.gap = {length(r, 0, 6), length(r, 0, 6)};
    s.flex_direction = static_cast<FlexDirection>(r.below(4));
    s.flex_wrap = static_cast<FlexWrap>(r.below(100) < 60 ? 0 : r.below(3));
    if (r.chance(40)) s.flex_grow = static_cast<float>(r.below(4)) * 0.5f;
    if (r.chance(30)) s.flex_shrink = static_cast<float>(r.below(4)) * 0.5f;
    if (r.chance(30)) s.flex_basis = length(r, 30, 100);
    s.align_items = static_cast<Align>(r.below(8));
    s.align_self = r.chance(60) ? Align::Normal : static_cast<Align>(r.below(8));
    s.justify_content = static_cast<Distribute>(r.below(10));
    s.align_content = static_cast<Distribute>(r.below(10));
    if (r.chance(5)) s.first_baseline = r.points(20);
    return s;
}

struct Shape {
    std::vector<Style> styles;                         // node 0 is the root
    std::vector<std::vector<std::uint32_t>> children;  // by node
};

std::uint32_t add(Shape& shape, Style style) {
    shape.styles.push_back(std::move(style));
    shape.children.emplace_back();
    return static_cast<std::uint32_t>(shape.styles.size() - 1);
}

// Up to `depth` levels of up to five children each.
std::uint32_t random_subtree(Shape& shape, Random& r, int depth, bool grids) {
    std::uint32_t n = add(shape, random_style(r, grids));
    if (depth == 0) return n;
    std::uint32_t count = r.below(6);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t c = random_subtree(shape, r, r.chance(70) ? depth - 1 : 0, grids);
        shape.children[n].push_back(c);
    }
    return n;
}

Shape random_tree(std::uint64_t seed, int depth, bool grids) {
    Random r(seed);
    Shape shape;
    random_subtree(shape, r, depth, grids);
    shape.styles[0].position = Position::Absolute;
    return shape;
}

// `levels` nested containers, each with a leaf beside the next one.
Shape deep_chain(std::uint64_t seed, std::uint32_t levels) {
    Random r(seed);
    Shape shape;
    std::uint32_t parent = add(shape, random_style(r, false));
    for (std::uint32_t level = 1; level < levels; ++level) {
        Style container = random_style(r, false);
        container.display = Display::Flex;
        container.position = Position::Relative;
        std::uint32_t next = add(shape, container);
        std::uint32_t leaf = add(shape, random_style(r, false));
        shape.children[parent] = r.chance(50) ? std::vector{next, leaf} : std::vector{leaf, next};
        parent = next;
    }
    return shape;
}

// One wrapping container of `count` random leaves.
Shape wide_row(std::uint64_t seed, std::uint32_t count) {
    Random r(seed);
    Shape shape;
    Style root;
    root.position = Position::Absolute;
    root.flex_wrap = FlexWrap::Wrap;
    root.size.width = Dimension::points(600);
    add(shape, root);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t leaf = add(shape, random_style(r, false));
        shape.children[0].push_back(leaf);
    }
    return shape;
}

struct Built {
    std::unique_ptr<LayoutTree> tree = std::make_unique<LayoutTree>();
    std::vector<NodeId> ids;
};

Built build(const Shape& shape) {
    Built b;
    for (const Style& s : shape.styles)
        b.ids.push_back(b.tree->new_node(s));
    for (std::size_t i = 0; i < shape.children.size(); ++i) {
        std::vector<NodeId> kids;
        for (std::uint32_t c : shape.children[i])
            kids.push_back(b.ids[c]);
        EXPECT_TRUE(b.tree->set_children(b.ids[i], kids));
    }
    return b;
}

std::uint64_t boxes_hash(const Built& b) {
    vorlin_foundation::hash::Hasher h;
    for (NodeId id : b.ids) {
        for (const Layout& l : {b.tree->unrounded_layout(id), b.tree->layout(id)})
            for (float v : {l.x, l.y, l.width, l.height})
                h.add_u64(std::bit_cast<std::uint32_t>(v));
        std::optional<float> baseline = b.tree->first_baseline(id);
        h.add_u64(baseline ? std::bit_cast<std::uint32_t>(*baseline) : 1u << 31 | 1u);
    }
    return h.finish();
}

std::array<std::uint32_t, 4> bits(const Layout& l) {
    return {std::bit_cast<std::uint32_t>(l.x), std::bit_cast<std::uint32_t>(l.y), std::bit_cast<std::uint32_t>(l.width),
            std::bit_cast<std::uint32_t>(l.height)};
}

constexpr Size<AvailableSpace> max_content{AvailableSpace::max_content(), AvailableSpace::max_content()};
constexpr Size<AvailableSpace> definite{AvailableSpace::definite(420), AvailableSpace::definite(300)};
constexpr Size<AvailableSpace> min_content{AvailableSpace::min_content(), AvailableSpace::max_content()};

// Hashes of the boxes as the engine gave them when these trees were recorded: any difference in any
// bit of any box, or a baseline, changes them.
TEST(Boxes, GeneratedTreesKeepTheirRecordedBoxes) {
    struct Case {
        const char* name;
        Shape shape;
        Size<AvailableSpace> space;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"random 1 max-content", random_tree(1, 6, true), max_content, 0x486df4637a5e3fb4ull},
        {"random 2 definite", random_tree(2, 6, true), definite, 0xf37c9fd73e3e0e8ull},
        {"random 3 min-content", random_tree(3, 6, true), min_content, 0x87c8d42c96f3f3bull},
        {"random 4 flex only", random_tree(4, 7, false), max_content, 0x2d6a168e44d5f4e4ull},
        {"random 5 flex only definite", random_tree(5, 7, false), definite, 0x207efc00cd729fa3ull},
        {"deep chain 999", deep_chain(6, 999), max_content, 0x4379878c0a7bf3bull},
        {"deep chain 300 definite", deep_chain(7, 300), definite, 0x7d2d6aa1d65826f4ull},
        {"wide row 3000", wide_row(8, 3000), max_content, 0x2ead0f52e6a3145ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b = build(c.shape);
        ASSERT_TRUE(b.tree->compute_layout(b.ids[0], c.space));
        EXPECT_EQ(boxes_hash(b), c.hash) << std::hex << "0x" << boxes_hash(b);
    }
}

// A tree relaid out after style changes gives, bit for bit, the boxes a fresh tree of the final
// styles gives: nothing kept from the earlier layouts (caches, resolved styles, working lists)
// leaks into the later ones.
TEST(Boxes, RelayoutAfterStyleChangesMatchesAFreshTree) {
    for (const auto seed : test_seed::seeds({11, 12, 13, 14, 15, 16})) {
        const test_seed::Trace trace(seed);
        Random r(seed.value);
        Shape shape = random_tree(seed.value, 5, seed.value % 2 == 0);
        Built live = build(shape);
        const Size<AvailableSpace> spaces[] = {max_content, definite, min_content};
        ASSERT_TRUE(live.tree->compute_layout(live.ids[0], spaces[r.below(3)]));
        for (int round = 0; round < 8; ++round) {
            for (std::uint32_t k = 0, n = 1 + r.below(4); k < n; ++k) {
                std::uint32_t node = r.below(static_cast<std::uint32_t>(shape.styles.size()));
                Style s = node == 0 ? shape.styles[0] : random_style(r, seed.value % 2 == 0);
                if (node == 0) s.size.width = length(r, 50, 300);
                shape.styles[node] = s;
                ASSERT_TRUE(live.tree->set_style(live.ids[node], s));
            }
            Size<AvailableSpace> space = spaces[r.below(3)];
            ASSERT_TRUE(live.tree->compute_layout(live.ids[0], space));
            Built fresh = build(shape);
            ASSERT_TRUE(fresh.tree->compute_layout(fresh.ids[0], space));
            for (std::size_t i = 0; i < shape.styles.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "round " << round << " node " << i);
                ASSERT_EQ(bits(live.tree->unrounded_layout(live.ids[i])), bits(fresh.tree->unrounded_layout(fresh.ids[i])));
                ASSERT_EQ(bits(live.tree->layout(live.ids[i])), bits(fresh.tree->layout(fresh.ids[i])));
                ASSERT_EQ(live.tree->first_baseline(live.ids[i]).has_value(),
                          fresh.tree->first_baseline(fresh.ids[i]).has_value());
            }
        }
    }
}

// A measure callback that lays out another tree on the same thread: the inner computation shares
// the thread's working lists with the outer one, which must get its own back untouched.
TEST(Boxes, ALayoutInsideAMeasureCallbackLeavesTheOuterLayoutAlone) {
    const Shape inner_shape = random_tree(31, 5, false);
    // A row of leaves below a random subtree: the row's displayed leaves measure through the inner tree.
    Shape outer_shape = wide_row(32, 40);
    Random r(33);
    const std::uint32_t row = add(outer_shape, Style{});
    const std::uint32_t subtree = random_subtree(outer_shape, r, 4, false);
    outer_shape.styles[subtree].display = Display::Flex;
    outer_shape.children[row] = {subtree};
    outer_shape.children[0].insert(outer_shape.children[0].begin() + 7, row);
    std::vector<std::uint32_t> measured;
    for (std::uint32_t leaf : outer_shape.children[0])
        if (outer_shape.children[leaf].empty() && outer_shape.styles[leaf].display == Display::Flex &&
            measured.size() < 4)
            measured.push_back(leaf);
    ASSERT_FALSE(measured.empty());

    Built alone = build(inner_shape);
    ASSERT_TRUE(alone.tree->compute_layout(alone.ids[0], max_content));
    const Layout inner_box = alone.tree->layout(alone.ids[0]);

    // Reference: the outer tree with the inner tree's size given directly.
    Built reference = build(outer_shape);
    for (std::uint32_t i : measured)
        ASSERT_TRUE(reference.tree->set_measure(reference.ids[i], [&](Size<std::optional<float>>, Size<AvailableSpace>) {
            return Size<float>{inner_box.width, inner_box.height};
        }));
    ASSERT_TRUE(reference.tree->compute_layout(reference.ids[0], definite));

    Built inner = build(inner_shape);
    Built outer = build(outer_shape);
    int nested = 0;
    for (std::uint32_t i : measured)
        ASSERT_TRUE(outer.tree->set_measure(outer.ids[i], [&](Size<std::optional<float>>, Size<AvailableSpace>) {
            ++nested;
            EXPECT_TRUE(inner.tree->mark_dirty(inner.ids.back()));
            EXPECT_TRUE(inner.tree->compute_layout(inner.ids[0], max_content));
            const Layout box = inner.tree->layout(inner.ids[0]);
            return Size<float>{box.width, box.height};
        }));
    ASSERT_TRUE(outer.tree->compute_layout(outer.ids[0], definite));
    EXPECT_GT(nested, 0);
    EXPECT_EQ(boxes_hash(outer), boxes_hash(reference));
    EXPECT_EQ(boxes_hash(inner), boxes_hash(alone));
}

}  // namespace
