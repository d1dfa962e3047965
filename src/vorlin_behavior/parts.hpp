// The parts of a feature: sub-features whose machines run beside the feature's own, react to the
// same events and see what the whole feature shows through the context entry "screen".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/library.hpp"
#include "vorlin_behavior/machine.hpp"

namespace vorlin_behavior::parts {

using chart::TextPairs;
// (part name, the variant pairs its view shows), in part order.
using PartVariants = std::vector<std::pair<std::string, TextPairs>>;

// The running parts of one feature: one snapshot per part, in the feature's part order. A plain
// value kept beside the main machine's snapshot by its owner. Every operation walks the feature's
// parts and the snapshots in step and stops at the shorter list.
struct Parts {
    std::vector<machine::Snapshot> snapshots;

    // Starts every part over its chart's context with `values` and the screen written in.
    static Result<Parts> start(const library::Feature& feature, const TextPairs& values,
                               const std::optional<std::string>& screen);
    // Offers the event to every part with the screen set; answers "part: label" for each part
    // that took a transition. A failure stops at that part: earlier parts keep their moves.
    Result<std::vector<std::string>> take(const library::Feature& feature, std::string_view event,
                                          const std::optional<std::string>& screen);
    // Whether some part would take the event; changes nothing and never fails.
    bool handle(const library::Feature& feature, std::string_view event, const std::optional<std::string>& screen) const;
    // (part name, view) of the parts that show one.
    TextPairs views(const library::Feature& feature) const;
    // (part name, variant pairs) of the parts that show a view and have a binding.
    PartVariants variants(const library::Feature& feature) const;

    friend bool operator==(const Parts&, const Parts&) = default;
};

// The events of the feature's chart, then those of its parts' charts not yet listed.
std::vector<std::string> events(const library::Feature& feature);

}  // namespace vorlin_behavior::parts
