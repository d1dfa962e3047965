// Test support of the fonts package: a private temporary folder, scoped environment values and a
// FIFO with a writer.
// Header-only, so that only test binaries carry it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlin_fonts::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlin-fonts-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or unsets) an environment variable and restores the old value at the end of the scope.
// Only for tests that change it while no other thread reads the environment.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A FIFO at `path` whose writer thread, once a reader opens it, writes `text` and closes it: a reader
// that blocks on a FIFO gets the text instead of blocking forever. The end of the scope releases a
// writer still waiting for a reader and removes the FIFO.
class FifoWriter {
public:
    FifoWriter(std::filesystem::path path, std::string text) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) return;
        writer_ = std::thread([this, text = std::move(text)] {
            // A reader that closes before the text is written makes the write fail, not the process.
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
            ::close(fd);
        });
    }
    ~FifoWriter() {
        if (writer_.joinable()) {
            const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer_.join();
            if (reader >= 0) ::close(reader);
        }
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    bool made() const { return writer_.joinable(); }

private:
    std::filesystem::path path_;
    std::thread writer_;
};

// A font file of the text engine's tests (src/vorlin_text_own/testdata).
inline std::filesystem::path font_fixture(std::string_view name) {
    const char* source = std::getenv("ORREL_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "src/vorlin_text_own/testdata" / name;
}

inline std::string read_text(const std::filesystem::path& file);

// The bytes of a small font that the text engine loads.
inline std::string font_bytes() { return read_text(font_fixture("FixtureSans-Regular.ttf")); }

inline void write_text(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vorlin_fonts::testing
