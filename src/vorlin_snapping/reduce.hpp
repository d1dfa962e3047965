// The answer of a point query and how the answers of its candidate lines and crossings fold into
// one.
#pragma once

#include <cstdint>
#include <vector>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_snapping/axis.hpp"
#include "vorlin_snapping/scalar.hpp"

namespace vorlin_snapping {

// Statuses of a point answer: nothing (-1) and one line (5) as in the one-axis answer, and above
// them the crossing of a vertical and a horizontal line, which corrects both axes at once.
inline constexpr std::int32_t status_crossing = 6;

struct PointAnswer {
    // One id for a line; the vertical then the horizontal id for a crossing; more after merges.
    std::vector<GuideId> guide_ids;
    double distance = 0.0;                       // starts at the query's threshold
    vorlin_foundation::geometry::Point offset;   // add to the point to snap it
    std::int32_t status = scalar::status_nothing;

    static PointAnswer empty(double threshold) { return {{}, threshold, {}, scalar::status_nothing}; }
    friend bool operator==(const PointAnswer&, const PointAnswer&) = default;
};

// Folds one candidate answer into the running answer, by the same rule as the one-axis fold: an
// answer without guides changes nothing; against a running answer without guides it wins when its
// distance is smaller; otherwise the higher status wins (a crossing beats a line); at equal status,
// offsets within 1e-6 on both axes merge (guides united, running ones first; the smaller distance);
// else the strictly smaller distance wins, so a tie keeps the answer met first.
void reduce(PointAnswer& running, const PointAnswer& answer);

// What `reduce` does with an answer: keep the running answer, take the new one in its place, or
// merge the new one's guides into it (keeping the smaller distance). For folds that track the
// running guides themselves.
enum class FoldStep : std::uint8_t { Keep, Take, Merge };
FoldStep fold_step(const PointAnswer& running, const PointAnswer& answer);

}  // namespace vorlin_snapping
