// Building the variants grid.
#include "vorlin_scenarios/variants.hpp"

#include <unordered_map>

#include "vorlin_behavior/text.hpp"

#include "vorlin_scenarios/walk.hpp"

namespace vorlin_scenarios::variants {

Variants Variants::of(const vorlin_behavior::library::Feature& feature, const vorlin_behavior::design::Choice& design) {
    Variants out;
    out.contexts = feature.chart.scenarios();
    out.views = feature.chart.view_names();
    out.cells.assign(out.views.size(), {});
    for (auto& column : out.cells) column.reserve(out.contexts.size());

    for (const id::Context& context : out.contexts) {
        auto walk = walk::Walk::start(feature, context);
        if (!walk) {
            for (auto& column : out.cells) column.emplace_back(Unreachable{{"It does not start here"}});
            continue;
        }
        // One exploration per context: the walk's states give each view's path from the start, and
        // going to a view replays that path, as Walk::go_to would after exploring again.
        const std::vector<walk::WalkState> states = walk->states();
        std::unordered_map<std::string_view, const walk::WalkState*, vorlin_behavior::text::KeyHash,
                           vorlin_behavior::text::KeyEqual>
            state_of;
        for (const walk::WalkState& s : states) state_of.try_emplace(s.view, &s);
        for (std::size_t v = 0; v < out.views.size(); ++v) {
            const auto found = state_of.find(std::string_view(out.views[v]));
            const walk::WalkState* entry = found != state_of.end() ? found->second : nullptr;
            if (entry == nullptr) {
                out.cells[v].emplace_back(Unreachable{});
            } else if (!entry->path) {
                out.cells[v].emplace_back(Unreachable{entry->why});
            } else {
                walk::Walk there = *walk;
                std::optional<vorlin_behavior::look::Look> look;
                if (there.replay(*entry->path)) look = there.look(design);
                if (look) {
                    out.cells[v].emplace_back(Visible{std::move(*look)});
                } else {
                    out.cells[v].emplace_back(Missing{});
                }
            }
        }
    }
    return out;
}

}  // namespace vorlin_scenarios::variants
