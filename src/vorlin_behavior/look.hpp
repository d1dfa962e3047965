// Looks: what a feature shows in one configuration (component, variant values, texts, nested
// instances, variable modes), from its binding, its machine's view and overrides, its parts and a
// choice of design-axis values.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/binding.hpp"
#include "vorlin_behavior/design.hpp"

namespace vorlin_behavior::look {

using binding::TextPairs;
using InstancePairs = std::vector<std::pair<std::string, TextPairs>>;

struct Look {
    std::string view;
    std::string component;
    TextPairs variant;        // property, value
    TextPairs text;           // layer, text
    InstancePairs instances;  // instance name, (property, value)
    TextPairs modes;          // collection, mode

    friend bool operator==(const Look&, const Look&) = default;
};

// The look of a view. Later sources win: state overrides, then the view's own texts, then the
// parts' variants (only on the binding's own component), then the design choice.
Look look(const binding::StateBinding& binding, const std::vector<design::DesignAxis>& axes, std::string_view view,
          const TextPairs& overrides, const InstancePairs& part_variants, const design::Choice& choice);

}  // namespace vorlin_behavior::look
