// Underline, strike-through and background pieces of a line, built while its clusters are placed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "vorlin_text/layout/text_layout.hpp"
#include "vorlin_text/runs.hpp"

namespace vorlin_text::layout {

// The decoration and background of one line, fed its pieces in stored order. A decoration extends
// while the pieces are of one run and follow each other exactly; a background extends across runs
// of an equal background. Neither spans two lines.
class LineDecorations {
public:
    LineDecorations(std::span<const runs::StyleSpan> runs, double baseline, TextLayout& out)
        : runs_(runs), baseline_(baseline), out_(out) {}

    // A placed cluster (or an inserted hyphen or ellipsis, which have no background): its x and
    // width, its run, the metrics of what shaped it and whether it opens or closes its background.
    void add(double x, double advance, std::size_t run, const FontMetrics& metrics, bool opens = false,
             bool closes = false, bool background = true);
    // Emits what is pending; the line is done.
    void finish();

    // Pieces past which a dotted or dashed decoration, or a wave, becomes one solid band.
    static constexpr std::size_t max_pieces = 100000;

private:
    struct PendingDecoration {
        std::size_t run = 0;
        double start = 0.0;
        double end = 0.0;
        runs::TextDecoration kind = runs::TextDecoration::None;
        FontMetrics metrics;
    };
    struct PendingBackground {
        double start = 0.0;
        double end = 0.0;
        double top = 0.0;
        double bottom = 0.0;
        runs::RunBackground background;
        bool opens = false;
        bool closes = false;
    };
    void emit_decoration();
    void emit_background();

    std::span<const runs::StyleSpan> runs_;
    double baseline_ = 0.0;
    TextLayout& out_;
    std::optional<PendingDecoration> decoration_;
    std::optional<PendingBackground> background_;
};

// Whether a cluster over `text` of run `run` opens its run's background: it is the run's first
// cluster and the run before does not continue an equal background right up to it.
bool opens_background(std::span<const runs::StyleSpan> runs, std::size_t run, runs::ByteRange text);
// Whether it closes it: the run's last cluster (the piece ending at `piece_end` counts as the run's
// end when the run ends by `separator_end`), and the run after does not continue the background.
bool closes_background(std::span<const runs::StyleSpan> runs, std::size_t run, runs::ByteRange text,
                       std::size_t piece_end, std::size_t separator_end);

}  // namespace vorlin_text::layout
