// The statechart of one behaviour feature: its model, its JSON form (reader with every validation
// message, writer) and the queries the package builds on: paths, views, events, plays, scenarios.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/expr.hpp"
#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::chart {

// A chart's axes may combine into at most this many scenarios; a stored chart with more is refused,
// because every analysis runs once per scenario.
inline constexpr std::size_t max_scenarios = 1024;

using TextPairs = std::vector<std::pair<std::string, std::string>>;
// One value per axis, in axis order: (axis name, value).
using Scenario = TextPairs;

enum class StateType : std::uint8_t { Atomic, Compound, Parallel, Final };

// An edge of the statechart (not the animation of the transition module).
struct Transition {
    std::string target;  // absolute dotted path
    std::optional<expr::Expr> guard;
    std::vector<std::pair<std::string, expr::Expr>> assign;

    friend bool operator==(const Transition&, const Transition&) = default;
};

struct Override {
    std::optional<expr::Expr> guard;
    TextPairs set;  // values that were not JSON strings are kept as their compact JSON text

    friend bool operator==(const Override&, const Override&) = default;
};

struct EventTransitions {
    std::string event;
    std::vector<Transition> transitions;
    bool single = false;  // the event's value was one transition object, not a list

    friend bool operator==(const EventTransitions&, const EventTransitions&) = default;
};

struct StateNode {
    std::optional<StateType> type;
    std::vector<std::pair<std::string, StateNode>> states;
    std::vector<EventTransitions> on;
    std::vector<Transition> always;
    std::vector<Override> overrides;
    std::optional<std::string> initial;  // a bare child name
    std::optional<std::string> view;
    std::optional<std::string> note;

    friend bool operator==(const StateNode&, const StateNode&) = default;
};

struct Axis {
    std::string name;
    std::vector<std::string> values;

    friend bool operator==(const Axis&, const Axis&) = default;
};

// The "when" of one axis: for each earlier axis it names, the values of that axis that allow it.
struct AxisCondition {
    std::string axis;
    std::vector<std::pair<std::string, std::vector<std::string>>> allowed;

    friend bool operator==(const AxisCondition&, const AxisCondition&) = default;
};

struct Expect {
    std::optional<std::uint64_t> after;  // a count of events
    std::optional<std::string> state;
    TextPairs text;  // layer name, text

    friend bool operator==(const Expect&, const Expect&) = default;
};

struct Play {
    std::string name;
    std::vector<std::string> events;
    std::optional<expr::Expr> when;
    std::vector<Expect> expect;

    friend bool operator==(const Play&, const Play&) = default;
};

// The scope of a play's "when" at the start of a scenario: variables read their initial values
// (the first entry of a name) and no state is active. Borrows the context it was built over.
class Start : public expr::Scope {
public:
    explicit Start(const std::vector<json::Member>& context) : context_(context) {}
    const json::Json* get(std::string_view name) const override;
    bool active(std::string_view path) const override;

private:
    const std::vector<json::Member>& context_;
};

// A plain value, copied freely; read from any thread while no thread changes it.
struct Chart {
    std::string id;  // untrimmed
    std::vector<Axis> axes;
    std::vector<AxisCondition> conditions;
    std::vector<json::Member> context;
    std::string initial;
    std::vector<std::pair<std::string, StateNode>> states;
    std::vector<Play> plays;
    std::vector<json::Member> extra;  // other top-level members, in input order

    static Result<Chart> parse(std::string_view text);
    static Result<Chart> from_json(const json::Json& value);
    json::Json to_json() const;

    // The state at a dotted path, or NoState with the whole path.
    Result<const StateNode*> node(std::string_view path) const;

    TextPairs views() const;                     // (state path, view) in walk order
    std::vector<std::string> view_names() const;  // distinct, in order of first appearance
    std::vector<std::string> events() const;      // distinct, in order of first appearance
    // The first play of exactly this name, else the first equal ignoring ASCII case.
    const Play* play(std::string_view name) const;

    Result<Scenario> scenario(const TextPairs& picks) const;
    // Every scenario, the first axis varying slowest; never more than max_scenarios.
    std::vector<Scenario> scenarios() const;

    // Whether a play's "when" holds at the start, over the given initial context; a play without
    // one applies, and a condition that fails to evaluate does not.
    static bool applies(const Play& play, const std::vector<json::Member>& initial_context);

    friend bool operator==(const Chart&, const Chart&) = default;
};

// Walks the states depth first, parents before children, siblings in declaration order.
void visit_states(const Chart& chart, const std::function<void(const std::string& path, const StateNode& node)>& visitor);

}  // namespace vorlin_behavior::chart
