// Messages of the variable error.
#include "vorlin_variables/error.hpp"

#include <fmt/core.h>

#include "vorlin_variables/detail/text.hpp"

namespace vorlin_variables::error {

std::string_view kind_name(VariableErrorKind kind) {
    switch (kind) {
        case VariableErrorKind::UnknownCollection: return "UnknownCollection";
        case VariableErrorKind::UnknownMode: return "UnknownMode";
        case VariableErrorKind::UnknownVariable: return "UnknownVariable";
        case VariableErrorKind::UnknownStyle: return "UnknownStyle";
        case VariableErrorKind::InvalidName: return "InvalidName";
        case VariableErrorKind::DuplicateName: return "DuplicateName";
        case VariableErrorKind::TypeMismatch: return "TypeMismatch";
        case VariableErrorKind::AliasCycle: return "AliasCycle";
        case VariableErrorKind::InvalidValue: return "InvalidValue";
        case VariableErrorKind::LastMode: return "LastMode";
        case VariableErrorKind::StyleMismatch: return "StyleMismatch";
        case VariableErrorKind::Full: return "Full";
    }
    return "Unknown";
}

VariableError VariableError::type_mismatch(ValueType expected, ValueType found) {
    VariableError error(VariableErrorKind::TypeMismatch);
    error.expected_ = expected;
    error.found_ = found;
    return error;
}

VariableError VariableError::style_mismatch(StyleSlot slot, StyleKind kind) {
    VariableError error(VariableErrorKind::StyleMismatch);
    error.slot_ = slot;
    error.style_kind_ = kind;
    return error;
}

std::string VariableError::to_string() const {
    switch (kind_) {
        case VariableErrorKind::UnknownCollection: return fmt::format("Unknown collection {}", id_);
        case VariableErrorKind::UnknownMode: return fmt::format("Unknown mode {}", id_);
        case VariableErrorKind::UnknownVariable: return fmt::format("Unknown variable {}", id_);
        case VariableErrorKind::UnknownStyle: return fmt::format("Unknown style {}", id_);
        case VariableErrorKind::InvalidName:
            return fmt::format(
                "Invalid name {}: names are 1 to 256 characters on one line, without braces or periods, groups "
                "separated by /",
                detail::quoted(text_));
        case VariableErrorKind::DuplicateName:
            return fmt::format("The name {} is already used", detail::quoted(text_));
        case VariableErrorKind::TypeMismatch:
            return fmt::format("Expected a {} value, found {}", model::type_name(expected_), model::type_name(found_));
        case VariableErrorKind::AliasCycle: return "A variable cannot refer to itself through aliases";
        case VariableErrorKind::InvalidValue: return fmt::format("Invalid value: {}", text_);
        case VariableErrorKind::LastMode: return "A collection keeps at least one mode";
        case VariableErrorKind::StyleMismatch:
            // The style's kind comes first in the sentence, though the payload holds the slot first.
            return fmt::format("A {} style cannot apply as {}", model::kind_name(style_kind_),
                               model::slot_name(slot_));
        case VariableErrorKind::Full: return "The variable store is full";
    }
    return std::string(kind_name(kind_));
}

}  // namespace vorlin_variables::error
