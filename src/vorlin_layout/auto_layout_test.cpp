// Auto-layout values: grid tracks and their pool, validation of layouts and items, the normalised
// item equality and the debug texts.
#include "vorlin_layout/auto_layout.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_layout::auto_layout {
namespace {

using vorlin_foundation::ErrorKind;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
const float above_limit = std::nextafter(1e6f, inf);

GridTracks grid(std::vector<GridTrack> tracks) {
    auto made = GridTracks::create(tracks);
    if (!made) ADD_FAILURE() << made.error().debug_string();
    return *made;
}

TEST(OptionalF32, AbsenceIsDistinctFromEveryStoredValue) {
    OptionalF32 absent;
    EXPECT_FALSE(absent.has_value());
    EXPECT_EQ(absent.to_optional(), std::nullopt);
    EXPECT_EQ(absent.value_or(7.0f), 7.0f);

    // A NaN written in stays present (so validation can refuse it), even one with the reserved bits.
    for (float value : {nan, std::bit_cast<float>(OptionalF32::absent_bits),
                        std::bit_cast<float>(OptionalInset::absent_bits), -nan}) {
        OptionalF32 stored = value;
        EXPECT_TRUE(stored.has_value());
        EXPECT_TRUE(std::isnan(*stored));
    }
    OptionalF32 from_optional = std::optional<float>(2.5f);
    EXPECT_EQ(from_optional.to_optional(), 2.5f);
    from_optional = std::nullopt;
    EXPECT_FALSE(from_optional);
}

TEST(OptionalF32, EqualityComparesNumbers) {
    struct Case {
        const char* name;
        OptionalF32 a, b;
        bool equal;
    };
    const Case cases[] = {
        {"both absent", {}, {}, true},
        {"absent and zero", {}, 0.0f, false},
        {"zero and negative zero", 0.0f, -0.0f, true},
        {"NaN and NaN", nan, nan, false},
        {"one and two", 1.0f, 2.0f, false},
        {"same value", 40.5f, 40.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(GridTracks, CreateRefusesOutOfRangeTracks) {
    struct Case {
        const char* name;
        std::vector<GridTrack> tracks;
        ErrorKind error;
    };
    const std::vector<GridTrack> twenty_five(25, GridTrack{TrackKind::Fixed, 10.0f});
    const Case cases[] = {
        {"no track", {}, ErrorKind::Capacity},
        {"25 tracks", twenty_five, ErrorKind::Capacity},
        {"negative length", {{TrackKind::Fixed, -1.0f}}, ErrorKind::InvalidRect},
        {"length above 1e6", {{TrackKind::Fixed, above_limit}}, ErrorKind::InvalidRect},
        {"zero weight", {{TrackKind::Flex, 0.0f}}, ErrorKind::InvalidRect},
        {"negative zero weight", {{TrackKind::Flex, -0.0f}}, ErrorKind::InvalidRect},
        {"negative weight", {{TrackKind::Flex, -2.0f}}, ErrorKind::InvalidRect},
        {"weight above 1e6", {{TrackKind::Flex, above_limit}}, ErrorKind::InvalidRect},
        {"infinite length", {{TrackKind::Fixed, inf}}, ErrorKind::NonFinite},
        {"NaN weight", {{TrackKind::Flex, nan}}, ErrorKind::NonFinite},
        {"NaN hug", {{TrackKind::Hug, nan}}, ErrorKind::NonFinite},
        {"kind byte 3", {{static_cast<TrackKind>(3), 1.0f}}, ErrorKind::InvalidRect},
        // The first bad track decides.
        {"NaN before a bad weight", {{TrackKind::Fixed, nan}, {TrackKind::Flex, 0.0f}}, ErrorKind::NonFinite},
        {"bad weight before a NaN", {{TrackKind::Flex, 0.0f}, {TrackKind::Fixed, nan}}, ErrorKind::InvalidRect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = GridTracks::create(c.tracks);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), c.error);
    }
}

TEST(GridTracks, StoresCountMaskAndSlots) {
    const GridTracks tracks = grid({{TrackKind::Fixed, 120.0f}, {TrackKind::Flex, 2.0f}, {TrackKind::Hug, 5.0f},
                                    {TrackKind::Fixed, 0.0f}, {TrackKind::Flex, 1e6f}});
    EXPECT_EQ(tracks.count(), 5);
    EXPECT_EQ(tracks.mask(), 0b10110u);
    EXPECT_EQ(tracks.values()[0], 120.0f);
    EXPECT_EQ(tracks.values()[2], 0.0f);  // a hug's value is stored as 0
    for (std::size_t i = 5; i < max_grid_tracks; ++i) EXPECT_EQ(tracks.values()[i], 1.0f) << i;
    const std::vector<GridTrack> listed = {{TrackKind::Fixed, 120.0f}, {TrackKind::Flex, 2.0f}, {TrackKind::Hug, 0.0f},
                                           {TrackKind::Fixed, 0.0f}, {TrackKind::Flex, 1e6f}};
    EXPECT_EQ(tracks.tracks(), listed);
    // The listing builds the same value again.
    EXPECT_EQ(grid(tracks.tracks()), tracks);

    const GridTracks full = grid(std::vector<GridTrack>(24, GridTrack{TrackKind::Flex, 1.0f}));
    EXPECT_EQ(full.count(), 24);
    EXPECT_EQ(full.mask(), 0xffffffu);
}

TEST(GridTracks, NegativeZeroLengthIsStoredAsZero) {
    const GridTracks minus = grid({{TrackKind::Fixed, -0.0f}});
    const GridTracks plus = grid({{TrackKind::Fixed, 0.0f}});
    EXPECT_FALSE(std::signbit(minus.values()[0]));
    EXPECT_EQ(minus, plus);
    EXPECT_EQ(GridRef(minus), GridRef(plus));
}

TEST(GridRef, EqualValuesShareOneHandle) {
    const GridTracks a = grid({{TrackKind::Fixed, 10.0f}, {TrackKind::Flex, 1.0f}});
    const GridTracks same = grid({{TrackKind::Fixed, 10.0f}, {TrackKind::Flex, 1.0f}});
    const GridTracks other = grid({{TrackKind::Fixed, 10.0f}, {TrackKind::Flex, 2.0f}});
    const GridRef ref(a);
    EXPECT_TRUE(ref.has_value());
    EXPECT_EQ(ref, GridRef(same));
    EXPECT_NE(ref, GridRef(other));
    EXPECT_NE(ref, GridRef());
    EXPECT_EQ(*ref, a);
    EXPECT_EQ(ref->count(), 2);
    EXPECT_EQ(ref.count(), 2);
    EXPECT_EQ(ref.to_optional(), a);

    const GridRef none = std::optional<GridTracks>();
    EXPECT_FALSE(none);
    EXPECT_EQ(none.handle(), 0u);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.to_optional(), std::nullopt);
}

// Threads interning overlapping values agree on the handles, and every handle reads back its value,
// across several of the pool's chunks. Each seed interns values of its own: the pool is process-wide,
// and values already in it would only be looked up.
TEST(GridRef, ConcurrentInterningAgrees) {
    constexpr int distinct = 600;
    constexpr int thread_count = 6;
    float first = 1000.0f;
    for (const auto seed : vorlin_foundation::test_seed::seeds({77})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::vector<GridTracks> values;
        for (int i = 0; i < distinct; ++i) {
            values.push_back(grid({{TrackKind::Fixed, first + static_cast<float>(i)}, {TrackKind::Flex, 0.25f}}));
        }
        first += distinct;
        std::vector<std::vector<std::uint32_t>> handles(thread_count, std::vector<std::uint32_t>(distinct));
        std::vector<std::thread> threads;
        for (int t = 0; t < thread_count; ++t) {
            threads.emplace_back([&, t] {
                std::vector<int> order(distinct);
                for (int i = 0; i < distinct; ++i) order[i] = i;
                std::shuffle(order.begin(), order.end(), std::mt19937(seed.value + t));
                for (int i : order) handles[t][i] = GridRef(values[i]).handle();
            });
        }
        for (auto& thread : threads) thread.join();
        for (int t = 1; t < thread_count; ++t) EXPECT_EQ(handles[t], handles[0]);
        std::vector<std::uint32_t> sorted = handles[0];
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (int i = 0; i < distinct; ++i) EXPECT_EQ(GridRef(values[i]).value(), values[i]) << i;
    }
}

// One mutation of a valid layout, with the error it must give (none: valid).
struct LayoutCase {
    const char* name;
    std::function<void(FlowLayout&)> change;
    std::optional<ErrorKind> error;
};

TEST(FlowLayout, ValidatedChecksRanges) {
    const LayoutCase cases[] = {
        {"default", [](FlowLayout&) {}, std::nullopt},
        {"padding at the limit", [](FlowLayout& l) { l.padding.bottom = 1e6f; }, std::nullopt},
        {"negative padding", [](FlowLayout& l) { l.padding.left = -1.0f; }, ErrorKind::InvalidRect},
        {"padding above 1e6", [](FlowLayout& l) { l.padding.top = above_limit; }, ErrorKind::InvalidRect},
        {"NaN padding", [](FlowLayout& l) { l.padding.right = nan; }, ErrorKind::NonFinite},
        {"negative gap", [](FlowLayout& l) { l.gap = -24.0f; }, std::nullopt},
        {"gap at minus 1e6", [](FlowLayout& l) { l.gap = -1e6f; }, std::nullopt},
        {"gap beyond 1e6", [](FlowLayout& l) { l.gap = -above_limit; }, ErrorKind::InvalidRect},
        {"infinite gap", [](FlowLayout& l) { l.gap = inf; }, ErrorKind::NonFinite},
        {"negative line gap", [](FlowLayout& l) { l.line_gap = -1.0f; }, ErrorKind::InvalidRect},
        {"NaN line gap", [](FlowLayout& l) { l.line_gap = nan; }, ErrorKind::NonFinite},
        {"align byte 6", [](FlowLayout& l) { l.align = static_cast<FlowAlign>(6); }, ErrorKind::InvalidRect},
        {"cross byte 5", [](FlowLayout& l) { l.cross_align = static_cast<CrossAlign>(5); }, ErrorKind::InvalidRect},
        {"direction byte 2", [](FlowLayout& l) { l.direction = static_cast<FlowDirection>(2); }, ErrorKind::InvalidRect},
        // Member order decides between two faults.
        {"negative padding before NaN gap", [](FlowLayout& l) { l.padding.left = -1.0f; l.gap = nan; },
         ErrorKind::InvalidRect},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlowLayout layout;
        layout.gap = 8.0f;
        c.change(layout);
        auto checked = layout.validated();
        if (c.error) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), *c.error);
        } else {
            ASSERT_TRUE(checked) << checked.error().debug_string();
            EXPECT_EQ(*checked, layout);
        }
    }
}

TEST(FlowLayout, WrapOnlyStaysWithAHorizontalFlowWithoutGrid) {
    FlowLayout layout;
    layout.wrap = true;
    EXPECT_TRUE(layout.validated()->wrap);
    layout.direction = FlowDirection::Vertical;
    EXPECT_FALSE(layout.validated()->wrap);
    layout.direction = FlowDirection::Horizontal;
    layout.grid = grid({{TrackKind::Flex, 1.0f}});
    EXPECT_FALSE(layout.validated()->wrap);
    EXPECT_EQ(layout.validated()->grid, layout.grid);
}

TEST(FlowLayout, EqualityComparesEveryMemberAndGridsByValue) {
    FlowLayout a;
    a.grid = grid({{TrackKind::Fixed, 64.0f}, {TrackKind::Hug, 0.0f}});
    FlowLayout b;
    b.grid = grid({{TrackKind::Fixed, 64.0f}, {TrackKind::Hug, 0.0f}});
    EXPECT_EQ(a, b);
    b.padding.left = -0.0f;
    EXPECT_EQ(a, b);
    const std::function<void(FlowLayout&)> changes[] = {
        [](FlowLayout& l) { l.padding.bottom = 1.0f; },
        [](FlowLayout& l) { l.grid = std::nullopt; },
        [](FlowLayout& l) { l.grid = grid({{TrackKind::Fixed, 64.0f}, {TrackKind::Flex, 1.0f}}); },
        [](FlowLayout& l) { l.gap = 1.0f; },
        [](FlowLayout& l) { l.line_gap = 1.0f; },
        [](FlowLayout& l) { l.align = FlowAlign::SpaceEvenly; },
        [](FlowLayout& l) { l.cross_align = CrossAlign::Baseline; },
        [](FlowLayout& l) { l.direction = FlowDirection::Vertical; },
        [](FlowLayout& l) { l.wrap = true; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        FlowLayout changed = a;
        changes[i](changed);
        EXPECT_NE(changed, a) << "change " << i;
    }
}

struct ItemCase {
    const char* name;
    std::function<void(FlowItem&)> change;
    std::optional<ErrorKind> error;
};

TEST(FlowItem, ValidatedChecksRanges) {
    const ItemCase cases[] = {
        {"default", [](FlowItem&) {}, std::nullopt},
        {"limits at the ends", [](FlowItem& i) { i.min.width = 0.0f; i.max.width = 1e6f; }, std::nullopt},
        {"min equal to max", [](FlowItem& i) { i.min.height = 50.0f; i.max.height = 50.0f; }, std::nullopt},
        {"min above max", [](FlowItem& i) { i.min.height = 51.0f; i.max.height = 50.0f; }, ErrorKind::InvalidRect},
        {"min without max", [](FlowItem& i) { i.min.width = 900.0f; }, std::nullopt},
        {"negative limit", [](FlowItem& i) { i.max.width = -1.0f; }, ErrorKind::InvalidRect},
        {"limit above 1e6", [](FlowItem& i) { i.min.height = above_limit; }, ErrorKind::InvalidRect},
        {"NaN limit", [](FlowItem& i) { i.max.height = nan; }, ErrorKind::NonFinite},
        {"inset sides at the limits",
         [](FlowItem& i) { i.inset = Inset{-1e6f, std::nullopt, 1e6f, 0.0f}; i.absolute = true; },
         std::nullopt},
        {"inset side beyond 1e6", [](FlowItem& i) { i.inset = Inset{{}, {}, {}, above_limit}; },
         ErrorKind::InvalidRect},
        {"NaN inset side", [](FlowItem& i) { i.inset = Inset{nan, {}, {}, {}}; }, ErrorKind::NonFinite},
        {"grow 1000", [](FlowItem& i) { i.grow = 1000.0f; }, std::nullopt},
        {"grow negative zero", [](FlowItem& i) { i.grow = -0.0f; }, std::nullopt},
        {"grow above 1000", [](FlowItem& i) { i.grow = 1000.5f; }, ErrorKind::InvalidRect},
        {"negative grow", [](FlowItem& i) { i.grow = -1.0f; }, ErrorKind::InvalidRect},
        {"NaN grow", [](FlowItem& i) { i.grow = nan; }, ErrorKind::NonFinite},
        {"negative margin", [](FlowItem& i) { i.margin.left = -1e6f; }, std::nullopt},
        {"margin beyond 1e6", [](FlowItem& i) { i.margin.top = above_limit; }, ErrorKind::InvalidRect},
        {"infinite margin", [](FlowItem& i) { i.margin.bottom = -inf; }, ErrorKind::NonFinite},
        {"span 24", [](FlowItem& i) { i.span = 24; }, std::nullopt},
        {"span 25", [](FlowItem& i) { i.span = 25; }, ErrorKind::InvalidRect},
        {"sizing byte 3", [](FlowItem& i) { i.sizing.height = static_cast<Sizing>(3); }, ErrorKind::InvalidRect},
        {"align_self byte 5", [](FlowItem& i) { i.align_self = static_cast<CrossAlign>(5); }, ErrorKind::InvalidRect},
        {"NaN limit before a bad span", [](FlowItem& i) { i.min.width = nan; i.span = 30; }, ErrorKind::NonFinite},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlowItem item;
        c.change(item);
        auto checked = item.validated();
        if (c.error) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), *c.error);
        } else {
            ASSERT_TRUE(checked) << checked.error().debug_string();
            EXPECT_EQ(checked->debug_string(), item.debug_string());
        }
    }
}

TEST(FlowItem, AnItemWithAnInsetComesBackAbsolute) {
    FlowItem item;
    item.inset = Inset{10.0f, std::nullopt, std::nullopt, 12.0f};
    auto checked = item.validated();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->absolute);
    EXPECT_EQ(checked->inset->top, 10.0f);
    EXPECT_FALSE(checked->inset->right.has_value());

    FlowItem plain;
    plain.absolute = true;
    EXPECT_TRUE(plain.validated()->absolute);
    plain.absolute = false;
    EXPECT_FALSE(plain.validated()->absolute);
}

TEST(FlowItem, DefaultValue) {
    const FlowItem item;
    EXPECT_EQ(item.sizing, (AxisSizing{Sizing::Fixed, Sizing::Fixed}));
    EXPECT_FALSE(item.min.width || item.min.height || item.max.width || item.max.height);
    EXPECT_FALSE(item.inset);
    EXPECT_EQ(item.grow, 0.0f);
    EXPECT_EQ(item.margin, Margin{});
    EXPECT_FALSE(item.absolute);
    EXPECT_EQ(item.align_self, std::nullopt);
    EXPECT_EQ(item.span, 0);
    EXPECT_TRUE(item.is_default());
    EXPECT_EQ(item.effective_grow(), 1.0f);
    EXPECT_EQ(item.effective_span(), 1);
}

TEST(FlowItem, EqualityIsNormalised) {
    struct Case {
        const char* name;
        std::function<void(FlowItem&)> left, right;
        bool equal;
    };
    const auto none = [](FlowItem&) {};
    const Case cases[] = {
        {"grow 0 and 1", none, [](FlowItem& i) { i.grow = 1.0f; }, true},
        {"grow negative and 1", [](FlowItem& i) { i.grow = -3.0f; }, [](FlowItem& i) { i.grow = 1.0f; }, true},
        {"grow NaN and 1", [](FlowItem& i) { i.grow = nan; }, [](FlowItem& i) { i.grow = 1.0f; }, true},
        {"grow 0 and 2", none, [](FlowItem& i) { i.grow = 2.0f; }, false},
        {"grow 0.5 and 1", [](FlowItem& i) { i.grow = 0.5f; }, [](FlowItem& i) { i.grow = 1.0f; }, false},
        {"span 0 and 1", none, [](FlowItem& i) { i.span = 1; }, true},
        {"span 0 and 2", none, [](FlowItem& i) { i.span = 2; }, false},
        {"margin -0 and 0", [](FlowItem& i) { i.margin.right = -0.0f; }, none, true},
        {"margin 0 and 1", none, [](FlowItem& i) { i.margin.left = 1.0f; }, false},
        {"limit -0 and 0", [](FlowItem& i) { i.max.width = -0.0f; }, [](FlowItem& i) { i.max.width = 0.0f; }, true},
        {"limit absent and 0", none, [](FlowItem& i) { i.max.width = 0.0f; }, false},
        {"min and max swapped", [](FlowItem& i) { i.min.width = 5.0f; }, [](FlowItem& i) { i.max.width = 5.0f; },
         false},
        {"inset side -0 and 0", [](FlowItem& i) { i.inset = Inset{-0.0f, {}, {}, {}}; },
         [](FlowItem& i) { i.inset = Inset{0.0f, {}, {}, {}}; }, true},
        {"no inset and an inset of free sides", none, [](FlowItem& i) { i.inset = Inset{}; }, false},
        {"inset sides differ", [](FlowItem& i) { i.inset = Inset{{}, 1.0f, {}, {}}; },
         [](FlowItem& i) { i.inset = Inset{{}, {}, 1.0f, {}}; }, false},
        {"sizing", none, [](FlowItem& i) { i.sizing.height = Sizing::Fill; }, false},
        {"absolute", none, [](FlowItem& i) { i.absolute = true; }, false},
        {"align_self none and Start", none, [](FlowItem& i) { i.align_self = CrossAlign::Start; }, false},
        {"NaN margins", [](FlowItem& i) { i.margin.top = nan; }, [](FlowItem& i) { i.margin.top = nan; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowItem a, b;
        c.left(a);
        c.right(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
    }
    FlowItem one;
    one.grow = 1.0f;
    one.span = 1;
    EXPECT_TRUE(one.is_default());
}

TEST(DebugText, CoversEveryMemberWithShortestFloats) {
    EXPECT_EQ(FlowItem{}.debug_string(),
              "FlowItem { sizing: { width: Fixed, height: Fixed }, min: { width: None, height: None }, "
              "max: { width: None, height: None }, inset: None, grow: 0, "
              "margin: { top: 0, right: 0, bottom: 0, left: 0 }, absolute: false, align_self: None, span: 0 }");
    FlowItem item;
    item.sizing = {Sizing::Hug, Sizing::Fill};
    item.min.width = 0.1f;
    item.max.height = nan;
    item.inset = Inset{{}, 16.0f, {}, -0.0f};
    item.grow = 1.0f;
    item.margin = {-8.0f, 0.0f, 1e6f, 3.25f};
    item.absolute = true;
    item.align_self = CrossAlign::Baseline;
    item.span = 3;
    EXPECT_EQ(item.debug_string(),
              "FlowItem { sizing: { width: Hug, height: Fill }, min: { width: 0.1, height: None }, "
              "max: { width: None, height: nan }, inset: { top: None, right: 16, bottom: None, left: -0 }, grow: 1, "
              "margin: { top: -8, right: 0, bottom: 1000000, left: 3.25 }, absolute: true, align_self: Baseline, "
              "span: 3 }");

    FlowLayout layout;
    layout.padding = {1.5f, 2.0f, 0.3f, 4.0f};
    layout.grid = grid({{TrackKind::Fixed, 120.0f}, {TrackKind::Flex, 2.5f}, {TrackKind::Hug, 0.0f}});
    layout.gap = -4.0f;
    layout.line_gap = 12.0f;
    layout.align = FlowAlign::SpaceBetween;
    layout.cross_align = CrossAlign::Stretch;
    layout.direction = FlowDirection::Vertical;
    EXPECT_EQ(layout.debug_string(),
              "FlowLayout { padding: { left: 1.5, right: 2, top: 0.3, bottom: 4 }, grid: [120, 2.5fr, hug], "
              "gap: -4, line_gap: 12, align: SpaceBetween, cross_align: Stretch, direction: Vertical, wrap: false }");
    EXPECT_NE(layout.debug_string(), FlowLayout{}.debug_string());
}

// Nearby floats never print alike, so the texts can serve as fingerprints.
TEST(DebugText, DistinguishesNeighbouringFloats) {
    FlowItem a, b;
    a.margin.top = 0.1f;
    b.margin.top = std::nextafter(0.1f, 1.0f);
    EXPECT_NE(a.debug_string(), b.debug_string());
    FlowLayout c, d;
    c.grid = grid({{TrackKind::Flex, 1.0f}});
    d.grid = grid({{TrackKind::Flex, std::nextafter(1.0f, 2.0f)}});
    EXPECT_NE(c.debug_string(), d.debug_string());
}

TEST(Names, EveryEnumeratorAndAnInvalidByte) {
    EXPECT_EQ(name(FlowDirection::Vertical), "Vertical");
    EXPECT_EQ(name(FlowAlign::SpaceAround), "SpaceAround");
    EXPECT_EQ(name(CrossAlign::Baseline), "Baseline");
    EXPECT_EQ(name(Sizing::Hug), "Hug");
    EXPECT_EQ(name(TrackKind::Flex), "Flex");
    EXPECT_EQ(name(static_cast<FlowAlign>(6)), "Invalid");
    EXPECT_EQ(static_cast<int>(FlowAlign::SpaceEvenly), 5);
    EXPECT_EQ(static_cast<int>(Sizing::Fill), 2);
    EXPECT_EQ(static_cast<int>(TrackKind::Hug), 2);
}

}  // namespace
}  // namespace vorlin_layout::auto_layout
