// Whole-file reads and writes.
#include "vorlin_fonts/detail/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlin_fonts::detail {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // Not blocking: opening a FIFO would otherwise wait for a writer, maybe forever. The flag does
    // nothing to the reads of a regular file, the only kind read.
    Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(last_error());
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::unexpected(last_error());
    if (S_ISDIR(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    std::string data;
    if (info.st_size > 0) data.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), max_bytes));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (got == 0) break;
        if (data.size() + static_cast<std::size_t>(got) > max_bytes) {
            return std::unexpected(std::make_error_code(std::errc::file_too_large));
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

std::error_code write_file(const std::filesystem::path& path, std::string_view data) {
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.fd < 0) return last_error();
    while (!data.empty()) {
        const ssize_t put = ::write(file.fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) return last_error();
    return {};
}

}  // namespace vorlin_fonts::detail
