// Vector paths: validated path values, their curve geometry, flattening and the interned path table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_foundation/interning.hpp"

namespace vorlin_scene::path {

using vorlin_foundation::Result;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;

// The key of a path in a scene's path table.
using PathId = std::uint64_t;

// A contour holds 2 to this many points; a whole path holds at most this many.
inline constexpr std::size_t max_path_points = 65536;
inline constexpr std::size_t min_contour_points = 2;
// Path coordinates beyond this magnitude are refused (CoordinateRange).
inline constexpr double path_coordinate_limit = 1e9;

// One point of a contour. The handles are absolute positions, not offsets from the anchor:
// the segment from point a to point b is the cubic (a.anchor, a.handle_out, b.handle_in, b.anchor).
struct PathPoint {
    Point anchor;
    Point handle_in;
    Point handle_out;
    bool mirrored = false;

    // Exact float equality (0.0 == -0.0; NaN equals nothing).
    friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

struct Contour {
    std::vector<PathPoint> points;
    bool closed = false;

    friend bool operator==(const Contour&, const Contour&) = default;
};

// A contour flattened into straight lines. A closed polyline does not repeat its first point.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;

    friend bool operator==(const Polyline&, const Polyline&) = default;
};

// A validated copy of a contour's points: 2 to 65,536 points (Capacity), every coordinate finite
// (NonFinite) and at most 1e9 in magnitude (CoordinateRange); -0.0 is stored as +0.0.
Result<std::vector<PathPoint>> validated_points(std::span<const PathPoint> points);
// The same, as a contour with the closed flag.
Result<Contour> validated_points(std::span<const PathPoint> points, bool closed);

// One compound path, filled by the nonzero rule: the first contour (`points`, `closed`) and the
// further `contours`. Values built through `compound`, `with_first` and `placed` satisfy the
// limits of `validated_points` and hold at most 65,536 points in all; a default value is empty.
// Immutable once shared: scenes hold it as std::shared_ptr<const PathValue>, readable from any thread.
struct PathValue {
    std::vector<PathPoint> points;
    bool closed = false;
    std::vector<Contour> contours;

    // The first contour is the first of the list, the further contours the rest. Capacity for an
    // empty list, a contour of fewer than 2 or more than 65,536 points, or more than 65,536 points
    // in all; then NonFinite; then CoordinateRange (beyond 1e9).
    static Result<PathValue> compound(std::span<const Contour> contours);
    // The same from the first contour's points and closed flag and the further contours.
    static Result<PathValue> compound(std::span<const PathPoint> first, bool closed,
                                      std::span<const Contour> further);

    // This path with a new first contour, validated as by `validated_points`; the further contours
    // are kept. Capacity too when the path would then hold more than 65,536 points in all.
    Result<PathValue> with_first(std::span<const PathPoint> points, bool closed) const;

    // Every anchor and handle mapped to (x*sx + tx, y*sy + ty). The result obeys the path limits:
    // NonFinite for a non-finite argument or result, CoordinateRange for a result beyond 1e9.
    Result<PathValue> placed(double sx, double sy, double tx, double ty) const;

    // The bounds of the curves of all contours: anchors and the extreme points of each cubic
    // (handles that pull no curve outwards do not count). All zeros for an empty path.
    Rect bounds() const;

    // Every contour with points as a polyline in path units, in contour order, with its closed flag.
    std::vector<Polyline> flatten_all(double tolerance) const;

    // Number of contours (the first counts when it has points or further contours exist).
    std::size_t contour_count() const;
    // Total number of points of all contours.
    std::size_t point_count() const;
    bool empty() const { return point_count() == 0; }

    // Deterministic text of every field; floats in shortest round-trip form, so different values
    // never print alike. Serves as a content fingerprint.
    std::string debug_string() const;

    // Field by field, floats by IEEE ==.
    friend bool operator==(const PathValue&, const PathValue&) = default;
};

// A hash consistent with PathValue equality (-0.0 and +0.0 hash alike).
std::uint64_t content_hash(const PathValue& value);

// One contour flattened into a polyline: each cubic is cut into enough straight pieces that no
// piece strays further than `tolerance` from the curve. A tolerance that is not above 0 asks for
// the finest cut; very fine cuts are bounded (see path.cpp) so that outside data cannot exhaust memory.
std::vector<Point> flatten_contour(const Contour& contour, double tolerance);

// The nearest point of the cubic segment with these control points.
struct CubicNearest {
    double distance = 0.0;
    double t = 0.0;  // in [0, 1]
};
CubicNearest nearest_on_cubic(const std::array<Point, 4>& curve, Point point);

// Distance from the point to the polyline (its closing edge included when closed); +infinity for
// no points, the distance to the point for one.
double polyline_distance(std::span<const Point> points, bool closed, Point point);

// One point list joining every contour through bridge points: each contour is walked and closed,
// the bridges between contour starts are walked there and back, so the nonzero fill of the list
// equals the nonzero fill of the contours. Usable as a clip. Empty when every contour is empty.
std::vector<Point> bridged_outline(std::span<const std::vector<Point>> contours);
std::vector<Point> bridged_outline(std::span<const Polyline> contours);

// A node's path prepared for drawing: path coordinates map to local ones by p * scale + offset
// (per axis).
struct DrawPath {
    std::shared_ptr<const PathValue> path;
    Point scale{1.0, 1.0};
    Point offset{0.0, 0.0};

    Point map(Point p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }

    // The path flattened at tolerance / max(|scale|, smallest normal double), mapped, and joined
    // into one polygon (bridged_outline). Empty for an empty or missing path.
    std::vector<Point> local_outline(double tolerance) const;
    // flatten_all at the same scaled tolerance, each point mapped, with closed flags.
    std::vector<Polyline> local_contours(double tolerance) const;

    // The same shared path (or equal path values) and the same placement.
    friend bool operator==(const DrawPath& a, const DrawPath& b);
};

// The content hash as a function object, for the path table.
struct PathHash {
    std::uint64_t operator()(const PathValue& value) const { return content_hash(value); }
};

// The interned paths of a scene: PathId -> shared PathValue in ascending id order, with the next
// free id. Equal values share one id. A plain value owned by one scene state and copied with it;
// not synchronised: one writer at a time, any number of readers of a table nobody writes.
// Equality: same ids holding equal values and the same next id.
class PathTable : public vorlin_foundation::interning::InternTable<PathValue, PathHash> {
public:
    PathTable() = default;

    // From (id, value) pairs: the next id is one past the largest id (saturating at the largest
    // 64-bit value), 0 for an empty list. DuplicateId when an id appears twice; a missing
    // (null) value is refused with InvalidDocument.
    static Result<PathTable> from_pairs(std::vector<std::pair<PathId, std::shared_ptr<const PathValue>>> pairs);

    // The id of a stored value equal to `value` (the smallest such id), else stores it under the
    // next id and advances the counter. Capacity when the counter is exhausted and its id is taken.
    Result<PathId> intern(std::shared_ptr<const PathValue> value);
    Result<PathId> intern(PathValue value);

private:
    explicit PathTable(InternTable table) : InternTable(std::move(table)) {}
};

}  // namespace vorlin_scene::path
