// Folding a run's shaper output into clusters: cluster order, glyph order inside clusters, both
// directions, odd cluster orders and emoji advances.
#include "vorlin_text_own/detail/cluster_folding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_text_own::detail {
namespace {

using vorlin_text::shaping::ShapedCluster;
using vorlin_text::shaping::ShapedGlyph;
using vorlin_text::shaping::ShapedText;

// Glyph numbers 10, 11, ... in output order, advances 1, 2, 3, ...
std::vector<RunGlyph> output(std::initializer_list<std::uint32_t> clusters) {
    std::vector<RunGlyph> out;
    std::uint16_t n = 0;
    for (auto c : clusters) {
        out.push_back({static_cast<std::uint16_t>(10 + n), c, 0.0, double(n + 1)});
        ++n;
    }
    return out;
}

std::vector<std::uint16_t> glyph_numbers(const ShapedText& shaped) {
    std::vector<std::uint16_t> out;
    for (const auto& g : shaped.glyphs) out.push_back(g.glyph);
    return out;
}

TEST(ClusterFolding, TableOfRuns) {
    struct Case {
        const char* name;
        std::vector<RunGlyph> glyphs;
        bool rtl;
        std::size_t length;
        std::vector<ShapedCluster> clusters;
        std::vector<std::uint16_t> order;  // glyph numbers as stored
    };
    const Case cases[] = {
        {"one glyph each", output({0, 1, 2}), false, 3, {{5, 6, 0, 1, 1}, {6, 7, 1, 2, 2}, {7, 8, 2, 3, 3}}, {10, 11, 12}},
        {"ligature and mark", output({0, 0, 2}), false, 4, {{5, 7, 0, 2, 3}, {7, 9, 2, 3, 3}}, {10, 11, 12}},
        {"right to left", output({4, 2, 0}), true, 6, {{5, 7, 0, 1, 3}, {7, 9, 1, 2, 2}, {9, 11, 2, 3, 1}}, {12, 11, 10}},
        // A base and its mark in one right-to-left cluster stay left to right inside it.
        {"right to left pair", output({2, 0, 0}), true, 3, {{5, 7, 0, 2, 5}, {7, 8, 2, 3, 1}}, {11, 12, 10}},
        {"odd order left to right", output({0, 2, 1}), false, 3, {{5, 6, 0, 1, 1}, {6, 7, 1, 2, 3}, {7, 8, 2, 3, 2}}, {10, 12, 11}},
        {"odd order right to left", output({1, 2, 0}), true, 3, {{5, 6, 0, 1, 3}, {6, 7, 1, 2, 1}, {7, 8, 2, 3, 2}}, {12, 10, 11}},
        {"split cluster", output({0, 1, 0}), false, 2, {{5, 6, 0, 2, 4}, {6, 7, 2, 3, 2}}, {10, 12, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClusterFolder folder;
        ShapedText shaped;
        ASSERT_TRUE(folder.fold(c.glyphs, {5, 5 + c.length, 3, c.rtl}, shaped));
        EXPECT_EQ(shaped.clusters, c.clusters);
        EXPECT_EQ(glyph_numbers(shaped), c.order);
        // Glyph x runs from each cluster's left edge.
        for (const auto& cluster : shaped.clusters) EXPECT_EQ(shaped.glyphs[cluster.glyph_start].x, 0.0);
        // The general grouping agrees wherever the quick pass applies.
        ShapedText general;
        ASSERT_TRUE(folder.fold_any_order(c.glyphs, {5, 5 + c.length, 3, c.rtl}, general));
        EXPECT_EQ(general, shaped);
    }
}

TEST(ClusterFolding, ValuesOutsideTheRunFail) {
    ClusterFolder folder;
    ShapedText shaped;
    EXPECT_FALSE(folder.fold(output({0, 3}), {0, 3, 0, false}, shaped));
    EXPECT_FALSE(folder.fold(output({0, 3, 1}), {0, 3, 0, false}, shaped));
    // The scratch state is clean for the next run.
    ShapedText next;
    ASSERT_TRUE(folder.fold(output({0, 2, 1}), {0, 3, 0, false}, next));
    EXPECT_EQ(next.clusters.size(), 3u);
}

TEST(ClusterFolding, EmojiAdvancesScaleOnlyPositiveAdvances) {
    ClusterFolder folder;
    ShapedText shaped;
    std::vector<RunGlyph> glyphs = {{1, 0, 0, 8.0}, {2, 0, 0, 0.0}, {3, 4, 0, -1.0}};
    RunPlace place{0, 8, 7, false, true, 21, 16};
    ASSERT_TRUE(folder.fold(glyphs, place, shaped));
    ASSERT_EQ(shaped.clusters.size(), 2u);
    EXPECT_EQ(shaped.clusters[0].advance, 21 * 8.0 / 16);
    EXPECT_EQ(shaped.clusters[1].advance, -1.0);
    EXPECT_EQ(shaped.glyphs[1].x, 21 * 8.0 / 16);
    EXPECT_EQ(shaped.glyphs[0].face, 7u);
}

// The one-pass fold straight from the shaper's output gives what converting and folding give,
// offsets and odd orders included; seeded random runs.
TEST(ClusterFolding, QuickFoldAgreesWithConvertingAndFolding) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        for (int round = 0; round < 500; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            const std::size_t count = random() % 12;
            const std::uint32_t length = 1 + random() % 10;
            std::vector<hb_glyph_info_t> infos(count);
            std::vector<hb_glyph_position_t> positions(count);
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < count; ++i) {
                // Mostly rising values with repeats; now and then one out of order or past the run.
                const auto pick = random() % 10;
                if (pick < 6) value += random() % 3;
                if (pick == 9) value = random() % (length + 2);
                infos[i].codepoint = pick == 8 ? 70000 : static_cast<std::uint32_t>(random() % 500);
                infos[i].cluster = std::min(value, length + 1);
                positions[i].x_advance = static_cast<hb_position_t>(random() % 2000) - 200;
                positions[i].x_offset = random() % 4 == 0 ? static_cast<hb_position_t>(random() % 300) - 150 : 0;
                positions[i].y_offset = random() % 4 == 0 ? static_cast<hb_position_t>(random() % 300) - 150 : 0;
            }
            const RunPlace place{7, 7 + length, 4, false};
            const double scale = 12.0 / 2048.0;

            ShapedText general;
            general.clusters.push_back({0, 7, 0, 1, 3.0});  // an earlier run's output stays as it is
            general.glyphs.push_back({0.0, 0.0, 1, 9});
            ShapedText quick = general;
            std::vector<RunGlyph> converted;
            convert_run(infos, positions, scale, converted);
            ClusterFolder folder;
            const bool folded = folder.fold(converted, place, general);

            double non_finite = 0.0;
            const QuickFold result = fold_left_to_right(infos, positions, scale, place, quick, non_finite);
            if (result == QuickFold::OutOfOrder) {
                // Nothing appended: the general way decides.
                EXPECT_EQ(quick.clusters.size(), 1u);
                EXPECT_EQ(quick.glyphs.size(), 1u);
                continue;
            }
            EXPECT_EQ(result == QuickFold::Done, folded);
            if (folded) {
                EXPECT_EQ(quick, general);
                EXPECT_EQ(non_finite, 0.0);
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_text_own::detail
