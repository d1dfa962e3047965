#include "vorlin_fonts/cache.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::cache {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

TEST(CachePaths, FollowTheOverride) {
    ScopedEnv cache("VORLIN_CACHE_DIR", "/tmp/c");
    EXPECT_EQ(cache_dir(), path("/tmp/c"));
    EXPECT_EQ(fonts_dir(), path("/tmp/c/fonts"));
    EXPECT_EQ(catalog_path(), path("/tmp/c/fonts/catalog.tsv.gz"));
    EXPECT_EQ(legacy_cache_dir(), std::nullopt);
}

TEST(CachePaths, DefaultPlaceIsPerUserAndNeverTheTemporaryFolder) {
    ScopedEnv no_override("VORLIN_CACHE_DIR", std::nullopt);
    {
        ScopedEnv xdg("XDG_CACHE_HOME", "/x/cache");
        EXPECT_EQ(cache_dir(), path("/x/cache/orrel"));
        ScopedEnv empty_override("VORLIN_CACHE_DIR", "");  // empty counts as unset, never as "fonts" here
        EXPECT_EQ(cache_dir(), path("/x/cache/orrel"));
    }
    {
        ScopedEnv relative_xdg("XDG_CACHE_HOME", "relative");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(cache_dir(), path("/home/someone/.cache/orrel"));
    }
    {
        ScopedEnv no_xdg("XDG_CACHE_HOME", std::nullopt);
        ScopedEnv no_home("HOME", std::nullopt);
        // The password database stands in for HOME; no answer is better than a shared folder.
        const auto dir = cache_dir();
        if (dir) {
            EXPECT_TRUE(dir->is_absolute());
            EXPECT_EQ(dir->filename(), "orrel");
            EXPECT_FALSE(dir->string().starts_with(fs::temp_directory_path().string() + "/.cache"));
        }
    }
}

TEST(CachePaths, EarlierProductFolderOnlyWithoutOverride) {
    TempDir dir;
    ScopedEnv no_override("VORLIN_CACHE_DIR", std::nullopt);
    ScopedEnv xdg("XDG_CACHE_HOME", dir.path().string());
    EXPECT_EQ(legacy_cache_dir(), std::nullopt);  // not there yet
    fs::create_directories(dir / "Wendalmere");
    EXPECT_EQ(legacy_cache_dir(), dir / "Wendalmere");
    ScopedEnv cache("VORLIN_CACHE_DIR", (dir / "c").string());
    EXPECT_EQ(legacy_cache_dir(), std::nullopt);
}

TEST(CacheNames, FamilyFoldersStayInsideTheRoot) {
    struct Case {
        std::string family;
        std::string folder;
    };
    const Case cases[] = {
        {"Noto Sans JP", "Noto Sans JP"},
        {"Roboto Mono", "Roboto Mono"},
        {"Weird/Name:1\\x", "Weird_Name_1_x"},
        {"A/B:C", "A_B_C"},
        {"..", "_.."},
        {".", "_."},
        {"", "_"},
        {"/", "_"},
        {"../..", ".._.."},
        {std::string("a\0b", 3), "a_b"},
        {"\xC3\x9C" "ber", "\xC3\x9C" "ber"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(folder_name(c.family), c.folder);
        const path dir = family_dir("/r", c.family);
        EXPECT_EQ(dir, path("/r") / c.folder);
        EXPECT_EQ(dir.parent_path(), path("/r"));
    }
}

TEST(CacheNames, FontFileTest) {
    struct Case {
        const char* path;
        bool font;
    };
    constexpr Case cases[] = {
        {"a/B.TTF", true},  {"x.otf", true},  {"x.OtF", true},     {"a.b.ttf", true},
        {"x.woff2", false}, {".ttf", false},  {"ttf", false},      {"x.tt", false},
        {"x.ttf.partial-12", false}, {"..", false}, {"dir/", false}, {"x.ttf\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_font_file(c.path), c.font);
    }
}

TEST(CacheNames, SafeEntryNames) {
    for (const std::string name : {"A.ttf", "400-normal.ttf", "..a.ttf", "a b.otf"}) {
        EXPECT_TRUE(is_safe_entry_name(name)) << name;
    }
    const std::vector<std::string> unsafe{"", ".", "..", "a/b.ttf", "/etc/x.ttf", "..\\x.ttf", std::string("a\0.ttf", 6)};
    for (const auto& name : unsafe) {
        EXPECT_FALSE(is_safe_entry_name(name)) << name;
    }
}

TEST(CacheFiles, FontFilesSortedByBytes) {
    TempDir dir;
    for (const char* name : {"b.ttf", "a.otf", "font.json", ".lock", "c.TTF", "C.ttf", "x.partial-7"}) {
        write_text(dir / name, "");
    }
    fs::create_directories(dir / "sub.ttf");  // listed: the test looks at names only
    EXPECT_EQ(font_files(dir.path()),
              (std::vector<path>{dir / "C.ttf", dir / "a.otf", dir / "b.ttf", dir / "c.TTF", dir / "sub.ttf"}));
    EXPECT_TRUE(font_files(dir / "missing").empty());
}

TEST(CacheManifest, WritesTheFixedLayoutAndReadsItBack) {
    TempDir dir;
    write_text(dir / "A.ttf", testing::font_bytes());
    write_text(dir / "B.ttf", testing::font_bytes());
    const Manifest plain{.family = "Fam", .source = "css", .license = std::nullopt, .license_file = std::nullopt,
                         .files = {"A.ttf", "B.ttf"}};
    ASSERT_TRUE(write_manifest(dir.path(), plain).has_value());
    EXPECT_EQ(testing::read_text(dir / "font.json"),
              "{\n"
              "  \"family\": \"Fam\",\n"
              "  \"source\": \"css\",\n"
              "  \"license\": null,\n"
              "  \"licenseFile\": null,\n"
              "  \"files\": [\n"
              "    \"A.ttf\",\n"
              "    \"B.ttf\"\n"
              "  ]\n"
              "}");
    EXPECT_FALSE(fs::exists(dir / "font.json.partial"));
    EXPECT_EQ(read_manifest(dir.path()), plain);

    const Manifest licensed{.family = "Fam \"Q\"", .source = "repository", .license = "OFL-1.1",
                            .license_file = "OFL.txt", .files = {"B.ttf"}};
    ASSERT_TRUE(write_manifest(dir.path(), licensed).has_value());
    EXPECT_EQ(read_manifest(dir.path()), licensed);

    EXPECT_EQ(manifest_json(Manifest{.family = "E", .files = {}}),
              "{\n  \"family\": \"E\",\n  \"source\": \"repository\",\n  \"license\": null,\n"
              "  \"licenseFile\": null,\n  \"files\": []\n}");

    const auto failed = write_manifest(dir / "missing", plain);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), std::errc::no_such_file_or_directory);
}

TEST(CacheManifest, ReadingIsLenientOnlyWhereSafe) {
    TempDir dir;
    const std::string font = testing::font_bytes();
    write_text(dir / "A.ttf", font);
    fs::create_directories(dir / "Sub.ttf");
    write_text(dir.path().parent_path() / "outside.ttf", font);  // reachable through ".."
    // Damaged downloads: an error page stored under the font's name, and a font cut short.
    write_text(dir / "Page.ttf", "<html>Service Unavailable</html>");
    write_text(dir / "Cut.ttf", font.substr(0, 200));
    struct Case {
        const char* name;
        std::string json;
        std::optional<Manifest> manifest;
    };
    const Case cases[] = {
        {"no source", R"({"family":"F","files":["A.ttf",3,"A.ttf"],"extra":1})",
         Manifest{.family = "F", .source = "repository", .files = {"A.ttf", "A.ttf"}}},
        {"wrong kinds read as absent", R"({"family":"F","source":1,"license":2,"licenseFile":[],"files":["A.ttf"]})",
         Manifest{.family = "F", .source = "repository", .files = {"A.ttf"}}},
        {"empty files", R"({"family":"F","files":[]})", std::nullopt},
        {"only numbers", R"({"family":"F","files":[1,2]})", std::nullopt},
        {"files not an array", R"({"family":"F","files":"A.ttf"})", std::nullopt},
        {"family not a string", R"({"family":1,"files":["A.ttf"]})", std::nullopt},
        {"deleted file", R"({"family":"F","files":["A.ttf","Gone.ttf"]})", std::nullopt},
        {"a folder listed", R"({"family":"F","files":["Sub.ttf"]})", std::nullopt},
        {"parent folder", R"({"family":"F","files":["../outside.ttf"]})", std::nullopt},
        {"absolute name", R"({"family":"F","files":["/etc/hostname"]})", std::nullopt},
        {"dot dot", R"({"family":"F","files":["A.ttf",".."]})", std::nullopt},
        {"a file that is not a font", R"({"family":"F","files":["A.ttf","Page.ttf"]})", std::nullopt},
        {"a font cut short", R"({"family":"F","files":["Cut.ttf","A.ttf"]})", std::nullopt},
        {"not json", "{\"family\":", std::nullopt},
        {"not an object", "[]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / "font.json", c.json);
        EXPECT_EQ(read_manifest(dir.path()), c.manifest);
    }
    fs::remove(dir.path().parent_path() / "outside.ttf");
    fs::remove(dir / "font.json");
    EXPECT_EQ(read_manifest(dir.path()), std::nullopt);
}

// A FIFO in the place of the manifest is no manifest, and looking at it does not wait for a writer
// (one that writes a valid manifest as soon as a reader opens it stands by).
TEST(CacheManifest, AFifoIsNoManifest) {
    TempDir dir;
    write_text(dir / "A.ttf", testing::font_bytes());
    testing::FifoWriter fifo(dir / "font.json", R"({"family":"F","files":["A.ttf"]})");
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(read_manifest(dir.path()), std::nullopt);
}

TEST(CacheLock, SecondOpenIsBusyInTheSameProcess) {
    TempDir dir;
    const path family = dir / "fonts" / "Fam";
    auto held = lock(family);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(fs::exists(family / ".lock"));
    auto busy = try_lock(family);
    ASSERT_TRUE(busy.has_value());
    EXPECT_FALSE(busy->has_value());
    *held = LockFile();  // closing releases
    auto free = try_lock(family);
    ASSERT_TRUE(free.has_value());
    EXPECT_TRUE(free->has_value());
    EXPECT_TRUE(fs::exists(family / ".lock"));  // the lock file stays

    write_text(dir / "file", "");
    auto failed = lock(dir / "file" / "Fam");  // a file stands where the folder would go
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), std::errc::not_a_directory);
}

TEST(CacheLock, AnotherProcessHoldingTheLockMakesItBusyUntilItEnds) {
    TempDir dir;
    const path family = dir / "Fam";
    fs::create_directories(family);
    const std::string lock_path = (family / ".lock").string();
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(release[1]);
        const int fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        (void)::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    auto busy = try_lock(family);
    ASSERT_TRUE(busy.has_value());
    EXPECT_FALSE(busy->has_value());

    ::close(release[1]);  // the child reads end-of-file and exits
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto taken = try_lock(family);
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->has_value());
    for (int fd : {ready[0], ready[1], release[0]}) ::close(fd);
}

TEST(CacheAdoption, CopiesCompleteFamiliesOnce) {
    TempDir dir;
    const path old_fonts = dir / "old" / "fonts";
    const path new_fonts = dir / "new" / "fonts";
    fs::create_directories(old_fonts / "Inter" / "sub");
    write_text(old_fonts / "Inter" / "Inter.ttf", "font");
    write_text(old_fonts / "Inter" / "font.json", "{}");
    write_text(old_fonts / "Inter" / ".lock", "");
    write_text(old_fonts / "Inter" / "sub" / "x.ttf", "");
    fs::create_directories(old_fonts / "NoManifest");
    write_text(old_fonts / "NoManifest" / "a.ttf", "");
    fs::create_directories(old_fonts / "Taken");
    write_text(old_fonts / "Taken" / "font.json", "{}");
    write_text(old_fonts / "Taken" / "t.ttf", "old");
    fs::create_directories(new_fonts / "Taken");
    write_text(new_fonts / "Taken" / "t.ttf", "new");

    adopt_families(old_fonts, new_fonts);

    std::vector<std::string> adopted;
    for (const auto& entry : fs::directory_iterator(new_fonts / "Inter")) adopted.push_back(entry.path().filename());
    std::sort(adopted.begin(), adopted.end());
    EXPECT_EQ(adopted, (std::vector<std::string>{"Inter.ttf", "font.json"}));
    EXPECT_EQ(testing::read_text(new_fonts / "Inter" / "Inter.ttf"), "font");
    EXPECT_FALSE(fs::exists(new_fonts / "NoManifest"));
    EXPECT_EQ(testing::read_text(new_fonts / "Taken" / "t.ttf"), "new");
    // Nothing temporary is left, and the old folder is only read.
    for (const auto& entry : fs::directory_iterator(new_fonts)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".adopt-")) << entry.path();
    }
    EXPECT_TRUE(fs::exists(old_fonts / "Inter" / ".lock"));

    adopt_families(dir / "nowhere", dir / "never");
    EXPECT_FALSE(fs::exists(dir / "never"));
}

}  // namespace
}  // namespace vorlin_fonts::cache
