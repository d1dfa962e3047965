// Shortcuts as a profile keeps them: parsed chords with their action and context, and the chords
// that could not be read.
#pragma once

#include <optional>
#include <string>

#include "vorlin_input/registry.hpp"
#include "vorlin_input/shortcut_descriptor.hpp"

namespace vorlin_input::shortcut_profile {

// One chord of an action in one context (none: a context without a code).
struct PreparedShortcut {
    shortcut::ShortcutDescriptor descriptor;
    std::optional<registry::ContextCode> context;
    std::string action_id;
    friend bool operator==(const PreparedShortcut&, const PreparedShortcut&) = default;
};

// A chord text that did not parse, kept with its action so that it can be reported.
struct InvalidShortcut {
    std::string action_id;
    std::string chord;
    friend bool operator==(const InvalidShortcut&, const InvalidShortcut&) = default;
};

}  // namespace vorlin_input::shortcut_profile
