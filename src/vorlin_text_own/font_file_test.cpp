// Font files: which files a folder walk loads, in which order, and which paths may be mapped.
#include "vorlin_text_own/font_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "vorlin_text_own/detail/test_fonts.hpp"

namespace vorlin_text_own::font_file {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(FontFile, ExtensionsAreAllLowerOrAllUpper) {
    struct Case {
        std::string_view name;
        bool font;
    };
    constexpr Case cases[] = {
        {"a.ttf", true},  {"a.TTF", true},  {"a.ttc", true},   {"a.OTC", true},  {"b.otf", true},
        {"a.Ttf", false}, {"a.tTF", false}, {"a.woff", false}, {"ttf", false},   {"a.ttf.bak", false},
        {".otf", true},   {"a.pfb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(has_font_extension(c.name), c.font);
    }
}

TEST(FontFile, WalkIsSortedRecursiveAndSurvivesSymlinkLoops) {
    test_fonts::TempFolder root;
    const auto& base = root.path();
    touch(base / "zeta.ttf");
    touch(base / "Alpha.otf");
    touch(base / "sub" / "inner.TTC");
    touch(base / "sub" / "deeper" / "x.otc");
    touch(base / "notes.txt");
    touch(base / "Mixed.Ttf");
    fs::create_directory_symlink(base, base / "sub" / "loop");      // back to the top
    fs::create_directory_symlink(base / "sub", base / "sub" / "me");  // to itself
    ASSERT_EQ(::mkfifo((base / "pipe.ttf").c_str(), 0600), 0);

    const auto files = font_files_in(base.string());
    const std::vector<std::string> expected = {
        (base / "Alpha.otf").string(),
        (base / "sub" / "deeper" / "x.otc").string(),
        (base / "sub" / "inner.TTC").string(),
        (base / "zeta.ttf").string(),
    };
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(font_files_in((base / "missing").string()).empty());
}

TEST(FontFile, MapsOnlyRegularFiles) {
    test_fonts::TempFolder root;
    const auto fifo = root.path() / "font.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to the pipe: opening it for reading must not wait for a writer.
    auto piped = map_file(fifo.string());
    ASSERT_FALSE(piped);
    EXPECT_EQ(piped.error(), "Not a regular file");

    auto missing = map_file((root.path() / "nothing.ttf").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");

    auto folder = map_file(root.path().string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Not a regular file");

    EXPECT_FALSE(map_file("/dev/zero"));

    const auto empty = root.path() / "empty.ttf";
    std::ofstream(empty).flush();
    auto none = map_file(empty.string());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size, 0u);

    auto mapped = map_file(test_fonts::fixture("FixtureSans-Regular.ttf"));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->size, fs::file_size(test_fonts::fixture("FixtureSans-Regular.ttf")));
    EXPECT_EQ(mapped->span()[0], 0);  // sfnt version 0x00010000
}

TEST(FontFile, PathsCompareByComponent) {
    EXPECT_TRUE(same_path("/a//b/c", "/a/b/c"));
    EXPECT_TRUE(same_path("/a/b/", "/a/b"));
    EXPECT_FALSE(same_path("/a/b", "a/b"));
    EXPECT_FALSE(same_path("/a/b", "/a/bc"));
}

}  // namespace
}  // namespace vorlin_text_own::font_file
