// Layout queries against laying out the same 2,000-character paragraph, and a justified relayout
// with hyphenation (the word cache warm) against the same without.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text_own/detail/test_fonts.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {
namespace {

using vorlin_text::layout::layout_text;
using vorlin_text::layout::LayoutRequest;
using vorlin_text::layout::LineLimit;
using vorlin_text::layout::TextLayout;
using vorlin_text::value::TextValue;

const OwnShaper& shaper() {
    static test_fonts::FixtureEngine fonts{test_fonts::dejavu_sans};
    return *fonts.shaper;
}

// A paragraph of about `bytes` characters of English words drawn with a fixed seed.
std::string paragraph(std::size_t bytes) {
    static const std::vector<std::string> words = {
        "the", "of", "and", "to", "in", "was", "morning", "window", "remembered", "carriage", "quietly",
        "afterwards", "gentleman", "extraordinary", "letter", "garden", "conversation", "impossible",
        "beneath", "river", "office", "difficult", "whispered", "characteristically", "understanding"};
    std::mt19937 random(2000);
    std::string text;
    while (text.size() < bytes) {
        if (!text.empty()) text += ' ';
        text += words[random() % words.size()];
    }
    return text;
}

TextValue text_of(vorlin_text::style::TextAlign align, bool hyphenate) {
    vorlin_text::style::TextStyle style;
    style.family = "DejaVu Sans";
    style.size = 12.0;
    style.align = align;
    style.flow.hyphenate = hyphenate;
    return *TextValue::create(paragraph(2000), style, {});
}

const TextValue& left_text() {
    static const TextValue text = text_of(vorlin_text::style::TextAlign::Left, true);
    return text;
}

const TextLayout& laid_out() {
    static const TextLayout layout = *layout_text(shaper(), LayoutRequest{300.0, LineLimit::unlimited(), left_text()});
    return layout;
}

void BM_LayoutParagraph2000(benchmark::State& state) {
    for (auto _ : state) {
        auto layout = layout_text(shaper(), LayoutRequest{300.0, LineLimit::unlimited(), left_text()});
        benchmark::DoNotOptimize(layout);
    }
}

void BM_Caret(benchmark::State& state) {
    const TextLayout& layout = laid_out();
    std::size_t offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layout.caret(offset));
        offset = (offset + 997) % layout.content_len;
    }
}

void BM_OffsetAt(benchmark::State& state) {
    const TextLayout& layout = laid_out();
    const double height = layout.content_height;
    double y = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layout.offset_at({150.0, y}));
        y += 37.0;
        if (y > height) y -= height;
    }
}

void BM_SelectionRects(benchmark::State& state) {
    const TextLayout& layout = laid_out();
    std::size_t start = 0;
    for (auto _ : state) {
        // A selection of about a line.
        benchmark::DoNotOptimize(layout.selection_rects(start, start + 60));
        start = (start + 331) % (layout.content_len - 60);
    }
}

// Justified in a narrow column, the long words need the hyphenating passes; the word cache of the
// benchmark's thread is warm after the first round.
void relayout_justified(benchmark::State& state, bool hyphenate) {
    const TextValue text = text_of(vorlin_text::style::TextAlign::Justified, hyphenate);
    (void)layout_text(shaper(), LayoutRequest{140.0, LineLimit::unlimited(), text});
    std::size_t hyphenated = 0;
    for (auto _ : state) {
        auto layout = layout_text(shaper(), LayoutRequest{140.0, LineLimit::unlimited(), text});
        hyphenated = 0;
        for (const auto& line : layout->lines) hyphenated += line.hyphenated ? 1 : 0;
        benchmark::DoNotOptimize(layout);
    }
    state.counters["hyphenated_lines"] = static_cast<double>(hyphenated);
}

void BM_JustifiedRelayoutHyphenated(benchmark::State& state) { relayout_justified(state, true); }
void BM_JustifiedRelayoutWithoutHyphenation(benchmark::State& state) { relayout_justified(state, false); }

BENCHMARK(BM_LayoutParagraph2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Caret)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OffsetAt)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SelectionRects)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_JustifiedRelayoutHyphenated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JustifiedRelayoutWithoutHyphenation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_text_own
