// Whole-file reads and writes with the operating system's error codes.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlin_fonts::detail {

// The whole file; a file larger than `max_bytes` fails with EFBIG, a folder with EISDIR, and anything
// else that is not a regular file (a FIFO, a device, a socket) with EINVAL, without waiting on it.
std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// Creates or truncates the file and writes `data` whole.
std::error_code write_file(const std::filesystem::path& path, std::string_view data);

}  // namespace vorlin_fonts::detail
