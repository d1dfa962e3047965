// Choosing the shortcuts that apply: the condition test over the active facts, and projecting one
// chord of an action into a prepared shortcut.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "vorlin_input/shortcut_descriptor.hpp"
#include "vorlin_input/shortcut_profile.hpp"

namespace vorlin_input::shortcut {

// True when there are no conditions, or when every plain condition equals one of the facts and no
// condition "!x" has x among them (exact, case-sensitive). So with no facts only negations hold.
bool conditions_match(std::span<const std::string_view> conditions, std::span<const std::string_view> facts);

// One chord of an action as a catalogue writes it.
struct ChordVariant {
    std::string_view chord;
    std::span<const std::string_view> conditions;
    std::optional<std::string_view> presentation;
};

// A person's change to the defaults: this chord text of this action no longer applies.
struct ShortcutOverride {
    std::string_view action_id;
    std::string_view chord;
};

// Nothing (the chord does not apply), the prepared shortcut (context not yet given), or the chord
// that did not parse.
using Projection = std::expected<std::optional<shortcut_profile::PreparedShortcut>, shortcut_profile::InvalidShortcut>;

// Checked in this order: an action among `excluded` (disabled) gives nothing; so do conditions
// that do not hold for `facts`, and an override naming this action and this exact chord text; a
// chord that does not parse gives the invalid shortcut; with `prepared` given, a shortcut equal to
// one of them (same action, same modifiers, same key once upper-cased) gives nothing; otherwise
// the prepared shortcut.
Projection project_shortcut(std::string_view action_id, const ChordVariant& variant,
                            std::span<const std::string_view> facts, std::span<const std::string_view> excluded,
                            std::span<const ShortcutOverride> overrides,
                            std::optional<std::span<const shortcut_profile::PreparedShortcut>> prepared);

}  // namespace vorlin_input::shortcut
