// Building, moving and destroying a Command: one switch over the operation each (copying and
// comparing have files of their own, which keeps each file's compile time short).
#include "vorlin_control/session/command.hpp"

#include <utility>

namespace vorlin_control::session {

Command::Command(Op op) : op_(op) {
    switch (op_) {
#define OP(position, name, Variant, decoder)       \
    case Op::Variant:                              \
        ::new (&storage_.v_##Variant) ops::Variant(); \
        break;
#include "vorlin_control/session/op_names.def"
#undef OP
    }
}

void Command::destroy() noexcept {
    switch (op_) {
#define OP(position, name, Variant, decoder) \
    case Op::Variant:                        \
        storage_.v_##Variant.~Variant();     \
        break;
#include "vorlin_control/session/op_names.def"
#undef OP
    }
}

void Command::construct_move(Command&& other) noexcept {
    op_ = other.op_;
    switch (op_) {
#define OP(position, name, Variant, decoder)                                              \
    case Op::Variant:                                                                     \
        ::new (&storage_.v_##Variant) ops::Variant(std::move(other.storage_.v_##Variant)); \
        break;
#include "vorlin_control/session/op_names.def"
#undef OP
    }
}

Command::Command(Command&& other) noexcept { construct_move(std::move(other)); }

Command& Command::operator=(Command&& other) noexcept {
    if (this != &other) {
        destroy();
        construct_move(std::move(other));
    }
    return *this;
}

Command::~Command() { destroy(); }

}  // namespace vorlin_control::session
