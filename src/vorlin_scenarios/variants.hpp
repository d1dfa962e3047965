// The variants grid: the look of each view of a feature's chart in each of its contexts, or why
// there is none.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "vorlin_behavior/design.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/look.hpp"
#include "vorlin_scenarios/id.hpp"

namespace vorlin_scenarios::variants {

struct Visible {
    vorlin_behavior::look::Look look;
    friend bool operator==(const Visible&, const Visible&) = default;
};

// The view cannot be shown in the context; the reasons may be none.
struct Unreachable {
    std::vector<std::string> why;
    friend bool operator==(const Unreachable&, const Unreachable&) = default;
};

// The view can be reached but no look was made: no binding, overrides that fail, no view shown, or
// a path that did not replay.
struct Missing {
    friend bool operator==(const Missing&, const Missing&) = default;
};

using VariantCell = std::variant<Visible, Unreachable, Missing>;

struct Variants {
    std::vector<id::Context> contexts;           // the chart's contexts
    std::vector<std::string> views;              // the chart's view names
    std::vector<std::vector<VariantCell>> cells;  // per view, one cell per context

    // Never fails: every problem is a cell with its reason.
    static Variants of(const vorlin_behavior::library::Feature& feature, const vorlin_behavior::design::Choice& design);

    friend bool operator==(const Variants&, const Variants&) = default;
};

}  // namespace vorlin_scenarios::variants
