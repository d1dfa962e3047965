// Face resolution: families, aliases, substitutes, styles and weights, and fallback faces.
#include "vorlin_text_own/own_shaper.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "vorlin_text_own/detail/test_fonts.hpp"

namespace vorlin_text_own {
namespace {

using test_fonts::FixtureEngine;

std::string family_of(const OwnShaper& shaper, const std::optional<ResolvedFace>& resolved) {
    if (!resolved) return "<nothing>";
    return shaper.face_at(resolved->face)->family;
}

TEST(ResolveFace, FindsFamiliesThroughTheirNames) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureSans-Bold.ttf", "FixtureSans-Italic.ttf",
                          "FixtureSlanted-Italic.ttf", "FixtureWeights-Zero.ttf", "FixtureWeights-Bold.ttf",
                          "FixtureSystem.ttf", "FixtureHiddenMono.ttf", "FixtureHelvetica.ttf"});
    const auto& shaper = *engine.shaper;
    // The file a pick comes from tells its weight and style: every fixture file has its own size.
    struct Case {
        const char* name;
        FaceRequest request;
        std::string family;
        bool exact;
        const char* file;
    };
    const Case cases[] = {
        {"exact", {"Fixture Sans", 12, 400, false}, "Fixture Sans", true, "FixtureSans-Regular.ttf"},
        {"case does not matter", {"FIXTURE sans", 12, 400, false}, "Fixture Sans", true, "FixtureSans-Regular.ttf"},
        {"heavier picks bold", {"Fixture Sans", 12, 650, false}, "Fixture Sans", true, "FixtureSans-Bold.ttf"},
        {"italic request", {"Fixture Sans", 12, 700, true}, "Fixture Sans", true, "FixtureSans-Italic.ttf"},
        {"italic request, upright only", {"Helvetica", 12, 400, true}, "Helvetica", true, "FixtureHelvetica.ttf"},
        {"upright request, italic only", {"Fixture Slanted", 12, 400, false}, "Fixture Slanted", true,
         "FixtureSlanted-Italic.ttf"},
        {"weights 0 and 700", {"Fixture Weights", 12, 100, false}, "Fixture Weights", true,
         "FixtureWeights-Bold.ttf"},
        {"sf pro display", {"SF Pro Display", 12, 400, false}, "System Font", true, "FixtureSystem.ttf"},
        {".sf ns", {".SF NS", 12, 400, false}, "System Font", true, "FixtureSystem.ttf"},
        {"hidden mono", {"sf mono", 12, 400, false}, ".SF NS Mono", true, "FixtureHiddenMono.ttf"},
        {"not installed", {"Nowhere", 12, 400, false}, "Helvetica", false, "FixtureHelvetica.ttf"},
        {"empty family", {"", 12, 400, false}, "Helvetica", false, "FixtureHelvetica.ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto resolved = shaper.resolve_face(c.request);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->exact, c.exact);
        const Face* face = shaper.face_at(resolved->face);
        EXPECT_EQ(face->family, c.family);
        EXPECT_EQ(face->size, c.request.size);
        auto bytes = shaper.face_data(resolved->face);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->data.size, std::filesystem::file_size(test_fonts::fixture(c.file)));
    }
}

TEST(ResolveFace, WithoutHelveticaTakesTheFirstLoadedFace) {
    FixtureEngine engine({"FixtureMarks.ttf", "FixtureSans-Regular.ttf"});
    auto resolved = engine.shaper->resolve_face({"Nowhere", 12, 400, false});
    ASSERT_TRUE(resolved);
    EXPECT_FALSE(resolved->exact);
    EXPECT_EQ(family_of(*engine.shaper, resolved), "Fixture Marks");
    auto shaped = engine.shaper->shape({.text = "ab", .family = "Nowhere"});
    ASSERT_TRUE(shaped);
    EXPECT_EQ(shaped->family, "Fixture Marks");
}

// Copies a fixture font into `folder` under `name` with its hhea ascender made negative (the
// fixtures do not set the typographic metrics flag, so the hhea values are their line metrics).
std::string with_negative_ascender(const test_fonts::TempFolder& folder, const char* fixture, const char* name) {
    std::ifstream in(test_fonts::fixture(fixture), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>((static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
    };
    const auto u32 = [&](std::size_t at) { return (u16(at) << 16) | u16(at + 2); };
    for (std::size_t table = 0; table < u16(4); ++table) {
        const std::size_t record = 12 + 16 * table;
        if (bytes.compare(record, 4, "hhea") != 0) continue;
        const std::size_t ascender = u32(record + 8) + 4;
        const std::int16_t negative = -900;
        bytes[ascender] = static_cast<char>(static_cast<std::uint16_t>(negative) >> 8);
        bytes[ascender + 1] = static_cast<char>(static_cast<std::uint16_t>(negative) & 0xFF);
    }
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// A face whose ascent would be negative fails the shaping checks: resolution passes over it, so its
// family's other faces serve every request, and a family with no other face takes a substitute.
TEST(ResolveFace, PassesOverAFaceWhoseLineMetricsFailTheChecks) {
    test_fonts::TempFolder folder;
    with_negative_ascender(folder, "FixtureSans-Regular.ttf", "1.ttf");
    with_negative_ascender(folder, "FixtureBrand.ttf", "2.ttf");
    folder.add(test_fonts::fixture("FixtureSans-Bold.ttf"), "3.ttf");
    folder.add(test_fonts::fixture("FixtureHelvetica.ttf"), "4.ttf");
    const auto shaper = OwnShaper::create_with_folders({folder.path().string()});
    struct Case {
        const char* name;
        std::string_view family;
        std::uint16_t weight;
        std::string shown_family;
        bool exact;
    };
    const Case cases[] = {
        {"the family's other face at its own weight", "Fixture Sans", 700, "Fixture Sans", true},
        {"the family's other face at the broken face's weight", "Fixture Sans", 400, "Fixture Sans", true},
        {"a lighter weight", "Fixture Sans", 100, "Fixture Sans", true},
        {"a family of the broken face only", "Brand Sans Pro", 400, "Helvetica", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto resolved = shaper->resolve_face({c.family, 12, c.weight, false});
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->exact, c.exact);
        const auto shaped = shaper->shape({.text = "abc", .family = c.family, .size = 12, .weight = c.weight});
        ASSERT_TRUE(shaped) << shaped.error().to_string();
        EXPECT_EQ(shaped->family, c.shown_family);
        EXPECT_GT(shaped->metrics.ascent, 0.0);
    }
    EXPECT_EQ(shaper->face_data(shaper->resolve_face({"Fixture Sans", 12, 400, false})->face)->data.size,
              std::filesystem::file_size(test_fonts::fixture("FixtureSans-Bold.ttf")));

    // Without Helvetica, the first loaded face that passes the checks.
    test_fonts::TempFolder other;
    with_negative_ascender(other, "FixtureSans-Regular.ttf", "1.ttf");
    other.add(test_fonts::fixture("FixtureMarks.ttf"), "2.ttf");
    const auto fallback = OwnShaper::create_with_folders({other.path().string()});
    const auto shaped = fallback->shape({.text = "ab", .family = "Nowhere"});
    ASSERT_TRUE(shaped) << shaped.error().to_string();
    EXPECT_EQ(shaped->family, "Fixture Marks");
}

TEST(ResolveFace, ResultsAreCachedAlsoWhenNothingIsFound) {
    test_fonts::TempFolder empty;
    auto shaper = OwnShaper::create_with_folders({empty.path().string()});
    EXPECT_FALSE(shaper->resolve_face({"Anything", 12, 400, false}));
    EXPECT_FALSE(shaper->resolve_face({"Anything", 12, 400, false}));
    ASSERT_TRUE(shaper->register_font_file(test_fonts::fixture("FixtureHelvetica.ttf")));
    EXPECT_EQ(family_of(*shaper, shaper->resolve_face({"Anything", 12, 400, false})), "Helvetica");
}

TEST(FallbackFace, FollowsTheScriptListsAndCachesPerCharacter) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureHebrew.ttf", "FixtureEmoji.ttf", test_fonts::dejavu_sans,
                          test_fonts::dejavu_serif});
    const auto& shaper = *engine.shaper;
    const FaceId primary = shaper.resolve_face({"Fixture Sans", 12, 400, false})->face;
    struct Case {
        const char* name;
        char32_t c;
        std::string family;
    };
    const Case cases[] = {
        {"Hebrew from the list", U'\u05D0', "Noto Sans Hebrew"},
        // DejaVu Sans has U+2705 in the Symbols range, but the emoji class comes first.
        {"emoji class before symbols", U'\u2705', "Apple Color Emoji"},
        {"other: first covering face", U'\u0416', "DejaVu Sans"},
        {"nobody has it", U'\U0010FFFD', "Fixture Sans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FaceId face = shaper.fallback_face(c.c, primary, 400);
        EXPECT_EQ(shaper.face_at(face)->family, c.family);
        EXPECT_EQ(shaper.face_at(face)->size, 12.0);  // the primary face's size
        EXPECT_EQ(shaper.fallback_face(c.c, primary, 400), face);
    }
    EXPECT_EQ(shaper.fallback_face(U'\u0416', 9999, 400), shaper.fallback_face(U'\u0416', 9999, 400));
}

TEST(Fallbacks, ListsEachUncoveredCharacterOnce) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureEmoji.ttf"});
    const auto& shaper = *engine.shaper;
    EXPECT_TRUE(shaper.fallbacks("Fixture Sans", 400, false, "abc def").empty());
    const auto found = shaper.fallbacks("Fixture Sans", 400, false,
                                        "a\U0001F600\U0001F600b \u0301\u200B\t\u00A0\u05D0");
    const std::vector<CharFallback> expected = {
        {U'\U0001F600', "Apple Color Emoji"},
        {U'\u05D0', std::nullopt},
    };
    EXPECT_EQ(found, expected);
    test_fonts::TempFolder empty;
    EXPECT_TRUE(OwnShaper::create_with_folders({empty.path().string()})->fallbacks("X", 400, false, "abc").empty());
}

TEST(IsAvailable, MapsOnlySfProToTheSystemFont) {
    FixtureEngine engine({"FixtureSystem.ttf", "FixtureHiddenMono.ttf"});
    const auto& shaper = *engine.shaper;
    EXPECT_TRUE(shaper.is_available("sf pro"));
    EXPECT_TRUE(shaper.is_available("SF PRO"));
    EXPECT_FALSE(shaper.is_available("SF Pro Text"));
    EXPECT_TRUE(shaper.is_available("SF Mono"));
    EXPECT_TRUE(shaper.is_available("system font"));
    EXPECT_FALSE(shaper.is_available("Helvetica"));
}

}  // namespace
}  // namespace vorlin_text_own
