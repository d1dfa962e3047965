// The engine shared by many threads: shaping, outlines, pictures and catalogue queries run while
// another thread registers fonts; face numbers handed out before keep naming the same faces.
#include "vorlin_text_own/own_shaper.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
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

// Every call that starts after a registration returns sees the registered file: resolutions, the
// alias, character fallbacks, emoji faces and the family listing, even when other threads were
// computing those same answers from the older fonts while the registration ran.
TEST(Concurrency, RegistrationIsSeenByEveryLaterCall) {
    const std::string hebrew = "\xD7\x90";        // U+05D0
    const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600
    struct Registration {
        const char* name;
        const char* file;
        const char* as;  // registered under this family name, or plainly
        // Empty when every answer reflects the file, else what does not.
        std::function<std::string(const OwnShaper&)> check;
    };
    const Registration registrations[] = {
        {"family and alias", "FixtureBrand.ttf", "Brand Alias",
         [](const OwnShaper& shaper) -> std::string {
             for (const char* family : {"Brand Sans Pro", "Brand Alias"}) {
                 const auto resolved = shaper.resolve_face({family, 12, 400, false});
                 if (!resolved || !resolved->exact) return std::string(family) + " resolves to a substitute";
                 if (shaper.face_at(resolved->face)->family != "Brand Sans Pro") return std::string(family) + " resolves elsewhere";
             }
             const auto families = shaper.families();
             if (std::find(families.begin(), families.end(), "Brand Sans Pro") == families.end()) {
                 return "the family listing lacks Brand Sans Pro";
             }
             if (shaper.styles("Brand Sans Pro").empty()) return "Brand Sans Pro has no styles";
             return {};
         }},
        {"character fallback", "FixtureHebrew.ttf", nullptr,
         [&](const OwnShaper& shaper) -> std::string {
             const auto found = shaper.fallbacks("Fixture Sans", 400, false, hebrew);
             if (found != std::vector<CharFallback>{{0x05D0, std::string("Noto Sans Hebrew")}}) {
                 return "U+05D0 does not fall back to Noto Sans Hebrew";
             }
             return {};
         }},
        {"emoji face", "FixtureEmoji.ttf", nullptr,
         [&](const OwnShaper& shaper) -> std::string {
             if (!shaper.emoji_face_for(0x1F600)) return "U+1F600 has no emoji face";
             const auto found = shaper.fallbacks("Fixture Sans", 400, false, grin);
             if (found != std::vector<CharFallback>{{0x1F600, std::string("Apple Color Emoji")}}) {
                 return "U+1F600 does not fall back to Apple Color Emoji";
             }
             return {};
         }},
    };

    for (int trial = 0; trial < 300; ++trial) {
        const Registration& registration = registrations[trial % std::size(registrations)];
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << registration.name);
        test_fonts::FixtureEngine engine({"FixtureHelvetica.ttf", "FixtureSans-Regular.ttf"});
        OwnShaper& shaper = *engine.shaper;
        std::atomic<bool> stop{false};
        std::atomic<int> started{0};
        std::vector<std::thread> racers;
        for (int t = 0; t < 2; ++t) {
            racers.emplace_back([&] {
                for (bool first = true; !stop.load(); first = false) {
                    (void)shaper.resolve_face({"Brand Sans Pro", 12, 400, false});
                    (void)shaper.resolve_face({"Brand Alias", 12, 400, false});
                    (void)shaper.fallbacks("Fixture Sans", 400, false, hebrew + grin);
                    (void)shaper.emoji_face_for(0x1F600);
                    (void)shaper.families();
                    (void)shaper.styles("Brand Sans Pro");
                    if (first) started.fetch_add(1);
                }
            });
        }
        while (started.load() < 2) std::this_thread::yield();
        const std::string file = test_fonts::fixture(registration.file);
        const bool registered = registration.as ? shaper.register_font_file_as(file, registration.as).has_value()
                                                : shaper.register_font_file(file).has_value();
        const std::string right_after = registration.check(shaper);
        stop.store(true);
        for (auto& racer : racers) racer.join();
        // What the racers stored after the registration is what later callers get.
        const std::string after_racers = registration.check(shaper);
        ASSERT_TRUE(registered);
        ASSERT_EQ(right_after, "");
        ASSERT_EQ(after_racers, "");
    }
}

}  // namespace
}  // namespace vorlin_text_own
