// Picking a weight from those a family offers, and the hidden names of the system's own families.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "vorlin_text/runs.hpp"

namespace vorlin_text::weight {

using runs::FontWeight;

// The index in `available` of the weight to use for `wanted`, by the font-weight matching rule of
// CSS Fonts; among equal weights the first wins. Nothing only for an empty list.
std::optional<std::size_t> match_weight(std::span<const FontWeight> available, FontWeight wanted);

// The internal name under which a system family that the font list does not show must be looked up
// ("SF Mono" in any ASCII letter case gives ".SF NS Mono"), or nothing.
std::optional<std::string_view> hidden_system_family(std::string_view family);

}  // namespace vorlin_text::weight
