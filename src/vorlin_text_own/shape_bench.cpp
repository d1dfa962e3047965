// Shaping a book-length English text and an Arabic text paragraph by paragraph, against the raw
// OpenType shaper on the same runs with the same font: the difference is the engine's own cost
// (face resolution, itemisation, plan look-up, cluster folding and the checks).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <harfbuzz/hb.h>
#include <malloc.h>

#include "vorlin_text_own/itemise.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {
namespace {

constexpr const char* font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// About 600 KB of English-like prose in 2,000 paragraphs (a novel's length), the same every run.
std::vector<std::string> english_paragraphs() {
    static const char* words[] = {"the",   "of",     "and",    "a",       "to",     "in",      "is",     "you",
                                  "that",  "it",     "he",     "was",     "for",    "on",      "are",    "as",
                                  "with",  "his",    "they",   "I",       "at",     "be",      "this",   "have",
                                  "from",  "or",     "one",    "had",     "by",     "word",    "but",    "not",
                                  "what",  "all",    "were",   "office",  "finally", "efficient", "whether", "river",
                                  "Elizabeth", "morning", "carriage", "letter", "sister", "question", "affection", "fifty"};
    std::mt19937 random(7);
    std::vector<std::string> out;
    for (int p = 0; p < 2000; ++p) {
        std::string paragraph;
        const int count = 40 + static_cast<int>(random() % 80);
        for (int w = 0; w < count; ++w) {
            if (w > 0) paragraph += (random() % 12 == 0) ? ", " : " ";
            paragraph += words[random() % std::size(words)];
        }
        paragraph += ".";
        out.push_back(std::move(paragraph));
    }
    return out;
}

// About 200 KB of Arabic words with a few Latin digits, in 500 paragraphs.
std::vector<std::string> arabic_paragraphs() {
    static const char* words[] = {"\xD9\x81\xD9\x8A",  // في
                                  "\xD9\x85\xD9\x86",  // من
                                  "\xD8\xB9\xD9\x84\xD9\x89",
                                  "\xD8\xA7\xD9\x84\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8",
                                  "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9",
                                  "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
                                  "\xD9\x85\xD8\xAF\xD9\x8A\xD9\x86\xD8\xA9",
                                  "\xD8\xAC\xD9\x85\xD9\x8A\xD9\x84",
                                  "2026"};
    std::mt19937 random(11);
    std::vector<std::string> out;
    for (int p = 0; p < 500; ++p) {
        std::string paragraph;
        const int count = 30 + static_cast<int>(random() % 60);
        for (int w = 0; w < count; ++w) {
            if (w > 0) paragraph += " ";
            paragraph += words[random() % std::size(words)];
        }
        out.push_back(std::move(paragraph));
    }
    return out;
}

std::size_t total_bytes(const std::vector<std::string>& paragraphs) {
    std::size_t n = 0;
    for (const auto& p : paragraphs) n += p.size();
    return n;
}

void shape_with_engine(benchmark::State& state, const std::vector<std::string>& paragraphs) {
    if (!std::filesystem::exists(font_path)) {
        state.SkipWithError("fonts-dejavu-core is not installed");
        return;
    }
    auto shaper = OwnShaper::create_with_folders({});
    if (!shaper->register_font_file(font_path)) {
        state.SkipWithError("the font does not register");
        return;
    }
    for (auto _ : state) {
        std::size_t glyphs = 0;
        for (const auto& paragraph : paragraphs) {
            auto shaped = shaper->shape({.text = paragraph, .family = "DejaVu Sans", .size = 12});
            if (!shaped) state.SkipWithError("shaping failed");
            glyphs += shaped->glyphs.size();
        }
        benchmark::DoNotOptimize(glyphs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(paragraphs)));
}

// The raw shaper with the same font on the same runs as the engine cuts (by face and direction),
// each with its guessed script and its direction, one reused buffer.
void shape_raw(benchmark::State& state, const std::vector<std::string>& paragraphs) {
    auto shaper = OwnShaper::create_with_folders({});
    if (!std::filesystem::exists(font_path) || !shaper->register_font_file(font_path)) {
        state.SkipWithError("fonts-dejavu-core is not installed");
        return;
    }
    struct Piece {
        std::string_view text;
        bool rtl;
    };
    std::vector<Piece> pieces;
    for (const auto& paragraph : paragraphs) {
        const auto resolved = shaper->resolve_face({"DejaVu Sans", 12, 400, false});
        for (const auto& run : itemise::itemise(*shaper, paragraph, 400, 12, resolved->face, resolved->exact).runs) {
            pieces.push_back({std::string_view(paragraph).substr(run.start, run.end - run.start), run.rtl});
        }
    }
    hb_blob_t* blob = hb_blob_create_from_file(font_path);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const int upem = static_cast<int>(hb_face_get_upem(face));
    hb_font_set_scale(font, upem, upem);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        std::size_t glyphs = 0;
        for (const auto& piece : pieces) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, piece.text.data(), static_cast<int>(piece.text.size()), 0,
                               static_cast<int>(piece.text.size()));
            hb_buffer_guess_segment_properties(buffer);
            hb_buffer_set_direction(buffer, piece.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_shape(font, buffer, nullptr, 0);
            glyphs += hb_buffer_get_length(buffer);
        }
        benchmark::DoNotOptimize(glyphs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(paragraphs)));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void BM_ShapeEnglishBook(benchmark::State& state) {
    static const auto text = english_paragraphs();
    shape_with_engine(state, text);
}
void BM_ShapeEnglishBookRaw(benchmark::State& state) {
    static const auto text = english_paragraphs();
    shape_raw(state, text);
}
void BM_ShapeArabic(benchmark::State& state) {
    static const auto text = arabic_paragraphs();
    shape_with_engine(state, text);
}
void BM_ShapeArabicRaw(benchmark::State& state) {
    static const auto text = arabic_paragraphs();
    shape_raw(state, text);
}

// Shaping at a size the engine has not seen yet makes a new face instance: the time that takes, and
// the memory every new size keeps for the engine's life (heap bytes per size).
void BM_ShapeAtNewSizes(benchmark::State& state) {
    auto shaper = OwnShaper::create_with_folders({});
    if (!std::filesystem::exists(font_path) || !shaper->register_font_file(font_path)) {
        state.SkipWithError("fonts-dejavu-core is not installed");
        return;
    }
    const auto heap_bytes = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    double size = 8.0;
    const double before = heap_bytes();
    for (auto _ : state) {
        size += 1.0 / 64;
        auto shaped = shaper->shape({.text = "New sizes", .family = "DejaVu Sans", .size = size});
        if (!shaped) state.SkipWithError("shaping failed");
        benchmark::DoNotOptimize(shaped);
    }
    state.counters["heap_bytes_per_size"] = (heap_bytes() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ShapeEnglishBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeEnglishBookRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeArabicRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeAtNewSizes)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
}  // namespace vorlin_text_own
