// The quoted form of store names and strings in messages.
#pragma once

#include <string>
#include <string_view>

namespace vorlin_variables::detail {

// The text between double quotes, with \\ \" \t \n \r \0 escapes, other unprintable characters as
// \u{x}, and malformed bytes shown as U+FFFD.
std::string quoted(std::string_view text);

}  // namespace vorlin_variables::detail
