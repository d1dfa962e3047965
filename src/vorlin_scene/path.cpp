// Vector paths: validation, curve bounds, flattening, nearest points, bridging and the path table.
#include "vorlin_scene/path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "vorlin_foundation/hash.hpp"

namespace vorlin_scene::path {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

// A contour seen without copying: the first contour of a PathValue is not stored as a Contour.
struct ContourView {
    std::span<const PathPoint> points;
    bool closed = false;
};

std::vector<ContourView> contour_views(const PathValue& value) {
    std::vector<ContourView> views;
    views.reserve(1 + value.contours.size());
    views.push_back({value.points, value.closed});
    for (const auto& c : value.contours) views.push_back({c.points, c.closed});
    return views;
}

std::size_t segment_count(const ContourView& c) {
    if (c.points.empty()) return 0;
    return c.closed ? c.points.size() : c.points.size() - 1;
}

// Control points of segment i of a contour (the closing segment wraps to the first point).
std::array<Point, 4> segment(const ContourView& c, std::size_t i) {
    const PathPoint& a = c.points[i];
    const PathPoint& b = c.points[(i + 1) % c.points.size()];
    return {a.anchor, a.handle_out, b.handle_in, b.anchor};
}

Point cubic_at(const std::array<Point, 4>& p, double t) {
    const double mt = 1.0 - t;
    const double a = mt * mt * mt;
    const double b = 3.0 * mt * mt * t;
    const double c = 3.0 * mt * t * t;
    const double d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool within_path_limit(Point p) {
    return std::fabs(p.x) <= path_coordinate_limit && std::fabs(p.y) <= path_coordinate_limit;
}
bool point_finite(const PathPoint& p) { return finite(p.anchor) && finite(p.handle_in) && finite(p.handle_out); }
bool point_in_range(const PathPoint& p) {
    return within_path_limit(p.anchor) && within_path_limit(p.handle_in) && within_path_limit(p.handle_out);
}

// -0.0 + 0.0 is +0.0; every other value is unchanged.
Point positive_zero(Point p) { return {p.x + 0.0, p.y + 0.0}; }
PathPoint positive_zero(PathPoint p) {
    p.anchor = positive_zero(p.anchor);
    p.handle_in = positive_zero(p.handle_in);
    p.handle_out = positive_zero(p.handle_out);
    return p;
}

bool count_fits(std::size_t n) { return n >= min_contour_points && n <= max_path_points; }

// The value checks shared by every constructor, applied in the order Capacity (done by the
// caller), NonFinite, CoordinateRange, so that the error does not depend on which point is bad.
Result<void> check_values(std::span<const ContourView> contours) {
    for (const auto& c : contours) {
        for (const auto& p : c.points) {
            if (!point_finite(p)) return fail(ErrorKind::NonFinite);
        }
    }
    for (const auto& c : contours) {
        for (const auto& p : c.points) {
            if (!point_in_range(p)) return fail(ErrorKind::CoordinateRange);
        }
    }
    return {};
}

std::vector<PathPoint> normalised(std::span<const PathPoint> points) {
    std::vector<PathPoint> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(positive_zero(p));
    return out;
}

// Builds a validated path from contour views; the first view becomes the first contour.
Result<PathValue> build_path(std::span<const ContourView> contours) {
    if (contours.empty()) return fail(ErrorKind::Capacity);
    std::size_t total = 0;
    for (const auto& c : contours) {
        if (!count_fits(c.points.size())) return fail(ErrorKind::Capacity);
        total += c.points.size();
    }
    if (total > max_path_points) return fail(ErrorKind::Capacity);
    if (auto checked = check_values(contours); !checked) return std::unexpected(checked.error());
    PathValue value;
    value.points = normalised(contours[0].points);
    value.closed = contours[0].closed;
    value.contours.reserve(contours.size() - 1);
    for (std::size_t i = 1; i < contours.size(); ++i) {
        value.contours.push_back({normalised(contours[i].points), contours[i].closed});
    }
    return value;
}

// ---- flattening ----------------------------------------------------------------------------

// A single cubic is cut into at most this many pieces, and one flattening call emits at most
// about this many points; beyond it every segment's share is scaled down alike. Without these
// bounds a tiny tolerance on a large path from a file could ask for billions of points.
constexpr std::size_t max_pieces_per_segment = 1024;
constexpr std::size_t flatten_point_budget = std::size_t{1} << 22;

double segment_squared_distance(Point a, Point b, Point p);

// Pieces needed so that a uniform cut stays within the tolerance. A curve lies in the hull of its
// control points, so when both handles are within the tolerance of the chord one piece is enough
// (straight segments, whose handles sit on the line, are never cut). Otherwise: the chord error
// of a piece of parameter length h is at most h^2/8 * max|B''|, and max|B''| <= 6 * M where M is
// the larger second difference of the control points; so n >= sqrt(0.75 * M / tolerance).
std::size_t pieces_for(const std::array<Point, 4>& p, double tolerance) {
    const double hull = std::max(segment_squared_distance(p[0], p[3], p[1]),
                                 segment_squared_distance(p[0], p[3], p[2]));
    if (hull == 0.0 || (tolerance > 0.0 && hull <= tolerance * tolerance)) return 1;
    const double ax = p[0].x - 2.0 * p[1].x + p[2].x;
    const double ay = p[0].y - 2.0 * p[1].y + p[2].y;
    const double bx = p[1].x - 2.0 * p[2].x + p[3].x;
    const double by = p[1].y - 2.0 * p[2].y + p[3].y;
    const double m = std::max(std::hypot(ax, ay), std::hypot(bx, by));
    if (!(m > 0.0)) return 1;  // a straight segment, or NaN control points
    if (!(tolerance > 0.0)) return max_pieces_per_segment;
    const double n = std::ceil(std::sqrt(0.75 * m / tolerance));
    if (!(n < static_cast<double>(max_pieces_per_segment))) return max_pieces_per_segment;
    return std::max<std::size_t>(1, static_cast<std::size_t>(n));
}

// Pieces for every segment of every contour, scaled down together when over the budget.
std::vector<std::vector<std::size_t>> plan_pieces(std::span<const ContourView> contours, double tolerance) {
    std::vector<std::vector<std::size_t>> plan(contours.size());
    std::size_t total = 0;
    for (std::size_t c = 0; c < contours.size(); ++c) {
        const std::size_t segments = segment_count(contours[c]);
        plan[c].reserve(segments);
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t n = pieces_for(segment(contours[c], s), tolerance);
            plan[c].push_back(n);
            total += n;
        }
    }
    if (total > flatten_point_budget) {
        const double factor = static_cast<double>(flatten_point_budget) / static_cast<double>(total);
        for (auto& contour : plan) {
            for (auto& n : contour) {
                n = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) * factor));
            }
        }
    }
    return plan;
}

std::vector<Point> flatten_view(const ContourView& c, std::span<const std::size_t> pieces) {
    std::vector<Point> out;
    if (c.points.empty()) return out;
    std::size_t size = 1;
    for (std::size_t n : pieces) size += n;
    out.reserve(size);
    out.push_back(c.points[0].anchor);
    const std::size_t segments = segment_count(c);
    for (std::size_t s = 0; s < segments; ++s) {
        const auto curve = segment(c, s);
        const std::size_t n = pieces[s];
        for (std::size_t k = 1; k < n; ++k) {
            out.push_back(cubic_at(curve, static_cast<double>(k) / static_cast<double>(n)));
        }
        // The closing segment ends on the first point, which a closed polyline does not repeat.
        const bool closing = c.closed && s + 1 == segments;
        if (!closing) out.push_back(curve[3]);
    }
    return out;
}

// ---- bounds --------------------------------------------------------------------------------

// Roots in (0, 1) of the derivative of one coordinate of a cubic.
int derivative_roots(double p0, double p1, double p2, double p3, double roots[2]) {
    const double a = p1 - p0;
    const double b = p2 - p1;
    const double c = p3 - p2;
    // B'(t)/3 = qa t^2 + qb t + qc
    const double qa = a - 2.0 * b + c;
    const double qb = 2.0 * (b - a);
    const double qc = a;
    int count = 0;
    auto keep = [&](double t) {
        if (t > 0.0 && t < 1.0) roots[count++] = t;
    };
    if (qa == 0.0) {
        if (qb != 0.0) keep(-qc / qb);
        return count;
    }
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return 0;
    const double sq = std::sqrt(disc);
    // The stable form: q has the sign of qb, so no cancellation in either root.
    const double q = -0.5 * (qb + (qb < 0.0 ? -sq : sq));
    if (q != 0.0) {
        keep(q / qa);
        keep(qc / q);
    } else {
        keep(0.0);  // qb == 0 and disc == 0: a double root at 0, outside (0, 1)
    }
    return count;
}

// ---- hashing -------------------------------------------------------------------------------

using vorlin_foundation::hash::Hasher;

void add_point(Hasher& h, Point p) {
    h.add_double(p.x);
    h.add_double(p.y);
}

void add_contour(Hasher& h, std::span<const PathPoint> points, bool closed) {
    h.add_u64(points.size());
    for (const auto& p : points) {
        add_point(h, p.anchor);
        add_point(h, p.handle_in);
        add_point(h, p.handle_out);
        h.add_bool(p.mirrored);
    }
    h.add_bool(closed);
}

// ---- debug text ----------------------------------------------------------------------------

void append_point(std::string& out, Point p) { out += fmt::format("({}, {})", p.x, p.y); }

void append_points(std::string& out, std::span<const PathPoint> points) {
    out += '[';
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        if (i > 0) out += ", ";
        out += "PathPoint { anchor: ";
        append_point(out, p.anchor);
        out += ", handle_in: ";
        append_point(out, p.handle_in);
        out += ", handle_out: ";
        append_point(out, p.handle_out);
        out += p.mirrored ? ", mirrored: true }" : ", mirrored: false }";
    }
    out += ']';
}

double squared_distance(Point a, Point b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

double segment_squared_distance(Point a, Point b, Point p) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (!(len2 > 0.0)) return squared_distance(a, p);
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    return squared_distance({a.x + t * dx, a.y + t * dy}, p);
}

}  // namespace

// ---- validation and construction -----------------------------------------------------------

Result<std::vector<PathPoint>> validated_points(std::span<const PathPoint> points) {
    if (!count_fits(points.size())) return fail(ErrorKind::Capacity);
    const ContourView view{points, false};
    if (auto checked = check_values(std::span(&view, 1)); !checked) return std::unexpected(checked.error());
    return normalised(points);
}

Result<Contour> validated_points(std::span<const PathPoint> points, bool closed) {
    auto valid = validated_points(points);
    if (!valid) return std::unexpected(valid.error());
    return Contour{std::move(*valid), closed};
}

Result<PathValue> PathValue::compound(std::span<const Contour> contours) {
    std::vector<ContourView> views;
    views.reserve(contours.size());
    for (const auto& c : contours) views.push_back({c.points, c.closed});
    return build_path(views);
}

Result<PathValue> PathValue::compound(std::span<const PathPoint> first, bool closed,
                                      std::span<const Contour> further) {
    std::vector<ContourView> views;
    views.reserve(1 + further.size());
    views.push_back({first, closed});
    for (const auto& c : further) views.push_back({c.points, c.closed});
    return build_path(views);
}

Result<PathValue> PathValue::with_first(std::span<const PathPoint> new_points, bool new_closed) const {
    auto first = validated_points(new_points);
    if (!first) return std::unexpected(first.error());
    std::size_t total = first->size();
    for (const auto& c : contours) total += c.points.size();
    // A path that compound would refuse could not be read back once saved.
    if (total > max_path_points) return fail(ErrorKind::Capacity);
    PathValue value;
    value.points = std::move(*first);
    value.closed = new_closed;
    value.contours = contours;
    return value;
}

Result<PathValue> PathValue::placed(double sx, double sy, double tx, double ty) const {
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(tx) || !std::isfinite(ty)) {
        return fail(ErrorKind::NonFinite);
    }
    auto place = [&](std::span<const PathPoint> in) {
        std::vector<PathPoint> out;
        out.reserve(in.size());
        for (const auto& p : in) {
            auto map = [&](Point q) { return Point{q.x * sx + tx, q.y * sy + ty}; };
            out.push_back(positive_zero(PathPoint{map(p.anchor), map(p.handle_in), map(p.handle_out), p.mirrored}));
        }
        return out;
    };
    PathValue value;
    value.points = place(points);
    value.closed = closed;
    value.contours.reserve(contours.size());
    for (const auto& c : contours) value.contours.push_back({place(c.points), c.closed});
    const auto views = contour_views(value);
    if (auto checked = check_values(views); !checked) return std::unexpected(checked.error());
    return value;
}

// ---- queries -------------------------------------------------------------------------------

Rect PathValue::bounds() const {
    bool any = false;
    Rect r;
    auto include = [&](Point p) {
        if (!any) {
            r = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        r.min_x = std::min(r.min_x, p.x);
        r.min_y = std::min(r.min_y, p.y);
        r.max_x = std::max(r.max_x, p.x);
        r.max_y = std::max(r.max_y, p.y);
    };
    for (const auto& c : contour_views(*this)) {
        for (const auto& p : c.points) include(p.anchor);
        const std::size_t segments = segment_count(c);
        for (std::size_t s = 0; s < segments; ++s) {
            const auto curve = segment(c, s);
            double roots[4];
            int n = derivative_roots(curve[0].x, curve[1].x, curve[2].x, curve[3].x, roots);
            n += derivative_roots(curve[0].y, curve[1].y, curve[2].y, curve[3].y, roots + n);
            for (int i = 0; i < n; ++i) include(cubic_at(curve, roots[i]));
        }
    }
    return r;
}

std::vector<Polyline> PathValue::flatten_all(double tolerance) const {
    const auto views = contour_views(*this);
    const auto plan = plan_pieces(views, tolerance);
    std::vector<Polyline> out;
    out.reserve(views.size());
    for (std::size_t c = 0; c < views.size(); ++c) {
        if (views[c].points.empty()) continue;
        out.push_back({flatten_view(views[c], plan[c]), views[c].closed});
    }
    return out;
}

std::size_t PathValue::contour_count() const {
    if (points.empty() && contours.empty()) return 0;
    return 1 + contours.size();
}

std::size_t PathValue::point_count() const {
    std::size_t n = points.size();
    for (const auto& c : contours) n += c.points.size();
    return n;
}

std::string PathValue::debug_string() const {
    std::string out = "PathValue { points: ";
    append_points(out, points);
    out += closed ? ", closed: true, contours: [" : ", closed: false, contours: [";
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (i > 0) out += ", ";
        out += "Contour { points: ";
        append_points(out, contours[i].points);
        out += contours[i].closed ? ", closed: true }" : ", closed: false }";
    }
    out += "] }";
    return out;
}

std::uint64_t content_hash(const PathValue& value) {
    Hasher h;
    add_contour(h, value.points, value.closed);
    h.add_u64(value.contours.size());
    for (const auto& c : value.contours) add_contour(h, c.points, c.closed);
    return h.finish();
}

std::vector<Point> flatten_contour(const Contour& contour, double tolerance) {
    const ContourView view{contour.points, contour.closed};
    const auto plan = plan_pieces(std::span(&view, 1), tolerance);
    return flatten_view(view, plan[0]);
}

CubicNearest nearest_on_cubic(const std::array<Point, 4>& curve, Point point) {
    // Coarse samples find every basin of the squared distance; a golden-section search then
    // refines each sampled local minimum within its neighbouring samples.
    constexpr int samples = 64;
    double d[samples + 1];
    for (int i = 0; i <= samples; ++i) {
        d[i] = squared_distance(cubic_at(curve, static_cast<double>(i) / samples), point);
    }
    double best_t = 0.0;
    double best_d = d[0];
    auto consider = [&](double t, double dist) {
        if (dist < best_d) {
            best_d = dist;
            best_t = t;
        }
    };
    for (int i = 0; i <= samples; ++i) {
        const bool left_ok = i == 0 || d[i] <= d[i - 1];
        const bool right_ok = i == samples || d[i] <= d[i + 1];
        if (!left_ok || !right_ok) continue;
        consider(static_cast<double>(i) / samples, d[i]);
        double lo = static_cast<double>(std::max(i - 1, 0)) / samples;
        double hi = static_cast<double>(std::min(i + 1, samples)) / samples;
        constexpr double ratio = 0.6180339887498949;
        double x1 = hi - ratio * (hi - lo);
        double x2 = lo + ratio * (hi - lo);
        double f1 = squared_distance(cubic_at(curve, x1), point);
        double f2 = squared_distance(cubic_at(curve, x2), point);
        for (int it = 0; it < 80 && hi - lo > 1e-16; ++it) {
            if (f1 <= f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - ratio * (hi - lo);
                f1 = squared_distance(cubic_at(curve, x1), point);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + ratio * (hi - lo);
                f2 = squared_distance(cubic_at(curve, x2), point);
            }
        }
        consider(x1, f1);
        consider(x2, f2);
    }
    return {std::sqrt(best_d), best_t};
}

double polyline_distance(std::span<const Point> points, bool closed, Point point) {
    if (points.empty()) return std::numeric_limits<double>::infinity();
    double best = squared_distance(points[0], point);
    for (std::size_t i = 1; i < points.size(); ++i) {
        best = std::min(best, segment_squared_distance(points[i - 1], points[i], point));
    }
    if (closed && points.size() > 2) {
        best = std::min(best, segment_squared_distance(points.back(), points.front(), point));
    }
    return std::sqrt(best);
}

std::vector<Point> bridged_outline(std::span<const std::vector<Point>> contours) {
    std::vector<Point> out;
    std::size_t size = 0;
    std::vector<Point> starts;
    for (const auto& c : contours) {
        if (c.empty()) continue;
        size += c.size() + 2;
        starts.push_back(c.front());
    }
    if (starts.empty()) return out;
    out.reserve(size);
    for (const auto& c : contours) {
        if (c.empty()) continue;
        out.insert(out.end(), c.begin(), c.end());
        out.push_back(c.front());
    }
    // Walk back over the bridges so that each is traversed in both directions and adds no winding;
    // the polygon's implicit closing edge returns to the first start.
    for (std::size_t i = starts.size(); i-- > 2;) out.push_back(starts[i - 1]);
    if (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

std::vector<Point> bridged_outline(std::span<const Polyline> contours) {
    std::vector<std::vector<Point>> lists;
    lists.reserve(contours.size());
    for (const auto& c : contours) lists.push_back(c.points);
    return bridged_outline(lists);
}

// ---- DrawPath ------------------------------------------------------------------------------

std::vector<Polyline> DrawPath::local_contours(double tolerance) const {
    if (!path) return {};
    const double reach = std::max(std::fmax(std::fabs(scale.x), std::fabs(scale.y)),
                                  std::numeric_limits<double>::min());
    auto contours = path->flatten_all(tolerance / reach);
    for (auto& c : contours) {
        for (auto& p : c.points) p = map(p);
    }
    return contours;
}

std::vector<Point> DrawPath::local_outline(double tolerance) const {
    const auto contours = local_contours(tolerance);
    return bridged_outline(std::span<const Polyline>(contours));
}

bool operator==(const DrawPath& a, const DrawPath& b) {
    if (a.scale != b.scale || a.offset != b.offset) return false;
    if (a.path == b.path) return true;
    if (!a.path || !b.path) return false;
    return *a.path == *b.path;
}

// ---- PathTable -----------------------------------------------------------------------------

Result<PathTable> PathTable::from_pairs(std::vector<std::pair<PathId, std::shared_ptr<const PathValue>>> pairs) {
    auto table = InternTable::from_pairs(std::move(pairs));
    if (!table) return fail(table.error());
    return PathTable(std::move(*table));
}

Result<PathId> PathTable::intern(std::shared_ptr<const PathValue> value) {
    vorlin_foundation::check(value != nullptr, "a path value");
    return InternTable::intern(std::move(value));
}

Result<PathId> PathTable::intern(PathValue value) {
    return intern(std::make_shared<const PathValue>(std::move(value)));
}

}  // namespace vorlin_scene::path
