// The error of the whole behaviour package.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "vorlin_behavior/expr.hpp"

namespace vorlin_behavior {

// Eventless transitions taken in one settling before the machine gives up.
inline constexpr int settle_limit = 20;

// A plain value: Invalid (a message), NoState (a state path), Unsettled, or Expression.
class BehaviorError {
public:
    enum class Kind : std::uint8_t { Invalid, NoState, Unsettled, Expression };

    static BehaviorError invalid(std::string message);
    static BehaviorError no_state(std::string path);
    static BehaviorError unsettled();
    static BehaviorError expression(expr::ExprError error);

    Kind kind() const { return kind_; }
    // The message of Invalid, or the path of NoState; empty otherwise.
    const std::string& text() const { return text_; }
    // The expression error of Expression; empty otherwise.
    const expr::ExprError& expression_error() const { return expression_; }

    // Invalid: the message; NoState: "No state P"; Unsettled: "always transitions did not settle
    // within 20 steps"; Expression: the expression error's display.
    std::string to_string() const;

    friend bool operator==(const BehaviorError&, const BehaviorError&) = default;

private:
    Kind kind_ = Kind::Invalid;
    std::string text_;
    expr::ExprError expression_;
};

template <class T>
using Result = std::expected<T, BehaviorError>;

inline std::unexpected<BehaviorError> invalid(std::string message) {
    return std::unexpected(BehaviorError::invalid(std::move(message)));
}

}  // namespace vorlin_behavior
