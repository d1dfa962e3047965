// Copying a Command: one switch over the operation, each struct copied member by member.
#include "vorlin_control/session/command.hpp"

#include <utility>

namespace vorlin_control::session {

void Command::construct_copy(const Command& other) {
    op_ = other.op_;
    switch (op_) {
#define OP(position, name, Variant, decoder)                                   \
    case Op::Variant:                                                          \
        ::new (&storage_.v_##Variant) ops::Variant(other.storage_.v_##Variant); \
        break;
#include "vorlin_control/session/op_names.def"
#undef OP
    }
}

Command::Command(const Command& other) { construct_copy(other); }

Command& Command::operator=(const Command& other) {
    if (this != &other) {
        Command copy(other);
        *this = std::move(copy);
    }
    return *this;
}

}  // namespace vorlin_control::session
