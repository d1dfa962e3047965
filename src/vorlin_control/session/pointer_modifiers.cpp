// The description of the pointer modifier flags; its JSON form goes through the one encoder walk.
#include "vorlin_control/session/pointer_modifiers.hpp"

#include <iterator>

#include "vorlin_control/session/encode.hpp"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace vorlin_control::session {

namespace {

namespace record = vorlin_json::record;
using Off = decltype(record::presence::def(false));

constexpr record::FieldDesc fields[] = {
    record::field<record::kinds::boolean, Off>("primary", "primary", "", VORLIN_FIELD_OFFSET(PointerModifiers, primary)),
    record::field<record::kinds::boolean, Off>("shift", "shift", "", VORLIN_FIELD_OFFSET(PointerModifiers, shift)),
    record::field<record::kinds::boolean, Off>("alternate", "alternate", "",
                                               VORLIN_FIELD_OFFSET(PointerModifiers, alternate)),
};

constexpr record::TypeDesc type = record::record_type<PointerModifiers>(
    "PointerModifiers", "struct PointerModifiers", "vorlin_control::session::PointerModifiers",
    "The modifier keys held: `primary` (command or control), `shift`, `alternate` (option or alt).", fields,
    record::refuses_unknown_keys, record::may_end_early);

}  // namespace

const record::TypeDesc& describe(std::type_identity<PointerModifiers>) { return type; }

vorlin_json::value::Value PointerModifiers::to_value() const { return value_of(*this); }

}  // namespace vorlin_control::session
