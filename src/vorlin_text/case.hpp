// Case transformation of shown characters (the stored text never changes).
#pragma once

#include <optional>

#include "vorlin_text/runs.hpp"

// `case` is a keyword: the module is spelled `case_`, like the style field.
namespace vorlin_text::case_ {

using runs::TextCase;

// The character to show for `ch`, a Unicode scalar value. Upper and Lower use the full mapping only
// when it is a single character; Title raises the first letter after a non-alphanumeric,
// non-apostrophe `previous` (or at the start) and leaves every other character alone.
char32_t transform_char(char32_t ch, std::optional<char32_t> previous, TextCase text_case);

}  // namespace vorlin_text::case_
