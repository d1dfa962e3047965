// Gradient kinds, validation of stops and transforms, and the three drawing handles.
#include "vorlin_paint/gradient.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_paint/detail/names.hpp"

namespace vorlin_paint::gradient {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

constexpr std::string_view names[GradientKind::count] = {"linear", "radial", "angular", "diamond"};
constexpr std::string_view variant_names[GradientKind::count] = {"Linear", "Radial", "Angular", "Diamond"};

constexpr std::size_t min_stops = 2;
constexpr std::size_t max_stops = 64;
constexpr double max_component = 1'000'000.0;
constexpr double min_determinant = 1e-12;

// -0 becomes +0; everything else stays.
double positive_zero(double v) { return v == 0.0 ? 0.0 : v; }

// Shortest round-trip form; -0 prints as 0 since the two compare equal.
std::string debug_float(double v) { return fmt::format("{}", positive_zero(v)); }
std::string debug_float(float v) { return fmt::format("{}", v == 0.0f ? 0.0f : v); }

// The unit-space x of the start and width handles: 0 for linear, the centre for the others.
double handle_r(GradientKind kind) { return kind == GradientKind::Linear ? 0.0 : 0.5; }

Result<Gradient> validate(Gradient gradient) {
    if (gradient.stops.size() < min_stops || gradient.stops.size() > max_stops) {
        return fail(ErrorKind::UnsupportedBehavior);
    }
    for (auto& stop : gradient.stops) {
        if (!std::isfinite(stop.position)) return fail(ErrorKind::NonFinite);
        if (stop.position < 0.0f || stop.position > 1.0f) return fail(ErrorKind::UnsupportedBehavior);
        if (stop.position == 0.0f) stop.position = 0.0f;
    }
    std::stable_sort(gradient.stops.begin(), gradient.stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
    auto& t = gradient.transform;
    const auto values = t.values();
    for (double v : values) {
        if (!std::isfinite(v)) return fail(ErrorKind::NonFinite);
    }
    for (double v : values) {
        if (std::fabs(v) > max_component) return fail(ErrorKind::CoordinateRange);
    }
    if (!(std::fabs(t.xx * t.yy - t.xy * t.yx) >= min_determinant)) return fail(ErrorKind::UnsupportedBehavior);
    t = Affine{positive_zero(t.xx), positive_zero(t.xy), positive_zero(t.tx),
               positive_zero(t.yx), positive_zero(t.yy), positive_zero(t.ty)};
    return gradient;
}

}  // namespace

std::optional<GradientKind> GradientKind::parse(std::string_view text) {
    const std::string key = detail::lower_ascii(vorlin_foundation::utf8::trim(text));
    for (std::uint8_t code = 0; code < count; ++code) {
        if (key == names[code]) return from_code(code);
    }
    return std::nullopt;
}

std::string_view GradientKind::name() const { return value_ < count ? names[value_] : std::string_view("?"); }

std::string_view GradientKind::debug_string() const {
    return value_ < count ? variant_names[value_] : std::string_view("?");
}

Result<Gradient> Gradient::validated() const& { return validate(*this); }
Result<Gradient> Gradient::validated() && { return validate(std::move(*this)); }

std::optional<Affine> Gradient::from_handles(GradientKind kind, Point start, Point end, Point width) {
    const bool centred = kind != GradientKind::Linear;
    const double k = centred ? 2.0 : 1.0;
    const double e = centred ? 0.5 : 0.0;
    // (U, V, O) maps unit space to node space; the gradient transform is its inverse.
    const double ux = (end.x - start.x) * k;
    const double uy = (end.y - start.y) * k;
    const double vx = (width.x - start.x) * 2.0;
    const double vy = (width.y - start.y) * 2.0;
    const double ox = start.x - e * ux - 0.5 * vx;
    const double oy = start.y - e * uy - 0.5 * vy;
    for (double v : {ux, uy, vx, vy, ox, oy}) {
        if (!std::isfinite(v)) return std::nullopt;
    }
    const double det = ux * vy - vx * uy;
    if (!std::isfinite(det) || std::fabs(det) < min_determinant) return std::nullopt;
    const Affine inverse{vy / det, -vx / det, (vx * oy - vy * ox) / det,
                         -uy / det, ux / det, (uy * ox - ux * oy) / det};
    if (!inverse.is_finite()) return std::nullopt;
    return inverse;
}

std::optional<GradientHandles> Gradient::handles() const {
    const double a = transform.xx, b = transform.xy, c = transform.tx;
    const double d = transform.yx, e = transform.yy, f = transform.ty;
    const double det = a * e - b * d;
    if (!std::isfinite(det) || std::fabs(det) < min_determinant) return std::nullopt;
    const Point x_column{e / det, -d / det};
    const Point y_column{-b / det, a / det};
    const Point offset{(b * f - e * c) / det, (d * c - a * f) / det};
    for (double v : {x_column.x, x_column.y, y_column.x, y_column.y, offset.x, offset.y}) {
        if (!std::isfinite(v)) return std::nullopt;
    }
    const double r = handle_r(kind);
    // start = T + 0.5·Y + r·X, end = T + X + 0.5·Y, width = T + Y + r·X.
    const Point start{offset.x + 0.5 * y_column.x + r * x_column.x, offset.y + 0.5 * y_column.y + r * x_column.y};
    const Point end{offset.x + x_column.x + 0.5 * y_column.x, offset.y + x_column.y + 0.5 * y_column.y};
    const Point width{offset.x + y_column.x + r * x_column.x, offset.y + y_column.y + r * x_column.y};
    return GradientHandles{start, end, width};
}

std::string Gradient::debug_string() const {
    std::string stop_text;
    for (const auto& stop : stops) {
        if (!stop_text.empty()) stop_text += ", ";
        stop_text += fmt::format("{} #{:02x}{:02x}{:02x}{:02x}", debug_float(stop.position), stop.color.r,
                                 stop.color.g, stop.color.b, stop.color.a);
    }
    return fmt::format("Gradient {{ kind: {}, stops: [{}], transform: [{}, {}, {}, {}, {}, {}] }}",
                       kind.debug_string(), stop_text, debug_float(transform.xx), debug_float(transform.xy),
                       debug_float(transform.tx), debug_float(transform.yx), debug_float(transform.yy),
                       debug_float(transform.ty));
}

}  // namespace vorlin_paint::gradient
