// Raw deflate streams (no zlib or gzip wrapper) through zlib: one compressor at level 6 for every
// piece the history writes, and a bounded streaming inflate for every piece it reads.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace vorlin_history::deflate {

// An inflation reserves at most this much before it has seen output.
inline constexpr std::size_t max_initial_reserve = std::size_t{64} << 20;

// Raw deflate of `plain` at level 6, window 2^15, ended by a final block. The same input always
// gives the same bytes. Pure; any thread.
std::vector<std::uint8_t> compress(std::span<const std::uint8_t> plain);

// Inflates `compressed` expecting exactly `expected_len` bytes. Decoding stops after
// `expected_len` + 1 bytes of output and ends with the final block (bytes after it are not looked
// at). Fails with the reason "compression" (undecodable, or input ending before the final block)
// or "compressed length" (any other output length). Pure; any thread.
std::expected<std::vector<std::uint8_t>, std::string_view> inflate(std::span<const std::uint8_t> compressed,
                                                                   std::uint64_t expected_len);

}  // namespace vorlin_history::deflate
