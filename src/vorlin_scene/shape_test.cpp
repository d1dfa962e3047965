#include "vorlin_scene/shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vorlin_scene::shape {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Twice the signed area; positive for the top-left, top-right, bottom-right, bottom-left order.
double twice_area(const std::vector<Point>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point u = p[i];
        const Point v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

void expect_no_repeats(const std::vector<Point>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NE(p[i], p[(i + 1) % p.size()]) << "point " << i;
    }
}

// Signed distance to a rounded rectangle with one radius per corner (negative inside).
double rounded_distance(const Rect& r, const CornerRadii4& radii, Point p) {
    const Point c = r.center();
    const double hx = r.width() / 2;
    const double hy = r.height() / 2;
    const double qx = p.x - c.x;
    const double qy = p.y - c.y;
    const double radius = qx < 0 ? (qy < 0 ? radii[0] : radii[3]) : (qy < 0 ? radii[1] : radii[2]);
    const double ax = std::fabs(qx) - (hx - radius);
    const double ay = std::fabs(qy) - (hy - radius);
    const double outside = std::hypot(std::max(ax, 0.0), std::max(ay, 0.0));
    return outside + std::min(std::max(ax, ay), 0.0) - radius;
}

TEST(ShapeContains, EllipsesUseTheInscribedEllipseOtherKindsTheBox) {
    const Rect r{0, 0, 20, 10};
    struct Case {
        const char* name;
        NodeKind kind;
        Point p;
        bool inside;
    };
    const Case cases[] = {
        {"box centre", NodeKind::Rectangle, {10, 5}, true},
        {"box corner", NodeKind::Frame, {20, 10}, true},
        {"box outside", NodeKind::Group, {20.001, 5}, false},
        {"text uses its box", NodeKind::Text(3), {0.5, 0.5}, true},
        {"path uses its box", NodeKind::Path(3), {0.5, 0.5}, true},
        {"ellipse centre", NodeKind::Ellipse, {10, 5}, true},
        {"ellipse rightmost", NodeKind::Ellipse, {20, 5}, true},
        {"ellipse top", NodeKind::Ellipse, {10, 0}, true},
        {"ellipse box corner", NodeKind::Ellipse, {0.5, 0.5}, false},
        {"ellipse just inside", NodeKind::Ellipse, {10 + 10 * 0.7, 5 + 5 * 0.7}, true},
        {"ellipse just outside", NodeKind::Ellipse, {10 + 10 * 0.71, 5 + 5 * 0.71}, false},
        {"NaN point", NodeKind::Ellipse, {nan, 5}, false},
        {"NaN point in a box", NodeKind::Rectangle, {5, nan}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape_contains(c.kind, r, c.p), c.inside);
    }
    // A flat ellipse is its segment.
    const Rect flat{0, 5, 20, 5};
    EXPECT_TRUE(shape_contains(NodeKind::Ellipse, flat, {7, 5}));
    EXPECT_FALSE(shape_contains(NodeKind::Ellipse, flat, {7, 5.1}));
}

TEST(ShapeOutline, PlainBoxesAreTheirCornersGrownByTheOutset) {
    const Rect r{0, 0, 10, 6};
    EXPECT_EQ(shape_outline(NodeKind::Rectangle, r, {0, 0, 0, 0}, 0, 0.1),
              (std::vector<Point>{{0, 0}, {10, 0}, {10, 6}, {0, 6}}));
    EXPECT_EQ(shape_outline(NodeKind::Group, r, {0, 0, 0, 0}, 2, 0.1),
              (std::vector<Point>{{-2, -2}, {12, -2}, {12, 8}, {-2, 8}}));
    EXPECT_EQ(shape_outline(NodeKind::Frame, r, {-4, nan, inf, 0}, -1, 0.1),
              (std::vector<Point>{{1, 1}, {9, 1}, {9, 5}, {1, 5}}));
    // Shrunk past nothing: no outline.
    EXPECT_TRUE(shape_outline(NodeKind::Rectangle, r, {0, 0, 0, 0}, -3.5, 0.1).empty());
    EXPECT_TRUE(shape_outline(NodeKind::Ellipse, r, {0, 0, 0, 0}, -3.5, 0.1).empty());
    EXPECT_TRUE(shape_outline(NodeKind::Rectangle, {0, 0, nan, 1}, {0, 0, 0, 0}, 0, 0.1).empty());
    EXPECT_TRUE(shape_outline(NodeKind::Rectangle, r, {0, 0, 0, 0}, nan, 0.1).empty());
}

TEST(ShapeOutline, RoundedCornersLieOnTheFittedShapeWithinTheTolerance) {
    struct Case {
        const char* name;
        Rect rect;
        CornerRadii4 radii;
        double outset;
        CornerRadii4 fitted;  // the radii of the grown outline
    };
    const Case cases[] = {
        {"fitting radii", {0, 0, 100, 60}, {10, 20, 0, 5}, 0, {10, 20, 0, 5}},
        {"too large, scaled together", {0, 0, 100, 120}, {100, 100, 0, 0}, 0, {50, 50, 0, 0}},
        {"left side limits", {0, 0, 100, 60}, {40, 0, 0, 40}, 0, {30, 0, 0, 30}},
        {"grown, zero stays zero", {0, 0, 100, 60}, {10, 0, 10, 0}, 5, {15, 0, 15, 0}},
        {"shrunk radius stops at zero", {0, 0, 100, 60}, {3, 10, 3, 10}, -4, {0, 6, 0, 6}},
        {"fitted, then grown and fitted again", {0, 0, 20, 20}, {20, 20, 20, 20}, 5, {15, 15, 15, 15}},
    };
    for (const double tolerance : {1.0, 0.05}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", tolerance " << tolerance);
            const auto outline = shape_outline(NodeKind::Rectangle, c.rect, c.radii, c.outset, tolerance);
            ASSERT_GE(outline.size(), 4u);
            const Rect grown{c.rect.min_x - c.outset, c.rect.min_y - c.outset, c.rect.max_x + c.outset,
                             c.rect.max_y + c.outset};
            for (const Point p : outline) EXPECT_NEAR(rounded_distance(grown, c.fitted, p), 0.0, 1e-9);
            // Every chord's midpoint stays within the tolerance of the true outline.
            for (std::size_t i = 0; i < outline.size(); ++i) {
                const Point a = outline[i];
                const Point b = outline[(i + 1) % outline.size()];
                const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
                EXPECT_LE(std::fabs(rounded_distance(grown, c.fitted, mid)), tolerance + 1e-9);
            }
            expect_no_repeats(outline);
            EXPECT_GT(twice_area(outline), 0);
            // Starts on the left edge, at the foot of the top-left arc.
            EXPECT_EQ(outline[0], (Point{grown.min_x, grown.min_y + c.fitted[0]}));
        }
    }
}

TEST(ShapeOutline, EllipsesAreFlattenedEvenlyPerQuarter) {
    const Rect r{0, 0, 40, 20};
    const auto fine = shape_outline(NodeKind::Ellipse, r, {5, 5, 5, 5}, 2, 0.01);
    // R = 20 + 2: n = ceil((pi/2) / (2 acos(1 - 0.01/22))) = 27 pieces a quarter.
    const double step = 2 * std::acos(1 - 0.01 / 22);
    const auto n = static_cast<std::size_t>(std::ceil((std::numbers::pi / 2) / step));
    EXPECT_EQ(fine.size(), 4 * n);
    EXPECT_EQ(fine[0], (Point{-2, 10}));
    for (const Point p : fine) {
        const double u = (p.x - 20) / 22;
        const double v = (p.y - 10) / 12;
        EXPECT_NEAR(u * u + v * v, 1.0, 1e-12);
    }
    EXPECT_GT(twice_area(fine), 0);
    expect_no_repeats(fine);

    struct Case {
        const char* name;
        double tolerance;
        std::size_t points;
    };
    const Case cases[] = {
        {"tolerance beyond the reach", 50, 4},
        {"zero tolerance", 0, 4},
        {"NaN tolerance", nan, 4},
        {"tiny tolerance is capped", 1e-12, 4 * 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape_outline(NodeKind::Ellipse, r, {0, 0, 0, 0}, 0, c.tolerance).size(), c.points);
    }
    // A flat ellipse folds onto its segment without repeated neighbours.
    const auto flat = shape_outline(NodeKind::Ellipse, {0, 5, 20, 5}, {0, 0, 0, 0}, 0, 0.5);
    expect_no_repeats(flat);
    for (const Point p : flat) EXPECT_EQ(p.y, 5);
}

}  // namespace
}  // namespace vorlin_scene::shape
