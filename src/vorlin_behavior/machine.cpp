// The statechart machine: entering states, choosing and taking transitions, settling eventless
// ones, and the view and overrides of a configuration.
#include "vorlin_behavior/machine.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include <fmt/core.h>

#include "vorlin_behavior/detail/leaves.hpp"
#include "vorlin_behavior/detail/pairs.hpp"

namespace vorlin_behavior::machine {

using chart::Chart;
using chart::StateNode;
using chart::StateType;
using chart::Transition;
using json::Json;

namespace {

std::size_t depth(std::string_view path) { return static_cast<std::size_t>(std::count(path.begin(), path.end(), '.')); }

// Positions into an active list, deepest first; equal depths keep their order.
std::vector<std::size_t> deepest_order(const std::vector<std::string>& active) {
    std::vector<std::size_t> depths(active.size());
    for (std::size_t i = 0; i < active.size(); ++i) depths[i] = depth(active[i]);
    std::vector<std::size_t> order(active.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depths[a] > depths[b]; });
    return order;
}

// `path` lies strictly below `ancestor`.
bool is_below(std::string_view path, std::string_view ancestor) {
    return path.size() > ancestor.size() && path[ancestor.size()] == '.' && path.starts_with(ancestor);
}

std::string_view parent_of(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : path.substr(0, dot);
}

std::unexpected<BehaviorError> expression_error(const expr::Expr& e, std::string message) {
    return std::unexpected(BehaviorError::expression(expr::ExprError{e.source(), std::move(message)}));
}

// The first candidate of a list: a transition without a guard or with a true one. Every guard is
// tested, so `blocked` gets every false one and a failing guard anywhere fails the choice.
Result<const Transition*> select(const std::vector<Transition>& transitions, const Snapshot& snapshot,
                                 std::string_view from, std::vector<Blocked>& blocked) {
    const SnapshotScope scope(snapshot);
    const Transition* chosen = nullptr;
    for (const Transition& t : transitions) {
        bool candidate = true;
        if (t.guard) {
            const auto holds = t.guard->test(scope);
            if (!holds) return std::unexpected(BehaviorError::expression(holds.error()));
            candidate = *holds;
            if (!candidate) blocked.push_back(Blocked{t.target, t.guard->source(), std::string(from)});
        }
        if (candidate && chosen == nullptr) chosen = &t;
    }
    return chosen;
}

// Applies a chosen transition owned by `from`: assignments over the context as it was, exit below
// the domain, entry of the target.
Result<Snapshot> take(const Chart& chart, const Snapshot& snapshot, std::string_view from, const Transition& t) {
    Snapshot next;
    next.context = snapshot.context;
    const SnapshotScope scope(snapshot);
    detail::PairWriter<Json> context(next.context);
    for (const auto& [name, e] : t.assign) {
        auto value = e.eval(scope);
        if (!value) return expression_error(e, std::move(value.error()));
        context.set(name, std::move(*value));
    }

    const std::string_view target = t.target;
    std::optional<std::string_view> domain;  // none: the root
    if (target == from || is_below(from, target)) {
        if (target.find('.') != std::string_view::npos) domain = parent_of(target);
    } else {
        for (std::string_view d = target; !d.empty(); d = parent_of(d)) {
            if (d == from || is_below(from, d)) {
                domain = d;
                break;
            }
        }
    }
    if (domain) {
        next.active.reserve(snapshot.active.size() + 4);
        for (const std::string& path : snapshot.active) {
            if (!is_below(path, *domain)) next.active.push_back(path);
        }
    }
    if (auto entered = enter(chart, target, next.active); !entered) return std::unexpected(entered.error());
    return next;
}

Result<Snapshot> settle(const Chart& chart, Snapshot snapshot, std::vector<Blocked>& blocked) {
    for (int pass = 1;; ++pass) {
        const Transition* chosen = nullptr;
        std::size_t owner = 0;
        for (const std::size_t i : deepest_order(snapshot.active)) {
            auto node = chart.node(snapshot.active[i]);
            if (!node) return std::unexpected(node.error());
            if ((*node)->always.empty()) continue;
            auto selected = select((*node)->always, snapshot, snapshot.active[i], blocked);
            if (!selected) return std::unexpected(selected.error());
            if (*selected != nullptr) {
                chosen = *selected;
                owner = i;
                break;
            }
        }
        if (chosen == nullptr) return snapshot;
        const std::string from = snapshot.active[owner];
        auto next = take(chart, snapshot, from, *chosen);
        if (!next) return std::unexpected(next.error());
        snapshot = std::move(*next);
        if (pass == settle_limit) return std::unexpected(BehaviorError::unsettled());
    }
}

}  // namespace

std::vector<std::string> Snapshot::leaves() const {
    const std::vector<std::string_view> views = detail::sorted_leaves(active);
    return std::vector<std::string>(views.begin(), views.end());
}

bool Snapshot::is_active(std::string_view path) const {
    return std::find(active.begin(), active.end(), path) != active.end();
}

const Json* Snapshot::get(std::string_view name) const {
    for (const auto& [key, value] : context) {
        if (key == name) return &value;
    }
    return nullptr;
}

Result<void> enter(const Chart& chart, std::string_view path, std::vector<std::string>& active) {
    for (std::string_view p = path; !p.empty(); p = parent_of(p)) {
        if (std::find(active.begin(), active.end(), p) == active.end()) active.emplace_back(p);
    }
    auto found = chart.node(path);
    if (!found) return std::unexpected(found.error());
    const StateNode& node = **found;
    if (node.states.empty()) {
        if (node.type != StateType::Compound) return {};
        if (node.initial) return enter(chart, fmt::format("{}.{}", path, *node.initial), active);
        return std::unexpected(BehaviorError::no_state(fmt::format("{}.<initial>", path)));
    }
    if (node.type == StateType::Atomic || node.type == StateType::Final) return {};
    if (node.type == StateType::Parallel) {
        for (const auto& [name, child] : node.states) {
            if (auto entered = enter(chart, fmt::format("{}.{}", path, name), active); !entered) return entered;
        }
        return {};
    }
    const std::string& child = node.initial ? *node.initial : node.states.front().first;
    return enter(chart, fmt::format("{}.{}", path, child), active);
}

std::vector<std::string> deepest_first(const std::vector<std::string>& active) {
    std::vector<std::string> out;
    out.reserve(active.size());
    for (const std::size_t i : deepest_order(active)) out.push_back(active[i]);
    return out;
}

Result<Snapshot> start(const Chart& chart, std::vector<json::Member> context, std::vector<Blocked>& blocked) {
    Snapshot snapshot;
    if (auto entered = enter(chart, chart.initial, snapshot.active); !entered) return std::unexpected(entered.error());
    snapshot.context = std::move(context);
    return settle(chart, std::move(snapshot), blocked);
}

Result<std::optional<Stepped>> step(const Chart& chart, const Snapshot& snapshot, std::string_view event,
                                    std::vector<Blocked>& blocked) {
    for (const std::size_t i : deepest_order(snapshot.active)) {
        const std::string& from = snapshot.active[i];
        auto node = chart.node(from);
        if (!node) return std::unexpected(node.error());
        const auto entry = std::find_if((*node)->on.begin(), (*node)->on.end(),
                                        [&](const chart::EventTransitions& e) { return e.event == event; });
        if (entry == (*node)->on.end()) continue;
        auto selected = select(entry->transitions, snapshot, from, blocked);
        if (!selected) return std::unexpected(selected.error());
        if (*selected == nullptr) continue;
        const Transition& t = **selected;
        auto taken = take(chart, snapshot, from, t);
        if (!taken) return std::unexpected(taken.error());
        auto settled = settle(chart, std::move(*taken), blocked);
        if (!settled) return std::unexpected(settled.error());
        std::string label = fmt::format("{} --{}--> {}", from, event, t.target);
        if (t.guard) label += fmt::format(" [{}]", t.guard->source());
        return std::optional<Stepped>(Stepped{std::move(*settled), std::move(label)});
    }
    return std::optional<Stepped>();
}

std::optional<std::string> view_of(const Chart& chart, const Snapshot& snapshot) {
    for (const std::string_view leaf : detail::sorted_leaves(snapshot.active)) {
        for (std::string_view p = leaf; !p.empty(); p = parent_of(p)) {
            auto node = chart.node(p);
            if (node && (*node)->view) return *(*node)->view;
        }
    }
    return std::nullopt;
}

Result<TextPairs> overrides_of(const Chart& chart, const Snapshot& snapshot) {
    TextPairs out;
    detail::PairWriter<std::string> writer(out);
    const SnapshotScope scope(snapshot);
    for (const std::string& path : snapshot.active) {
        auto node = chart.node(path);
        if (!node) return std::unexpected(node.error());
        for (const chart::Override& group : (*node)->overrides) {
            if (group.guard) {
                const auto holds = group.guard->test(scope);
                if (!holds) return std::unexpected(BehaviorError::expression(holds.error()));
                if (!*holds) continue;
            }
            for (const auto& [key, text] : group.set) writer.set(key, text);
        }
    }
    return out;
}

std::vector<json::Member> initial_context(const Chart& chart, const TextPairs& values) {
    std::vector<json::Member> out = chart.context;
    detail::PairWriter<Json> writer(out);
    for (const auto& [name, text] : values) writer.set(name, Json(text));
    return out;
}

}  // namespace vorlin_behavior::machine

namespace vorlin_behavior::detail {

std::vector<std::string_view> sorted_leaves(const std::vector<std::string>& active) {
    std::vector<std::string_view> sorted(active.begin(), active.end());
    std::sort(sorted.begin(), sorted.end());
    // The descendants of p are the paths that start with p + ".": in byte order they follow every
    // path below p + "." in one run, so a binary search for that bound finds the first.
    std::vector<std::string_view> out;
    out.reserve(sorted.size());
    for (const std::string_view p : sorted) {
        const auto below_bound = [p](std::string_view e) {
            const std::size_t n = std::min(e.size(), p.size());
            if (const int c = e.substr(0, n).compare(p.substr(0, n)); c != 0) return c < 0;
            return e.size() <= p.size() || static_cast<unsigned char>(e[p.size()]) < static_cast<unsigned char>('.');
        };
        const auto next = std::partition_point(sorted.begin(), sorted.end(), below_bound);
        if (next == sorted.end() || !machine::is_below(*next, p)) out.push_back(p);
    }
    return out;
}

}  // namespace vorlin_behavior::detail
