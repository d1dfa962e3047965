// One-axis snapping: anchor classes of a moving frame, the one-axis query and its answer, and
// how the answers of several anchors fold into one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_snapping/axis.hpp"

namespace vorlin_snapping::scalar {

// Where an anchor lies on the moving frame along one axis. Centre anchors pair only with lines of
// kind 2; with strict sides, start anchors pair only with lines of kind 1.
enum class AnchorClass : std::uint8_t { Other = 0, Start = 1, Centre = 2, End = 3 };

enum class Axis : std::uint8_t { X = 0, Y = 1 };

struct Anchor {
    vorlin_foundation::geometry::Point point;
    AnchorClass anchor_class = AnchorClass::Other;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

// Anchor coordinates are compared as single-precision values with this margin.
inline constexpr float anchor_margin = 1e-6f;

// Each point with its class along `axis`: Start at the minimum, End at the maximum, Centre at
// their midpoint, Other elsewhere. Comparing single-precision values lets corners that differ only
// by rounding noise share a class. When minimum and maximum are equal (a collapsed frame) every
// class is Other. Coordinates that are not finite are Other and take no part in the extremes.
std::vector<Anchor> classify_anchors(std::span<const vorlin_foundation::geometry::Point> points, Axis axis);

inline constexpr std::int32_t status_nothing = -1;
inline constexpr std::int32_t status_line = 5;

// Offsets closer than this are one answer.
inline constexpr double offset_margin = 1e-6;

struct ScalarAnswer {
    std::vector<GuideId> guide_ids;
    double distance = 0.0;  // starts at the query's threshold
    double offset = 0.0;    // line coordinate minus anchor coordinate, along the positive axis
    std::int32_t status = status_nothing;

    // Nothing found yet: no guides, the distance at the threshold.
    static ScalarAnswer empty(double threshold) { return {{}, threshold, 0.0, status_nothing}; }
    friend bool operator==(const ScalarAnswer&, const ScalarAnswer&) = default;
};

struct ScalarQuery {
    std::vector<Anchor> anchors;  // classes along the queried axis
    // (1, 0) asks the vertical lines (x coordinates), (0, 1) the horizontal ones; either may be
    // negated. Anything else answers nothing.
    vorlin_foundation::geometry::Point direction;
    double threshold = 0.0;                      // world units; not > 0 answers nothing
    vorlin_foundation::geometry::Rect window;    // only lines inside it answer
    bool strict_sides = false;
};

// Appends the ids of `more` that `into` lacks, in their order.
void unite_guides(std::vector<GuideId>& into, std::span<const GuideId> more);

// Folds one anchor's answer into the running answer: an answer without guides changes nothing;
// against a running answer without guides it wins when its distance is smaller; otherwise the
// higher status wins; at equal status, offsets within 1e-6 merge (guides united, running ones
// first, without repeats; the smaller distance); else the strictly smaller distance wins, so a tie
// keeps the earlier anchor's answer.
void reduce_scalar(ScalarAnswer& running, const ScalarAnswer& answer);

}  // namespace vorlin_snapping::scalar
