// Behaviour reports: reach of views, coverage of transitions by the stored plays, and their JSON.
#include "vorlin_behavior/report.hpp"

#include <algorithm>
#include <unordered_set>

#include "vorlin_behavior/detail/views.hpp"
#include "vorlin_behavior/machine.hpp"
#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::report {

using detail::strings_json;
using json::Json;

namespace {

using TextSet = std::unordered_set<std::string_view, text::KeyHash, text::KeyEqual>;

// The target lies at, above or below the state.
bool concerns(std::string_view target, std::string_view path) {
    const auto below = [](std::string_view p, std::string_view ancestor) {
        return p.size() > ancestor.size() && p[ancestor.size()] == '.' && p.starts_with(ancestor);
    };
    return target == path || below(path, target) || below(target, path);
}

Json count(std::size_t n) { return Json(static_cast<double>(n)); }

}  // namespace

Result<std::vector<std::string>> fired(const chart::Chart& chart, const Exploration& exploration,
                                       const std::vector<std::string>& events) {
    std::vector<machine::Blocked> scratch;
    auto current = machine::start(chart, machine::initial_context(chart, exploration.scenario), scratch);
    if (!current) return std::unexpected(current.error());
    std::vector<std::string> out;
    for (const std::string& event : events) {
        auto stepped = machine::step(chart, *current, event, scratch);
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) break;
        *current = std::move((*stepped)->snapshot);
        out.push_back(std::move((*stepped)->label));
        scratch.clear();
    }
    return out;
}

Reach reach(std::string_view path, std::string_view view, const Exploration& exploration) {
    const explore::Configuration* best = nullptr;
    std::size_t configs = 0;
    for (const auto& c : exploration.configurations) {
        if (!c.view || *c.view != view) continue;
        ++configs;
        if (best == nullptr || c.path.size() < best->path.size()) best = &c;
    }
    if (best != nullptr) return Reachable{best->path, configs};

    Unreachable out;
    std::unordered_set<std::string> reasons;
    for (const machine::Blocked& b : exploration.blocked) {
        if (!concerns(b.target, path)) continue;
        std::string reason = b.guard + " (at " + b.from + ")";
        if (reasons.insert(reason).second) out.why.push_back(std::move(reason));
    }
    if (out.why.empty()) out.why.emplace_back("no event leads here");
    return out;
}

Result<Coverage> coverage(const chart::Chart& chart, const Exploration& exploration) {
    const std::vector<std::string> found = exploration.transitions();
    std::vector<std::string> fired_labels;
    std::unordered_set<std::string, text::KeyHash, text::KeyEqual> fired_set;
    for (const chart::Play& play : chart.plays) {
        auto labels = fired(chart, exploration, play.events);
        if (!labels) return std::unexpected(labels.error());
        for (std::string& label : *labels) {
            if (fired_set.insert(label).second) fired_labels.push_back(std::move(label));
        }
    }
    Coverage out;
    out.scenario = exploration.scenario;
    out.transitions = found.size();
    const TextSet found_set(found.begin(), found.end());
    for (const std::string& label : fired_labels) {
        if (found_set.contains(label)) ++out.covered;
    }
    for (const std::string& label : found) {
        if (!fired_set.contains(label)) out.untested.push_back(label);
    }
    std::stable_sort(out.untested.begin(), out.untested.end(),
                     [](const std::string& a, const std::string& b) { return text::utf16_compare(a, b) < 0; });
    return out;
}

Result<Report> report_with_limit(const chart::Chart& chart, std::size_t limit) {
    Report out;
    out.chart = chart.id;
    for (const chart::Axis& axis : chart.axes) out.axes.emplace_back(axis.name, axis.values);
    for (const Scenario& scenario : chart.scenarios()) {
        auto e = explore::explore(chart, scenario, limit);
        if (!e) return std::unexpected(e.error());
        out.explorations.push_back(std::move(*e));
    }
    for (const auto& [path, view] : chart.views()) {
        ViewReach entry{path, view, {}};
        for (const Exploration& e : out.explorations) entry.per.emplace_back(e.scenario, reach(path, view, e));
        out.views.push_back(std::move(entry));
    }
    for (const Exploration& e : out.explorations) {
        auto c = coverage(chart, e);
        if (!c) return std::unexpected(c.error());
        out.coverage.push_back(std::move(*c));
    }
    return out;
}

Json axes_json(const AxisValues& axes) {
    std::vector<json::Member> out;
    out.reserve(axes.size());
    for (const auto& [name, values] : axes) out.emplace_back(name, strings_json(values));
    return Json::object(std::move(out));
}

Json ViewReach::to_json() const {
    std::vector<Json> list;
    list.reserve(per.size());
    for (const auto& [scenario, r] : per) {
        if (const auto* yes = std::get_if<Reachable>(&r)) {
            list.push_back(Json::object({{"scenario", explore::scenario_json(scenario)},
                                         {"reachable", Json(true)},
                                         {"configs", count(yes->configs)},
                                         {"shortest", strings_json(yes->shortest)}}));
        } else {
            list.push_back(Json::object({{"scenario", explore::scenario_json(scenario)},
                                         {"reachable", Json(false)},
                                         {"why", strings_json(std::get<Unreachable>(r).why)}}));
        }
    }
    return Json::object({{"path", Json(path)}, {"view", Json(view)}, {"per", Json::array(std::move(list))}});
}

Json Coverage::to_json() const {
    return Json::object({{"scenario", explore::scenario_json(scenario)},
                         {"transitions", count(transitions)},
                         {"covered", count(covered)},
                         {"untested", strings_json(untested)}});
}

namespace {

Json views_json(const std::vector<ViewReach>& views) {
    std::vector<Json> out;
    out.reserve(views.size());
    for (const ViewReach& v : views) out.push_back(v.to_json());
    return Json::array(std::move(out));
}

Json coverage_json(const std::vector<Coverage>& coverage) {
    std::vector<Json> out;
    out.reserve(coverage.size());
    for (const Coverage& c : coverage) out.push_back(c.to_json());
    return Json::array(std::move(out));
}

}  // namespace

Json Report::to_json() const {
    std::vector<Json> list;
    list.reserve(explorations.size());
    for (const Exploration& e : explorations) list.push_back(e.to_json());
    return Json::object({{"chart", Json(chart)},
                         {"axes", axes_json(axes)},
                         {"explorations", Json::array(std::move(list))},
                         {"views", views_json(views)},
                         {"coverage", coverage_json(coverage)}});
}

Json Report::summary_json() const {
    std::vector<Json> list;
    list.reserve(explorations.size());
    for (const Exploration& e : explorations) {
        std::vector<std::string> shown;
        TextSet seen;
        for (const auto& c : e.configurations) {
            if (c.view && seen.insert(*c.view).second) shown.push_back(*c.view);
        }
        list.push_back(Json::object({{"scenario", explore::scenario_json(e.scenario)},
                                     {"configurations", count(e.configurations.size())},
                                     {"views", strings_json(shown)}}));
    }
    return Json::object({{"chart", Json(chart)},
                         {"axes", axes_json(axes)},
                         {"scenarios", Json::array(std::move(list))},
                         {"views", views_json(views)},
                         {"coverage", coverage_json(coverage)}});
}

}  // namespace vorlin_behavior::report
