// Crash-safe saves: file names and folders, kept permission bits, a stale temporary file of an
// earlier crash, tickets ordering saves, waiting for writes, and a child killed while saving.
#include "vorlin_shell/writing.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_foundation/test_folder.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_shell::storage {
namespace {

namespace fs = std::filesystem;
namespace test_seed = vorlin_foundation::test_seed;
using Bytes = std::vector<std::uint8_t>;

struct Folder : vorlin_foundation::test_folder::TestFolder {
    // A memory file system where there is one: a kill tests the rename, not the disk's flush.
    explicit Folder(bool in_memory = false) : TestFolder("orrel_writing_test", in_memory) {}
};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriteAtomically, PathsWithoutAFileName) {
    for (const char* path : {"/", "", "dir/..", "dir/.", "..", "///"}) {
        SCOPED_TRACE(path);
        const auto written = write_atomically(path, bytes_of("x"), SaveTicket::take());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "missing file name");
    }
    EXPECT_TRUE(finish_writes(std::chrono::nanoseconds(0))) << "nothing left in progress";
}

TEST(WriteAtomically, WritesReplacesAndLeavesNoTemporaryFile) {
    Folder f;
    const std::string path = f.file("Plans.orrel");
    ASSERT_EQ(write_atomically(path, bytes_of("first"), SaveTicket::take()), false);
    EXPECT_EQ(read(path), "first");
    ASSERT_EQ(write_atomically(path, bytes_of("second"), SaveTicket::take()), false);
    EXPECT_EQ(read(path), "second");
    EXPECT_EQ(entries(f.dir), 1u);

    const auto missing = write_atomically(f.file("no such folder/Plans.orrel"), bytes_of("x"), SaveTicket::take());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(WriteAtomically, BareFileNameGoesToTheCurrentFolder) {
    Folder f;
    const fs::path before = fs::current_path();
    fs::current_path(f.dir);
    const auto written = write_atomically("Bare.orrel", bytes_of("bare"), SaveTicket::take());
    fs::current_path(before);
    ASSERT_EQ(written, false);
    EXPECT_EQ(read(f.file("Bare.orrel")), "bare");
}

TEST(WriteAtomically, KeepsThePermissionBitsOfTheReplacedFile) {
    Folder f;
    const std::string path = f.file("Private.orrel");
    ASSERT_TRUE(write_atomically(path, bytes_of("one"), SaveTicket::take()));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(write_atomically(path, bytes_of("two"), SaveTicket::take()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read(path), "two");
}

TEST(WriteAtomically, RemovesAStaleTemporaryFileOfThisPidAndTicket) {
    Folder f;
    const std::string path = f.file("Plans.orrel");
    const SaveTicket ticket = SaveTicket::take();
    const std::string stale = f.file(".Plans.orrel." + std::to_string(::getpid()) + "." + std::to_string(ticket.value) + ".tmp");
    std::ofstream(stale) << "left by a crash";
    ASSERT_EQ(write_atomically(path, bytes_of("saved"), ticket), false);
    EXPECT_EQ(read(path), "saved");
    EXPECT_FALSE(fs::exists(stale));
}

TEST(WriteAtomically, TicketsOrderSaves) {
    Folder f;
    const std::string path = f.file("Plans.orrel");
    const SaveTicket earlier = SaveTicket::take();
    const SaveTicket later = SaveTicket::take();
    ASSERT_EQ(write_atomically(path, bytes_of("later"), later), false);
    EXPECT_EQ(write_atomically(path, bytes_of("earlier"), earlier), true) << "superseded";
    EXPECT_EQ(read(path), "later");
    EXPECT_EQ(entries(f.dir), 1u) << "the superseded temporary file is removed";

    // In start order both rename in turn.
    const SaveTicket a = SaveTicket::take();
    const SaveTicket b = SaveTicket::take();
    EXPECT_EQ(write_atomically(path, bytes_of("a"), a), false);
    EXPECT_EQ(write_atomically(path, bytes_of("b"), b), false);
    EXPECT_EQ(read(path), "b");

    // Two paths to one file through a linked folder share one record.
    fs::create_directories(f.dir / "real");
    fs::create_directory_symlink(f.dir / "real", f.dir / "link");
    const SaveTicket first = SaveTicket::take();
    const SaveTicket second = SaveTicket::take();
    ASSERT_EQ(write_atomically(f.file("real/D.orrel"), bytes_of("second"), second), false);
    EXPECT_EQ(write_atomically(f.file("link/D.orrel"), bytes_of("first"), first), true);
    EXPECT_EQ(read(f.file("real/D.orrel")), "second");
}

TEST(WriteAtomically, FinishWritesWithNothingInProgress) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(finish_writes(std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A document stand-in that carries its own checksum, as a saved file does.
Bytes sealed(std::uint8_t fill, std::size_t size) {
    Bytes bytes(size, fill);
    for (std::size_t i = 0; i < size; i += 97) bytes[i] = static_cast<std::uint8_t>(i);
    const std::uint64_t sum = vorlin_foundation::checksum::fnv1a(std::span(bytes).first(size - 8));
    vorlin_foundation::bytes::store(bytes.data() + size - 8, sum);
    return bytes;
}

TEST(WriteAtomically, ChildKilledWhileSavingLeavesTheOldOrTheNewFile) {
    Folder f(true);
    const std::string path = f.file("Crash.orrel");
    const Bytes old_doc = sealed(0x11, 256 << 10);
    const Bytes new_doc = sealed(0x22, 320 << 10);
    const std::string old_text(old_doc.begin(), old_doc.end());
    const std::string new_text(new_doc.begin(), new_doc.end());
    ASSERT_TRUE(write_atomically(path, old_doc, SaveTicket::take()));
    for (const auto seed : test_seed::seeds({11})) {
        test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        for (int kill = 0; kill < 200; ++kill) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (std::uint64_t i = 0;; ++i) (void)write_atomically(path, i % 2 ? old_doc : new_doc, SaveTicket::take());
            }
            ::usleep(static_cast<useconds_t>(rng() % 4000));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const std::string now = read(path);
            ASSERT_TRUE(now == old_text || now == new_text) << "kill " << kill << ": a mix of " << now.size() << " bytes";
            ASSERT_EQ(write_atomically(path, kill % 2 ? old_doc : new_doc, SaveTicket::take()), false)
                << "the next save succeeds";
        }
    }
}

}  // namespace
}  // namespace vorlin_shell::storage
