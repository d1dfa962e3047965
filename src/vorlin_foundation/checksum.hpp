// The 64-bit FNV-1a checksum that closes every stored layer that stands alone.
#pragma once

#include <cstdint>
#include <span>

namespace vorlin_foundation::checksum {

inline constexpr std::uint64_t fnv_offset_basis = 14695981039346656037ull;
inline constexpr std::uint64_t fnv_prime = 1099511628211ull;

// FNV-1a over `bytes`, one byte at a time, continuing from `state` (the offset basis for a fresh
// hash). Pure; any thread.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t state = fnv_offset_basis);

// Carries two running FNV-1a states over the same bytes in one pass. The two multiply chains do
// not depend on each other, so the pair costs about what one chain costs: a layer nested in
// another is checked without a second pass over its bytes.
void fnv1a_pair(std::span<const std::uint8_t> bytes, std::uint64_t& first, std::uint64_t& second);

}  // namespace vorlin_foundation::checksum
