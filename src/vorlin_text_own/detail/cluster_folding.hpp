// Turning one run's shaper output into clusters in text order, glyphs left to right in each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <harfbuzz/hb.h>

#include "vorlin_text/shaping.hpp"

namespace vorlin_text_own::detail {

// One output glyph of the shaper, in output order (left to right on screen), in text units, its x
// offset already folded into the advances.
struct RunGlyph {
    std::uint16_t glyph = 0;
    std::uint32_t cluster = 0;  // byte offset within the run
    double y = 0.0;
    double advance = 0.0;
};

struct RunPlace {
    std::size_t start = 0;  // the run's bytes in the request's text
    std::size_t end = 0;
    vorlin_text::shaping::FaceId face = 0;
    bool rtl = false;
    // Colour emoji: a positive advance a becomes emoji_advance x a / size.
    bool emoji = false;
    double emoji_advance = 0.0;
    double size = 1.0;
};

// The shaper's output of one run (glyph infos and positions in font units) as RunGlyphs in text
// units with `scale` (size / units per em): glyph numbers of 65536 and above become 0, y offsets
// are negated (y down) and x offsets folded into the advances.
void convert_run(std::span<const hb_glyph_info_t> infos, std::span<const hb_glyph_position_t> positions,
                 double scale, std::vector<RunGlyph>& out);

enum class QuickFold : std::uint8_t { Done, Outside, OutOfOrder };

// For a left-to-right run without emoji scaling: the clusters and glyphs that `convert_run` then
// `ClusterFolder::fold` append, in one pass over the shaper's output. Outside: a cluster value
// lies outside the run (the fold fails). OutOfOrder: the values are not monotone and nothing was
// appended; the caller takes the general way. On Done, `non_finite` grows by v - v over every
// glyph x and y and cluster advance (so it stays 0 exactly when they are all finite).
QuickFold fold_left_to_right(std::span<const hb_glyph_info_t> infos, std::span<const hb_glyph_position_t> positions,
                             double scale, const RunPlace& run, vorlin_text::shaping::ShapedText& out,
                             double& non_finite);

// Keeps its scratch arrays between runs and calls; used by one thread at a time.
class ClusterFolder {
public:
    // Appends the run's clusters and glyphs to `out`: glyphs grouped by cluster value, visited in
    // logical order, groups in rising cluster order, each group's glyphs left to right. False when a
    // cluster value lies outside the run.
    bool fold(std::span<const RunGlyph> glyphs, const RunPlace& run, vorlin_text::shaping::ShapedText& out);
    // The same for any order of cluster values; `fold` takes it when the values are not monotone.
    bool fold_any_order(std::span<const RunGlyph> glyphs, const RunPlace& run, vorlin_text::shaping::ShapedText& out);

private:
    std::vector<int> group_of_;
    std::vector<std::uint32_t> group_cluster_, glyph_group_, group_order_, group_start_, next_slot_, ordered_;
};

}  // namespace vorlin_text_own::detail
