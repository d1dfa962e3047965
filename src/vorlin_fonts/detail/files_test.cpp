// Whole-file reads: regular files only, so that a FIFO or a device in the cache never blocks a reader.
#include "vorlin_fonts/detail/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::detail {
namespace {

TEST(ReadFile, ReadsRegularFilesOnly) {
    testing::TempDir dir;
    testing::write_text(dir / "plain", "text");
    std::filesystem::create_directories(dir / "folder");
    // Stands by to write as soon as a reader opens the FIFO, so a reader that waits gets the text.
    testing::FifoWriter fifo(dir / "fifo", "text");
    ASSERT_TRUE(fifo.made());
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::size_t max_bytes;
        std::optional<std::string> text;
        std::errc error;
    };
    const Case cases[] = {
        {"regular file", dir / "plain", 64, "text", {}},
        {"larger than allowed", dir / "plain", 3, std::nullopt, std::errc::file_too_large},
        {"missing", dir / "missing", 64, std::nullopt, std::errc::no_such_file_or_directory},
        {"folder", dir / "folder", 64, std::nullopt, std::errc::is_a_directory},
        {"fifo", dir / "fifo", 64, std::nullopt, std::errc::invalid_argument},
        {"character device", "/dev/zero", 64, std::nullopt, std::errc::invalid_argument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_file(c.path, c.max_bytes);
        if (c.text) {
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(*read, *c.text);
        } else {
            ASSERT_FALSE(read.has_value()) << *read;
            EXPECT_EQ(read.error(), c.error);
        }
    }
}

}  // namespace
}  // namespace vorlin_fonts::detail
