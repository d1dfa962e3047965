// The reader of design-token files: one pass, order-keeping objects whose repeated keys keep their
// first position, at most 128 levels of nesting, and errors of one line that end with a byte position.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "vorlin_variables/token_json.hpp"

namespace vorlin_variables::json {

using tokens::Json;

// Values may lie this many levels below the root.
inline constexpr unsigned max_depth = 128;

// The input and a byte position in it; readers leave it past what they read, or at the failure.
struct Reader {
    std::string_view text;
    std::size_t at = 0;
};

// Errors read "{message} at byte {position}".
template <class T>
using Read = std::expected<T, std::string>;

// One whole document: a value with only white space around it.
Read<Json> parse(std::string_view text);

// One value at the reader's position; `depth` is its level below the root.
Read<Json> parse_value(Reader& reader, unsigned depth);

// One string literal, from its opening quote.
Read<std::string> parse_string(Reader& reader);

}  // namespace vorlin_variables::json
