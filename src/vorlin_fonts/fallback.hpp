// The fixed lists of installed families shown in place of a family that is not available.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "vorlin_fonts/catalog.hpp"

namespace vorlin_fonts::fallback {

// By the name's key first (metric-compatible families), then by category; empty for sans-serif,
// display and unknown categories.
std::span<const std::string_view> candidates(std::string_view family, std::optional<catalog::Category> category);

}  // namespace vorlin_fonts::fallback
