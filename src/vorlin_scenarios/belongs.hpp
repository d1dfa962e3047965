// Belonging: the condition, in the expression language, under which an event list runs to its end,
// to be stored as a play's "when".
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vorlin_behavior/library.hpp"

namespace vorlin_scenarios::belongs {

// Nothing when the events run to their end in every context of the feature's chart; else a
// condition true in exactly the contexts where they do ("size != 'l'", "size == 's' || size == 'm'",
// or one "(a == 'x' && b == 'y')" term per context). Fails with "It does not run to its end in any
// context", or when an axis the condition would name is not a plain name of the language.
std::expected<std::optional<std::string>, std::string> belongs(const vorlin_behavior::library::Feature& feature,
                                                               const std::vector<std::string>& events);

}  // namespace vorlin_scenarios::belongs
