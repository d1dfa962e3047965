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

std::uint32_t modifier_bit(std::string_view piece) {
    const std::string upper = NumericChord::upper_key_name(piece);
    for (const auto& m : modifier_names) {
        if (upper == m.name) return m.bit;
    }
    return 0;
}

}  // namespace

std::expected<ShortcutDescriptor, ParseFailure> ShortcutDescriptor::parse(std::string_view chord,
                                                                          std::optional<std::string_view> presentation) {
    if (chord.empty()) return std::unexpected(ParseFailure::MissingKey);
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t plus = chord.find('+', from);
        if (plus == std::string_view::npos) {
            pieces.push_back(chord.substr(from));
            break;
        }
        pieces.push_back(chord.substr(from, plus - from));
        from = plus + 1;
    }

    std::optional<std::string_view> key;
    if (pieces.size() > 1 && pieces.back().empty()) {
        // The text ends in "+": that "+" is (part of) the key.
        pieces.pop_back();
        std::string_view before = pieces.back();
        if (!before.empty() && before.back() == ' ') {
            key = std::string_view(before.data(), before.size() + 1);  // "Num +"
            pieces.pop_back();
        } else {
            key = chord.substr(chord.size() - 1);
            if (before.empty()) pieces.pop_back();  // the separator of "Meta++", or "+" alone
        }
    }

    std::uint32_t modifiers = 0;
    for (std::string_view piece : pieces) {
        if (piece.empty()) return std::unexpected(ParseFailure::EmptyPiece);
        if (const std::uint32_t bit = modifier_bit(piece)) {
            if (modifiers & bit) return std::unexpected(ParseFailure::RepeatedModifier);
            modifiers |= bit;
        } else {
            if (key) return std::unexpected(ParseFailure::SecondKey);
            key = piece;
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
