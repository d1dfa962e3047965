// Writing the condition under which an event list runs to its end.
#include "vorlin_scenarios/belongs.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/core.h>

#include "vorlin_behavior/expr.hpp"
#include "vorlin_behavior/replay.hpp"
#include "vorlin_behavior/text.hpp"

namespace vorlin_scenarios::belongs {

namespace behavior = vorlin_behavior;

namespace {

// A single-quoted string literal of the language: backslashes doubled, then quotes escaped.
std::string literal(std::string_view value) {
    std::string out = "'";
    for (const char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\'') {
            out += "\\'";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// An axis name goes into the condition as written, so it must read back as one name: "text-length"
// would read as a subtraction and "x || 1" as something always true.
std::expected<void, std::string> nameable(const std::string& axis) {
    if (behavior::expr::is_name(axis)) return {};
    return std::unexpected(fmt::format("No condition can name the axis {}: an axis in a condition needs a plain name "
                                       "of letters, digits and underscores",
                                       behavior::text::quoted(axis)));
}

std::string_view value_of(const behavior::chart::Scenario& context, const std::string& axis) {
    for (const auto& [name, value] : context) {
        if (name == axis) return value;
    }
    return {};
}

}  // namespace

std::expected<std::optional<std::string>, std::string> belongs(const behavior::library::Feature& feature,
                                                               const std::vector<std::string>& events) {
    const behavior::chart::Chart& chart = feature.chart;
    const std::vector<behavior::chart::Scenario> contexts = chart.scenarios();
    std::vector<bool> passes;
    passes.reserve(contexts.size());
    for (const auto& context : contexts) {
        const auto t = behavior::replay::Timeline::build(feature, context, "", events, behavior::replay::Pacing::standard());
        passes.push_back(t && t->completed);
    }
    const auto passing = std::count(passes.begin(), passes.end(), true);
    if (passing == 0) return std::unexpected(std::string("It does not run to its end in any context"));
    if (static_cast<std::size_t>(passing) == contexts.size()) return std::optional<std::string>();

    // The axis whose values alone tell the passing contexts from the others, with the fewest values.
    const behavior::chart::Axis* best = nullptr;
    std::vector<std::string> best_values;
    for (const behavior::chart::Axis& axis : chart.axes) {
        std::vector<std::string> values;
        std::unordered_set<std::string_view> set;
        for (std::size_t i = 0; i < contexts.size(); ++i) {
            if (!passes[i]) continue;
            const std::string_view v = value_of(contexts[i], axis.name);
            if (set.insert(v).second) values.emplace_back(v);
        }
        bool explains = true;
        for (std::size_t i = 0; i < contexts.size() && explains; ++i) {
            explains = passes[i] == set.contains(value_of(contexts[i], axis.name));
        }
        if (explains && (best == nullptr || values.size() < best_values.size())) {
            best = &axis;
            best_values = std::move(values);
        }
    }

    std::string condition;
    if (best != nullptr) {
        if (auto ok = nameable(best->name); !ok) return std::unexpected(std::move(ok.error()));
        std::vector<const std::string*> outside;
        for (const std::string& v : best->values) {
            if (std::find(best_values.begin(), best_values.end(), v) == best_values.end()) outside.push_back(&v);
        }
        if (best_values.size() >= 2 && outside.size() == 1) return fmt::format("{} != {}", best->name, literal(*outside.front()));
        for (std::size_t i = 0; i < best_values.size(); ++i) {
            if (i > 0) condition += " || ";
            condition += fmt::format("{} == {}", best->name, literal(best_values[i]));
        }
        return condition;
    }

    for (std::size_t i = 0; i < contexts.size(); ++i) {
        if (!passes[i]) continue;
        std::string term;
        for (const auto& [axis, value] : contexts[i]) {
            if (auto ok = nameable(axis); !ok) return std::unexpected(std::move(ok.error()));
            if (!term.empty()) term += " && ";
            term += fmt::format("{} == {}", axis, literal(value));
        }
        if (contexts[i].size() > 1) term = "(" + term + ")";
        if (!condition.empty()) condition += " || ";
        condition += term;
    }
    return condition;
}

}  // namespace vorlin_scenarios::belongs
