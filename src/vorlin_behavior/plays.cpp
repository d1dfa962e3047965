// Running plays and deriving play skeletons.
#include "vorlin_behavior/plays.hpp"

#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "vorlin_behavior/detail/views.hpp"
#include "vorlin_behavior/report.hpp"
#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::plays {

using detail::optional_json;
using detail::pairs_json;
using detail::strings_json;
using json::Json;

namespace {

using TextSet = std::unordered_set<std::string, text::KeyHash, text::KeyEqual>;

// Skeletons merged by (kind, what, events): the key spells the three out with lengths, so that no
// two different triples share one.
std::string merge_key(const Skeleton& s) {
    std::string out(1, static_cast<char>('0' + static_cast<int>(s.kind)));
    const auto add = [&](const std::string& part) {
        out += std::to_string(part.size());
        out += ':';
        out += part;
    };
    add(s.what);
    for (const std::string& e : s.events) add(e);
    return out;
}

class SkeletonList {
public:
    void add(Skeleton s) {
        std::string k = merge_key(s);
        const auto [at, fresh] = index_.try_emplace(std::move(k), list_.size());
        if (fresh) {
            list_.push_back(std::move(s));
        } else {
            auto& scenarios = list_[at->second].scenarios;
            scenarios.insert(scenarios.end(), std::make_move_iterator(s.scenarios.begin()),
                             std::make_move_iterator(s.scenarios.end()));
        }
    }
    std::vector<Skeleton> finish() && { return std::move(list_); }

private:
    std::vector<Skeleton> list_;
    std::unordered_map<std::string, std::size_t, text::KeyHash, text::KeyEqual> index_;
};

// What the stored plays fire and show in one exploration's scenario.
struct Tested {
    TextSet fired;
    TextSet seen;
};

Result<Tested> tested(const chart::Chart& chart, const explore::Exploration& exploration) {
    Tested out;
    if (chart.plays.empty()) return out;  // even the initial view counts as not seen
    std::vector<machine::Blocked> scratch;
    auto started = machine::start(chart, machine::initial_context(chart, exploration.scenario), scratch);
    if (!started) return std::unexpected(started.error());
    if (auto view = machine::view_of(chart, *started)) out.seen.insert(std::move(*view));
    for (const chart::Play& play : chart.plays) {
        auto labels = report::fired(chart, exploration, play.events);
        if (!labels) return std::unexpected(labels.error());
        for (std::string& label : *labels) out.fired.insert(std::move(label));
        auto played = run(chart, exploration.scenario, play.name, play.events);
        if (!played) return std::unexpected(played.error());
        for (PlayStep& step : played->steps) {
            if (step.view_after) out.seen.insert(std::move(*step.view_after));
        }
    }
    return out;
}

std::string cut_guard(const std::string& label) {
    const std::size_t at = label.find(" [");
    return at == std::string::npos ? label : label.substr(0, at);
}

}  // namespace

Result<PlayRun> run(const chart::Chart& chart, const Scenario& scenario, std::string_view name,
                    const std::vector<std::string>& events) {
    std::vector<machine::Blocked> scratch;
    auto current = machine::start(chart, machine::initial_context(chart, scenario), scratch);
    if (!current) return std::unexpected(current.error());
    PlayRun out;
    out.play = std::string(name);
    out.scenario = scenario;
    for (const std::string& event : events) {
        std::optional<std::string> before = machine::view_of(chart, *current);
        auto stepped = machine::step(chart, *current, event, scratch);
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) {
            out.steps.push_back(PlayStep{event, current->leaves(), std::nullopt, before, before});
            out.completed = false;
            break;
        }
        *current = std::move((*stepped)->snapshot);
        out.steps.push_back(PlayStep{event, current->leaves(), std::move((*stepped)->label), std::move(before),
                                     machine::view_of(chart, *current)});
    }
    auto overrides = machine::overrides_of(chart, *current);
    if (!overrides) return std::unexpected(overrides.error());
    out.final_view = machine::view_of(chart, *current);
    out.final_overrides = std::move(*overrides);
    out.final_snapshot = std::move(*current);
    return out;
}

Result<std::vector<Skeleton>> skeletons(const chart::Chart& chart, const std::vector<explore::Exploration>& explorations) {
    SkeletonList out;
    const std::vector<std::string> view_names = chart.view_names();
    for (const explore::Exploration& e : explorations) {
        auto done = tested(chart, e);
        if (!done) return std::unexpected(done.error());

        // Path lengths of the configurations by key (the first of a key), then for each label the
        // edge whose source has the shortest path, the earliest among equals.
        std::unordered_map<std::string_view, std::size_t, text::KeyHash, text::KeyEqual> config_at;
        for (std::size_t i = 0; i < e.configurations.size(); ++i) config_at.try_emplace(e.configurations[i].key, i);
        constexpr std::size_t nowhere = std::numeric_limits<std::size_t>::max();
        struct Best {
            std::size_t length;
            std::size_t edge;
            std::size_t config;
        };
        std::unordered_map<std::string_view, Best, text::KeyHash, text::KeyEqual> best_edge;
        for (std::size_t i = 0; i < e.edges.size(); ++i) {
            const auto source = config_at.find(std::string_view(e.edges[i].from));
            const std::size_t config = source == config_at.end() ? nowhere : source->second;
            const std::size_t length = config == nowhere ? nowhere : e.configurations[config].path.size();
            const auto [at, fresh] = best_edge.try_emplace(e.edges[i].transition, Best{length, i, config});
            if (!fresh && length < at->second.length) at->second = Best{length, i, config};
        }
        for (const std::string& label : e.transitions()) {
            if (done->fired.contains(label)) continue;
            const Best& best = best_edge.at(std::string_view(label));
            std::vector<std::string> events;
            if (best.config != nowhere) events = e.configurations[best.config].path;
            events.push_back(e.edges[best.edge].event);
            out.add(Skeleton{SkeletonKind::CoverTransition, label, "Covers " + cut_guard(label), std::move(events),
                             {e.scenario}});
        }

        std::unordered_map<std::string_view, std::size_t, text::KeyHash, text::KeyEqual> best_config;
        for (std::size_t i = 0; i < e.configurations.size(); ++i) {
            const auto& view = e.configurations[i].view;
            if (!view) continue;
            const auto [at, fresh] = best_config.try_emplace(*view, i);
            if (!fresh && e.configurations[i].path.size() < e.configurations[at->second].path.size()) at->second = i;
        }
        for (const std::string& view : view_names) {
            if (done->seen.contains(view)) continue;
            const auto found = best_config.find(std::string_view(view));
            if (found == best_config.end()) continue;
            out.add(Skeleton{SkeletonKind::ReachView, view, "Reaches " + view, e.configurations[found->second].path,
                             {e.scenario}});
        }
    }
    return std::move(out).finish();
}

Json PlayRun::to_json() const {
    std::vector<Json> step_list;
    step_list.reserve(steps.size());
    for (const PlayStep& s : steps) {
        step_list.push_back(Json::object({{"event", Json(s.event)},
                                          {"handled", Json(s.transition.has_value())},
                                          {"transition", optional_json(s.transition)},
                                          {"viewBefore", optional_json(s.view_before)},
                                          {"viewAfter", optional_json(s.view_after)},
                                          {"leaves", strings_json(s.leaves)}}));
    }
    return Json::object({{"play", Json(play)},
                         {"scenario", explore::scenario_json(scenario)},
                         {"completed", Json(completed)},
                         {"steps", Json::array(std::move(step_list))},
                         {"finalView", optional_json(final_view)},
                         {"finalOverrides", pairs_json(final_overrides)}});
}

Json Skeleton::to_json() const {
    std::vector<Json> scenario_list;
    scenario_list.reserve(scenarios.size());
    for (const Scenario& s : scenarios) scenario_list.push_back(explore::scenario_json(s));
    return Json::object(
        {{"name", Json(name)},
         {"events", strings_json(events)},
         {"covers", Json::object({{"kind", Json(kind == SkeletonKind::CoverTransition ? "transition" : "view")},
                                  {"what", Json(what)}})},
         {"scenarios", Json::array(std::move(scenario_list))}});
}

}  // namespace vorlin_behavior::plays
