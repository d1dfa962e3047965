// Process-wide counters that several layers draw from.
#pragma once

#include <cstdint>

namespace vorlin_foundation::counters {

// The scene generation counter: every commit of any scene draws its stamps here, so a stamp
// value is unique in the process and equal stamps mean the same commit. Never returns 0.
std::uint64_t next_generation();

// Identities of image pixel records and glyph outlines: unique in the process, never 0.
std::uint64_t next_identity();

}  // namespace vorlin_foundation::counters
