// Text clean-up shared by the name parsers of paints (they trim with vorlin_foundation::utf8::trim).
#pragma once

#include <string>
#include <string_view>

namespace vorlin_paint::detail {

// ASCII letters A to Z lower-cased; every other byte kept.
std::string lower_ascii(std::string_view text);

}  // namespace vorlin_paint::detail
