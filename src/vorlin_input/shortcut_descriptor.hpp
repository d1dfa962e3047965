// Chord texts such as "Meta+Shift+Z" read into a key and a set of modifiers.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_input/keyboard.hpp"

namespace vorlin_input::shortcut {

// Why a chord text is not a chord.
enum class ParseFailure : std::uint8_t {
    MissingKey = 0,        // only modifiers, or nothing
    RepeatedModifier = 1,  // "Meta+Shift+Meta+Z"
    SecondKey = 2,         // "A+B"
    EmptySegment = 3,      // "Meta++Z", "+Z": a "+" with nothing on one side
};

// A parsed chord. Plain data: copied freely, from any thread.
struct ShortcutDescriptor {
    std::string key;    // as written: "Z", "F6", "Page Up", "Num +", "+"
    std::string chord;  // the text it was read from
    std::optional<std::string> presentation;  // how people see it; takes no part in matching
    std::uint32_t modifiers = 0;              // NumericChord modifier bits

    // Splits the chord at "+". Segments that read ALT, META, SHIFT, CONTROL or RIGHTALT once
    // upper-cased are modifiers, in any order; the one other segment is the key. A "+" at the end is
    // the key "+" itself: "Meta++" (or "Meta+") is Meta with "+", and "+" alone is the key "+";
    // after a segment ending in a space it completes a key name, as in "Control+Num +".
    static std::expected<ShortcutDescriptor, ParseFailure> parse(
        std::string_view chord, std::optional<std::string_view> presentation = std::nullopt);

    // The key's code (of the upper-cased name; 0 when the table lacks it) with the modifier bits.
    keyboard::NumericChord numeric_chord() const;

    // Whether both name the same keys: equal modifiers and equal upper-cased keys.
    bool same_keys(const ShortcutDescriptor& other) const;

    friend bool operator==(const ShortcutDescriptor&, const ShortcutDescriptor&) = default;
};

}  // namespace vorlin_input::shortcut
