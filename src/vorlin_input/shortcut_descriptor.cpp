// Reading chord texts.
#include "vorlin_input/shortcut_descriptor.hpp"

#include <array>
#include <vector>

namespace vorlin_input::shortcut {

using keyboard::NumericChord;

namespace {

struct Modifier {
    std::string_view name;
    std::uint32_t bit;
};

constexpr std::array<Modifier, 5> modifier_names = {{
    {"ALT", NumericChord::ALT},
    {"META", NumericChord::META},
    {"SHIFT", NumericChord::SHIFT},
    {"CONTROL", NumericChord::CONTROL},
    {"RIGHTALT", NumericChord::RIGHTALT},
}};

std::uint32_t modifier_bit(std::string_view segment) {
    const std::string upper = NumericChord::upper_key_name(segment);
    for (const auto& m : modifier_names) {
        if (upper == m.name) return m.bit;
    }
    return 0;
}

}  // namespace

std::expected<ShortcutDescriptor, ParseFailure> ShortcutDescriptor::parse(std::string_view chord,
                                                                          std::optional<std::string_view> presentation) {
    if (chord.empty()) return std::unexpected(ParseFailure::MissingKey);
    std::vector<std::string_view> segments;
    for (std::size_t from = 0;;) {
        const std::size_t plus = chord.find('+', from);
        if (plus == std::string_view::npos) {
            segments.push_back(chord.substr(from));
            break;
        }
        segments.push_back(chord.substr(from, plus - from));
        from = plus + 1;
    }

    std::optional<std::string_view> key;
    if (segments.size() > 1 && segments.back().empty()) {
        // The text ends in "+": that "+" is (part of) the key.
        segments.pop_back();
        std::string_view before = segments.back();
        if (!before.empty() && before.back() == ' ') {
            key = std::string_view(before.data(), before.size() + 1);  // "Num +"
            segments.pop_back();
        } else {
            key = chord.substr(chord.size() - 1);
            if (before.empty()) segments.pop_back();  // the separator of "Meta++", or "+" alone
        }
    }

    std::uint32_t modifiers = 0;
    for (std::string_view segment : segments) {
        if (segment.empty()) return std::unexpected(ParseFailure::EmptySegment);
        if (const std::uint32_t bit = modifier_bit(segment)) {
            if (modifiers & bit) return std::unexpected(ParseFailure::RepeatedModifier);
            modifiers |= bit;
        } else {
            if (key) return std::unexpected(ParseFailure::SecondKey);
            key = segment;
        }
    }
    if (!key) return std::unexpected(ParseFailure::MissingKey);

    ShortcutDescriptor out;
    out.key = std::string(*key);
    out.chord = std::string(chord);
    if (presentation) out.presentation = std::string(*presentation);
    out.modifiers = modifiers;
    return out;
}

NumericChord ShortcutDescriptor::numeric_chord() const {
    return NumericChord{NumericChord::code_of_key(key) | modifiers};
}

bool ShortcutDescriptor::same_keys(const ShortcutDescriptor& other) const {
    return modifiers == other.modifiers &&
           NumericChord::upper_key_name(key) == NumericChord::upper_key_name(other.key);
}

}  // namespace vorlin_input::shortcut
