// Writing export files.
#include "vorlin_shell/export_jobs.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/core.h>

namespace vorlin_shell::export_jobs {

namespace {

std::string system_failure(std::string_view path, int error) {
    return fmt::format("{}: {}", path, std::generic_category().message(error));
}

}  // namespace

std::expected<void, std::string> write_export_file(std::string_view path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path file{std::string(path)};
    const std::filesystem::path parent = file.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return std::unexpected(fmt::format("{}: {}", parent.string(), ec.message()));
    }
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(system_failure(path, errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return std::unexpected(system_failure(path, error));
        }
        written += static_cast<std::size_t>(n);
    }
    // A failed close can be the first report of a failed write (full disk on a network folder).
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(system_failure(path, errno));
    return {};
}

}  // namespace vorlin_shell::export_jobs
