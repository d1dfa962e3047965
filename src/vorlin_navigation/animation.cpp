// Easing weights, sampling and retargeting of camera travel.
#include "vorlin_navigation/animation.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin_navigation::animation {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

double smoothstep(double x) { return x * x * (3.0 - 2.0 * x); }

double pow6(double v) {
    const double cube = v * v * v;
    return cube * cube;
}

// The step response of a spring with natural frequency 2·sqrt(15) and damping ratio sqrt(15)/4,
// the constants as the travel has always used them.
double damped(double x) {
    return 1.0 - std::exp(x * (-0.9682458365518541) * 7.745966692414834) *
                     (std::cos(1.9364916731037103 * x) + 3.872983346207413 * std::sin(1.9364916731037103 * x));
}

}  // namespace

std::string_view label(Easing easing) {
    switch (easing) {
    case Easing::ScaleAware:
        return "Scale-aware travel";
    case Easing::Damped:
        return "Damped travel";
    case Easing::Smooth:
        return "Smooth travel";
    case Easing::Cubic:
        return "Cubic travel";
    }
    return "";
}

std::string_view identifier(Easing easing) {
    switch (easing) {
    case Easing::ScaleAware:
        return "scale-aware";
    case Easing::Damped:
        return "damped";
    case Easing::Smooth:
        return "smooth";
    case Easing::Cubic:
        return "cubic";
    }
    return "";
}

std::optional<Easing> easing_named(std::string_view name) {
    for (const Easing e : {Easing::ScaleAware, Easing::Damped, Easing::Smooth, Easing::Cubic}) {
        if (identifier(e) == name) return e;
    }
    return std::nullopt;
}

Weights weights(Easing easing, double x, bool zooming_in) {
    switch (easing) {
    case Easing::ScaleAware:
        return {smoothstep(x), zooming_in ? pow6(x) : 1.0 - pow6(1.0 - x)};
    case Easing::Damped: {
        const double v = damped(x);
        return {v, v};
    }
    case Easing::Smooth: {
        const double v = smoothstep(x);
        return {v, v};
    }
    case Easing::Cubic: {
        const double r = 1.0 - x;
        const double v = 1.0 - r * r * r;
        return {v, v};
    }
    }
    return {x, x};
}

Result<Sample> Animation::sample(double t) const {
    if (!std::isfinite(t)) return fail(ErrorKind::InvalidTime);
    if (t >= start + duration) return Sample{Sample::State::Finished, to};
    if (t <= start) return Sample{Sample::State::Running, from};
    const double x = std::clamp((t - start) / duration, 0.0, 1.0);
    const Weights w8 = weights(easing, x, to.zoom > from.zoom);
    const double w = 1.0 / from.zoom + w8.zoom * (1.0 / to.zoom - 1.0 / from.zoom);
    const double zoom = 1.0 / w;
    // The centre weight goes through single precision, as the travel's frames always have.
    const double e = static_cast<double>(static_cast<float>(w8.center));
    const double cx = (from.center.x * w + (to.center.x * w - from.center.x * w) * e) / w;
    const double cy = (from.center.y * w + (to.center.y * w - from.center.y * w) * e) / w;
    if (!std::isfinite(cx) || !std::isfinite(cy)) return fail(ErrorKind::NonFinite);
    if (std::fabs(cx) > vorlin_foundation::geometry::coordinate_limit ||
        std::fabs(cy) > vorlin_foundation::geometry::coordinate_limit)
        return fail(ErrorKind::CoordinateRange);
    if (!std::isfinite(zoom) || zoom < vorlin_foundation::camera::lowest_zoom ||
        zoom > vorlin_foundation::camera::highest_zoom)
        return fail(ErrorKind::InvalidZoom);
    const Camera camera{{cx, cy}, from.viewport, zoom};
    if (auto ok = camera.validate(); !ok) return fail(ok.error());
    return Sample{Sample::State::Running, camera};
}

Result<TargetOutcome> AnimationTrack::set_target(const AnimationRequest& request) {
    if (target) {
        const double dx = request.to.center.x - target->center.x;
        const double dy = request.to.center.y - target->center.y;
        if (dx * dx + dy * dy <= 1e-6 && std::fabs(request.to.zoom - target->zoom) < 1e-6) {
            return TargetOutcome::Unchanged;
        }
    }
    if (!(request.from.viewport == request.to.viewport)) return fail(ErrorKind::InvalidViewport);
    if (!request.restart && animation) {
        if (!(animation->to.viewport == request.to.viewport)) return fail(ErrorKind::InvalidViewport);
        animation->to = request.to;
        target = request.to;
        return TargetOutcome::Retargeted;
    }
    if (request.immediate) {
        animation.reset();
        target = request.to;
        return TargetOutcome::Jumped;
    }
    const double end = request.start + request.duration;
    if (!std::isfinite(request.start) || !std::isfinite(request.duration) || !(request.duration > 0.0) ||
        !std::isfinite(end) || !(end > request.start))
        return fail(ErrorKind::InvalidTime);
    animation = Animation{request.from, request.to, request.start, request.duration, request.easing};
    target = request.to;
    return TargetOutcome::Started;
}

}  // namespace vorlin_navigation::animation
