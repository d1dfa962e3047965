// Engine construction, registration, face instances and the catalogue.
#include "vorlin_text_own/own_shaper.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "vorlin_text_own/detail/test_fonts.hpp"

namespace vorlin_text_own {
namespace {

using test_fonts::FixtureEngine;
using test_fonts::fixture;
using vorlin_text::error::TextErrorKind;

std::vector<Style> upright(std::initializer_list<FontWeight> weights) {
    std::vector<Style> out;
    for (auto w : weights) out.push_back({w, false});
    return out;
}

TEST(OwnShaper, EmptyFoldersListOnlyTheSystemFamily) {
    test_fonts::TempFolder empty;
    auto shaper = OwnShaper::create_with_folders({empty.path().string(), "/no/such/folder"});
    EXPECT_EQ(shaper->families(), std::vector<std::string>{"SF Pro"});
    EXPECT_EQ(shaper->default_family(), "SF Pro");
    EXPECT_FALSE(shaper->resolve_face({"SF Pro", 12, 400, false}));
    auto shaped = shaper->shape({.text = "a", .family = "SF Pro"});
    ASSERT_FALSE(shaped);
    EXPECT_EQ(shaped.error().to_string(), "Text shaping failed: no font is installed");
}

TEST(OwnShaper, SystemFoldersKeepTheirOrder) {
    const auto folders = OwnShaper::system_font_folders();
    ASSERT_GE(folders.size(), 6u);
    EXPECT_EQ(folders.front(), "/Library/Fonts");
    EXPECT_NE(std::find(folders.begin(), folders.end(), "/usr/share/fonts"), folders.end());
    EXPECT_TRUE(folders.back().ends_with("/Resources/Reserved"));
}

// Home folders come from the environment: only a home that is valid UTF-8 (no overlong form, no
// surrogate) adds its font folders.
TEST(OwnShaper, HomeFontFoldersNeedAValidHome) {
    struct Case {
        const char* name;
        std::string home;
        bool used;
    };
    const Case cases[] = {
        {"plain", "/home/fixture", true},
        {"non-ASCII", "/home/fixt\xC3\xBCre", true},
        {"overlong slash", "/home/a\xC0\xAF..", false},
        {"surrogate", "/home/\xED\xA0\x80x", false},
        {"cut short", "/home/x\xE2\x82", false},
    };
    const char* saved = std::getenv("HOME");
    const std::optional<std::string> old_home = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("HOME", c.home.c_str(), 1);
        const auto folders = OwnShaper::system_font_folders();
        const bool used = std::any_of(folders.begin(), folders.end(),
                                      [&](const std::string& folder) { return folder.starts_with(c.home); });
        EXPECT_EQ(used, c.used);
    }
    if (old_home) {
        ::setenv("HOME", old_home->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

TEST(OwnShaper, ListingSortsFamiliesAndSpellsThemAsFirstLoaded) {
    FixtureEngine engine({"FixtureCaseLower.ttf", "FixtureCaseUpper.ttf", "FixtureSans-Regular.ttf",
                          "FixtureSans-Bold.ttf", "FixtureSans-Italic.ttf", "FixtureSystem.ttf",
                          "FixtureHiddenMono.ttf", "FixtureHelvetica.ttf"});
    EXPECT_EQ(engine.shaper->families(),
              (std::vector<std::string>{"Fixture Sans", "Helvetica", "inter", "SF Pro"}));
    EXPECT_EQ(engine.shaper->default_family(), "Inter");
    // Hidden families have styles although they are not listed.
    EXPECT_EQ(engine.shaper->styles(".SF NS Mono"), upright({400}));
    EXPECT_EQ(engine.shaper->styles("System Font"), upright({400}));
    EXPECT_EQ(engine.shaper->styles("inter"), upright({400, 700}));
    EXPECT_EQ(engine.shaper->styles("FIXTURE SANS"), (std::vector<Style>{{400, false}, {700, false}, {400, true}}));
    EXPECT_EQ(engine.shaper->weights("Fixture Sans"), (std::vector<FontWeight>{400, 700}));
    EXPECT_EQ(engine.shaper->has_italic("Fixture Sans"), true);
    EXPECT_EQ(engine.shaper->has_italic("Helvetica"), false);
    EXPECT_EQ(engine.shaper->has_italic("Nowhere"), std::nullopt);
    // The loaded system font answers for its public names.
    EXPECT_EQ(engine.shaper->styles("sf pro"), upright({400}));
    EXPECT_EQ(engine.shaper->styles("SF Mono"), upright({400}));
}

TEST(OwnShaper, ListedWeightsFollowTheWeightAxisOrTheDeclaredWeight) {
    FixtureEngine engine({"FixtureVar.ttf", "FixtureVarNarrow.ttf", "FixtureVarTight.ttf", "FixtureWeights-Zero.ttf",
                          "FixtureWeights-Heavy.ttf", "FixtureSlanted-Italic.ttf"});
    struct Case {
        std::string_view family;
        std::vector<FontWeight> weights;
    };
    const Case cases[] = {
        {"Fixture Var", {100, 200, 300, 400, 500, 600, 700, 800, 900}},
        {"Fixture Var Narrow", {300, 400}},
        {"Fixture Var Tight", {450}},
        {"Fixture Weights", {400}},        // declared 0
        {"Fixture Weights Heavy", {400}},  // declared 1200
        {"Fixture Slanted", {400}},        // italic only
        {"Nowhere", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(engine.shaper->weights(c.family), c.weights);
    }
}

TEST(OwnShaper, TheSystemFamilyAlwaysHasItsFullStyleList) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    const auto styles = engine.shaper->styles("SF Pro");
    ASSERT_EQ(styles.size(), 18u);
    EXPECT_EQ(styles.front(), (Style{100, false}));
    EXPECT_EQ(styles[9], (Style{100, true}));
    EXPECT_TRUE(engine.shaper->styles("sf pro").empty());
    EXPECT_EQ(engine.shaper->styles("SF Mono").size(), 18u);
    EXPECT_EQ(engine.shaper->has_italic("SF Pro"), true);
}

TEST(OwnShaper, RegistrationAddsFacesAndKeepsFaceIds) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    auto& shaper = *engine.shaper;
    auto before = shaper.resolve_face({"Fixture Sans", 12, 400, false});
    ASSERT_TRUE(before);
    EXPECT_FALSE(shaper.is_available("Helvetica"));
    EXPECT_EQ(shaper.families(), (std::vector<std::string>{"Fixture Sans", "SF Pro"}));

    auto missing = shaper.register_font_file("/no/such/font.ttf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), TextErrorKind::Shaping);
    EXPECT_EQ(missing.error().to_string(), "Text shaping failed: No such file or directory");
    EXPECT_EQ(shaper.families(), (std::vector<std::string>{"Fixture Sans", "SF Pro"}));

    auto text_file = shaper.register_font_file(fixture("NotAFont.ttf"));
    ASSERT_TRUE(text_file);
    EXPECT_EQ(*text_file, 0u);

    // Any extension is fine once a file is named directly.
    test_fonts::TempFolder other;
    const auto renamed = other.add(fixture("FixtureHelvetica.ttf"), "helvetica.font");
    auto added = shaper.register_font_file(renamed);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, 1u);
    EXPECT_TRUE(shaper.is_available("HELVETICA"));
    EXPECT_EQ(shaper.families(), (std::vector<std::string>{"Fixture Sans", "Helvetica", "SF Pro"}));
    // Resolution is computed afresh, and the face instance made before still names the same face.
    auto after = shaper.resolve_face({"Fixture Sans", 12, 400, false});
    EXPECT_EQ(after, before);
    EXPECT_EQ(shaper.face_at(before->face)->family, "Fixture Sans");
    auto substitute = shaper.resolve_face({"Nowhere", 12, 400, false});
    ASSERT_TRUE(substitute);
    EXPECT_EQ(shaper.face_at(substitute->face)->family, "Helvetica");
}

TEST(OwnShaper, RegisteringAFifoFailsWithoutBlocking) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    const auto fifo = engine.folder.path() / "pipe.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto registered = engine.shaper->register_font_file(fifo.string());
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().to_string(), "Text shaping failed: Not a regular file");
    // A rescan of the folder skips it too.
    auto again = OwnShaper::create_with_folders({engine.folder.path().string()});
    EXPECT_EQ(again->families(), (std::vector<std::string>{"Fixture Sans", "SF Pro"}));
}

TEST(OwnShaper, RegisteringUnderAFamilyRecordsAnAliasOnlyWhenNeeded) {
    FixtureEngine engine({"FixtureSans-Regular.ttf"});
    auto& shaper = *engine.shaper;
    const auto brand = engine.folder.add(fixture("FixtureBrand.ttf"), "x/brand.ttf");
    ASSERT_TRUE(shaper.register_font_file_as(engine.folder.path().string() + "//x/brand.ttf", "Brand Sans"));
    EXPECT_EQ(shaper.registered_family("BRAND SANS"), "Brand Sans Pro");
    auto resolved = shaper.resolve_face({"Brand Sans", 12, 400, false});
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->exact);
    EXPECT_EQ(shaper.face_at(resolved->face)->family, "Brand Sans Pro");
    EXPECT_TRUE(shaper.is_available("brand sans"));
    EXPECT_EQ(shaper.weights("Brand Sans"), (std::vector<FontWeight>{400}));
    auto shaped = shaper.shape({.text = "ab", .family = "Brand Sans"});
    ASSERT_TRUE(shaped);
    EXPECT_EQ(shaped->family, "Brand Sans");  // an alias reports the name asked for

    const auto upper = engine.folder.add(fixture("FixtureBrandUpper.ttf"), "y/upper.ttf");
    ASSERT_TRUE(shaper.register_font_file_as(upper, "Brand Sans"));
    EXPECT_EQ(shaper.registered_family("brand sans"), "Brand Sans Pro");  // BRAND SANS already matches
    (void)brand;
}

TEST(OwnShaper, FaceInstancesAreKeyedBySizeAndShareBytes) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureOptical.ttf", "FixtureVar.ttf"});
    auto& shaper = *engine.shaper;
    auto at12 = shaper.resolve_face({"Fixture Sans", 12, 400, false});
    auto at13 = shaper.resolve_face({"Fixture Sans", 13, 400, false});
    auto again = shaper.resolve_face({"fixture sans", 12, 400, false});
    ASSERT_TRUE(at12 && at13 && again);
    EXPECT_NE(at12->face, at13->face);
    EXPECT_EQ(at12->face, again->face);
    auto bytes12 = shaper.face_data(at12->face);
    auto bytes13 = shaper.face_data(at13->face);
    ASSERT_TRUE(bytes12 && bytes13);
    EXPECT_EQ(bytes12->data.data, bytes13->data.data);  // one mapping
    EXPECT_EQ(bytes12->size, 12.0);
    EXPECT_TRUE(bytes12->variations.empty());

    // A static face requested at two weights is one instance.
    EXPECT_EQ(shaper.resolve_face({"Fixture Sans", 12, 300, false})->face, at12->face);

    auto optical9 = shaper.face_data(shaper.resolve_face({"Fixture Optical", 9, 400, false})->face);
    auto optical24 = shaper.face_data(shaper.resolve_face({"Fixture Optical", 24, 400, false})->face);
    ASSERT_TRUE(optical9 && optical24);
    ASSERT_EQ(optical9->variations.size(), 1u);
    EXPECT_EQ(optical9->variations[0].tag_text(), "opsz");
    EXPECT_EQ(optical9->variations[0].value, 10.0f);
    EXPECT_EQ(optical24->variations[0].value, 24.0f);

    auto heavy = shaper.face_data(shaper.resolve_face({"Fixture Var", 12, 1000, false})->face);
    ASSERT_TRUE(heavy);
    ASSERT_EQ(heavy->variations.size(), 1u);
    EXPECT_EQ(heavy->variations[0].tag_text(), "wght");
    EXPECT_EQ(heavy->variations[0].value, 900.0f);

    const auto count = [&] {
        FaceId n = 0;
        while (shaper.face_at(n)) ++n;
        return n;
    }();
    EXPECT_FALSE(shaper.face_data(count));
    EXPECT_TRUE(shaper.face_data(count - 1));
}

// Every size of a face makes an instance of its own, but the instances share the face's opened
// tables and character coverage, and those with equal variation settings share one font model.
TEST(OwnShaper, InstancesOfAFaceShareItsOpenedFontAcrossSizes) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureOptical.ttf", "FixtureVar.ttf"});
    const auto& shaper = *engine.shaper;
    const auto model_of = [&](std::string_view family, double size, std::uint16_t weight) {
        const auto resolved = shaper.resolve_face({family, size, weight, false});
        return resolved ? &shaper.face_at(resolved->face)->font_model() : nullptr;
    };
    struct Case {
        const char* name;
        std::string_view family;
        double size_a, size_b;
        std::uint16_t weight_a, weight_b;
        bool same_model;  // else distinct models over the same tables
    };
    const Case cases[] = {
        {"static face, two sizes", "Fixture Sans", 12, 13, 400, 400, true},
        {"static face, far apart sizes", "Fixture Sans", 1, 1000, 400, 400, true},
        {"optical sizes clamped to the same end", "Fixture Optical", 8, 9, 400, 400, true},
        {"two optical sizes", "Fixture Optical", 24, 30, 400, 400, false},
        {"two weights of a variable face", "Fixture Var", 12, 12, 300, 700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontModel* a = model_of(c.family, c.size_a, c.weight_a);
        const FontModel* b = model_of(c.family, c.size_b, c.weight_b);
        ASSERT_TRUE(a && b && a->readable() && b->readable());
        EXPECT_EQ(a == b, c.same_model);
        EXPECT_EQ(a->face(), b->face());
    }
    // The instances still answer with their own sizes.
    auto small = shaper.shape({.text = "a", .family = "Fixture Sans", .size = 10});
    auto large = shaper.shape({.text = "a", .family = "Fixture Sans", .size = 20});
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->metrics.ascent, 9.0);
    EXPECT_EQ(large->metrics.ascent, 18.0);
    EXPECT_EQ(large->clusters[0].advance, 2 * small->clusters[0].advance);
}

TEST(OwnShaper, MissingFeaturesKeepsRequestOrderAndRepeats) {
    FixtureEngine engine({"FixtureSans-Regular.ttf", "FixtureHelvetica.ttf"});
    EXPECT_EQ(engine.shaper->missing_features("Fixture Sans", 400, false, {"liga", "smcp", "smcp"}),
              (std::vector<std::string>{"smcp", "smcp"}));
    EXPECT_EQ(engine.shaper->missing_features("Helvetica", 400, false, {"liga", "kern"}),
              (std::vector<std::string>{"liga", "kern"}));
    test_fonts::TempFolder empty;
    EXPECT_TRUE(OwnShaper::create_with_folders({empty.path().string()})
                    ->missing_features("Fixture Sans", 400, false, {"liga"})
                    .empty());
}

}  // namespace
}  // namespace vorlin_text_own
