// Conditions and projection of catalogue chords.
#include "vorlin_input/shortcut.hpp"

#include <algorithm>

namespace vorlin_input::shortcut {

using shortcut_profile::InvalidShortcut;
using shortcut_profile::PreparedShortcut;

namespace {

bool among(std::span<const std::string_view> texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

bool conditions_match(std::span<const std::string_view> conditions, std::span<const std::string_view> facts) {
    for (std::string_view c : conditions) {
        if (c.starts_with('!')) {
            if (among(facts, c.substr(1))) return false;
        } else if (!among(facts, c)) {
            return false;
        }
    }
    return true;
}

Projection project_shortcut(std::string_view action_id, const ChordVariant& variant,
                            std::span<const std::string_view> facts, std::span<const std::string_view> excluded,
                            std::span<const ShortcutOverride> overrides,
                            std::optional<std::span<const PreparedShortcut>> prepared) {
    if (among(excluded, action_id)) return std::nullopt;
    if (!conditions_match(variant.conditions, facts)) return std::nullopt;
    for (const auto& o : overrides) {
        if (o.action_id == action_id && o.chord == variant.chord) return std::nullopt;
    }
    auto descriptor = ShortcutDescriptor::parse(variant.chord, variant.presentation);
    if (!descriptor) {
        return std::unexpected(InvalidShortcut{std::string(action_id), std::string(variant.chord)});
    }
    if (prepared) {
        for (const auto& p : *prepared) {
            if (p.action_id == action_id && p.descriptor.same_keys(*descriptor)) return std::nullopt;
        }
    }
    return PreparedShortcut{std::move(*descriptor), std::nullopt, std::string(action_id)};
}

}  // namespace vorlin_input::shortcut
