// Truncated and damaged font files: every operation gives a value or an error, never a crash.
#include "vorlin_text_own/own_shaper.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_text_own/detail/test_fonts.hpp"

namespace vorlin_text_own {
namespace {

std::vector<char> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Shapes a little of everything the fixtures cover and asks for every resulting glyph's outline and
// picture; the results do not matter, only that each call returns.
void exercise(const OwnShaper& shaper, std::string_view family) {
    const std::string texts[] = {"Hello fi", "\xF0\x9F\x98\x80\xE2\x9C\x85\xE2\x9D\xA4\xEF\xB8\x8F",
                                 "\xD7\x90\xD7\x91 12", "e\xCC\x81"};
    for (const auto& text : texts) {
        auto shaped = shaper.shape({.text = text, .family = family, .size = 16});
        if (!shaped) continue;
        for (const auto& glyph : shaped->glyphs) {
            (void)shaper.glyph_outline(glyph.face, glyph.glyph);
            (void)shaper.glyph_picture(glyph.face, glyph.glyph);
        }
        for (std::uint16_t g = 0; g < 8; ++g) {
            (void)shaper.glyph_outline(shaped->glyphs.empty() ? 0 : shaped->glyphs[0].face, g);
            (void)shaper.glyph_picture(shaped->glyphs.empty() ? 0 : shaped->glyphs[0].face, g);
        }
    }
    (void)shaper.families();
    (void)shaper.weights(family);
    (void)shaper.missing_features(family, 400, false, {"liga"});
}

TEST(HostileFonts, TruncatedFilesNeverCrash) {
    const std::string sources[] = {test_fonts::dejavu_sans, test_fonts::fixture("FixtureEmoji.ttf"),
                                   test_fonts::fixture("FixtureVar.ttf"), test_fonts::fixture("FixtureCubic.otf")};
    for (const auto& source : sources) {
        const auto bytes = read_all(source);
        ASSERT_FALSE(bytes.empty()) << source;
        for (std::size_t length : {std::size_t(1), std::size_t(12), std::size_t(100), std::size_t(400),
                                   bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            SCOPED_TRACE(testing::Message() << source << " cut to " << length);
            test_fonts::TempFolder folder;
            write_all(folder.path() / "cut.ttf", std::vector<char>(bytes.begin(), bytes.begin() + length));
            auto shaper = OwnShaper::create_with_folders({folder.path().string()});
            auto registered = shaper->register_font_file((folder.path() / "cut.ttf").string());
            EXPECT_TRUE(registered);
            for (const auto& family : shaper->families()) exercise(*shaper, family);
            exercise(*shaper, "Anything");
        }
    }
}

TEST(HostileFonts, DamagedBytesNeverCrash) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20261217})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        const std::string sources[] = {test_fonts::fixture("FixtureEmoji.ttf"), test_fonts::fixture("FixtureSans-Regular.ttf"),
                                       test_fonts::fixture("FixtureVar.ttf"), test_fonts::fixture("FixtureCubic.otf")};
        for (const auto& source : sources) {
            const auto original = read_all(source);
            for (int round = 0; round < 100; ++round) {
                SCOPED_TRACE(testing::Message() << source << " round " << round);
                auto bytes = original;
                const int flips = 1 + static_cast<int>(random() % 12);
                for (int i = 0; i < flips; ++i) {
                    bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
                }
                test_fonts::TempFolder folder;
                write_all(folder.path() / "damaged.ttf", bytes);
                auto shaper = OwnShaper::create_with_folders({folder.path().string()});
                for (const auto& family : shaper->families()) exercise(*shaper, family);
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_text_own
