// The view state of one window or model: the camera, the camera policy that bounds and rounds it,
// and the view offset both imply; every camera change passes through these pure operations.
//
// Plain values: copied freely, any thread. No operation allocates.
#pragma once

#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_navigation::navigation {

using vorlin_foundation::Result;
using vorlin_foundation::camera::Camera;
using vorlin_foundation::camera::CameraPolicy;
using vorlin_foundation::camera::CameraSnap;
using vorlin_foundation::geometry::Point;

// A world point p is drawn at the view point p * zoom + offset. Every value the operations return
// has a zoom within the policy's range, a camera that passed the camera check, and
// centre = (viewport / 2 - offset) / zoom.
struct Navigation {
    CameraPolicy policy;
    Point offset;  // view position of the world origin, in view pixels
    Camera camera;

    // The navigation for a proposed camera: its zoom clamped to the policy's range (not refused),
    // then the policy step when the policy is active, else the camera check.
    static Result<Navigation> create(const Camera& camera, const CameraPolicy& policy);

    // Zooms to an absolute zoom keeping the world point under `view_point` in place. InvalidZoom
    // for a zoom not finite or not above 0 (before the range applies), NonFinite for a point that
    // is not finite; a zoom that clamps to the current one answers this navigation unchanged.
    Result<Navigation> zoom_to(Point view_point, double zoom) const;

    // Moves the view so that the world point (x, y) sits at the centre of the viewport.
    Result<Navigation> center_on(double x, double y) const;

    friend bool operator==(const Navigation&, const Navigation&) = default;
};

// The policy step: bounds the proposed offset by the pan extent, rounds it by the snap, derives
// the centre and checks the camera. NonFinite for an offset that is not finite or a centre that
// is not; CoordinateRange for a centre beyond 1e12; the camera check's errors. A policy whose
// zoom range is empty or NaN is a broken invariant and stops the process.
Result<Navigation> apply(const CameraPolicy& policy, Point offset, double zoom, double width, double height);

}  // namespace vorlin_navigation::navigation
