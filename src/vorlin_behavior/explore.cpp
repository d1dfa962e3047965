// Exploration of a chart's reachable configurations and its JSON form.
#include "vorlin_behavior/explore.hpp"

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "vorlin_behavior/detail/leaves.hpp"
#include "vorlin_behavior/detail/views.hpp"
#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::explore {

using json::Json;
using machine::Blocked;
using machine::Snapshot;
using detail::optional_json;
using detail::pairs_json;
using detail::strings_json;

namespace {

// The value of a declared variable: the entry at the same position first, since contexts start as
// a copy of the declared list, else the first entry of the name.
const Json* declared_value(const Snapshot& snapshot, std::size_t position, const std::string& name) {
    if (position < snapshot.context.size() && snapshot.context[position].first == name) {
        return &snapshot.context[position].second;
    }
    return snapshot.get(name);
}

std::vector<json::Member> declared_context(const chart::Chart& chart, const Snapshot& snapshot) {
    std::vector<json::Member> out;
    out.reserve(chart.context.size());
    for (std::size_t i = 0; i < chart.context.size(); ++i) {
        const std::string& name = chart.context[i].first;
        const Json* value = declared_value(snapshot, i, name);
        out.emplace_back(name, value != nullptr ? *value : Json());
    }
    return out;
}

struct BlockedHash {
    std::size_t operator()(const Blocked& b) const {
        const text::KeyHash h;
        return h(b.target) ^ (h(b.guard) * 31) ^ (h(b.from) * 1009);
    }
};

// Blocked records without repetitions, kept as they arrive so that the list never holds more than
// the distinct ones.
class BlockedSet {
public:
    void take(std::vector<Blocked>& fresh) {
        for (Blocked& b : fresh) {
            if (seen_.insert(b).second) list_.push_back(std::move(b));
        }
        fresh.clear();
    }
    std::vector<Blocked> finish() && { return std::move(list_); }

private:
    std::unordered_set<Blocked, BlockedHash> seen_;
    std::vector<Blocked> list_;
};

struct Found {
    std::string key;
    Snapshot snapshot;
    std::vector<std::string> path;
};

}  // namespace

std::string key(const chart::Chart& chart, const Snapshot& snapshot) {
    const std::vector<std::string_view> leaves = detail::sorted_leaves(snapshot.active);
    std::string out;
    out.reserve(64);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (i > 0) out += '+';
        out += leaves[i];
    }
    out += "|{";
    for (std::size_t i = 0; i < chart.context.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& name = chart.context[i].first;
        json::write_string(out, name);
        out += ':';
        const Json* value = declared_value(snapshot, i, name);
        if (value != nullptr) {
            value->write(out);
        } else {
            out += "null";
        }
    }
    out += '}';
    return out;
}

Result<Exploration> explore(const chart::Chart& chart, const Scenario& scenario, std::size_t limit) {
    std::vector<Blocked> fresh;
    BlockedSet blocked;
    auto started = machine::start(chart, machine::initial_context(chart, scenario), fresh);
    if (!started) return std::unexpected(started.error());
    blocked.take(fresh);
    const std::vector<std::string> events = chart.events();

    // The discovery list is also the queue: keys are appended to both at once, and the queue is
    // the part from `next` on. A deque keeps its elements in place as it grows, so the index's
    // views of the keys and the snapshot being expanded stay valid.
    std::deque<Found> found;
    std::unordered_map<std::string_view, std::size_t, text::KeyHash, text::KeyEqual> index;
    found.push_back(Found{key(chart, *started), std::move(*started), {}});
    index.emplace(found.back().key, 0);

    Exploration out;
    for (std::size_t next = 0; index.size() < limit && next < found.size(); ++next) {
        for (const std::string& event : events) {
            auto stepped = machine::step(chart, found[next].snapshot, event, fresh);
            if (!stepped) return std::unexpected(stepped.error());
            blocked.take(fresh);
            if (!*stepped) continue;
            std::string to = key(chart, (*stepped)->snapshot);
            if (!index.contains(std::string_view(to))) {
                std::vector<std::string> path = found[next].path;
                path.push_back(event);
                found.push_back(Found{to, std::move((*stepped)->snapshot), std::move(path)});
                index.emplace(found.back().key, found.size() - 1);
            }
            out.edges.push_back(Edge{found[next].key, event, std::move(to), std::move((*stepped)->label)});
        }
    }

    out.configurations.reserve(found.size());
    for (Found& f : found) {
        auto overrides = machine::overrides_of(chart, f.snapshot);
        if (!overrides) return std::unexpected(overrides.error());
        Configuration c;
        c.leaves = f.snapshot.leaves();
        c.view = machine::view_of(chart, f.snapshot);
        c.overrides = std::move(*overrides);
        c.context = declared_context(chart, f.snapshot);
        c.path = std::move(f.path);
        c.key = std::move(f.key);
        out.configurations.push_back(std::move(c));
    }
    out.blocked = std::move(blocked).finish();
    out.scenario = scenario;
    return out;
}

std::vector<std::string> Exploration::transitions() const {
    std::vector<std::string> out;
    std::unordered_set<std::string_view, text::KeyHash, text::KeyEqual> seen;
    for (const Edge& e : edges) {
        if (seen.insert(e.transition).second) out.push_back(e.transition);
    }
    return out;
}

Json Exploration::to_json() const {
    std::vector<Json> configs;
    configs.reserve(configurations.size());
    for (const Configuration& c : configurations) {
        configs.push_back(Json::object({{"key", Json(c.key)},
                                        {"leaves", strings_json(c.leaves)},
                                        {"view", optional_json(c.view)},
                                        {"overrides", pairs_json(c.overrides)},
                                        {"ctx", Json::object(c.context)},
                                        {"path", strings_json(c.path)}}));
    }
    std::vector<Json> edge_list;
    edge_list.reserve(edges.size());
    for (const Edge& e : edges) {
        edge_list.push_back(Json::object(
            {{"from", Json(e.from)}, {"event", Json(e.event)}, {"to", Json(e.to)}, {"transition", Json(e.transition)}}));
    }
    return Json::object({{"scenario", scenario_json(scenario)},
                         {"configs", Json::array(std::move(configs))},
                         {"edges", Json::array(std::move(edge_list))},
                         {"blocked", blocked_json(blocked)}});
}

Json blocked_json(const std::vector<Blocked>& blocked) {
    std::vector<Json> out;
    out.reserve(blocked.size());
    for (const Blocked& b : blocked) {
        out.push_back(Json::object({{"target", Json(b.target)}, {"guard", Json(b.guard)}, {"from", Json(b.from)}}));
    }
    return Json::array(std::move(out));
}

Json scenario_json(const Scenario& scenario) { return pairs_json(scenario); }

}  // namespace vorlin_behavior::explore
