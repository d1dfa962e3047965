// The model's camera commands: each builds a navigation result and commits it through
// apply_navigation, so a failure leaves the camera whole and only the status message changes.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::camera::CameraPolicy;
using vorlin_foundation::geometry::Rect;

namespace {

// Room kept around fitted content, in viewport units.
constexpr double fit_margin = 48.0;
constexpr double coordinate_limit = 1e12;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Content moves by `delta` on screen.
Result<Navigation> panned(const Navigation& nav, Point delta) {
    const Camera& c = nav.camera;
    if (nav.policy.is_active()) {
        return vorlin_navigation::navigation::apply(nav.policy, {nav.offset.x + delta.x, nav.offset.y + delta.y},
                                                    c.zoom, c.viewport.width, c.viewport.height);
    }
    auto moved = c.pan(delta);
    if (!moved) return std::unexpected(moved.error());
    return Navigation::create(*moved, nav.policy);
}

// Zooms by `factor` about `anchor`; the target zoom is clamped into the policy's range.
Result<Navigation> zoomed(const Navigation& nav, Point anchor, double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor)) return std::unexpected(ErrorKind::InvalidZoom);
    double target = factor * nav.camera.zoom;
    // A product beyond the doubles still means "as far in as allowed".
    if (!std::isfinite(target)) target = nav.policy.max_zoom;
    if (target == 0.0) target = nav.policy.min_zoom;
    return nav.zoom_to(anchor, target);
}

Result<Navigation> fitted(const Camera& view, const Rect& bounds, const CameraPolicy& policy) {
    auto camera = view.fit_within(bounds, fit_margin, fit_margin, fit_margin, fit_margin);
    if (!camera) return std::unexpected(camera.error());
    return Navigation::create(*camera, policy);
}

}  // namespace

void Model::fit() {
    const auto bounds = scene.bounds();
    if (!bounds) return;
    apply_navigation(fitted(camera, *bounds, navigation.policy), true);
}

void Model::pan(Point delta) { apply_navigation(panned(navigation, delta), true); }

void Model::zoom(Point anchor, double factor) { apply_navigation(zoomed(navigation, anchor, factor), true); }

void Model::wheel(const WheelEvent& event) {
    const auto result = [&]() -> Result<Navigation> {
        if (!std::isfinite(wheel_step_bound) || !(wheel_step_bound > 0.0) || wheel_step_bound > 100.0 ||
            !std::isfinite(wheel_zoom_rate) || !(wheel_zoom_rate > 0.0)) {
            return std::unexpected(ErrorKind::InvalidPolicy);
        }
        if (!std::isfinite(event.dx) || !std::isfinite(event.dy) || !finite(event.position)) {
            return std::unexpected(ErrorKind::NonFinite);
        }
        const double scale = event.scale.value_or(1.0);
        if (!std::isfinite(scale) || !(scale > 0.0)) return std::unexpected(ErrorKind::InvalidPolicy);
        const double dx = event.dx * scale;
        const double dy = event.dy * scale;
        if (!std::isfinite(dx) || !std::isfinite(dy)) return std::unexpected(ErrorKind::NonFinite);
        if (event.zoom) {
            const double amount = event.swap ? dx : dy;
            const double exponent = std::clamp(wheel_zoom_rate * amount, -wheel_step_bound, wheel_step_bound);
            const double factor = std::exp(exponent);
            if (!(factor > 0.0) || !std::isfinite(factor)) return std::unexpected(ErrorKind::InvalidZoom);
            return zoomed(navigation, event.position, factor);
        }
        return panned(navigation, event.swap ? Point{dy, dx} : Point{dx, dy});
    }();
    apply_navigation(result, true);
}

void Model::magnify(Point anchor, double delta) {
    if (!finite(anchor) || !std::isfinite(delta)) {
        apply_navigation(std::unexpected(ErrorKind::NonFinite), true);
        return;
    }
    const double factor = 1.0 + delta;
    if (!(factor > 0.0) || !std::isfinite(factor)) {
        apply_navigation(std::unexpected(ErrorKind::InvalidZoom), true);
        return;
    }
    apply_navigation(zoomed(navigation, anchor, factor), true);
}

void Model::origin() { center_on({0.0, 0.0}); }

void Model::center_on(Point point) {
    if (!finite(point)) {
        apply_navigation(std::unexpected(ErrorKind::NonFinite), true);
        return;
    }
    if (std::abs(point.x) > coordinate_limit || std::abs(point.y) > coordinate_limit) {
        apply_navigation(std::unexpected(ErrorKind::CoordinateRange), true);
        return;
    }
    const Camera& c = navigation.camera;
    const Point delta{(c.center.x - point.x) * c.zoom, (c.center.y - point.y) * c.zoom};
    apply_navigation(panned(navigation, delta), true);
}

std::expected<void, std::string> Model::reveal(NodeId id, bool fit) {
    const auto shape = scene.find(id) ? scene.get(id) : std::nullopt;
    if (!shape) return std::unexpected(fmt::format("layer {} is not on the page showing", id));
    const auto visible = camera.bounds();
    if (!visible) return std::unexpected(error_text(visible.error()));
    const Rect& b = shape->rect;
    const Rect& v = *visible;
    const bool large = b.width() > 0.9 * v.width() || b.height() > 0.9 * v.height();
    if (large || fit) {
        apply_navigation(fitted(camera, b, navigation.policy), true);
    } else {
        auto centred = camera.recenter({(b.min_x + b.max_x) / 2.0, (b.min_y + b.max_y) / 2.0});
        apply_navigation(centred ? Navigation::create(*centred, navigation.policy)
                                 : Result<Navigation>(std::unexpected(centred.error())),
                         true);
    }
    return {};
}

void Model::resize(double width, double height) {
    if (width == camera.viewport.width && height == camera.viewport.height) return;
    const auto result = [&]() -> Result<Navigation> {
        if (!std::isfinite(width) || !std::isfinite(height)) return std::unexpected(ErrorKind::NonFinite);
        if (width < 0.0 || height < 0.0) return std::unexpected(ErrorKind::InvalidRect);
        if (width > coordinate_limit || height > coordinate_limit) {
            return std::unexpected(ErrorKind::CoordinateRange);
        }
        auto resized = navigation.camera.resize(width, height);
        if (!resized) return std::unexpected(resized.error());
        return Navigation::create(*resized, navigation.policy);
    }();
    if (!result) {
        status = error_text(result.error());
        return;
    }
    navigation = *result;
    camera = result->camera;
    animation.animation.reset();
    const std::array<double, 4> whole{0.0, 0.0, width, height};
    view_record = ViewRecord{};
    view_record.regions = {whole, whole};
    if (auto started = frames.acknowledge(std::nullopt, false, {}); !started) {
        status = error_text(started.error());
    } else {
        redraw = replan = true;
    }
    recorded_pending.reset();
    view_pending.reset();
}

void Model::present_camera(const std::optional<Camera>& predicted) {
    Camera shown = navigation.camera;
    if (predicted) {
        if (auto nav = Navigation::create(*predicted, navigation.policy)) shown = nav->camera;
    }
    if (shown == camera) return;
    camera = shown;
    redraw = replan = true;
}

void Model::recorded_frame() {
    if (!recorded_pending) return;
    const auto record = *recorded_pending;
    recorded_pending.reset();
    auto accepted = frames.acknowledge(record, true, {frame.serial_1, frame.serial_2});
    if (!accepted) {
        status = error_text(accepted.error());
        return;
    }
    if (view_pending) {
        view_record = *view_pending;
        view_pending.reset();
    }
}

}  // namespace vorlin_shell::model
