// Scenario ids: one play of a feature in one context, with a text form
// (feature/play?axis=value&axis=value) and its parser.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlin_scenarios::id {

using Context = std::vector<std::pair<std::string, std::string>>;

struct ScenarioId {
    std::string feature;  // the chart's id; never empty once parsed
    std::string play;     // never empty once parsed
    Context axes;         // (axis, value) in order; the same pairs in another order are another id

    // One of three messages for text that is no id; "/a" names no feature, "a/b?x" is the play b?x.
    static std::expected<ScenarioId, std::string> parse(std::string_view text);
    // feature, "/", play, then "?" and axis=value pairs joined by "&"; nothing is escaped.
    std::string to_string() const;

    friend bool operator==(const ScenarioId&, const ScenarioId&) = default;
};

}  // namespace vorlin_scenarios::id
