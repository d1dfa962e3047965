// The one error type of the component operations, with the messages people and agents read, and
// the name and scale rules behind two of them. Plain values, any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vorlin_foundation/error.hpp"

namespace vorlin_scene::components::ops {

// Either a shared error passed through unchanged (`Foundation`) or one of 23 refusals.
class ComponentError {
public:
    // In the order of their messages' table; nothing stores the numbers.
    enum class Kind : std::uint8_t {
        Foundation = 0,
        EmptySelection = 1,
        AlreadyComponent = 2,
        InsideInstance = 3,
        InsideComponent = 4,
        ContainsMain = 5,
        OnlyVariantsInSet = 6,
        MixedParents = 7,
        NotMainComponent = 8,
        AlreadyVariant = 9,
        NotInstance = 10,
        NestedInstance = 11,
        NotInSet = 12,
        SelfInstance = 13,
        InvalidName = 14,
        DuplicateProperty = 15,
        UnknownProperty = 16,
        UnknownVariantValue = 17,
        ValueKindMismatch = 18,
        InvalidBindingTarget = 19,
        NotInMainComponent = 20,
        MainOnOtherPage = 21,
        NothingToPush = 22,
        ScaleOutOfRange = 23,
    };

    constexpr ComponentError(Kind kind) : kind_(kind), error_(vorlin_foundation::ErrorKind::NonFinite) {}  // NOLINT
    ComponentError(vorlin_foundation::Error error)  // NOLINT: implicit, scene results pass through
        : kind_(Kind::Foundation), error_(std::move(error)) {}

    Kind kind() const { return kind_; }
    // The wrapped shared error; meaningful only for Foundation.
    const vorlin_foundation::Error& foundation() const { return error_; }

    // The message of a refusal, or the shared error's own text for Foundation.
    std::string to_string() const;

    friend bool operator==(const ComponentError& a, const ComponentError& b);
    friend bool operator==(const ComponentError& a, Kind b) { return a.kind_ == b; }

private:
    Kind kind_;
    vorlin_foundation::Error error_;
};

template <class T>
using ComponentResult = std::expected<T, ComponentError>;

inline std::unexpected<ComponentError> refuse(ComponentError error) {
    return std::unexpected<ComponentError>(std::move(error));
}

// A component name trimmed of Unicode white space; InvalidName when it is then empty, holds a
// control character or a byte that is not UTF-8, or has more than 256 characters (Unicode
// scalar values).
ComponentResult<std::string> clean_name(std::string_view text);

// The most characters a component name may have.
inline constexpr std::size_t max_name_chars = 256;

// A scale an instance may be given: finite and 0.01 to 100, both included.
bool valid_scale(double factor);
// The same as a result: ScaleOutOfRange otherwise.
ComponentResult<double> checked_scale(double factor);

}  // namespace vorlin_scene::components::ops
