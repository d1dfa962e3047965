// Weight matching and the hidden system family names.
#include "vorlin_text/weight.hpp"

#include <string>

namespace vorlin_text::weight {

namespace {

// The first entry of the largest weight below `wanted`.
std::optional<std::size_t> closest_below(std::span<const FontWeight> available, FontWeight wanted) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < available.size(); ++i) {
        if (available[i] < wanted && (!best || available[i] > available[*best])) best = i;
    }
    return best;
}

// The first entry of the smallest weight above `wanted` and at most `limit`.
std::optional<std::size_t> closest_above(std::span<const FontWeight> available, FontWeight wanted,
                                         unsigned limit) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < available.size(); ++i) {
        if (available[i] > wanted && available[i] <= limit && (!best || available[i] < available[*best])) best = i;
    }
    return best;
}

constexpr unsigned no_limit = 0xFFFF;

}  // namespace

std::optional<std::size_t> match_weight(std::span<const FontWeight> available, FontWeight wanted) {
    if (available.empty()) return std::nullopt;
    for (std::size_t i = 0; i < available.size(); ++i) {
        if (available[i] == wanted) return i;
    }
    if (wanted < 400) {
        if (auto below = closest_below(available, wanted)) return below;
        return closest_above(available, wanted, no_limit);
    }
    if (wanted > 500) {
        if (auto above = closest_above(available, wanted, no_limit)) return above;
        return closest_below(available, wanted);
    }
    if (auto above = closest_above(available, wanted, 500)) return above;
    if (auto below = closest_below(available, wanted)) return below;
    return closest_above(available, wanted, no_limit);
}

std::optional<std::string_view> hidden_system_family(std::string_view family) {
    struct Entry {
        std::string_view lowered;
        std::string_view hidden;
    };
    static constexpr Entry table[] = {
        {"sf mono", ".SF NS Mono"},
        {"new york", ".New York"},
        {"sf compact", ".SF Compact"},
        {"sf rounded", ".SF NS Rounded"},
        {"sf pro rounded", ".SF NS Rounded"},
    };
    std::string lowered(family);
    for (auto& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& entry : table) {
        if (entry.lowered == lowered) return entry.hidden;
    }
    return std::nullopt;
}

}  // namespace vorlin_text::weight
