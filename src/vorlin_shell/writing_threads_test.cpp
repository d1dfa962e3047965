// Saves of one file from several threads at once: every save finishes, saved or superseded, and
// the file ends with the bytes of the save that started last; no temporary file is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "vorlin_shell/writing.hpp"

namespace vorlin_shell::storage {
namespace {

namespace fs = std::filesystem;

TEST(WritingThreads, FourThreadsSavingOneFile) {
    const fs::path dir = fs::temp_directory_path() / ("orrel_writing_threads_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "Shared.orrel").string();

    constexpr int threads = 4;
    constexpr int saves = 25;
    std::atomic<std::uint64_t> latest{0};
    std::atomic<int> superseded{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < saves; ++i) {
                const SaveTicket ticket = SaveTicket::take();
                std::uint64_t seen = latest.load();
                while (seen < ticket.value && !latest.compare_exchange_weak(seen, ticket.value)) {
                }
                const std::string text = "ticket " + std::to_string(ticket.value) + std::string(4096, 'x');
                const auto written = write_atomically(
                    path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), ticket);
                if (!written) {
                    ++failed;
                } else if (*written) {
                    ++superseded;
                }
            }
        });
    }
    for (auto& w : workers) w.join();

    EXPECT_EQ(failed.load(), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string content(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(content, "ticket " + std::to_string(latest.load()) + std::string(4096, 'x'));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u) << "every temporary file was renamed or removed";
    EXPECT_TRUE(finish_writes(std::chrono::nanoseconds(0)));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlin_shell::storage
