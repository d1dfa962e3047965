// Text clean-up shared by the name parsers of paints.
#pragma once

#include <string>
#include <string_view>

namespace vorlin_paint::detail {

// `text` without leading and trailing Unicode white space (malformed UTF-8 is kept as it is).
std::string_view trim_white_space(std::string_view text);

// ASCII letters A to Z lower-cased; every other byte kept.
std::string lower_ascii(std::string_view text);

}  // namespace vorlin_paint::detail
