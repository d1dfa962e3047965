// Chord tables by context: numeric chords bound to action ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorlin_input/keyboard.hpp"

namespace vorlin_input::registry {

// Where bindings apply, as a kind with a number (text editing, vector editing, ...).
struct ContextCode {
    std::uint32_t kind = 0;
    std::uint32_t number = 0;
    friend bool operator==(const ContextCode&, const ContextCode&) = default;
};

struct RegistryBinding {
    std::string action_id;
    keyboard::NumericChord chord;
    friend bool operator==(const RegistryBinding&, const RegistryBinding&) = default;
};

// The bindings of one context, in the order they were added.
struct ContextRegistry {
    std::vector<RegistryBinding> bindings;
    ContextCode context;
    friend bool operator==(const ContextRegistry&, const ContextRegistry&) = default;
};

}  // namespace vorlin_input::registry
