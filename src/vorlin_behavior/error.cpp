// The error of the whole behaviour package.
#include "vorlin_behavior/error.hpp"

#include <fmt/core.h>

namespace vorlin_behavior {

BehaviorError BehaviorError::invalid(std::string message) {
    BehaviorError e;
    e.kind_ = Kind::Invalid;
    e.text_ = std::move(message);
    return e;
}

BehaviorError BehaviorError::no_state(std::string path) {
    BehaviorError e;
    e.kind_ = Kind::NoState;
    e.text_ = std::move(path);
    return e;
}

BehaviorError BehaviorError::unsettled() {
    BehaviorError e;
    e.kind_ = Kind::Unsettled;
    return e;
}

BehaviorError BehaviorError::expression(expr::ExprError error) {
    BehaviorError e;
    e.kind_ = Kind::Expression;
    e.expression_ = std::move(error);
    return e;
}

std::string BehaviorError::to_string() const {
    switch (kind_) {
        case Kind::Invalid: return text_;
        case Kind::NoState: return fmt::format("No state {}", text_);
        case Kind::Unsettled: return fmt::format("always transitions did not settle within {} steps", settle_limit);
        case Kind::Expression: return expression_.to_string();
    }
    return text_;
}

}  // namespace vorlin_behavior
