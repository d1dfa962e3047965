// Cluster folding of shaped runs.
#include "vorlin_text_own/detail/cluster_folding.hpp"

#include <algorithm>

namespace vorlin_text_own::detail {

namespace {

using vorlin_text::shaping::ShapedCluster;
using vorlin_text::shaping::ShapedGlyph;
using vorlin_text::shaping::ShapedText;

void emit_glyph(const RunGlyph& glyph, const RunPlace& run, double& x, ShapedText& out) {
    double advance = glyph.advance;
    if (run.emoji && advance > 0) advance = run.emoji_advance * advance / run.size;
    out.glyphs.push_back(ShapedGlyph{x, glyph.y, run.face, glyph.glyph});
    x += advance;
}

}  // namespace

bool ClusterFolder::fold(std::span<const RunGlyph> glyphs, const RunPlace& run, ShapedText& out) {
    const std::size_t count = glyphs.size();
    // The shaper keeps cluster values monotone in output order (rising left to right, falling right
    // to left): then each cluster is one stretch of the output, taken in one pass.
    for (std::size_t i = 1; i < count; ++i) {
        const bool in_order = run.rtl ? glyphs[i].cluster <= glyphs[i - 1].cluster
                                      : glyphs[i].cluster >= glyphs[i - 1].cluster;
        if (!in_order) return fold_any_order(glyphs, run, out);
    }
    const std::size_t run_length = run.end - run.start;
    std::size_t position = run.rtl ? count : 0;
    while (run.rtl ? position > 0 : position < count) {
        std::size_t a = 0, b = 0;  // the stretch [a, b) of one cluster value
        if (run.rtl) {
            b = position;
            a = b - 1;
            while (a > 0 && glyphs[a - 1].cluster == glyphs[b - 1].cluster) --a;
            position = a;
        } else {
            a = position;
            b = a + 1;
            while (b < count && glyphs[b].cluster == glyphs[a].cluster) ++b;
            position = b;
        }
        const auto value = glyphs[a].cluster;
        if (value >= run_length) return false;
        const bool last = run.rtl ? a == 0 : b == count;
        ShapedCluster cluster;
        cluster.text_start = run.start + value;
        cluster.text_end = last ? run.end : run.start + glyphs[run.rtl ? a - 1 : b].cluster;
        cluster.glyph_start = out.glyphs.size();
        double x = 0.0;
        for (std::size_t i = a; i < b; ++i) emit_glyph(glyphs[i], run, x, out);
        cluster.advance = x;
        cluster.glyph_end = out.glyphs.size();
        out.clusters.push_back(cluster);
    }
    return true;
}

bool ClusterFolder::fold_any_order(std::span<const RunGlyph> glyphs, const RunPlace& run, ShapedText& out) {
    const std::size_t count = glyphs.size();
    const std::size_t run_length = run.end - run.start;
    if (group_of_.size() < run_length) group_of_.resize(run_length, -1);
    auto visit = [&](std::size_t k) { return run.rtl ? count - 1 - k : k; };
    group_cluster_.clear();
    glyph_group_.resize(count);
    bool inside = true;
    for (std::size_t k = 0; k < count && inside; ++k) {
        const auto i = visit(k);
        const auto value = glyphs[i].cluster;
        if (value >= run_length) {
            inside = false;
            break;
        }
        if (group_of_[value] < 0) {
            group_of_[value] = static_cast<int>(group_cluster_.size());
            group_cluster_.push_back(value);
        }
        glyph_group_[i] = static_cast<std::uint32_t>(group_of_[value]);
    }
    for (auto value : group_cluster_) group_of_[value] = -1;
    if (!inside) return false;

    const std::size_t group_count = group_cluster_.size();
    group_order_.resize(group_count);
    for (std::size_t g = 0; g < group_count; ++g) group_order_[g] = static_cast<std::uint32_t>(g);
    std::stable_sort(group_order_.begin(), group_order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return group_cluster_[a] < group_cluster_[b]; });
    // Each group's glyphs in visiting order, groups side by side.
    group_start_.assign(group_count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) ++group_start_[glyph_group_[i] + 1];
    for (std::size_t g = 0; g < group_count; ++g) group_start_[g + 1] += group_start_[g];
    ordered_.resize(count);
    next_slot_.assign(group_start_.begin(), group_start_.end() - 1);
    for (std::size_t k = 0; k < count; ++k) {
        const auto i = visit(k);
        ordered_[next_slot_[glyph_group_[i]]++] = static_cast<std::uint32_t>(i);
    }

    for (std::size_t n = 0; n < group_count; ++n) {
        const auto g = group_order_[n];
        ShapedCluster cluster;
        cluster.text_start = run.start + group_cluster_[g];
        cluster.text_end = n + 1 < group_count ? run.start + group_cluster_[group_order_[n + 1]] : run.end;
        cluster.glyph_start = out.glyphs.size();
        // Inside a cluster the glyphs go left to right on screen, also in right-to-left runs.
        const auto first = group_start_[g], last = group_start_[g + 1];
        double x = 0.0;
        for (auto m = first; m < last; ++m) emit_glyph(glyphs[ordered_[run.rtl ? last - 1 - (m - first) : m]], run, x, out);
        cluster.advance = x;
        cluster.glyph_end = out.glyphs.size();
        out.clusters.push_back(cluster);
    }
    return true;
}

}  // namespace vorlin_text_own::detail
