// Key bindings that name keys directly: a key, four modifier flags, press or release, an optional
// scope and the action to run.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlin_input::bindings {

// Keys that type no character take the codes just above the Unicode range, in this order.
enum class NamedKey : char32_t {
    Space = 0x110000,
    Escape = 0x110001,
    Backspace = 0x110002,
    Delete = 0x110003,
    Enter = 0x110004,
    Left = 0x110005,
    Right = 0x110006,
    Up = 0x110007,
    Down = 0x110008,
};

constexpr char32_t key_code(NamedKey key) { return static_cast<char32_t>(key); }

// The first kind ("scoped") is what default bindings use; the second carries a number.
enum class ScopeKind : std::uint8_t { Scoped = 0, Numbered = 1 };

struct Scope {
    ScopeKind kind = ScopeKind::Scoped;
    std::uint32_t number = 0;  // meaningful for Numbered only

    // Same kind, and for Numbered the same number.
    friend constexpr bool operator==(const Scope& a, const Scope& b) {
        return a.kind == b.kind && (a.kind != ScopeKind::Numbered || a.number == b.number);
    }
};

// A plain value, copied freely. `Action` is the caller's action type.
template <class Action>
struct KeyBinding {
    std::optional<Scope> scope;
    char32_t key = 0;  // a character's scalar value, or a NamedKey code
    bool control = false;
    bool meta = false;  // command
    bool shift = false;
    bool alt = false;   // option
    bool released = false;  // fires when the key goes up
    Action action{};

    // Bindings are consulted by class: scoped ones (0) before unscoped ones (-1).
    constexpr std::int32_t priority_class() const { return scope ? 0 : -1; }

    // Whether both fire on the same event: equal keys, modifier flags, released flags and scopes
    // (both without one, or equal). The actions take no part.
    constexpr bool same_trigger(const KeyBinding& other) const {
        return key == other.key && control == other.control && meta == other.meta && shift == other.shift &&
               alt == other.alt && released == other.released && scope == other.scope;
    }
};

// Pointer and wheel options handed out with a binding list.
struct InputOptions {
    bool secondary_button_pans = false;
    bool middle_button_pans = false;
    bool hand_pans_any_button = false;  // while the pan key is held
    bool control_scroll_zooms = false;
    bool command_scroll_zooms = false;
    bool shift_scrolls_horizontally = false;
    friend constexpr bool operator==(const InputOptions&, const InputOptions&) = default;
};

template <class Action>
struct KeyBindingSet {
    std::vector<KeyBinding<Action>> bindings;
    InputOptions options;
};

}  // namespace vorlin_input::bindings
