// The view camera (centre, viewport, zoom), its validation, moves and view/page mapping, and the
// document's camera policy value.
#pragma once

#include <cstdint>
#include <optional>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_foundation::camera {

using geometry::Point;
using geometry::Rect;

inline constexpr double lowest_zoom = 1e-6;
inline constexpr double highest_zoom = 1e6;
// Largest viewport side that validate_viewport accepts, in view pixels.
inline constexpr double max_viewport_side = 1e6;

struct Viewport {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// A plain value: copied and compared by value (exact float equality), from any thread.
// Units: centre in world (page) units, viewport in view pixels, zoom in view pixels per world unit.
struct Camera {
    Point center;
    Viewport viewport;
    double zoom = 1.0;

    // Validates in this order: zoom not finite or outside [1e-6, 1e6] -> InvalidZoom; visible size
    // (viewport / zoom) not finite -> NonFinite, negative -> InvalidRect; a corner of the visible
    // rectangle not finite -> NonFinite, beyond 1e12 -> CoordinateRange.
    static Result<Camera> create(double center_x, double center_y, double zoom, double width, double height);

    // The same checks on this value.
    Result<void> validate() const;

    // The visible world rectangle: centre -+ half of viewport / zoom.
    Result<Rect> bounds() const;

    // New centre = centre - delta / zoom (delta in view pixels).
    Result<Camera> pan(Point delta) const;
    // Keeps the world point under `view_point` in place; zoom = factor * zoom clamped to [1e-6, 1e6].
    // A factor that is not finite and above 0 is InvalidZoom.
    Result<Camera> zoom_at(Point view_point, double factor) const;
    // The same centre and zoom with a new viewport.
    Result<Camera> resize(double width, double height) const;
    // The same viewport and zoom, centred on `page_point`.
    Result<Camera> recenter(Point page_point) const;
    // The same viewport; zoom so that `rect` fits inside the insets (view pixels, in the order top,
    // right, bottom, left), with the rectangle's centre on the centre of the inset area. Sides below
    // 1 world unit count as 1. InvalidViewport when an inset is not finite or leaves no room.
    Result<Camera> fit_within(const Rect& rect, double top, double right, double bottom, double left) const;

    // view = (page - centre) * zoom + viewport / 2, and its inverse. Unchecked arithmetic.
    Point page_to_view(Point page) const;
    Point view_to_page(Point view) const;

    friend bool operator==(const Camera&, const Camera&) = default;
};

// For hosts that need a drawable viewport: each side finite, above 0 and at most 1e6, else
// InvalidViewport. Camera::create itself allows a zero-sized viewport.
Result<void> validate_viewport(double width, double height);

// How the view offset is rounded. `scale` is meaningful only for Device.
struct CameraSnap {
    enum class Kind : std::uint8_t { None = 0, Logical = 1, Device = 2 };
    Kind kind = Kind::None;
    double scale = 1.0;

    static constexpr CameraSnap none() { return {Kind::None, 1.0}; }
    static constexpr CameraSnap logical() { return {Kind::Logical, 1.0}; }
    static constexpr CameraSnap device(double scale) { return {Kind::Device, scale}; }

    friend bool operator==(const CameraSnap& a, const CameraSnap& b) {
        return a.kind == b.kind && (a.kind != Kind::Device || a.scale == b.scale);
    }
};

inline constexpr double max_device_scale = 64.0;

// The zoom range, pan bound and offset rounding of a document's views. One policy serves all pages.
struct CameraPolicy {
    double min_zoom = lowest_zoom;
    double max_zoom = highest_zoom;
    // Half side, in world units, of the square around the origin that the view must stay inside.
    std::optional<double> pan_extent;
    CameraSnap snap;

    // The default policy: the whole zoom range, no bound, no rounding.
    static constexpr CameraPolicy default_policy() { return {}; }

    // InvalidPolicy unless: both zooms finite, min_zoom >= 1e-6, max_zoom <= 1e6,
    // min_zoom <= max_zoom; pan_extent absent or finite, above 0 and at most 1e12; a Device scale
    // finite, above 0 and at most 64.
    static Result<CameraPolicy> create(double min_zoom, double max_zoom, std::optional<double> pan_extent,
                                       CameraSnap snap);
    Result<void> validate() const;

    // Bounded or rounding.
    bool is_active() const { return pan_extent.has_value() || snap.kind != CameraSnap::Kind::None; }

    friend bool operator==(const CameraPolicy&, const CameraPolicy&) = default;
};

}  // namespace vorlin_foundation::camera
