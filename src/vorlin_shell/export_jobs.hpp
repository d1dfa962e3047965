// Writing export files: the one writer that puts an export's bytes on disk, with the folders above
// them. Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vorlin_shell::export_jobs {

// Creates the missing parent folders (0777 less the umask), then creates or truncates the file and
// writes the bytes. On failure "{path}: {system error}", naming the folder or the file that failed.
std::expected<void, std::string> write_export_file(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace vorlin_shell::export_jobs
