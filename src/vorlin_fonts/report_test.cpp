#include "vorlin_fonts/report.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/testing/support.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_fonts::report {
namespace {

using catalog::Axis;
using catalog::Catalog;
using catalog::Category;
using catalog::Family;
using catalog::License;
using catalog::Variant;
using provision::Config;
using provision::Fonts;
using vorlin_json::writer::to_compact;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

class FakePlatform final : public provision::Platform {
public:
    explicit FakePlatform(std::vector<std::pair<std::string, std::vector<Variant>>> installed)
        : installed_(std::move(installed)) {}
    bool is_available(std::string_view family) override {
        for (const auto& [name, styles] : installed_) {
            if (lower(name) == lower(family)) return true;
        }
        return false;
    }
    std::size_t register_files(std::string_view, const std::vector<std::filesystem::path>&) override { return 0; }
    std::vector<std::string> installed() override {
        std::vector<std::string> names;
        for (const auto& [name, styles] : installed_) names.push_back(name);
        return names;
    }
    std::string default_family() override { return "Arial"; }
    std::vector<Variant> styles(std::string_view family) override {
        for (const auto& [name, styles] : installed_) {
            if (lower(name) == lower(family)) return styles;
        }
        return {};
    }

private:
    std::vector<std::pair<std::string, std::vector<Variant>>> installed_;
};

Family family(std::string name, Category category, std::uint32_t popularity, std::vector<Variant> variants = {{false, 400}}) {
    Family f;
    f.name = std::move(name);
    f.category = category;
    f.popularity = popularity;
    f.variants = std::move(variants);
    return f;
}

std::shared_ptr<const Catalog> fixture_catalog() {
    Family lora = family("Lora", Category::Serif, 3, {{false, 400}, {false, 700}, {true, 400}});
    lora.axes = {Axis{"wght", 400.0f, 700.0f, 400.0f}, Axis{"wdth", 75.0f, std::numeric_limits<float>::infinity(), 100.0f}};
    lora.subsets = {"latin", "cyrillic"};
    lora.modified = "2024-05-06";
    lora.repository = catalog::Repository{License::Ofl, "lora"};
    Family open = family("Open Sans", Category::SansSerif, 1, {{false, 400}, {true, 400}});
    open.axes = {Axis{"wght", 300.0f, 800.0f, 400.0f}};
    return std::make_shared<const Catalog>(
        std::vector<Family>{lora, open, family("Roboto Mono", Category::Monospace, 2), family("Arimo", Category::SansSerif, 9),
                            family("Ubuntu", Category::SansSerif, 4)},
        "2026-03-04");
}

struct Reports : ::testing::Test {
    Config config() {
        Config c;
        c.dir = dir / "fonts";
        c.repository_base = "http://127.0.0.1:1/repo";
        c.css_endpoint = "http://127.0.0.1:1/css2";
        c.catalog = fixture_catalog();
        c.platform = std::make_shared<FakePlatform>(std::vector<std::pair<std::string, std::vector<Variant>>>{
            {"Arial", {{false, 400}, {false, 700}}}, {"open sans", {{false, 400}}}, {"My Font", {}}});
        return c;
    }

    testing::TempDir dir;
};

std::vector<std::string> names_of(const vorlin_json::value::Value& report) {
    std::vector<std::string> names;
    for (const auto& summary : *report.find("families")->as_array()) names.push_back(*summary.find("name")->as_string());
    return names;
}

TEST_F(Reports, ListFiltersAndCounts) {
    const Fonts fonts(config());
    const auto all = list(fonts, {});
    EXPECT_EQ(names_of(all), (std::vector<std::string>{"Arial", "Arimo", "Lora", "My Font", "Open Sans", "Roboto Mono", "Ubuntu"}));
    EXPECT_EQ(to_compact(*all.find("catalog")), R"({"families":5,"generated":"2026-03-04"})");
    // The installed "open sans" is the catalog's Open Sans: listed once, in the catalog's writing.
    EXPECT_EQ(to_compact(all.find("families")->as_array()->at(4)),
              R"({"name":"Open Sans","state":"available","google":true,"category":"sans-serif","styles":2,"variable":true})");
    EXPECT_EQ(to_compact(all.find("families")->as_array()->at(0)), R"({"name":"Arial","state":"available","google":false})");

    const auto none = list(fonts, {.limit = 0});
    EXPECT_EQ(to_compact(*none.find("count")), "7");
    EXPECT_EQ(to_compact(*none.find("shown")), "0");
    EXPECT_EQ(to_compact(*none.find("families")), "[]");
    EXPECT_EQ(to_compact(*list(fonts, {.limit = 2}).find("shown")), "2");

    EXPECT_EQ(names_of(list(fonts, {.google = true})), (std::vector<std::string>{"Arimo", "Lora", "Open Sans", "Roboto Mono", "Ubuntu"}));
    EXPECT_EQ(names_of(list(fonts, {.category = Category::Serif})), (std::vector<std::string>{"Lora"}));
    EXPECT_EQ(names_of(list(fonts, {.installed = true})), (std::vector<std::string>{"Arial", "My Font", "Open Sans"}));
    EXPECT_EQ(to_compact(*list(fonts, {.installed = true}).find("count")), "3");
}

TEST_F(Reports, SearchOrdersCatalogThenInstalled) {
    const Fonts fonts(config());
    const auto everything = search(fonts, "", 100);
    EXPECT_EQ(names_of(everything), (std::vector<std::string>{"Open Sans", "Roboto Mono", "Lora", "Ubuntu", "Arimo", "Arial", "My Font"}));
    EXPECT_EQ(to_compact(*everything.find("query")), R"("")");

    const auto counted = search(fonts, " Mo", 0);
    EXPECT_EQ(to_compact(counted), R"({"query":" Mo","count":3,"families":[]})");
    EXPECT_EQ(names_of(search(fonts, "o", 3)), (std::vector<std::string>{"Open Sans", "Roboto Mono", "Lora"}));
    // Class first: "My Font" starts with my, "Roboto Mono" holds it in order only.
    EXPECT_EQ(names_of(search(fonts, "my", 5)), (std::vector<std::string>{"My Font"}));
}

TEST_F(Reports, InfoOfInstalledCatalogAndUnknownFamilies) {
    const Fonts fonts(config());
    ASSERT_TRUE(info(fonts, "arial").has_value());
    EXPECT_EQ(to_compact(*info(fonts, "arial")),
              R"({"name":"arial","state":"available","google":false,"styles":["Regular","Bold"],"variants":["400","700"]})");

    // A catalog family asked by another spelling: its catalog name, downloadable, a fallback that is
    // not installed (null), every catalog key, non-finite axis values as null, no cache yet.
    const auto lora = info(fonts, "LORA!");
    ASSERT_TRUE(lora.has_value());
    EXPECT_EQ(to_compact(*lora),
              R"({"name":"Lora","state":"downloadable","google":true,"styles":["Regular","Bold","Italic"],)"
              R"("variants":["400","700","400i"],"fallback":null,"category":"serif","weights":[400,700],"italic":true,)"
              R"("axes":[{"tag":"wght","min":400.0,"max":700.0,"default":400.0},{"tag":"wdth","min":75.0,"max":null,"default":100.0}],)"
              R"("subsets":["latin","cyrillic"],"popularity":3,"modified":"2024-05-06",)"
              R"("specimen":"https://fonts.google.com/specimen/Lora",)"
              R"("license":{"id":"OFL-1.1","name":"SIL Open Font License 1.1","url":"https://openfontlicense.org/open-font-license-official-text/"},)"
              R"("repository":"https://github.com/google/fonts/tree/main/ofl/lora"})");

    // An installed fallback is named; a family without repository folder has no licence keys.
    const auto arimo = info(fonts, "Arimo");
    EXPECT_EQ(to_compact(*arimo->find("fallback")), R"("Arial")");
    EXPECT_EQ(arimo->find("license"), nullptr);
    EXPECT_EQ(arimo->find("repository"), nullptr);
    EXPECT_EQ(to_compact(*info(fonts, "Roboto Mono")->find("specimen")), R"("https://fonts.google.com/specimen/Roboto+Mono")");
    // Available: no fallback key.
    EXPECT_EQ(info(fonts, "Open Sans")->find("fallback"), nullptr);

    EXPECT_FALSE(info(fonts, "Nowhere Sans").has_value());
    EXPECT_EQ(nearest(fonts, "Nowhere Sans"), std::nullopt);
    EXPECT_EQ(nearest(fonts, "Lorra"), "Lora");
}

TEST_F(Reports, InfoNamesTheCachedFolder) {
    const Fonts fonts(config());
    const std::filesystem::path folder = cache::family_dir(dir / "fonts", "Lora");
    std::filesystem::create_directories(folder);
    testing::write_text(folder / "Lora-Regular.ttf", testing::font_bytes());
    cache::Manifest manifest{"Lora", "css", std::string("OFL-1.1"), std::string("OFL.txt"), {"Lora-Regular.ttf"}};
    ASSERT_TRUE(cache::write_manifest(folder, manifest).has_value());
    const auto report = info(fonts, "lora");
    const auto* cached = report->find("cached");
    ASSERT_NE(cached, nullptr);
    vorlin_json::value::Object expected{{"folder", folder.string()},
                                       {"source", "css"},
                                       {"files", vorlin_json::value::Array{"Lora-Regular.ttf"}},
                                       {"licenseFile", (folder / "OFL.txt").string()}};
    EXPECT_EQ(*cached, vorlin_json::value::Value(expected));

    manifest.license_file.reset();
    ASSERT_TRUE(cache::write_manifest(folder, manifest).has_value());
    EXPECT_TRUE(info(fonts, "lora")->find("cached")->find("licenseFile")->is_null());
}

TEST_F(Reports, InfoOfAMissingFamilySaysWhy) {
    // Downloads fail at once (nothing listens there); the retry waits are made long.
    Config c = config();
    c.sleep = [](std::chrono::seconds) { std::this_thread::sleep_for(std::chrono::hours(1)); };
    c.log = [](std::string_view) {};
    Fonts failing(c);
    const auto outcome = failing.fetch_and_wait({"Ubuntu"}, std::chrono::seconds(30));
    ASSERT_EQ(outcome.missing.size(), 1u);
    const auto report = info(failing, "Ubuntu");
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(to_compact(*report->find("state")), R"("missing")");
    EXPECT_EQ(*report->find("missing")->as_string(), failing.state("Ubuntu").missing.message("Ubuntu"));
    EXPECT_TRUE(report->find("fallback")->is_null());
}

TEST_F(Reports, NearestNames) {
    Config c = config();
    Family abcx = family("Abcx", Category::SansSerif, 1);
    c.catalog = std::make_shared<const Catalog>(std::vector<Family>{abcx, family("Lobster", Category::Display, 2), family("Q", Category::Display, 3)}, "2026-01-01");
    c.platform = std::make_shared<FakePlatform>(std::vector<std::pair<std::string, std::vector<Variant>>>{{"Abcy", {}}, {"Ab-cw", {}}});
    const Fonts fonts(c);
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"abcz", "Abcx"},      // Abcx, Abcy and Ab-cw are one edit away: the shortest, then the first
        {"Lobstre", "Lobster"},  // 7 characters allow 2 edits
        {"Lbstre", std::nullopt},  // 3 edits
        {"x", "Q"},            // one character: one edit
        {"xy", std::nullopt},  // two characters: still one edit
        {"xyz", std::nullopt},
        {"", "Q"},             // empty: keys of at most one character
        {"LOBSTER", "Lobster"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(nearest(fonts, test.name), test.expected);
    }

    // A shorter installed name wins over an earlier catalog one at the same distance.
    c.platform = std::make_shared<FakePlatform>(std::vector<std::pair<std::string, std::vector<Variant>>>{{"Abc", {}}});
    EXPECT_EQ(nearest(Fonts(c), "abcz"), "Abc");
}

}  // namespace
}  // namespace vorlin_fonts::report
