// Point containment and flattened outlines of boxes, rounded boxes and ellipses.
#include "vorlin_scene/shape.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlin_scene::shape {

namespace {

constexpr int max_quarter_pieces = 64;

// Scales the radii down together so that the two radii on each side fit its length.
void fit_radii(CornerRadii4& r, double width, double height) {
    double factor = 1.0;
    auto limit = [&](double side, double a, double b) {
        const double sum = a + b;
        if (sum > 0.0) factor = std::min(factor, side / sum);
    };
    limit(width, r[0], r[1]);   // top
    limit(height, r[1], r[2]);  // right
    limit(width, r[3], r[2]);   // bottom
    limit(height, r[0], r[3]);  // left
    if (factor < 1.0) {
        for (double& v : r) v *= factor;
    }
}

int quarter_pieces(double reach, double tolerance) {
    if (!(tolerance > 0.0) || !(reach > tolerance)) return 1;
    const double step = 2.0 * std::acos(1.0 - tolerance / reach);
    const double n = std::ceil((std::numbers::pi / 2.0) / step);
    if (!(n < max_quarter_pieces)) return max_quarter_pieces;
    return std::max(1, static_cast<int>(n));
}

// The unit directions of one quarter, k = 0..n, with exact end points. Quadrant q turns the first
// quarter (from (1, 0) to (0, 1)) by q right angles: 0 top-left (left to top), 1 top-right (top to
// right), 2 bottom-right (right to bottom), 3 bottom-left (bottom to left); y grows downwards.
Point quarter_direction(int quadrant, int k, int n) {
    double c = 1.0;
    double s = 0.0;
    if (k == n) {
        c = 0.0;
        s = 1.0;
    } else if (k > 0) {
        const double phi = (std::numbers::pi / 2.0) * static_cast<double>(k) / static_cast<double>(n);
        c = std::cos(phi);
        s = std::sin(phi);
    }
    switch (quadrant) {
        case 0: return {-c, -s};
        case 1: return {s, -c};
        case 2: return {c, s};
        default: return {-s, c};
    }
}

void push_distinct(std::vector<Point>& out, Point p) {
    if (out.empty() || out.back() != p) out.push_back(p);
}

void close_distinct(std::vector<Point>& out) {
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
}

bool finite_rect(const Rect& r) {
    return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) && std::isfinite(r.max_y);
}

std::vector<Point> ellipse_outline(const Rect& rect, double outset, double tolerance) {
    const double rx = rect.width() * 0.5 + outset;
    const double ry = rect.height() * 0.5 + outset;
    if (!(rx >= 0.0) || !(ry >= 0.0)) return {};
    const Point c = rect.center();
    const double reach = std::max(rect.width(), rect.height()) * 0.5 + std::max(outset, 0.0);
    const int n = quarter_pieces(reach, tolerance);
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(4 * n));
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k <= n; ++k) {
            const Point u = quarter_direction(q, k, n);
            push_distinct(out, {c.x + rx * u.x, c.y + ry * u.y});
        }
    }
    close_distinct(out);
    return out;
}

std::vector<Point> rounded_outline(const Rect& rect, const CornerRadii4& given, double outset, double tolerance) {
    const Rect grown{rect.min_x - outset, rect.min_y - outset, rect.max_x + outset, rect.max_y + outset};
    if (!(grown.width() >= 0.0) || !(grown.height() >= 0.0)) return {};
    CornerRadii4 r;
    for (int i = 0; i < 4; ++i) r[i] = std::isfinite(given[i]) && given[i] > 0.0 ? given[i] : 0.0;
    fit_radii(r, std::max(rect.width(), 0.0), std::max(rect.height(), 0.0));
    double largest = 0.0;
    for (double v : r) largest = std::max(largest, v);
    for (double& v : r) {
        if (v > 0.0) v = std::max(v + outset, 0.0);
    }
    fit_radii(r, grown.width(), grown.height());
    const int n = quarter_pieces(std::max(outset, 0.0) + largest, tolerance);

    // Arc centres: each corner pulled inwards by its radius.
    const Point centres[4] = {{grown.min_x + r[0], grown.min_y + r[0]},
                              {grown.max_x - r[1], grown.min_y + r[1]},
                              {grown.max_x - r[2], grown.max_y - r[2]},
                              {grown.min_x + r[3], grown.max_y - r[3]}};
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(4 * (n + 1)));
    for (int q = 0; q < 4; ++q) {
        if (r[q] == 0.0) {
            push_distinct(out, centres[q]);
            continue;
        }
        for (int k = 0; k <= n; ++k) {
            const Point u = quarter_direction(q, k, n);
            push_distinct(out, {centres[q].x + r[q] * u.x, centres[q].y + r[q] * u.y});
        }
    }
    close_distinct(out);
    return out;
}

}  // namespace

bool shape_contains(const NodeKind& kind, const Rect& rect, Point point) {
    if (kind.tag() != NodeKind::Tag::Ellipse) return rect.contains(point);
    const double rx = rect.width() * 0.5;
    const double ry = rect.height() * 0.5;
    // A flat ellipse is the segment (or point) that its rectangle is.
    if (!(rx > 0.0) || !(ry > 0.0)) return rect.contains(point);
    const Point c = rect.center();
    const double dx = (point.x - c.x) / rx;
    const double dy = (point.y - c.y) / ry;
    return dx * dx + dy * dy <= 1.0;
}

std::vector<Point> shape_outline(const NodeKind& kind, const Rect& rect, const CornerRadii4& radii,
                                 double outset, double tolerance) {
    if (!finite_rect(rect) || !std::isfinite(outset)) return {};
    if (kind.tag() == NodeKind::Tag::Ellipse) return ellipse_outline(rect, outset, tolerance);
    return rounded_outline(rect, radii, outset, tolerance);
}

}  // namespace vorlin_scene::shape
