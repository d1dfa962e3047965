#include "vorlin_fonts/refresh.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "vorlin_fonts/metadata.hpp"
#include "vorlin_fonts/testing/http_server.hpp"
#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::refresh {
namespace {

using catalog::Catalog;
using catalog::Category;
using catalog::Family;
using catalog::License;
using catalog::Repository;
using catalog::Variant;
using metadata::Folders;
using testing::HttpServer;
using testing::Response;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr std::uint32_t no_popularity = 4294967295u;

Catalog read(std::string_view text, const Folders& folders = {}) {
    auto catalog = metadata::catalog(text, folders, "2025-03-07");
    EXPECT_TRUE(catalog.has_value()) << catalog.error();
    return catalog ? *catalog : Catalog();
}

TEST(RefreshMetadata, GuardsAndErrors) {
    const std::string body = R"({"familyMetadataList":[{"family":"Lora"}]})";
    for (const std::string& text : {body, ")]}'\n" + body, " )]}')]}'\n\t" + body}) {
        SCOPED_TRACE(text);
        const Catalog catalog = read(text);
        ASSERT_EQ(catalog.families().size(), 1u);
        EXPECT_EQ(catalog.families()[0].name, "Lora");
        EXPECT_EQ(catalog.generated(), "2025-03-07");
    }
    struct Case {
        std::string text;
        std::string message;
    };
    const Case failures[] = {
        {"{\"familyMetadataList\":[{\"family\":\"Lora\"}]", "the font metadata is not JSON: "},
        {")]}'", "the font metadata is not JSON: "},
        {"{}", "the font metadata has no familyMetadataList"},
        {R"({"familyMetadataList":{"family":"Lora"}})", "the font metadata has no familyMetadataList"},
        {R"({"familyMetadataList":[]})", "the font metadata lists no families"},
        {R"({"familyMetadataList":[1, "Lora", {"family":7}, {"name":"Lora"}]})", "the font metadata lists no families"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.text);
        const auto result = metadata::catalog(c.text, {}, "2025-03-07");
        ASSERT_FALSE(result.has_value());
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(result.error().starts_with(c.message)) << result.error();
            EXPECT_GT(result.error().size(), c.message.size());
        } else {
            EXPECT_EQ(result.error(), c.message);
        }
    }
}

TEST(RefreshMetadata, FamilyFields) {
    const Catalog catalog = read(R"()]}'
{"familyMetadataList":[
  {"family":"Full","category":"Serif","fonts":{"400":{},"400i":{},"700i":{},"italic":{},"+300":{},"400 ":{},"70000":{}},
   "axes":[{"tag":"wght","min":100,"max":900},{"tag":"opsz","min":8,"max":144,"defaultValue":14.5},
           {"tag":"wdth","min":75},{"min":1,"max":2},{"tag":"GRAD","min":-200,"max":150,"defaultValue":"x"}],
   "subsets":["latin","menu","cyrillic",7],"popularity":12,"lastModified":"2024-01-02"},
  {"family":"Negative","popularity":-3,"category":"Script"},
  {"family":"Fraction","popularity":12.0},
  {"family":"Exponent","popularity":1e2},
  {"family":"Huge","popularity":4294967298},
  {"family":"Written","popularity":"5"},
  {"family":"Plain"}
]})");
    const Family* full = catalog.get("Full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->category, Category::Serif);
    EXPECT_EQ(full->variants, (std::vector<Variant>{{false, 300}, {false, 400}, {true, 400}, {true, 700}}));
    ASSERT_EQ(full->axes.size(), 3u);
    EXPECT_EQ(full->axes[0], (catalog::Axis{"GRAD", -200.0f, 150.0f, 0.0f}));
    EXPECT_EQ(full->axes[1], (catalog::Axis{"opsz", 8.0f, 144.0f, 14.5f}));
    EXPECT_EQ(full->axes[2], (catalog::Axis{"wght", 100.0f, 900.0f, 0.0f}));
    EXPECT_EQ(full->subsets, (std::vector<std::string>{"latin", "cyrillic"}));
    EXPECT_EQ(full->popularity, 12u);
    EXPECT_EQ(full->modified, "2024-01-02");
    EXPECT_FALSE(full->repository.has_value());

    const Family* negative = catalog.get("Negative");
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->category, Category::SansSerif);
    EXPECT_EQ(negative->popularity, no_popularity);
    for (const char* name : {"Fraction", "Exponent", "Written", "Plain"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(catalog.get(name), nullptr);
        EXPECT_EQ(catalog.get(name)->popularity, no_popularity);
    }
    EXPECT_EQ(catalog.get("Huge")->popularity, 2u);  // its low 32 bits
    const Family* plain = catalog.get("Plain");
    EXPECT_TRUE(plain->variants.empty());
    EXPECT_TRUE(plain->axes.empty());
    EXPECT_TRUE(plain->subsets.empty());
    EXPECT_EQ(plain->modified, "");
}

TEST(RefreshMetadata, SameKeysKeepTheFirstInLowerCasedOrder) {
    const Catalog catalog = read(R"({"familyMetadataList":[
        {"family":"foo-bar","popularity":1},{"family":"Foo Bar","popularity":2},
        {"family":"Same","popularity":3},{"family":"same","popularity":4}]})");
    ASSERT_EQ(catalog.families().size(), 2u);
    EXPECT_EQ(catalog.families()[0].name, "Foo Bar");
    EXPECT_EQ(catalog.families()[1].name, "Same");
    EXPECT_EQ(catalog.families()[1].popularity, 3u);
}

TEST(RefreshMetadata, LicenceTreesAndFolders) {
    const auto trees = metadata::license_trees(R"({"tree":[
        {"path":"apache","url":"http://x/apache"},{"path":"README","url":"http://x/readme"},
        {"path":"ofl","url":"http://x/ofl"},{"path":"ufl"},{"path":"ufl","url":"http://x/ufl"}]})");
    ASSERT_TRUE(trees.has_value()) << trees.error();
    EXPECT_EQ(*trees, (std::vector<std::pair<License, std::string>>{
                          {License::Apache, "http://x/apache"}, {License::Ofl, "http://x/ofl"}, {License::Ufl, "http://x/ufl"}}));
    for (const char* listing : {R"({"tree":[{"path":"OFL","url":"http://x/ofl"}]})", "{}", R"({"tree":{}})"}) {
        EXPECT_EQ(metadata::license_trees(listing).error(), "the repository tree lists no ofl, apache or ufl folder");
    }
    EXPECT_TRUE(metadata::license_trees("[").error().starts_with("the repository tree is not JSON: "));

    Folders folders;
    const auto ofl = folders.add_tree(License::Ofl, R"({"tree":[
        {"type":"tree","path":"lora"},{"type":"blob","path":"README.md"},{"type":"tree","path":"opensans"},{"type":"tree"}]})");
    ASSERT_TRUE(ofl.has_value());
    EXPECT_EQ(*ofl, 2u);
    EXPECT_EQ(*folders.add_tree(License::Apache, R"({"tree":[{"type":"tree","path":"OpenSans"}]})"), 1u);
    EXPECT_EQ(*folders.add_tree(License::Ufl, R"({"sha":"x"})"), 0u);
    EXPECT_EQ(folders.add_tree(License::Apache, "nope").error().rfind("the apache tree is not JSON: ", 0), 0u);

    const Catalog catalog = read(R"({"familyMetadataList":[{"family":"Lora"},{"family":"Open Sans"},{"family":"Inter"}]})", folders);
    EXPECT_EQ(catalog.get("Lora")->repository, (Repository{License::Ofl, "lora"}));
    EXPECT_EQ(catalog.get("Open Sans")->repository, (Repository{License::Apache, "OpenSans"}));  // the later tree
    EXPECT_FALSE(catalog.get("Inter")->repository.has_value());
}

TEST(RefreshDates, CivilDates) {
    using namespace std::chrono;
    const auto at = [](sys_days day, seconds extra = seconds(0)) { return system_clock::time_point(day) + extra; };
    EXPECT_EQ(date_of(at(sys_days(year(1970) / 1 / 1))), "1970-01-01");
    EXPECT_EQ(date_of(at(sys_days(year(1960) / 6 / 1))), "1970-01-01");
    EXPECT_EQ(date_of(at(sys_days(year(2024) / 2 / 29), hours(23) + minutes(59))), "2024-02-29");
    EXPECT_EQ(date_of(at(sys_days(year(2000) / 3 / 1))), "2000-03-01");
    EXPECT_EQ(date_of(at(sys_days(year(2100) / 12 / 31))), "2100-12-31");
    EXPECT_EQ(date_of(at(sys_days(year(2200) / 3 / 1))), "2200-03-01");
    const std::string now = today();
    EXPECT_EQ(now.size(), 10u);
    EXPECT_EQ(now, date_of(system_clock::now()));
}

Catalog sample_catalog(std::size_t count, std::string date) {
    std::vector<Family> families;
    for (std::size_t i = 0; i < count; ++i) {
        Family family;
        family.name = "Family " + std::to_string(i);
        family.popularity = static_cast<std::uint32_t>(i + 1);
        family.variants = {{false, 400}, {true, 700}};
        family.subsets = {"latin", "latin-ext"};
        families.push_back(std::move(family));
    }
    return Catalog(std::move(families), std::move(date));
}

std::optional<Catalog> decode_file(const fs::path& file) {
    const std::string bytes = testing::read_text(file);
    auto decoded = Catalog::decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!decoded) return std::nullopt;
    return *decoded;
}

TEST(RefreshWrite, WritesThroughThePartialFile) {
    TempDir dir;
    const Catalog catalog = sample_catalog(3, "2025-03-07");
    const fs::path nested = dir / "a" / "b" / "catalog.tsv.gz";
    ASSERT_TRUE(write(catalog, nested).has_value());
    EXPECT_EQ(decode_file(nested), catalog);
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "catalog.tsv.partial"));

    // A plain file name in the current folder: no folder is made.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const auto written = write(catalog, "catalog.tsv.gz");
    fs::current_path(before);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(decode_file(dir / "catalog.tsv.gz"), catalog);

    // Failures name the path concerned.
    testing::write_text(dir / "file", "x");
    const auto parent = write(catalog, dir / "file" / "catalog.tsv.gz");
    ASSERT_FALSE(parent.has_value());
    EXPECT_TRUE(parent.error().starts_with((dir / "file").string() + ": ")) << parent.error();
    fs::create_directories(dir / "taken.gz" / "inside");
    const auto rename = write(catalog, dir / "taken.gz");
    ASSERT_FALSE(rename.has_value());
    EXPECT_TRUE(rename.error().starts_with((dir / "taken.gz").string() + ": ")) << rename.error();
    EXPECT_TRUE(fs::exists(dir / "taken.partial"));  // left by the failed rename
}

// A writer killed at any moment leaves the old or the new catalog, never a torn one.
TEST(RefreshWrite, KilledWriterLeavesAWholeCatalog) {
    TempDir dir;
    const fs::path file = dir / "catalog.tsv.gz";
    const Catalog old_catalog = sample_catalog(4000, "2025-01-01");
    const Catalog new_catalog = sample_catalog(4001, "2025-01-02");
    ASSERT_TRUE(write(old_catalog, file).has_value());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) (void)write(i % 2 == 0 ? new_catalog : old_catalog, file);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto found = decode_file(file);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(*found == old_catalog || *found == new_catalog);
    }
}

TEST(RefreshFetch, BuildsTheCatalogFromTheServices) {
    HttpServer server;
    server.route("/metadata", Response{200, R"()]}'
{"familyMetadataList":[{"family":"Lora","category":"Serif","fonts":{"400":{}},"popularity":2},
                       {"family":"Ubuntu","popularity":1},{"family":"Extra"}]})"});
    server.route("/tree", Response{200, fmt::format(R"({{"tree":[{{"path":"ofl","url":"{}"}},{{"path":"ufl","url":"{}"}}]}})",
                                                    server.url("/tree/ofl"), server.url("/tree/ufl"))});
    server.route("/tree/ofl", Response{200, R"({"tree":[{"type":"tree","path":"lora"}]})"});
    server.route("/tree/ufl", Response{200, R"({"tree":[{"type":"tree","path":"ubuntu"}]})"});
    const Endpoints endpoints{server.url("/metadata"), server.url("/tree")};
    const auto catalog = fetch_catalog(endpoints);
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    EXPECT_EQ(catalog->generated(), today());
    ASSERT_EQ(catalog->families().size(), 3u);
    EXPECT_EQ(catalog->get("Lora")->repository, (Repository{License::Ofl, "lora"}));
    EXPECT_EQ(catalog->get("Ubuntu")->repository, (Repository{License::Ufl, "ubuntu"}));
    EXPECT_EQ(catalog->get("Lora")->category, Category::Serif);

    // The stored file reads back as the same catalog.
    TempDir dir;
    ASSERT_TRUE(write(*catalog, dir / "catalog.tsv.gz").has_value());
    EXPECT_EQ(decode_file(dir / "catalog.tsv.gz"), *catalog);

    // Failures, each with its message.
    const auto missing_tree = fetch_catalog({server.url("/metadata"), server.url("/none")});
    EXPECT_EQ(missing_tree.error(), server.url("/none") + ": not found");
    server.route("/tree", Response{200, fmt::format(R"({{"tree":[{{"path":"ofl","url":"{}"}}]}})", server.url("/gone"))});
    EXPECT_EQ(fetch_catalog(endpoints).error(), server.url("/gone") + ": not found");
    server.route("/bad-tree", Response{200, R"({"tree":[{"path":"OFL","url":"x"}]})"});
    EXPECT_EQ(fetch_catalog({server.url("/metadata"), server.url("/bad-tree")}).error(),
              "the repository tree lists no ofl, apache or ufl folder");
    server.route("/broken", Response{500, "oops"});
    EXPECT_EQ(fetch_catalog({server.url("/broken"), server.url("/tree")}).error(),
              server.url("/broken") + ": " + server.url("/broken") + " answered HTTP 500");
    server.route("/ofl-text", Response{200, "<html>"});
    server.route("/tree", Response{200, fmt::format(R"({{"tree":[{{"path":"ofl","url":"{}"}}]}})", server.url("/ofl-text"))});
    EXPECT_TRUE(fetch_catalog(endpoints).error().starts_with("the ofl tree is not JSON: "));
    server.route("/metadata", Response{200, R"({"familyMetadataList":[]})"});
    server.route("/tree", Response{200, fmt::format(R"({{"tree":[{{"path":"ofl","url":"{}"}}]}})", server.url("/tree/ofl"))});
    EXPECT_EQ(fetch_catalog(endpoints).error(), "the font metadata lists no families");
}

}  // namespace
}  // namespace vorlin_fonts::refresh
