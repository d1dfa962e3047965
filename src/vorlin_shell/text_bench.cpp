// A kept layout found again against laying the same paragraph out anew.
#include <benchmark/benchmark.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_shell/text_testing.hpp"

namespace {

using namespace vorlin_shell::model::text;
using namespace vorlin_shell::model::text::testing;

// One cluster and glyph per character, half an em wide; keeps no record of what it shaped.
class PlainShaper final : public vorlin_text::shaping::TextShaper {
public:
    vorlin_text::shaping::TextResult<vorlin_text::shaping::ShapedText> shape(
        const vorlin_text::shaping::ShapeRequest& request) const override {
        vorlin_text::shaping::ShapedText out;
        out.family = std::string(request.family);
        const double s = request.size;
        out.metrics = vorlin_text::shaping::FontMetrics{0.8 * s, 0.2 * s, 0.0, 0.1 * s, 0.05 * s, 0.3 * s, 0.05 * s, 0.7 * s};
        std::size_t at = 0;
        while (at < request.text.size()) {
            const std::size_t start = at;
            const char32_t c = vorlin_foundation::utf8::next_or_replacement(request.text, at,
                                                                          vorlin_foundation::utf8::Replacement::each_byte);
            out.clusters.push_back({start, at, out.glyphs.size(), out.glyphs.size() + 1, 0.5 * s});
            out.glyphs.push_back({0.0, 0.0, 7, static_cast<std::uint16_t>(c & 0xFFFF)});
        }
        return out;
    }
};

std::string paragraph() {
    std::string text;
    while (text.size() < 2000) text += "A paragraph of plain words that wraps in its box. ";
    text.resize(2000);
    return text;
}

vorlin_shell::model::Model bench_model() {
    Page p;
    p.text(1, std::nullopt, value(paragraph(), TextSizing::AutoHeight), rect(0, 0, 400, 2000));
    return text_model(p, nullptr);
}

void BM_KeptLayoutHit(benchmark::State& state) {
    auto m = bench_model();
    m.set_text_services(TextServices{"Sans", std::make_shared<PlainShaper>(), nullptr});
    if (!m.lay_out_text(1)) state.SkipWithError("layout failed");
    for (auto _ : state) benchmark::DoNotOptimize(m.lay_out_text(1));
}
BENCHMARK(BM_KeptLayoutHit);

void BM_LayOutAnew(benchmark::State& state) {
    const PlainShaper shaper;
    const TextValue v = value(paragraph(), TextSizing::AutoHeight);
    for (auto _ : state) benchmark::DoNotOptimize(lay_out_value(shaper, v, 400, 2000, false, {}));
}
BENCHMARK(BM_LayOutAnew);

}  // namespace
