// Test support: a scratch folder of this process, emptied when made and removed when dropped, and
// writing a whole file from bytes or text. Tests only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

namespace vorlin_foundation::test_folder {

class TestFolder {
public:
    // "<temp>/<prefix>_<pid>"; with `in_memory`, under /dev/shm where there is one.
    explicit TestFolder(std::string_view prefix, bool in_memory = false)
        : dir((in_memory && std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                        : std::filesystem::temp_directory_path()) /
               (std::string(prefix) + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string file(std::string_view name) const { return (dir / name).string(); }

    const std::filesystem::path dir;
};

inline void write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::string& path, std::string_view text) {
    write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vorlin_foundation::test_folder
