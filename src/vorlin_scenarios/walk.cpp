// Walking a feature interactively.
#include "vorlin_scenarios/walk.hpp"

#include <algorithm>
#include <unordered_map>

#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/replay.hpp"
#include "vorlin_behavior/report.hpp"
#include "vorlin_behavior/text.hpp"

namespace vorlin_scenarios::walk {

namespace behavior = vorlin_behavior;
using behavior::machine::Snapshot;
using behavior::parts::Parts;

namespace {

// Walks explore this far from the start of their context.
constexpr std::size_t state_limit = 500;

struct Started {
    Snapshot snapshot;
    Parts parts;
};

std::expected<Started, std::string> start_in(const behavior::library::Feature& feature, const Context& context) {
    std::vector<behavior::machine::Blocked> dropped;
    auto snapshot = behavior::machine::start(feature.chart, behavior::machine::initial_context(feature.chart, context), dropped);
    if (!snapshot) return std::unexpected(snapshot.error().to_string());
    auto parts = Parts::start(feature, context, behavior::machine::view_of(feature.chart, *snapshot));
    if (!parts) return std::unexpected(parts.error().to_string());
    return Started{std::move(*snapshot), std::move(*parts)};
}

}  // namespace

std::expected<Walk, std::string> Walk::start(const behavior::library::Feature& feature, const Context& pairs) {
    Context context;
    for (const auto& axis : feature.chart.axes) {
        const auto pick = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == axis.name; });
        if (pick != pairs.end()) {
            context.emplace_back(axis.name, pick->second);
        } else {
            context.emplace_back(axis.name, axis.values.empty() ? std::string() : axis.values.front());
        }
    }
    auto started = start_in(feature, context);
    if (!started) return std::unexpected(std::move(started.error()));
    Walk out;
    out.feature_ = feature;
    out.context_ = std::move(context);
    out.snapshot_ = std::move(started->snapshot);
    out.parts_ = std::move(started->parts);
    return out;
}

bool Walk::fire(std::string_view event) {
    std::vector<behavior::machine::Blocked> scratch;
    auto stepped = behavior::machine::step(feature_.chart, snapshot_, event, scratch);
    const bool machine_took = stepped && *stepped;
    const Snapshot& shown = machine_took ? (*stepped)->snapshot : snapshot_;
    Parts parts = parts_;
    const auto labels = parts.take(feature_, event, behavior::machine::view_of(feature_.chart, shown));
    const bool parts_took = labels && !labels->empty();
    if (!machine_took && !parts_took) return false;
    history_.emplace_back(snapshot_, std::move(parts_));
    if (machine_took) snapshot_ = std::move((*stepped)->snapshot);
    parts_ = std::move(parts);
    fired_.emplace_back(event);
    return true;
}

bool Walk::back() {
    if (history_.empty()) return false;
    snapshot_ = std::move(history_.back().first);
    parts_ = std::move(history_.back().second);
    history_.pop_back();
    if (!fired_.empty()) fired_.pop_back();
    return true;
}

bool Walk::go_to(std::string_view view) {
    const std::vector<WalkState> all = states();
    const auto entry = std::find_if(all.begin(), all.end(), [&](const WalkState& s) { return s.view == view; });
    if (entry == all.end() || !entry->path) return false;
    return replay(*entry->path);
}

bool Walk::replay(const std::vector<std::string>& path) {
    auto started = start_in(feature_, context_);
    if (!started) return false;
    Snapshot snapshot = std::move(started->snapshot);
    Parts parts = std::move(started->parts);
    std::vector<std::pair<Snapshot, Parts>> history;
    history.reserve(path.size());
    std::vector<behavior::machine::Blocked> scratch;
    for (const std::string& event : path) {
        auto stepped = behavior::machine::step(feature_.chart, snapshot, event, scratch);
        if (!stepped || !*stepped) return false;
        Parts next = parts;
        (void)next.take(feature_, event, behavior::machine::view_of(feature_.chart, (*stepped)->snapshot));
        history.emplace_back(std::move(snapshot), std::move(parts));
        snapshot = std::move((*stepped)->snapshot);
        parts = std::move(next);
    }
    snapshot_ = std::move(snapshot);
    parts_ = std::move(parts);
    history_ = std::move(history);
    fired_ = path;
    return true;
}

std::vector<std::pair<std::string, std::string>> Walk::events() const {
    std::vector<std::pair<std::string, std::string>> out;
    const auto view = behavior::machine::view_of(feature_.chart, snapshot_);
    std::vector<behavior::machine::Blocked> scratch;
    for (std::string& event : behavior::parts::events(feature_)) {
        auto stepped = behavior::machine::step(feature_.chart, snapshot_, event, scratch);
        if ((stepped && *stepped) || parts_.handle(feature_, event, view)) {
            std::string label = behavior::replay::humanize(event);
            out.emplace_back(std::move(event), std::move(label));
        }
    }
    return out;
}

std::vector<WalkState> Walk::states() const {
    auto exploration = behavior::explore::explore(feature_.chart, context_, state_limit);
    if (!exploration) return {};
    // The first state, in walk order, that shows each view.
    std::unordered_map<std::string, std::string, behavior::text::KeyHash, behavior::text::KeyEqual> state_of;
    for (auto& [path, view] : feature_.chart.views()) state_of.try_emplace(std::move(view), std::move(path));
    std::vector<WalkState> out;
    for (std::string& view : feature_.chart.view_names()) {
        const auto state = state_of.find(view);
        const std::string& path = state != state_of.end() ? state->second : std::string();
        auto reach = behavior::report::reach(path, view, *exploration);
        WalkState entry;
        entry.view = std::move(view);
        if (auto* yes = std::get_if<behavior::report::Reachable>(&reach)) {
            entry.path = std::move(yes->shortest);
        } else {
            entry.why = std::move(std::get<behavior::report::Unreachable>(reach).why);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<behavior::look::Look> Walk::look(const behavior::design::Choice& design) const {
    if (!feature_.binding) return std::nullopt;
    auto overrides = behavior::machine::overrides_of(feature_.chart, snapshot_);
    if (!overrides) return std::nullopt;
    const auto view = behavior::machine::view_of(feature_.chart, snapshot_);
    if (!view) return std::nullopt;
    return behavior::look::look(*feature_.binding, feature_.design_axes, *view, *overrides, parts_.variants(feature_), design);
}

}  // namespace vorlin_scenarios::walk
