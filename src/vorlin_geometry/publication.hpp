// The world-space steps of publishing a resize: the resize transform of a frame, snapping the
// resulting rectangle to the resize quantum, and the translation that keeps the frame's anchor.
#pragma once

#include <cstdint>
#include <optional>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_geometry::publication {

// A rectangle snapped to the quantum: the world transform to store and the local bounds under it.
struct QuantizedRectangle {
    vorlin_foundation::affine::Affine world;
    vorlin_foundation::geometry::Rect bounds;
    friend bool operator==(const QuantizedRectangle&, const QuantizedRectangle&) = default;
};

// Snaps the world edges of the placed rectangle to multiples of `quantum` (halves away from zero).
// Only placements whose edges stay axis-aligned (no rotation other than quarter turns, no skew)
// are snapped; any other placement, or one already on the grid, gives none (unchanged). The linear
// part of the transform and the bounds' minimum corner are kept: the translation and the bounds'
// size absorb the change. An edge pair that rounding would collapse keeps one quantum of size.
// InvalidPolicy for a quantum that is not finite and above 0; NonFinite, InvalidRect (negative
// size) and CoordinateRange (beyond 1e12) for bad geometry in or out.
vorlin_foundation::Result<std::optional<QuantizedRectangle>> quantize_rectangle(
    const vorlin_foundation::affine::Affine& world, const vorlin_foundation::geometry::Rect& bounds,
    double quantum);

// The world transform that scales the frame by `scale` (x along the frame's own first axis, y along
// its second) about its point at `anchor` (fractions of the frame rect along its own axes: (0, 0)
// keeps the minimum corner, (1, 1) the maximum one, (0.5, 0.5) the centre). InvalidPolicy for a
// fraction outside [0, 1]; NonFinite for a non-finite input or result; SingularTransform when the
// frame transform has no inverse.
vorlin_foundation::Result<vorlin_foundation::affine::Affine> resize_transform(
    const vorlin_foundation::geometry::Rect& frame, const vorlin_foundation::affine::Affine& frame_transform,
    vorlin_foundation::geometry::Point anchor, vorlin_foundation::geometry::Point scale);

// Which axes the anchor correction restores.
struct AnchorMode {
    enum class Kind : std::uint8_t {
        None = 0,           // no correction
        Both = 1,           // correct both axes
        KeepUnchanged = 2,  // correct only the axes whose size changed
    };
    Kind kind = Kind::None;
    // KeepUnchanged only: the frame's size before and after, in the frame's own axes.
    double old_width = 0.0;
    double old_height = 0.0;
    double new_width = 0.0;
    double new_height = 0.0;

    static constexpr AnchorMode none() { return {}; }
    static constexpr AnchorMode both() { return {Kind::Both}; }
    static constexpr AnchorMode keep_unchanged(double old_width, double old_height, double new_width,
                                               double new_height) {
        return {Kind::KeepUnchanged, old_width, old_height, new_width, new_height};
    }
};

// Relative size change below which KeepUnchanged leaves an axis alone.
inline constexpr double unchanged_size_ratio = 1e-4;
// World translations this short are dropped.
inline constexpr double negligible_correction = 1e-6;

// The world translation that brings the point of `measured` at `anchor` back onto `old_origin`,
// the old frame's point at that anchor (its minimum corner for anchor (0, 0)). `measured` and
// `old_origin` are in the frame's own axes; the correction is carried to the world by the linear
// part of `frame_transform`. Zero for mode None, for a correction of length at most 1e-6, and along
// an axis whose size changed by less than a relative 1e-4 in KeepUnchanged mode.
// InvalidPolicy for a fraction outside [0, 1]; NonFinite or CoordinateRange (beyond 1e12) on bad
// numbers.
vorlin_foundation::Result<vorlin_foundation::geometry::Point> restore_anchor(
    const AnchorMode& mode, vorlin_foundation::geometry::Point anchor,
    const vorlin_foundation::geometry::Rect& measured, vorlin_foundation::geometry::Point old_origin,
    const vorlin_foundation::affine::Affine& frame_transform);

}  // namespace vorlin_geometry::publication
