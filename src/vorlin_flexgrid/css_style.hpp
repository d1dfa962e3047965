// Reads CSS declarations (property and value as written in a style attribute) into a layout Style.
#pragma once

#include <string_view>

#include "vorlin_flexgrid/style.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_flexgrid::css_style {

// Applies one declaration. Lengths in px (or a unitless 0), percentages, auto, none (max sizes),
// fr, minmax(), repeat(N | auto-fill | auto-fit, ...), grid lines, span N and `a / b` are read, with
// the keywords of the flexbox and grid properties. UnsupportedBehavior: a property or value outside
// that set; the style is then unchanged.
vorlin_foundation::Result<void> apply_declaration(Style& style, std::string_view property, std::string_view value);

}  // namespace vorlin_flexgrid::css_style
