// Shaping and laying out a book-length English text and an Arabic text through the engine, against
// plain HarfBuzz shaping of the same paragraphs with the same font; and the layout alone, over
// shaping results replayed from memory.
#include <benchmark/benchmark.h>
#include <harfbuzz/hb.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text_own/detail/test_fonts.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {
namespace {

using vorlin_text::layout::layout_text;
using vorlin_text::layout::LayoutRequest;
using vorlin_text::layout::LineLimit;
using vorlin_text::value::TextValue;

constexpr double font_size = 12.0;
constexpr double box_width = 400.0;
constexpr std::size_t chapter_bytes = 60000;  // a text value holds at most 65,536 bytes

// Paragraphs of sentences of words drawn with a fixed seed, cut into chapters.
std::vector<std::string> chapters(const std::vector<std::string>& words, std::size_t count, unsigned seed,
                                  const std::string& full_stop) {
    std::mt19937 random(seed);
    std::vector<std::string> out;
    for (std::size_t c = 0; c < count; ++c) {
        std::string text;
        while (text.size() < chapter_bytes) {
            const int sentences = 3 + static_cast<int>(random() % 5);
            for (int s = 0; s < sentences; ++s) {
                const int length = 6 + static_cast<int>(random() % 12);
                for (int w = 0; w < length; ++w) {
                    text += words[random() % words.size()];
                    text += w + 1 < length ? " " : full_stop;
                }
            }
            text += "\n";
        }
        text.pop_back();
        out.push_back(std::move(text));
    }
    return out;
}

const std::vector<std::string>& english_book() {
    static const std::vector<std::string> book = chapters(
        {"the", "of", "and", "to", "in", "was", "he", "that", "it", "his", "her", "with", "as", "had", "for", "she",
         "not", "at", "but", "be", "on", "they", "said", "which", "from", "this", "were", "there", "morning",
         "window", "remembered", "carriage", "quietly", "afterwards", "gentleman", "extraordinary", "letter",
         "garden", "conversation", "impossible", "beneath", "river", "office", "fine", "difficult", "whispered"},
        10, 1813, ". ");
    return book;
}

const std::vector<std::string>& arabic_text() {
    static const std::vector<std::string> text = chapters(
        {"\u0641\u064A", "\u0645\u0646", "\u0639\u0644\u0649", "\u0643\u0627\u0646", "\u0627\u0644\u0630\u064A",
         "\u0627\u0644\u0643\u062A\u0627\u0628", "\u0627\u0644\u0645\u062F\u064A\u0646\u0629",
         "\u0627\u0644\u0635\u0628\u0627\u062D", "\u0642\u0627\u0644", "\u0627\u0644\u0628\u062D\u0631",
         "\u0633\u0644\u0627\u0645", "\u0627\u0644\u0646\u0627\u0633", "\u0627\u0644\u0637\u0631\u064A\u0642",
         "\u062C\u0645\u064A\u0644", "\u0627\u0644\u0644\u064A\u0644", "\u0648\u0627\u0644\u0642\u0645\u0631"},
        4, 1001, "\u060C ");
    return text;
}

struct Engine {
    test_fonts::FixtureEngine fonts{test_fonts::dejavu_sans};
};

Engine& engine() {
    static Engine e;
    return e;
}

std::vector<TextValue> values(const std::vector<std::string>& texts, vorlin_text::style::TextAlign align) {
    vorlin_text::style::TextStyle style;
    style.family = "DejaVu Sans";
    style.size = font_size;
    style.align = align;
    std::vector<TextValue> out;
    for (const std::string& text : texts) out.push_back(*TextValue::create(text, style, {}));
    return out;
}

// Answers every request from results the engine gave once before, so that a layout over it measures
// the line layout's own work. One thread only.
class ReplayShaper final : public vorlin_text::shaping::TextShaper {
public:
    explicit ReplayShaper(const OwnShaper& engine) : engine_(engine) {}
    vorlin_text::error::TextResult<vorlin_text::shaping::ShapedText> shape(
        const vorlin_text::shaping::ShapeRequest& request) const override {
        const std::string key = std::string(request.family) + '\0' + std::to_string(request.size) + '\0' +
                                std::string(request.text);
        auto found = cache_.find(key);
        if (found == cache_.end()) {
            auto shaped = engine_.shape(request);
            if (!shaped) return shaped;
            found = cache_.emplace(key, std::move(*shaped)).first;
        }
        return found->second;
    }

private:
    const OwnShaper& engine_;
    mutable std::unordered_map<std::string, vorlin_text::shaping::ShapedText> cache_;
};

void run_layouts(benchmark::State& state, const std::vector<std::string>& texts, vorlin_text::style::TextAlign align,
                 bool replay = false) {
    const std::shared_ptr<OwnShaper> engine_shaper = engine().fonts.shaper;
    ReplayShaper replayer(*engine_shaper);
    const vorlin_text::shaping::TextShaper* shaper = engine_shaper.get();
    if (replay) shaper = &replayer;
    const std::vector<TextValue> book = values(texts, align);
    std::size_t bytes = 0;
    for (const auto& t : texts) bytes += t.size();
    for (auto _ : state) {
        for (const TextValue& chapter : book) {
            auto layout = layout_text(*shaper, LayoutRequest{box_width, LineLimit::unlimited(), chapter});
            if (!layout) state.SkipWithError(layout.error().to_string().c_str());
            benchmark::DoNotOptimize(layout);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Plain HarfBuzz over the same paragraphs, one hb_shape per paragraph, same font file and size.
void run_raw_shaping(benchmark::State& state, const std::vector<std::string>& texts) {
    hb_blob_t* blob = hb_blob_create_from_file(test_fonts::dejavu_sans);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const auto scale = static_cast<int>(hb_face_get_upem(face));
    hb_font_set_scale(font, scale, scale);
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<std::string_view> paragraphs;
    std::size_t bytes = 0;
    for (const std::string& text : texts) {
        bytes += text.size();
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            paragraphs.push_back(std::string_view(text).substr(start, end - start));
            start = end + 1;
        }
    }
    for (auto _ : state) {
        double total = 0.0;
        for (const std::string_view p : paragraphs) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, p.data(), static_cast<int>(p.size()), 0, static_cast<int>(p.size()));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned i = 0; i < count; ++i) total += positions[i].x_advance * font_size / scale;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void BM_LayoutEnglishBook(benchmark::State& state) {
    run_layouts(state, english_book(), vorlin_text::style::TextAlign::Left);
}
void BM_LayoutEnglishBookJustified(benchmark::State& state) {
    run_layouts(state, english_book(), vorlin_text::style::TextAlign::Justified);
}
void BM_LayoutEnglishBookReplayedShaping(benchmark::State& state) {
    run_layouts(state, english_book(), vorlin_text::style::TextAlign::Left, true);
}
void BM_RawShapeEnglishBook(benchmark::State& state) { run_raw_shaping(state, english_book()); }
void BM_LayoutArabicText(benchmark::State& state) {
    run_layouts(state, arabic_text(), vorlin_text::style::TextAlign::Right);
}
void BM_LayoutArabicTextReplayedShaping(benchmark::State& state) {
    run_layouts(state, arabic_text(), vorlin_text::style::TextAlign::Right, true);
}
void BM_RawShapeArabicText(benchmark::State& state) { run_raw_shaping(state, arabic_text()); }

BENCHMARK(BM_LayoutEnglishBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutEnglishBookJustified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutEnglishBookReplayedShaping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawShapeEnglishBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutArabicText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutArabicTextReplayedShaping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawShapeArabicText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_text_own
