#include "vorlin_fonts/fetch.hpp"

#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/testing/http_server.hpp"
#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::fetch {
namespace {

namespace fs = std::filesystem;
using catalog::Family;
using catalog::License;
using catalog::Variant;
using net::NetError;
using testing::HttpServer;
using testing::Response;
using testing::ScopedEnv;
using testing::TempDir;

Family test_family(std::optional<catalog::Repository> repository = catalog::Repository{License::Ofl, "testsans"}) {
    return Family{.name = "Test Sans",
                  .variants = {{false, 400}, {false, 700}, {true, 400}},
                  .repository = std::move(repository)};
}

// The bytes of a fixture font: each URL of the tests serves its own, so a file tells where it came from.
std::string font(std::string_view name) { return testing::read_text(testing::font_fixture(name)); }

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FetchServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        addresses = Addresses{server.url("/repo/"), server.url("/css2")};
        root = dir / "fonts";
    }

    // The CSS answer for Test Sans: three faces, one repeated, one data URL and one relative URL.
    void route_css() {
        const std::string css = fmt::format(
            "/* latin */\n@font-face {{\n  font-family: 'Test Sans';\n  font-style: italic;\n  font-weight: 400;\n"
            "  src: url({0}/s/b-italic.ttf) format('truetype');\n}}\n"
            "@font-face {{\n  font-family: 'Test Sans';\n  font-style: normal;\n  font-weight: 700;\n"
            "  src: url(\"{0}/s/b-700.ttf\") format('truetype');\n}}\n"
            "@font-face {{ font-weight: 400; src: url('{0}/s/z-400.ttf'); }}\n"
            "@font-face {{ font-weight: 400; src: url('{0}/s/a-400.ttf'); }}\n"
            "@font-face {{ font-weight: 300; src: url('data:font/ttf;base64,AAAA'); }}\n"
            "@font-face {{ font-weight: 500; src: url(/relative.ttf); }}\n",
            server.base_url());
        server.route("/css2?family=Test+Sans:ital,wght@0,400;0,700;1,400", Response{200, css});
        server.route("/s/b-italic.ttf", Response{200, font("FixtureSans-Italic.ttf")});
        server.route("/s/b-700.ttf", Response{200, font("FixtureSans-Bold.ttf")});
        server.route("/s/a-400.ttf", Response{200, font("FixtureSans-Regular.ttf")});
        server.route("/s/z-400.ttf", Response{200, font("FixturePlain.ttf")});
    }

    void route_repository() {
        server.route("/repo/ofl/testsans/METADATA.pb",
                     Response{200, "name: \"Test Sans\"\nfonts {\n  filename: \"TestSans[wght].ttf\"\n}\n"
                                   "fonts {\n  filename: \"TestSans-Italic.ttf\"\n}\n"});
        server.route("/repo/ofl/testsans/TestSans%5Bwght%5D.ttf", Response{200, font("FixtureVar.ttf")});
        server.route("/repo/ofl/testsans/TestSans-Italic.ttf", Response{200, font("FixtureSans-Italic.ttf")});
        server.route("/repo/ofl/testsans/OFL.txt", Response{200, "the licence"});
    }

    ScopedEnv offline{"VORLIN_OFFLINE", std::nullopt};
    HttpServer server;
    TempDir dir;
    Addresses addresses;
    fs::path root;
};

TEST_F(FetchServer, RepositoryRoadThenTheCacheAnswersOffline) {
    route_repository();
    auto files = family(addresses, root, test_family());
    ASSERT_TRUE(files.has_value()) << files.error().to_string();
    const fs::path folder = root / "Test Sans";
    EXPECT_EQ(*files, (std::vector<fs::path>{folder / "TestSans[wght].ttf", folder / "TestSans-Italic.ttf"}));
    EXPECT_EQ(testing::read_text(folder / "TestSans[wght].ttf"), font("FixtureVar.ttf"));
    EXPECT_EQ(testing::read_text(folder / "OFL.txt"), "the licence");
    EXPECT_EQ(cache::read_manifest(folder),
              (cache::Manifest{.family = "Test Sans", .source = "repository", .license = "OFL-1.1",
                               .license_file = "OFL.txt", .files = {"TestSans[wght].ttf", "TestSans-Italic.ttf"}}));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{".lock", "OFL.txt", "TestSans-Italic.ttf",
                                                          "TestSans[wght].ttf", "font.json"}));

    const auto asked = server.requests().size();
    ScopedEnv off("VORLIN_OFFLINE", "1");
    auto again = family(addresses, root, test_family());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *files);
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(FetchServer, MissingMetadataTakesTheCssRoad) {
    route_css();
    auto files = family(addresses, root, test_family());
    ASSERT_TRUE(files.has_value()) << files.error().to_string();
    const fs::path folder = root / "Test Sans";
    // Sorted by file name; of the two regular faces the one whose URL sorts first.
    EXPECT_EQ(*files, (std::vector<fs::path>{folder / "400-italic.ttf", folder / "400-normal.ttf",
                                             folder / "700-normal.ttf"}));
    EXPECT_EQ(testing::read_text(folder / "400-normal.ttf"), font("FixtureSans-Regular.ttf"));
    EXPECT_EQ(server.count("/s/z-400.ttf"), 0u);
    const auto manifest = cache::read_manifest(folder);
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->source, "css");
    EXPECT_EQ(manifest->license, "OFL-1.1");
    EXPECT_EQ(manifest->license_file, "LICENSE.txt");
    EXPECT_EQ(testing::read_text(folder / "LICENSE.txt"),
              "Test Sans is licensed under the SIL Open Font License 1.1 (OFL-1.1).\n"
              "License text: https://openfontlicense.org/open-font-license-official-text/\n"
              "Sources: https://github.com/google/fonts/tree/main/ofl/testsans\n"
              "Specimen: https://fonts.google.com/specimen/Test+Sans\n");
}

TEST_F(FetchServer, CssRoadWithoutRepositoryAndLicenceSummaries) {
    route_css();
    auto files = family(addresses, root, test_family(std::nullopt));
    ASSERT_TRUE(files.has_value()) << files.error().to_string();
    const auto manifest = cache::read_manifest(root / "Test Sans");
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->license, std::nullopt);
    EXPECT_EQ(testing::read_text(root / "Test Sans" / "LICENSE.txt"),
              "Test Sans is distributed by Google Fonts under an open license; see "
              "https://fonts.google.com/specimen/Test+Sans/license.\n");
    EXPECT_EQ(server.count("/repo/ofl/testsans/METADATA.pb"), 0u);

    // An Apache family whose own licence file cannot be fetched: the summary goes beside where it
    // would have been, under another name.
    route_repository();
    server.route("/repo/apache/testsans/METADATA.pb", Response{200, "filename: \"A.ttf\"\n"});
    server.route("/repo/apache/testsans/A.ttf", Response{200, font("FixturePlain.ttf")});
    const Family apache{.name = "Apache Sans", .variants = {{false, 400}},
                        .repository = catalog::Repository{License::Apache, "testsans"}};
    ASSERT_TRUE(family(addresses, root, apache).has_value());
    const auto apache_manifest = cache::read_manifest(root / "Apache Sans");
    ASSERT_TRUE(apache_manifest.has_value());
    EXPECT_EQ(apache_manifest->license, "Apache-2.0");
    EXPECT_EQ(apache_manifest->license_file, "LICENSE-summary.txt");
    EXPECT_TRUE(testing::read_text(root / "Apache Sans" / "LICENSE-summary.txt")
                    .starts_with("Apache Sans is licensed under the Apache License 2.0 (Apache-2.0).\n"));
}

TEST_F(FetchServer, NotOfferedAndFailures) {
    server.route("/css2?family=Test+Sans:ital,wght@0,400;0,700;1,400", Response{400, "no such family"});
    EXPECT_EQ(family(addresses, root, test_family(std::nullopt)), std::unexpected(NetError::not_found()));
    EXPECT_FALSE(fs::exists(root / "Test Sans" / "font.json"));

    server.route("/css2?family=Test+Sans:ital,wght@0,400;0,700;1,400",
                 Response{200, "@font-face { src: url(data:x); }"});
    EXPECT_EQ(family(addresses, root, test_family(std::nullopt)), std::unexpected(NetError::not_found()));

    server.route("/css2?family=Test+Sans:ital,wght@0,400;0,700;1,400", Response{503, ""});
    EXPECT_EQ(family(addresses, root, test_family(std::nullopt)),
              std::unexpected(NetError::failed(server.url("/css2?family=Test+Sans:ital,wght@0,400;0,700;1,400") +
                                               " answered HTTP 503")));

    // A font file failing with another status: the error, and no manifest.
    route_repository();
    server.route("/repo/ofl/testsans/TestSans-Italic.ttf", Response{500, ""});
    auto failed = family(addresses, root, test_family());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(),
              NetError::failed(server.url("/repo/ofl/testsans/TestSans-Italic.ttf") + " answered HTTP 500"));
    EXPECT_EQ(cache::read_manifest(root / "Test Sans"), std::nullopt);

    ScopedEnv off("VORLIN_OFFLINE", "yes");
    auto offline_result = family(addresses, root, test_family());
    ASSERT_FALSE(offline_result.has_value());
    EXPECT_EQ(offline_result.error().kind, NetError::Kind::Offline);
}

// A download that brings something other than a font (an error page sent as a success, a file cut
// short) fails with no manifest and no font files left, so that a retry downloads again; a manifest
// over files damaged later is no proof either.
TEST_F(FetchServer, DamagedFilesFailTheDownloadAndAreFetchedAgain) {
    const fs::path folder = root / "Test Sans";
    const std::string italic = font("FixtureSans-Italic.ttf");
    route_repository();
    const struct {
        const char* name;
        std::string body;
    } damaged[] = {
        {"an error page", "<html><body>Too many requests</body></html>"},
        {"a font cut short", italic.substr(0, 100)},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        server.route("/repo/ofl/testsans/TestSans-Italic.ttf", Response{200, d.body});
        auto failed = family(addresses, root, test_family());
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(),
                  NetError::failed((folder / "TestSans-Italic.ttf").string() + " is damaged or not a font file"));
        EXPECT_EQ(cache::read_manifest(folder), std::nullopt);
        EXPECT_FALSE(fs::exists(folder / "font.json"));
        EXPECT_TRUE(cache::font_files(folder).empty());
    }

    server.route("/repo/ofl/testsans/TestSans-Italic.ttf", Response{200, italic});
    auto mended = family(addresses, root, test_family());
    ASSERT_TRUE(mended.has_value()) << mended.error().to_string();
    EXPECT_EQ(testing::read_text(folder / "TestSans-Italic.ttf"), italic);
    EXPECT_EQ(server.count("/repo/ofl/testsans/METADATA.pb"), 3u);

    // Damaged after its manifest was written: downloaded again.
    testing::write_text(folder / "TestSans-Italic.ttf", italic.substr(0, 100));
    auto again = family(addresses, root, test_family());
    ASSERT_TRUE(again.has_value()) << again.error().to_string();
    EXPECT_EQ(testing::read_text(folder / "TestSans-Italic.ttf"), italic);
    EXPECT_EQ(server.count("/repo/ofl/testsans/METADATA.pb"), 4u);
}

TEST_F(FetchServer, LeftoversGoAndRepositoryGapsFallBackToCss) {
    const fs::path folder = root / "Test Sans";
    fs::create_directories(folder);
    for (const char* name : {"old.ttf", "Stale.OTF", "x.partial-99", "OFL.txt"}) testing::write_text(folder / name, "x");
    route_repository();
    route_css();
    // One listed file is missing from the repository: the CSS road takes over.
    server.route("/repo/ofl/testsans/TestSans-Italic.ttf", Response{404, ""});
    auto files = family(addresses, root, test_family());
    ASSERT_TRUE(files.has_value()) << files.error().to_string();
    EXPECT_EQ(cache::read_manifest(folder)->source, "css");
    // Font files and temporary files of the interrupted download went; the fetched upright file of
    // the failed repository road stays but is not listed; licence and lock files stay.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{".lock", "400-italic.ttf", "400-normal.ttf", "700-normal.ttf",
                                                          "LICENSE.txt", "OFL.txt", "TestSans[wght].ttf", "font.json"}));
}

TEST_F(FetchServer, OneDownloadPerFamilyAcrossThreads) {
    route_repository();
    std::vector<std::expected<std::vector<fs::path>, NetError>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = family(addresses, root, test_family()); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, *results.front());
    }
    EXPECT_EQ(server.count("/repo/ofl/testsans/METADATA.pb"), 1u);
}

TEST_F(FetchServer, RepositoryFoldersAreEncodedPerSegment) {
    server.route("/repo/ufl/a%20b/c%3F/METADATA.pb", Response{200, "filename: \"U.ttf\"\n"});
    server.route("/repo/ufl/a%20b/c%3F/U.ttf", Response{200, font("FixturePlain.ttf")});
    server.route("/repo/ufl/a%20b/c%3F/UFL.txt", Response{200, "ufl"});
    const Family odd{.name = "Odd", .variants = {{false, 400}}, .repository = catalog::Repository{License::Ufl, "a b/c?"}};
    auto files = family(addresses, root, odd);
    ASSERT_TRUE(files.has_value()) << files.error().to_string();
    EXPECT_EQ(cache::read_manifest(root / "Odd")->license, "UFL-1.0");
}

TEST_F(FetchServer, NoUsableFolder) {
    testing::write_text(dir / "file", "");
    auto locked = family(addresses, dir / "file", test_family());
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error().kind, NetError::Kind::Failed);
    EXPECT_EQ(locked.error().message, std::make_error_code(std::errc::not_a_directory).message());
    auto rootless = family(addresses, fs::path(), test_family());
    ASSERT_FALSE(rootless.has_value());
    EXPECT_EQ(rootless.error().kind, NetError::Kind::Failed);
    EXPECT_TRUE(server.requests().empty());
}

TEST(FetchText, MetadataFileNames) {
    const std::string text =
        "filename: \"A.ttf\"\n"
        "  filename:\"B.otf\"  \r\n"
        "filename: \"sub/C.ttf\"\n"
        "filename: \"D.woff2\"\n"
        "filename:\n"
        "filename : \"E.ttf\"\n"
        "filename: \"..\\\\F.ttf\"\n"
        "filename: \"\"\n"
        "filename: \"A.ttf\"\n"
        "name: \"G.ttf\"\n"
        "filename: \"H.TTF\"";
    EXPECT_EQ(metadata_files(text), (std::vector<std::string>{"A.ttf", "B.otf", "A.ttf", "H.TTF"}));
    EXPECT_EQ(metadata_files(std::string("filename: \"N\0.ttf\"\n", 19)), std::vector<std::string>{});
    EXPECT_TRUE(metadata_files("").empty());
}

TEST(FetchText, CssQueries) {
    const auto family_with = [](std::string name, std::vector<Variant> variants) {
        return Family{.name = std::move(name), .variants = std::move(variants)};
    };
    struct Case {
        Family family;
        std::string query;
    };
    const Case cases[] = {
        {family_with("Open Sans", {{false, 400}, {false, 700}, {true, 400}, {true, 700}}),
         "family=Open+Sans:ital,wght@0,400;0,700;1,400;1,700"},
        {family_with("Inter", {{false, 100}, {false, 400}, {false, 900}}), "family=Inter:wght@100;400;900"},
        {family_with("Abel", {{false, 400}}), "family=Abel"},
        {family_with("Abel", {}), "family=Abel"},
        {family_with("Thin Only", {{false, 300}}), "family=Thin+Only:wght@300"},
        {family_with("X", {{true, 400}}), "family=X:ital,wght@1,400"},
        {family_with("M&M's", {{false, 400}, {false, 400}}), "family=M%26M%27s:wght@400;400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(css_query(c.family), c.query);
    }
}

TEST(FetchText, CssFaces) {
    struct Case {
        const char* name;
        std::string css;
        std::vector<Face> faces;
    };
    const Case cases[] = {
        {"defaults", "@font-face { src: url(https://x/a.ttf); }", {{"400-normal.ttf", "https://x/a.ttf"}}},
        {"variable weight", "@font-face{font-weight: 100 900;font-style:italic;src:url('http://x/v.ttf') format('truetype');}",
         {{"100_900-italic.ttf", "http://x/v.ttf"}}},
        {"quotes on both sides", "@font-face { src: url(\"'https://x/q.ttf'\"); }", {{"400-normal.ttf", "https://x/q.ttf"}}},
        {"no semicolon after src", "@font-face { src: url(https://x/a.ttf) }", {}},
        {"no url", "@font-face { src: local(Arial); }", {}},
        {"no closing parenthesis", "@font-face { src: url(https://x/a.ttf; }", {}},
        {"data url", "@font-face { src: url(data:font/ttf;base64,AA); }", {}},
        {"relative url", "@font-face { src: url(/a.ttf); }", {}},
        {"upper-case scheme", "@font-face { src: url(HTTPS://x/a.ttf); }", {}},
        {"slash in the weight", "@font-face { font-weight: ../../x; src: url(https://x/a.ttf); }", {}},
        {"backslash in the style", "@font-face { font-style: a\\b; src: url(https://x/a.ttf); }", {}},
        {"text before the first block counts", "src: url(https://x/pre.ttf);\n@font-face { src: url(https://x/a.ttf); }",
         {{"400-normal.ttf", "https://x/pre.ttf"}, {"400-normal.ttf", "https://x/a.ttf"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(css_faces(c.css), c.faces);
    }
}

}  // namespace
}  // namespace vorlin_fonts::fetch
