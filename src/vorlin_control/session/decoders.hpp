// The decoder of each operation: takes the buffered body of a request whose op name matched it
// and returns its Command or the first decoding error. The frame calls exactly one per request.
#pragma once

#include "vorlin_control/session/decode.hpp"

namespace vorlin_control::session {

#define OP(position, name, Variant, decoder) Decoded<Command> decoder(Body body);
#include "vorlin_control/session/op_names.def"
#undef OP

}  // namespace vorlin_control::session
