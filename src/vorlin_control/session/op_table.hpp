// The operation table: the 186 op names in table order and the description of each operation's
// fields, which the one decoding engine reads.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "vorlin_control/session/command.hpp"
#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::session {

// The op names, position by position.
std::span<const std::string_view> op_names();
std::string_view op_name(Op op);

// The fields of an operation, described as a record that names itself "struct variant Command::X".
const vorlin_json::record::TypeDesc& op_type(Op op);

}  // namespace vorlin_control::session
