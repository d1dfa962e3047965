// One-member gzip streams in memory (zlib), for the stored form of the font catalog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vorlin_fonts::detail {

// Best compression, no file name, modification time 0, extra flags 2, operating system 255.
std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> bytes);

// The bytes of the first gzip member; bytes after it are ignored. Fails on a bad header, a corrupt
// stream, a checksum or length mismatch, a cut-off stream, or more than `max_bytes` inflated.
std::expected<std::vector<std::uint8_t>, std::string> gunzip(std::span<const std::uint8_t> bytes,
                                                             std::size_t max_bytes);

}  // namespace vorlin_fonts::detail
