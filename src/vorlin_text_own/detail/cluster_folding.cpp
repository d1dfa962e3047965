// Cluster folding of shaped runs.
#include "vorlin_text_own/detail/cluster_folding.hpp"

#include <algorithm>

namespace vorlin_text_own::detail {

namespace {

using vorlin_text::shaping::ShapedCluster;
using vorlin_text::shaping::ShapedGlyph;
using vorlin_text::shaping::ShapedText;

// One glyph of the general grouping.
void emit_glyph(const RunGlyph& glyph, const RunPlace& run, double& x, ShapedText& out) {
    double advance = glyph.advance;
    if (run.emoji && advance > 0) advance = run.emoji_advance * advance / run.size;
    out.glyphs.push_back(ShapedGlyph{x, glyph.y, run.face, glyph.glyph});
    x += advance;
}

}  // namespace

namespace {

enum class Folded : std::uint8_t { Done, Outside, OutOfOrder };

// The one-pass fold of a run whose cluster values are monotone, into `clusters` and `glyphs`
// (room for one cluster and one glyph per glyph of the run; glyph indices count from
// `glyph_base`); `written` counts the clusters. Stops at a value outside the run or at the first
// pair out of order.
template <bool rtl, bool scaled>
Folded fold_monotone(const RunGlyph* in, std::size_t count, const RunPlace& run, std::size_t glyph_base,
                     ShapedCluster* clusters, ShapedGlyph* glyphs, std::size_t& written) {
    // Locals, so that the stores below need not reload what they cannot change.
    const std::size_t run_start = run.start;
    const std::size_t run_end = run.end;
    const std::size_t run_length = run_end - run_start;
    const vorlin_text::shaping::FaceId face = run.face;
    const double emoji_advance = run.emoji_advance;
    const double size = run.size;
    std::size_t placed = 0;    // glyphs
    std::size_t position = 0;  // glyphs visited, from the run's logical start
    while (position < count) {
        // The stretch [a, b) of one cluster value, in output order.
        const std::size_t first = rtl ? count - 1 - position : position;
        const std::uint32_t value = in[first].cluster;
        std::size_t a = first;
        std::size_t b = first + 1;
        if (rtl) {
            while (a > 0 && in[a - 1].cluster == value) --a;
            if (a > 0 && in[a - 1].cluster < value) return Folded::OutOfOrder;
        } else {
            while (b < count && in[b].cluster == value) ++b;
            if (b < count && in[b].cluster < value) return Folded::OutOfOrder;
        }
        if (value >= run_length) return Folded::Outside;
        position += b - a;
        ShapedCluster& cluster = clusters[written++];
        cluster.text_start = run_start + value;
        cluster.text_end = position == count ? run_end : run_start + in[rtl ? a - 1 : b].cluster;
        cluster.glyph_start = glyph_base + placed;
        double x = 0.0;
        for (std::size_t i = a; i < b; ++i) {
            double advance = in[i].advance;
            if (scaled && advance > 0) advance = emoji_advance * advance / size;
            ShapedGlyph& glyph = glyphs[placed++];
            glyph.x = x;
            glyph.y = in[i].y;
            glyph.face = face;
            glyph.glyph = in[i].glyph;
            x += advance;
        }
        cluster.advance = x;
        cluster.glyph_end = glyph_base + placed;
    }
    return Folded::Done;
}

}  // namespace

void convert_run(std::span<const hb_glyph_info_t> infos, std::span<const hb_glyph_position_t> positions,
                 double scale, std::vector<RunGlyph>& out) {
    const std::size_t count = infos.size();
    out.resize(count);
    // Each glyph's advance is the distance from its offset pen position to the next one's (the
    // last: to the end of the run), so the first glyph's own offset is dropped.
    double pen = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        RunGlyph& glyph = out[i];
        glyph.glyph = infos[i].codepoint >= 65536 ? 0 : static_cast<std::uint16_t>(infos[i].codepoint);
        glyph.cluster = infos[i].cluster;
        glyph.y = -(positions[i].y_offset * scale);
        const double here = pen + positions[i].x_offset * scale;
        if (i > 0) out[i - 1].advance = here - previous;
        previous = here;
        pen += positions[i].x_advance * scale;
    }
    if (count > 0) out[count - 1].advance = pen - previous;
}

QuickFold fold_left_to_right(std::span<const hb_glyph_info_t> infos, std::span<const hb_glyph_position_t> positions,
                             double scale, const RunPlace& run, ShapedText& out, double& non_finite) {
    const std::size_t count = infos.size();
    if (count == 0) return QuickFold::Done;
    const std::size_t run_start = run.start;
    const std::size_t run_end = run.end;
    const std::size_t run_length = run_end - run_start;
    const vorlin_text::shaping::FaceId face = run.face;
    const std::size_t glyph_base = out.glyphs.size();
    const std::size_t cluster_base = out.clusters.size();
    // Every cluster has a glyph: both lists grow by `count` once, are written in place, and the
    // clusters are then cut to what was written.
    out.glyphs.resize(glyph_base + count);
    out.clusters.resize(cluster_base + count);
    ShapedGlyph* const glyphs = out.glyphs.data() + glyph_base;
    ShapedCluster* const clusters = out.clusters.data() + cluster_base;
    // The same sums as `convert_run`: `pen` runs one glyph ahead of `here`, the offset pen
    // position of glyph i, so that each glyph's advance is known when it is written.
    double pen = 0.0;
    double here = pen + positions[0].x_offset * scale;
    pen += positions[0].x_advance * scale;
    double unfinite = 0.0;
    std::size_t i = 0;
    std::size_t written = 0;
    QuickFold result = QuickFold::Done;
    while (i < count) {
        const std::uint32_t value = infos[i].cluster;
        if (value >= run_length) {
            result = QuickFold::Outside;
            break;
        }
        ShapedCluster& cluster = clusters[written++];
        cluster.text_start = run_start + value;
        cluster.glyph_start = glyph_base + i;
        double x = 0.0;
        do {
            const double next = i + 1 < count ? pen + positions[i + 1].x_offset * scale : pen;
            ShapedGlyph& glyph = glyphs[i];
            const double y = -(positions[i].y_offset * scale);
            glyph.x = x;
            glyph.y = y;
            glyph.face = face;
            glyph.glyph = infos[i].codepoint >= 65536 ? 0 : static_cast<std::uint16_t>(infos[i].codepoint);
            unfinite += y - y;
            x += next - here;
            here = next;
            ++i;
            if (i < count) pen += positions[i].x_advance * scale;
        } while (i < count && infos[i].cluster == value);
        if (i < count && infos[i].cluster < value) {
            result = QuickFold::OutOfOrder;
            break;
        }
        // Glyph x values are partial sums of the advance: finite when the advance is.
        unfinite += x - x;
        cluster.text_end = i == count ? run_end : run_start + infos[i].cluster;
        cluster.advance = x;
        cluster.glyph_end = glyph_base + i;
    }
    if (result != QuickFold::Done) {
        out.glyphs.resize(glyph_base);
        out.clusters.resize(cluster_base);
        return result;
    }
    out.clusters.resize(cluster_base + written);
    non_finite += unfinite;
    return QuickFold::Done;
}

bool ClusterFolder::fold(std::span<const RunGlyph> glyphs, const RunPlace& run, ShapedText& out) {
    const std::size_t count = glyphs.size();
    const RunGlyph* const in = glyphs.data();
    // The shaper keeps cluster values monotone in output order (rising left to right, falling right
    // to left): then each cluster is one stretch of the output, taken in one pass. Every stretch
    // has a glyph, so the run adds at most `count` clusters: both lists grow once and are written
    // in place, the clusters then cut to what was written.
    const std::size_t glyph_base = out.glyphs.size();
    const std::size_t cluster_base = out.clusters.size();
    out.glyphs.resize(glyph_base + count);
    out.clusters.resize(cluster_base + count);
    ShapedCluster* const clusters = out.clusters.data() + cluster_base;
    ShapedGlyph* const placed = out.glyphs.data() + glyph_base;
    std::size_t written = 0;
    const Folded folded =
        run.rtl ? (run.emoji ? fold_monotone<true, true>(in, count, run, glyph_base, clusters, placed, written)
                             : fold_monotone<true, false>(in, count, run, glyph_base, clusters, placed, written))
                : (run.emoji ? fold_monotone<false, true>(in, count, run, glyph_base, clusters, placed, written)
                             : fold_monotone<false, false>(in, count, run, glyph_base, clusters, placed, written));
    if (folded != Folded::Done) {
        out.glyphs.resize(glyph_base);
        out.clusters.resize(cluster_base);
        // A value outside the run fails whatever the order; out of order, the general grouping
        // decides.
        return folded == Folded::OutOfOrder && fold_any_order(glyphs, run, out);
    }
    out.clusters.resize(cluster_base + written);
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
