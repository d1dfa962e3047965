// Reports and coverage: for every scenario of a chart, the configurations reachable, whether each
// view can be reached and why not, and which transitions the stored plays leave untested.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/explore.hpp"
#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::report {

using chart::Scenario;
using explore::Exploration;
// (axis name, values), in the chart's order.
using AxisValues = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct Reachable {
    std::vector<std::string> shortest;  // events from the start
    std::size_t configs = 0;            // configurations that show the view

    friend bool operator==(const Reachable&, const Reachable&) = default;
};

struct Unreachable {
    std::vector<std::string> why;  // never empty

    friend bool operator==(const Unreachable&, const Unreachable&) = default;
};

using Reach = std::variant<Reachable, Unreachable>;

// One state's view across the scenarios.
struct ViewReach {
    std::string path;
    std::string view;
    std::vector<std::pair<Scenario, Reach>> per;  // one per exploration, in order

    json::Json to_json() const;
    friend bool operator==(const ViewReach&, const ViewReach&) = default;
};

struct Coverage {
    Scenario scenario;
    std::vector<std::string> untested;  // sorted by UTF-16 code units
    std::size_t transitions = 0;
    std::size_t covered = 0;

    json::Json to_json() const;
    friend bool operator==(const Coverage&, const Coverage&) = default;
};

struct Report {
    std::string chart;
    AxisValues axes;
    std::vector<Exploration> explorations;  // one per scenario
    std::vector<ViewReach> views;           // one per state with a view
    std::vector<Coverage> coverage;         // one per exploration

    json::Json to_json() const;
    // The explorations reduced to their scenario, number of configurations and views shown.
    json::Json summary_json() const;
};

// Explores every scenario with this limit and reports on the explorations.
Result<Report> report_with_limit(const chart::Chart& chart, std::size_t limit);
// Whether an exploration shows the view of the state at `path`; if not, the guards that held back
// transitions into, above or below that state.
Reach reach(std::string_view path, std::string_view view, const Exploration& exploration);
Result<Coverage> coverage(const chart::Chart& chart, const Exploration& exploration);
// The labels of the transitions the events fire from the start of the exploration's scenario, in
// order, until one is not handled.
Result<std::vector<std::string>> fired(const chart::Chart& chart, const Exploration& exploration,
                                       const std::vector<std::string>& events);
json::Json axes_json(const AxisValues& axes);

}  // namespace vorlin_behavior::report
