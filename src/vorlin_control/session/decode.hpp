// Decoding control requests: a request given as a JSON value or as request text becomes a
// `Command`, or one decoding error. Decoding keeps no state, uses nothing of the document and runs
// on the caller's thread; any number of requests may be decoded at once.
#pragma once

#include <cstddef>
#include <string_view>

#include "vorlin_control/session/command.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/frame.hpp"
#include "vorlin_json/record/messages.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::session {

using vorlin_json::record::Body;
using vorlin_json::record::DecodeError;
using vorlin_json::record::Decoded;
using vorlin_json::record::Road;

// A request given as a JSON value (consumed): an object whose "op" names the operation, the other
// members being its fields, or an array of the op name followed by the fields in order. Frame
// errors carry no position.
Decoded<Command> decode_command(vorlin_json::value::Value request, const Road& road = vorlin_json::record::host_value);

// A request line as received (UTF-8; white space around it allowed). The op name is matched
// while the text is read, so an unknown op is reported before a malformed rest; errors of the
// frame and of the JSON syntax carry " at line L column C", errors of the operation's decoder
// none; what follows the request is looked at only after its decoder succeeded.
Decoded<Command> decode_command_text(std::string_view text, const Road& road = vorlin_json::record::host_text);

// The op's position in the operation table (exact bytes, length first), or "unknown variant
// `{name}`, expected one of ..." listing all 186 names in table order.
Decoded<std::size_t> match_op_name(std::string_view name);

// The fields of one operation from its buffered body, by the table's description of them.
Decoded<Command> decode_body(Op op, Body body);

}  // namespace vorlin_control::session
