// The modifier keys held during a pointer operation ("modifiers" of "pointer_down" and
// "pointer_target").
#pragma once

#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::session {

// Read from an object whose keys are each optional (absent is false), or from an array of up to
// three flags in this order.
struct PointerModifiers {
    bool primary = false;
    bool shift = false;
    bool alternate = false;

    // {"primary":…,"shift":…,"alternate":…}, all three always.
    vorlin_json::value::Value to_value() const;

    friend bool operator==(const PointerModifiers&, const PointerModifiers&) = default;
};

const vorlin_json::record::TypeDesc& describe(std::type_identity<PointerModifiers>);

}  // namespace vorlin_control::session
