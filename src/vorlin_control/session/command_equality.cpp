// Comparing two Commands: one switch over the operation, each struct compared member by member.
#include "vorlin_control/session/command.hpp"

namespace vorlin_control::session {

bool operator==(const Command& a, const Command& b) {
    if (a.op_ != b.op_) return false;
    switch (a.op_) {
#define OP(position, name, Variant, decoder) \
    case Op::Variant:                        \
        return a.storage_.v_##Variant == b.storage_.v_##Variant;
#include "vorlin_control/session/op_names.def"
#undef OP
    }
    return false;
}

}  // namespace vorlin_control::session
