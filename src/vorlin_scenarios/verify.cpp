// Judging a run against its play's expectations.
#include "vorlin_scenarios/verify.hpp"

#include <fmt/core.h>

namespace vorlin_scenarios::verify {

std::vector<std::string> verify(const vorlin_behavior::chart::Play& play, const vorlin_behavior::replay::Timeline& timeline) {
    std::vector<std::string> out;
    if (!timeline.completed) {
        const std::string where = timeline.steps.empty() ? std::string("the start") : timeline.steps.back().event;
        out.push_back(fmt::format("Stops at {}: nothing handles it here", where));
    }
    const std::size_t events = play.events.size();
    for (const auto& expect : play.expect) {
        std::size_t position = events;
        std::string label = "At the end";
        if (expect.after) {
            const auto after = *expect.after;
            position = after > events ? events + 1 : static_cast<std::size_t>(after);  // past the end is skipped below
            if (after == 0) {
                label = "At the start";
            } else if (after < events) {
                label = fmt::format("After {}", play.events[static_cast<std::size_t>(after) - 1]);
            }
        }
        if (position != 0 && position > timeline.steps.size()) continue;  // the run did not get there

        const auto& view = position == 0 ? timeline.initial_view : timeline.steps[position - 1].view_after;
        const auto& overrides = position == 0 ? timeline.initial_overrides : timeline.steps[position - 1].overrides_after;
        if (expect.state && (!view || *view != *expect.state)) {
            out.push_back(fmt::format("{}: shows {}, not {}", label, view ? *view : std::string("no state"), *expect.state));
        }
        for (const auto& [layer, text] : expect.text) {
            const auto* found = [&]() -> const std::string* {
                for (const auto& [key, value] : overrides) {
                    if (key == layer) return &value;
                }
                return nullptr;
            }();
            if (found == nullptr) {
                out.push_back(fmt::format("{}: {} is not set, not \u201C{}\u201D", label, layer, text));
            } else if (*found != text) {
                out.push_back(fmt::format("{}: {} reads \u201C{}\u201D, not \u201C{}\u201D", label, layer, *found, text));
            }
        }
    }
    return out;
}

}  // namespace vorlin_scenarios::verify
