// The request text of an operation: the operation's JSON (vorlin_control/session/encode.hpp)
// written straight into a caller's buffer as compact text, without building a value.
#pragma once

#include <expected>
#include <string>

#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::session {
class Command;
}

namespace vorlin_control::transport {

// Appends the operation's text to `out`: no whitespace, no line feed. Fails only with "path
// contains invalid UTF-8 characters"; `out` then holds part of the text and must be discarded.
std::expected<void, std::string> encode_command_text(const session::Command& command, std::string& out);

// Appends a value of `kind` (an input value, a list of them, ...) as compact text.
std::expected<void, std::string> encode_kind_text(const vorlin_json::record::Kind& kind, const void* in,
                                                  std::string& out);

}  // namespace vorlin_control::transport
