// The one error type of the variables store: twelve kinds, each with the sentence users and agents read.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vorlin_variables/model.hpp"

namespace vorlin_variables::error {

using model::Id;
using model::StyleKind;
using model::StyleSlot;
using model::ValueType;

// Numbered 0 to 11; the order is fixed.
enum class VariableErrorKind : std::uint8_t {
    UnknownCollection = 0,
    UnknownMode = 1,
    UnknownVariable = 2,
    UnknownStyle = 3,
    InvalidName = 4,
    DuplicateName = 5,
    TypeMismatch = 6,
    AliasCycle = 7,
    InvalidValue = 8,
    LastMode = 9,
    StyleMismatch = 10,
    Full = 11,
};

inline constexpr int variable_error_kind_count = 12;

// The kind's own name ("UnknownMode").
std::string_view kind_name(VariableErrorKind kind);

// A refusal of a store operation or check, with its payload. A plain value; any thread.
class VariableError {
public:
    constexpr VariableError(VariableErrorKind kind) : kind_(kind) {}  // NOLINT: implicit on purpose (payload-free kinds)

    static VariableError unknown_collection(Id id) { return with_id(VariableErrorKind::UnknownCollection, id); }
    static VariableError unknown_mode(Id id) { return with_id(VariableErrorKind::UnknownMode, id); }
    static VariableError unknown_variable(Id id) { return with_id(VariableErrorKind::UnknownVariable, id); }
    static VariableError unknown_style(Id id) { return with_id(VariableErrorKind::UnknownStyle, id); }
    static VariableError invalid_name(std::string name) { return with_text(VariableErrorKind::InvalidName, std::move(name)); }
    static VariableError duplicate_name(std::string name) { return with_text(VariableErrorKind::DuplicateName, std::move(name)); }
    static VariableError type_mismatch(ValueType expected, ValueType found);
    static VariableError invalid_value(std::string text) { return with_text(VariableErrorKind::InvalidValue, std::move(text)); }
    static VariableError style_mismatch(StyleSlot slot, StyleKind kind);

    VariableErrorKind kind() const { return kind_; }
    // The id of the Unknown… kinds; 0 otherwise.
    Id id() const { return id_; }
    // The name of InvalidName and DuplicateName, the text of InvalidValue; empty otherwise.
    const std::string& text() const { return text_; }
    ValueType expected() const { return expected_; }
    ValueType found() const { return found_; }
    StyleSlot slot() const { return slot_; }
    StyleKind style_kind() const { return style_kind_; }

    // The message shown to people and agents, unchanged.
    std::string to_string() const;

    friend bool operator==(const VariableError&, const VariableError&) = default;
    friend bool operator==(const VariableError& a, VariableErrorKind b) { return a.kind_ == b; }

private:
    static VariableError with_id(VariableErrorKind kind, Id id) {
        VariableError error(kind);
        error.id_ = id;
        return error;
    }
    static VariableError with_text(VariableErrorKind kind, std::string text) {
        VariableError error(kind);
        error.text_ = std::move(text);
        return error;
    }

    VariableErrorKind kind_;
    Id id_ = 0;
    std::string text_;
    ValueType expected_ = ValueType::Color;
    ValueType found_ = ValueType::Color;
    StyleSlot slot_ = StyleSlot::Fill;
    StyleKind style_kind_ = StyleKind::Paint;
};

template <class T>
using VariableResult = std::expected<T, VariableError>;

inline std::unexpected<VariableError> fail(VariableError error) { return std::unexpected<VariableError>(std::move(error)); }

}  // namespace vorlin_variables::error
