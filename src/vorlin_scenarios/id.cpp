// Parsing and writing scenario ids.
#include "vorlin_scenarios/id.hpp"

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"

namespace vorlin_scenarios::id {

using vorlin_behavior::text::quoted;

std::expected<ScenarioId, std::string> ScenarioId::parse(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::unexpected(fmt::format("{} is not feature/play[?axis=value&\u2026]", quoted(text)));
    }
    ScenarioId out;
    out.feature = std::string(text.substr(0, slash));
    const std::string_view rest = text.substr(slash + 1);
    std::string_view query;
    const std::size_t mark = rest.rfind('?');
    if (mark != std::string_view::npos && rest.substr(mark + 1).find('=') != std::string_view::npos) {
        out.play = std::string(rest.substr(0, mark));
        query = rest.substr(mark + 1);
    } else {
        out.play = std::string(rest);
    }
    if (out.feature.empty() || out.play.empty()) {
        return std::unexpected(fmt::format("{} names no feature or no play", quoted(text)));
    }
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (piece.empty()) continue;
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) {
            return std::unexpected(fmt::format("{} in {} is not axis=value", quoted(piece), quoted(text)));
        }
        out.axes.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
    }
    return out;
}

std::string ScenarioId::to_string() const {
    std::string out = feature + "/" + play;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        out += i == 0 ? '?' : '&';
        out += axes[i].first;
        out += '=';
        out += axes[i].second;
    }
    return out;
}

}  // namespace vorlin_scenarios::id
