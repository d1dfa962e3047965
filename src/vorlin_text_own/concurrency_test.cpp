// The engine shared by many threads: shaping, outlines, pictures and catalogue queries run while
// another thread registers fonts; face numbers handed out before keep naming the same faces.
#include "vorlin_text_own/own_shaper.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "vorlin_text_own/detail/test_fonts.hpp"

namespace vorlin_text_own {
namespace {

TEST(Concurrency, SharedEngineUnderRegistration) {
    test_fonts::FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureSans-Bold.ttf", "FixtureEmoji.ttf",
                                      "FixtureVar.ttf", test_fonts::dejavu_sans});
    auto shaper = engine.shaper;
    // Faces made before the threads start, and what they name.
    struct Known {
        FaceId face;
        std::string family;
        double size;
    };
    std::vector<Known> known;
    for (double size : {10.0, 12.0, 14.0}) {
        auto resolved = shaper->resolve_face({"Fixture Sans", size, 400, false});
        ASSERT_TRUE(resolved);
        known.push_back({resolved->face, shaper->face_at(resolved->face)->family, size});
    }

    const std::string texts[] = {"Hello world, fine office", "\xD7\x90\xD7\x91\xD7\x92 abc 123",
                                 "a\xF0\x9F\x98\x80 \xE2\x9C\x85 e\xCC\x81", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"};
    const std::string_view families[] = {"Fixture Sans", "DejaVu Sans", "Fixture Var", "Nowhere", "Helvetica"};
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < 40 || !stop.load(); ++round) {
                if (round > 400) break;
                const auto& text = texts[(t + round) % std::size(texts)];
                const auto family = families[(t * 3 + round) % std::size(families)];
                const double size = 10 + (round % 5);
                auto shaped = shaper->shape({.text = text, .family = family, .size = size,
                                             .weight = static_cast<std::uint16_t>(100 + 100 * (round % 9))});
                if (!shaped) {
                    failures.fetch_add(1);
                    continue;
                }
                for (const auto& glyph : shaped->glyphs) {
                    if (!shaper->glyph_outline(glyph.face, glyph.glyph)) failures.fetch_add(1);
                    if (!shaper->glyph_picture(glyph.face, glyph.glyph)) failures.fetch_add(1);
                    if (!shaper->face_data(glyph.face)) failures.fetch_add(1);
                }
                if (round % 7 == 0) (void)shaper->families();
                if (round % 11 == 0) (void)shaper->fallbacks(family, 400, false, text);
            }
        });
    }
    std::thread registrar([&] {
        const char* fonts[] = {"FixtureHelvetica.ttf", "FixtureHebrew.ttf", "FixtureMarks.ttf", "FixtureTypo.ttf",
                               "FixtureBrand.ttf"};
        for (int round = 0; round < 10; ++round) {
            for (const char* font : fonts) {
                if (!shaper->register_font_file_as(test_fonts::fixture(font), "Registered")) failures.fetch_add(1);
            }
        }
        stop.store(true);
    });
    registrar.join();
    for (auto& worker : workers) worker.join();

    EXPECT_EQ(failures.load(), 0);
    for (const auto& k : known) {
        const Face* face = shaper->face_at(k.face);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->family, k.family);
        EXPECT_EQ(face->size, k.size);
        EXPECT_EQ(shaper->resolve_face({"Fixture Sans", k.size, 400, false})->face, k.face);
    }
    EXPECT_TRUE(shaper->is_available("Helvetica"));
}

}  // namespace
}  // namespace vorlin_text_own
