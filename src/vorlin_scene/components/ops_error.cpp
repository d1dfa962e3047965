// Component errors: the messages, the name rule and the scale rule.
#include "vorlin_scene/components/ops_error.hpp"

#include <array>
#include <cmath>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_scene::components::ops {

namespace {

// C0 and C1 control characters.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

constexpr std::array<std::string_view, 24> messages = {
    "",
    "Select layers first",
    "The selection is already a component",
    "Layers inside an instance follow its main component; detach the instance first",
    "Components cannot be created inside another component",
    "The selection contains a main component",
    "Only variants can live directly in a component set",
    "Select layers that share a parent",
    "Select main components",
    "A selected component is already a variant",
    "Select an instance",
    "Detach the outer instance first",
    "The main component is not part of a component set",
    "A component cannot contain an instance of itself",
    "Names are a single non-empty line of at most 256 characters",
    "The set already has a property with that name",
    "The set has no property with that name",
    "No variant has that value",
    "The value does not fit the property's kind",
    "Bind text content to a text layer, visibility to any layer and swaps to a nested instance",
    "The layer is not inside a main component",
    "The main component is on another page; edit it there",
    "The instance has no changes to push",
    "Scale instances between 1% and 10,000%",
};

}  // namespace

std::string ComponentError::to_string() const {
    if (kind_ == Kind::Foundation) return error_.to_string();
    return std::string(messages[static_cast<std::size_t>(kind_)]);
}

bool operator==(const ComponentError& a, const ComponentError& b) {
    if (a.kind_ != b.kind_) return false;
    return a.kind_ != ComponentError::Kind::Foundation || a.error_ == b.error_;
}

ComponentResult<std::string> clean_name(std::string_view text) {
    const std::string_view trimmed = vorlin_foundation::utf8::trim(text);
    if (trimmed.empty()) return refuse(ComponentError::Kind::InvalidName);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < trimmed.size();) {
        const auto d = vorlin_foundation::utf8::decode(trimmed, i);
        // Bytes that form no UTF-8 character are no character of a name either.
        if (!d.well_formed || is_control(d.scalar)) return refuse(ComponentError::Kind::InvalidName);
        i += d.length;
        ++chars;
    }
    if (chars > max_name_chars) return refuse(ComponentError::Kind::InvalidName);
    return std::string(trimmed);
}

bool valid_scale(double factor) { return std::isfinite(factor) && factor >= 0.01 && factor <= 100.0; }

ComponentResult<double> checked_scale(double factor) {
    if (!valid_scale(factor)) return refuse(ComponentError::Kind::ScaleOutOfRange);
    return factor;
}

}  // namespace vorlin_scene::components::ops
