#include "vorlin_fonts/platform.hpp"

#include <cstdlib>
#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/net.hpp"
#include "vorlin_fonts/testing/http_server.hpp"
#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::platform {
namespace {

namespace fs = std::filesystem;
using catalog::Variant;
using namespace std::chrono_literals;
using provision::FontState;
using provision::Fonts;
using provision::Missing;
using testing::HttpServer;
using testing::Response;
using testing::TempDir;

// Fixture fonts of the font engine's own tests.
fs::path fixture(std::string_view name) {
    const char* source = std::getenv("ORREL_SOURCE_DIR");
    return fs::path(source ? source : ".") / "src/vorlin_text_own/testdata" / name;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fixture("FixtureSans-Regular.ttf"))) GTEST_SKIP() << "fixture fonts not found";
    }
};

TEST_F(EngineTest, RegistersReadableFontFilesUnderTheCatalogName) {
    Engine engine;
    EXPECT_EQ(engine.register_files("Nothing At All", {}), 0u);
    EXPECT_FALSE(engine.is_available("Engine Three"));
    const std::vector<fs::path> files{fixture("FixtureSans-Regular.ttf"), "/no/such/file.ttf",
                                      fixture("FixtureSans-Bold.ttf")};
    EXPECT_EQ(engine.register_files("Engine Three", files), 2u);
    EXPECT_TRUE(engine.is_available("Engine Three"));
    EXPECT_TRUE(engine.is_available("ENGINE THREE"));

    // A file the engine reads but finds no face in is not a registration.
    EXPECT_EQ(engine.register_files("Engine Junk", {fixture("NotAFont.ttf")}), 0u);
    EXPECT_FALSE(engine.is_available("Engine Junk"));

    const auto installed = engine.installed();
    EXPECT_FALSE(installed.empty());
    EXPECT_EQ(installed, shaper()->families());
}

TEST_F(EngineTest, StylesAreSortedWithoutRepeats) {
    Engine engine;
    EXPECT_TRUE(engine.styles("Engine Unknown Family").empty());
    const std::vector<fs::path> files{fixture("FixtureSans-Italic.ttf"), fixture("FixtureSans-Bold.ttf"),
                                      fixture("FixtureSans-Regular.ttf"), fixture("FixtureSans-Regular.ttf")};
    ASSERT_EQ(engine.register_files("Engine Styles", files), 4u);
    const auto styles = engine.styles("Engine Styles");
    ASSERT_FALSE(styles.empty());
    EXPECT_TRUE(std::is_sorted(styles.begin(), styles.end()));
    EXPECT_EQ(std::adjacent_find(styles.begin(), styles.end()), styles.end());
    EXPECT_TRUE(styles.back().italic);
    EXPECT_FALSE(styles.front().italic);
}

TEST_F(EngineTest, DefaultFamilyActivatesTheCacheFirst) {
    TempDir dir;
    testing::ScopedEnv cache_dir("VORLIN_CACHE_DIR", dir.path().string());
    const fs::path folder = dir / "fonts" / "Earlier Run Sans";
    fs::create_directories(folder);
    fs::copy_file(fixture("FixtureSans-Regular.ttf"), folder / "R.ttf");
    ASSERT_TRUE(cache::write_manifest(folder, cache::Manifest{.family = "Earlier Run Sans", .files = {"R.ttf"}}));
    EXPECT_FALSE(shaper()->is_available("Earlier Run Sans"));

    const std::string family = default_family();
    EXPECT_TRUE(shaper()->is_available("Earlier Run Sans"));
    EXPECT_EQ(provision::activate_shared_cache(), 1u);  // once per process
    EXPECT_EQ(family, shaper()->is_available("Inter") ? "Inter" : "SF Pro");
    EXPECT_EQ(Engine().default_family(), shaper()->default_family());
}

// A family named by a document travels the whole road: queued, downloaded by the workers from the
// local server (after one failed attempt and a retry on the schedule), written into the cache and
// activated, after which the shared shaper resolves the family exactly.
TEST_F(EngineTest, DocumentFamilyIsDownloadedRetriedActivatedAndResolved) {
    HttpServer server;
    ASSERT_TRUE(server.listening());
    TempDir dir;
    const std::string font = testing::read_text(fixture("FixtureSans-Regular.ttf"));
    server.route("/repo/ofl/acceptancesans/METADATA.pb",
                 Response{200, "name: \"Acceptance Sans\"\nfonts {\n  filename: \"AcceptanceSans-Regular.ttf\"\n}\n"});
    server.route_failing_first("/repo/ofl/acceptancesans/AcceptanceSans-Regular.ttf", 1, Response{503, ""},
                               Response{200, font, true});
    server.route("/repo/ofl/corruptsans/METADATA.pb", Response{200, "filename: \"Corrupt.ttf\"\n"});
    server.route("/repo/ofl/corruptsans/Corrupt.ttf", Response{200, "this is not a font file"});

    const auto family = [](std::string name, std::string folder) {
        return catalog::Family{.name = std::move(name), .variants = {{false, 400}},
                               .repository = catalog::Repository{catalog::License::Ofl, std::move(folder)}};
    };
    provision::Config config;
    config.dir = dir / "fonts";
    config.repository_base = server.url("/repo");
    config.css_endpoint = server.url("/css2");
    config.catalog = std::make_shared<const catalog::Catalog>(
        std::vector<catalog::Family>{family("Acceptance Sans", "acceptancesans"), family("Corrupt Sans", "corruptsans")},
        "2026-01-15");
    config.platform = std::make_shared<Engine>();
    config.workers = 4;
    auto delays = std::make_shared<std::vector<std::chrono::seconds>>();
    auto delays_mutex = std::make_shared<std::mutex>();
    config.sleep = [delays, delays_mutex](std::chrono::seconds delay) {
        {
            std::lock_guard lock(*delays_mutex);
            delays->push_back(delay);
            if (delays->size() == 1) return;
        }
        // Later retries (of the damaged family) wait past the end of the test.
        std::this_thread::sleep_for(std::chrono::hours(1));
    };
    auto logged = std::make_shared<std::vector<std::string>>();
    config.log = [logged, delays_mutex](std::string_view line) {
        std::lock_guard lock(*delays_mutex);
        logged->emplace_back(line);
    };
    Fonts fonts(config);

    EXPECT_FALSE(shaper()->is_available("Acceptance Sans"));
    EXPECT_EQ(fonts.state("Acceptance Sans"), FontState::downloadable());
    EXPECT_EQ(fonts.request({"Acceptance Sans"}), (std::vector<std::string>{"Acceptance Sans"}));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (fonts.ready().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(fonts.ready(), (std::vector<std::string>{"Acceptance Sans"}));
    {
        std::lock_guard lock(*delays_mutex);
        EXPECT_EQ(*delays, (std::vector<std::chrono::seconds>{5s}));
        ASSERT_EQ(logged->size(), 1u);
        EXPECT_TRUE(logged->front().ends_with("answered HTTP 503 (attempt 1); retrying in 5 s")) << logged->front();
    }
    EXPECT_EQ(server.count("/repo/ofl/acceptancesans/AcceptanceSans-Regular.ttf"), 2u);

    const fs::path folder = dir / "fonts" / "Acceptance Sans";
    EXPECT_EQ(testing::read_text(folder / "AcceptanceSans-Regular.ttf"), font);
    for (const auto& entry : fs::directory_iterator(folder)) EXPECT_FALSE(net::is_temporary_name(entry.path()));
    EXPECT_TRUE(cache::read_manifest(folder).has_value());

    EXPECT_EQ(fonts.activate("Acceptance Sans"), 1u);
    EXPECT_EQ(fonts.registered(), 1u);
    EXPECT_EQ(fonts.state("Acceptance Sans"), FontState::available());
    const auto resolved = shaper()->resolve_face({.family = "Acceptance Sans", .size = 16.0, .weight = 400});
    ASSERT_TRUE(resolved.has_value());
    EXPECT_TRUE(resolved->exact);

    // A corrupt download is never counted as installed: it fails, to be tried again, and leaves no
    // manifest that a later attempt or start would trust.
    const auto outcome = fonts.fetch_and_wait({"Corrupt Sans"}, 60s);
    EXPECT_TRUE(outcome.activated.empty());
    ASSERT_EQ(outcome.missing.size(), 1u);
    const fs::path corrupt = dir / "fonts" / "Corrupt Sans";
    EXPECT_EQ(outcome.missing[0].second, FontState::missing_because(Missing::failed(
                                             (corrupt / "Corrupt.ttf").string() + " is damaged or not a font file")));
    EXPECT_FALSE(cache::read_manifest(corrupt).has_value());
    EXPECT_FALSE(fs::exists(corrupt / "font.json"));
    EXPECT_EQ(fonts.registered(), 1u);
    EXPECT_FALSE(shaper()->is_available("Corrupt Sans"));
}

}  // namespace
}  // namespace vorlin_fonts::platform
