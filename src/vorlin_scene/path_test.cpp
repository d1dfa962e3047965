#include "vorlin_scene/path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scene::path {
namespace {

using vorlin_foundation::ErrorKind;

// The error kind of a failed result; none for a success (calling error() on it would be undefined).
template <class T>
std::optional<ErrorKind> error_of(const vorlin_foundation::Result<T>& r) {
    if (r) return std::nullopt;
    return r.error().kind();
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A corner point: both handles on the anchor, so its segments are straight.
PathPoint corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, false}; }

std::vector<PathPoint> square(double x0, double y0, double x1, double y1) {
    return {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
}

Point cubic(const std::array<Point, 4>& p, double t) {
    const double mt = 1.0 - t;
    return {mt * mt * mt * p[0].x + 3 * mt * mt * t * p[1].x + 3 * mt * t * t * p[2].x + t * t * t * p[3].x,
            mt * mt * mt * p[0].y + 3 * mt * mt * t * p[1].y + 3 * mt * t * t * p[2].y + t * t * t * p[3].y};
}

// Nonzero winding number of a closed polygon around a point.
int winding(std::span<const Point> poly, Point p) {
    int w = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point a = poly[i];
        const Point b = poly[(i + 1) % poly.size()];
        const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && cross > 0) ++w;
        } else if (b.y <= p.y && cross < 0) {
            --w;
        }
    }
    return w;
}

TEST(ValidatedPoints, RefusesCountsValuesAndRangeInThatOrder) {
    struct Case {
        const char* name;
        std::vector<PathPoint> points;
        ErrorKind error;
    };
    std::vector<Case> cases = {
        {"no point", {}, ErrorKind::Capacity},
        {"one point", {corner(0, 0)}, ErrorKind::Capacity},
        {"too many", std::vector<PathPoint>(max_path_points + 1, corner(1, 1)), ErrorKind::Capacity},
        {"NaN anchor", {corner(0, 0), corner(nan, 0)}, ErrorKind::NonFinite},
        {"infinite handle", {corner(0, 0), {{1, 1}, {inf, 1}, {1, 1}, false}}, ErrorKind::NonFinite},
        {"beyond 1e9", {corner(0, 0), corner(0, -1.0000001e9)}, ErrorKind::CoordinateRange},
        {"handle beyond 1e9", {corner(0, 0), {{1, 1}, {1, 1}, {2e9, 1}, false}}, ErrorKind::CoordinateRange},
        // A non-finite value wins over an earlier out-of-range one: the error does not depend on position.
        {"range then NaN", {corner(2e9, 0), corner(0, nan)}, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = validated_points(c.points);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(ValidatedPoints, AcceptsTheLimitsAndStoresNegativeZeroAsPositive) {
    std::vector<PathPoint> points = {corner(-0.0, 1e9), {{-1e9, -0.0}, {-0.0, -0.0}, {0.5, -0.0}, true}};
    auto r = validated_points(points);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 2u);
    for (const auto& p : *r) {
        for (Point q : {p.anchor, p.handle_in, p.handle_out}) {
            EXPECT_FALSE(std::signbit(q.x) && q.x == 0.0);
            EXPECT_FALSE(std::signbit(q.y) && q.y == 0.0);
        }
    }
    EXPECT_TRUE((*r)[1].mirrored);
    EXPECT_EQ((*r)[0].anchor.y, 1e9);

    auto contour = validated_points(points, true);
    ASSERT_TRUE(contour);
    EXPECT_TRUE(contour->closed);
    EXPECT_EQ(contour->points, *r);

    EXPECT_TRUE(validated_points(std::vector<PathPoint>(max_path_points, corner(3, 4))));
}

TEST(PathValueCompound, FirstContourLeadsAndLimitsApplyToTheWhole) {
    const std::vector<Contour> contours = {{square(0, 0, 10, 10), true}, {{corner(1, 1), corner(2, 2)}, false}};
    auto path = PathValue::compound(contours);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->points, contours[0].points);
    EXPECT_TRUE(path->closed);
    ASSERT_EQ(path->contours.size(), 1u);
    EXPECT_EQ(path->contours[0], contours[1]);
    EXPECT_EQ(path->contour_count(), 2u);
    EXPECT_EQ(path->point_count(), 6u);

    auto same = PathValue::compound(contours[0].points, true, std::span(contours).subspan(1));
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, *path);

    struct Case {
        const char* name;
        std::vector<Contour> contours;
        ErrorKind error;
    };
    const std::vector<PathPoint> half(max_path_points / 2, corner(0, 0));
    std::vector<Case> cases = {
        {"empty list", {}, ErrorKind::Capacity},
        {"short further contour", {{square(0, 0, 1, 1), true}, {{corner(0, 0)}, false}}, ErrorKind::Capacity},
        {"more than 65,536 in all", {{half, false}, {half, false}, {{corner(0, 0), corner(1, 1)}, false}},
         ErrorKind::Capacity},
        {"NaN in a further contour", {{square(0, 0, 1, 1), true}, {{corner(0, 0), corner(nan, 1)}, false}},
         ErrorKind::NonFinite},
        {"range in the first contour", {{{corner(0, 0), corner(0, 1e10)}, false}}, ErrorKind::CoordinateRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = PathValue::compound(c.contours);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_TRUE(PathValue::compound(std::vector<Contour>{{half, false}, {half, true}}));
}

TEST(PathValueWithFirst, ReplacesOnlyTheFirstContourAndKeepsTheTotalLimit) {
    auto path = PathValue::compound(std::vector<Contour>{{square(0, 0, 1, 1), true}, {square(5, 5, 6, 6), false}});
    ASSERT_TRUE(path);
    auto changed = path->with_first(std::vector<PathPoint>{corner(-0.0, 3), corner(4, 4)}, false);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->closed);
    EXPECT_EQ(changed->points.size(), 2u);
    EXPECT_FALSE(std::signbit(changed->points[0].anchor.x));
    EXPECT_EQ(changed->contours, path->contours);

    EXPECT_EQ(error_of(path->with_first(std::vector<PathPoint>{corner(0, 0)}, true)), ErrorKind::Capacity);
    EXPECT_EQ(error_of(path->with_first(std::vector<PathPoint>{corner(0, 0), corner(nan, 0)}, true)),
              ErrorKind::NonFinite);
    // 65,533 + the 4 further points would be more than a path may hold.
    EXPECT_EQ(error_of(path->with_first(std::vector<PathPoint>(max_path_points - 3, corner(0, 0)), false)),
              ErrorKind::Capacity);
    EXPECT_TRUE(path->with_first(std::vector<PathPoint>(max_path_points - 4, corner(0, 0)), false));
}

TEST(PathValuePlaced, MapsAnchorsAndHandlesAndKeepsThePathLimits) {
    std::vector<PathPoint> points = {{{0, 0}, {-1, 2}, {1, -2}, true}, corner(10, 20)};
    auto path = PathValue::compound(std::vector<Contour>{{points, false}, {square(0, 0, 1, 1), true}});
    ASSERT_TRUE(path);
    auto placed = path->placed(2, -0.5, 100, 0);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->points[0].anchor, (Point{100, 0}));
    EXPECT_FALSE(std::signbit(placed->points[0].anchor.y));  // 0 * -0.5 + 0 is -0, stored as +0
    EXPECT_EQ(placed->points[0].handle_in, (Point{98, -1}));
    EXPECT_EQ(placed->points[0].handle_out, (Point{102, 1}));
    EXPECT_TRUE(placed->points[0].mirrored);
    EXPECT_EQ(placed->points[1].anchor, (Point{120, -10}));
    EXPECT_EQ(placed->contours[0].points[2].anchor, (Point{102, -0.5}));
    EXPECT_TRUE(placed->contours[0].closed);

    EXPECT_EQ(error_of(path->placed(nan, 1, 0, 0)), ErrorKind::NonFinite);
    EXPECT_EQ(error_of(path->placed(1, 1, inf, 0)), ErrorKind::NonFinite);
    EXPECT_TRUE(path->placed(1e8, 1, 0, 0));  // 10 * 1e8 is exactly the limit
    EXPECT_EQ(error_of(path->placed(1e9, 1, 0, 0)), ErrorKind::CoordinateRange);
    EXPECT_EQ(error_of(path->placed(1e308, 1e308, 0, 0)), ErrorKind::NonFinite);  // overflow to infinity
}

TEST(PathValueBounds, CountsCurveExtremaButNotHandles) {
    // An arch: y(t) = 3t(1 - t) peaks at 0.75 while the handles sit at y = 1.
    PathValue arch;
    arch.points = {{{0, 0}, {0, 0}, {0, 1}, false}, {{1, 0}, {1, 1}, {1, 0}, false}};
    EXPECT_EQ(arch.bounds(), (Rect{0, 0, 1, 0.75}));

    // The closing segment of a closed contour counts too.
    PathValue closed = arch;
    closed.points[0].handle_in = {0, -1};
    closed.points[1].handle_out = {1, -1};
    EXPECT_EQ(closed.bounds(), (Rect{0, 0, 1, 0.75}));
    closed.closed = true;
    EXPECT_EQ(closed.bounds(), (Rect{0, -0.75, 1, 0.75}));

    // Further contours widen the bounds; an empty path has zero bounds.
    arch.contours.push_back({{corner(-5, 2), corner(-4, 3)}, false});
    EXPECT_EQ(arch.bounds(), (Rect{-5, 0, 1, 3}));
    EXPECT_EQ(PathValue{}.bounds(), (Rect{0, 0, 0, 0}));
}

TEST(PathValueBounds, MatchesDenseSamplingOfRandomCubics) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::uniform_real_distribution<double> coord(-100, 100);
        for (int round = 0; round < 200; ++round) {
            std::array<Point, 4> c;
            for (auto& p : c) p = {coord(rng), coord(rng)};
            PathValue v;
            v.points = {{c[0], c[0], c[1], false}, {c[3], c[2], c[3], false}};
            const Rect b = v.bounds();
            Rect sampled{c[0].x, c[0].y, c[0].x, c[0].y};
            for (int i = 0; i <= 4000; ++i) {
                const Point p = cubic(c, i / 4000.0);
                sampled = sampled.united({p.x, p.y, p.x, p.y});
            }
            // The exact bounds contain every sample and are reached to within the sampling step.
            EXPECT_LE(b.min_x, sampled.min_x + 1e-9);
            EXPECT_LE(b.min_y, sampled.min_y + 1e-9);
            EXPECT_GE(b.max_x, sampled.max_x - 1e-9);
            EXPECT_GE(b.max_y, sampled.max_y - 1e-9);
            EXPECT_NEAR(b.min_x, sampled.min_x, 1e-3);
            EXPECT_NEAR(b.min_y, sampled.min_y, 1e-3);
            EXPECT_NEAR(b.max_x, sampled.max_x, 1e-3);
            EXPECT_NEAR(b.max_y, sampled.max_y, 1e-3);
        }
    }
}

TEST(FlattenContour, StaysWithinTheToleranceOfEveryCurve) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({77})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::uniform_real_distribution<double> coord(-500, 500);
        for (double tolerance : {2.0, 0.25, 0.01}) {
            for (int round = 0; round < 10; ++round) {
                Contour c;
                c.closed = round % 2 == 0;
                for (int i = 0; i < 4; ++i) {
                    c.points.push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}, false});
                }
                const auto line = flatten_contour(c, tolerance);
                ASSERT_FALSE(line.empty());
                EXPECT_EQ(line.front(), c.points.front().anchor);
                if (!c.closed) {
                    EXPECT_EQ(line.back(), c.points.back().anchor);
                }
                const std::size_t segments = c.closed ? 4 : 3;
                for (std::size_t s = 0; s < segments; ++s) {
                    const auto& a = c.points[s];
                    const auto& b = c.points[(s + 1) % 4];
                    const std::array<Point, 4> curve = {a.anchor, a.handle_out, b.handle_in, b.anchor};
                    for (int i = 0; i <= 200; ++i) {
                        const double d = polyline_distance(line, c.closed, cubic(curve, i / 200.0));
                        ASSERT_LE(d, tolerance * (1 + 1e-9)) << "tolerance " << tolerance << " segment " << s;
                    }
                }
            }
        }
    }
}

TEST(FlattenContour, StraightSegmentsGiveTheirAnchorsAndClosedLinesDoNotRepeatTheStart) {
    const Contour open{square(0, 0, 4, 3), false};
    EXPECT_EQ(flatten_contour(open, 0.1), (std::vector<Point>{{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
    const Contour closed{square(0, 0, 4, 3), true};
    EXPECT_EQ(flatten_contour(closed, 0.1), (std::vector<Point>{{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
    EXPECT_TRUE(flatten_contour(Contour{}, 0.1).empty());

    // A curved closing segment adds its inner points after the last anchor.
    Contour bulge{{corner(0, 0), {{10, 0}, {10, 0}, {10, 10}, false}}, true};
    bulge.points[0].handle_in = {0, 10};
    const auto line = flatten_contour(bulge, 0.1);
    EXPECT_GT(line.size(), 3u);
    EXPECT_EQ(line[1], (Point{10, 0}));
    EXPECT_NE(line.back(), line.front());
}

TEST(FlattenContour, NonPositiveToleranceAsksForTheFinestBoundedCut) {
    Contour c{{{{0, 0}, {0, 0}, {0, 100}, false}, {{100, 0}, {100, 100}, {100, 0}, false}}, false};
    for (double tolerance : {0.0, -1.0, nan}) {
        SCOPED_TRACE(tolerance);
        const auto line = flatten_contour(c, tolerance);
        EXPECT_EQ(line.size(), 1025u);  // 1024 pieces: the most one cubic is cut into
    }
    EXPECT_EQ(flatten_contour(c, inf).size(), 2u);
}

TEST(FlattenContour, HugeRequestsStayWithinAPointBudget) {
    // 8,192 wildly curved segments at tolerance 0 would ask for 8 million points.
    Contour c;
    for (int i = 0; i < 8192; ++i) {
        const double x = i * 10.0;
        c.points.push_back({{x, 0}, {x, -1e6}, {x, 1e6}, false});
    }
    c.closed = true;
    const auto line = flatten_contour(c, 0.0);
    EXPECT_LE(line.size(), (std::size_t{1} << 22) + 1);
    EXPECT_GE(line.size(), std::size_t{1} << 21);
}

TEST(FlattenAll, KeepsContourOrderAndClosedFlags) {
    auto path = PathValue::compound(
        std::vector<Contour>{{square(0, 0, 1, 1), true}, {{corner(5, 5), corner(6, 6)}, false}});
    ASSERT_TRUE(path);
    const auto all = path->flatten_all(0.5);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}));
    EXPECT_EQ(all[1], (Polyline{{{5, 5}, {6, 6}}, false}));
    EXPECT_TRUE(PathValue{}.flatten_all(0.5).empty());
}

TEST(NearestOnCubic, FindsTheGlobalNearestPoint) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({4242})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::uniform_real_distribution<double> coord(-50, 50);
        for (int round = 0; round < 200; ++round) {
            std::array<Point, 4> c;
            for (auto& p : c) p = {coord(rng), coord(rng)};
            const Point q{coord(rng), coord(rng)};
            double brute = inf;
            for (int i = 0; i <= 20000; ++i) {
                const Point p = cubic(c, i / 20000.0);
                brute = std::min(brute, std::hypot(p.x - q.x, p.y - q.y));
            }
            const auto found = nearest_on_cubic(c, q);
            ASSERT_GE(found.t, 0.0);
            ASSERT_LE(found.t, 1.0);
            const Point at = cubic(c, found.t);
            EXPECT_NEAR(found.distance, std::hypot(at.x - q.x, at.y - q.y), 1e-9);
            EXPECT_LE(found.distance, brute + 1e-9) << "round " << round;
            EXPECT_GE(found.distance, brute - 1e-2) << "round " << round;
        }
    }
}

TEST(NearestOnCubic, PointsOnTheCurveAndBeyondItsEnds) {
    const std::array<Point, 4> c = {Point{0, 0}, Point{0, 10}, Point{10, 10}, Point{10, 0}};
    const Point mid = cubic(c, 0.3);
    auto on = nearest_on_cubic(c, mid);
    EXPECT_NEAR(on.distance, 0.0, 1e-9);
    EXPECT_NEAR(on.t, 0.3, 1e-6);
    auto before = nearest_on_cubic(c, {0, -5});
    EXPECT_EQ(before.t, 0.0);
    EXPECT_DOUBLE_EQ(before.distance, 5.0);
    auto after = nearest_on_cubic(c, {10, -3});
    EXPECT_EQ(after.t, 1.0);
    EXPECT_DOUBLE_EQ(after.distance, 3.0);
}

TEST(PolylineDistance, OpenClosedAndDegenerateLines) {
    const std::vector<Point> l = {{0, 0}, {10, 0}, {10, 10}};
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool closed;
        Point p;
        double distance;
    };
    std::vector<Case> cases = {
        {"no points", {}, false, {1, 1}, inf},
        {"one point", {{3, 4}}, true, {0, 0}, 5},
        {"on a segment", l, false, {5, 0}, 0},
        {"beside a segment", l, false, {5, 2}, 2},
        {"past an end", l, false, {13, 14}, 5},
        {"near the missing closing edge", l, false, {4, 5}, 5},
        {"near the closing edge", l, true, {4, 5}, std::sqrt(0.5)},
        {"two points closed is one segment", {{0, 0}, {10, 0}}, true, {5, 3}, 3},
    };
    // (4, 5) is 5 from the segment (0,0)-(10,0) and 6 from (10,0)-(10,10).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double d = polyline_distance(c.points, c.closed, c.p);
        if (std::isinf(c.distance)) {
            EXPECT_EQ(d, c.distance);
        } else {
            EXPECT_NEAR(d, c.distance, 1e-12);
        }
    }
}

TEST(BridgedOutline, NonzeroFillEqualsTheContoursFill) {
    // Squares walked in y-down clockwise order (TL, TR, BR, BL) or the reverse.
    auto ring = [](double x0, double y0, double x1, double y1, bool reverse) {
        std::vector<Point> r = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        if (reverse) std::reverse(r.begin(), r.end());
        return r;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Point>> contours;
    };
    std::vector<Case> cases = {
        {"one", {ring(0, 0, 10, 10, false)}},
        {"hole", {ring(0, 0, 10, 10, false), ring(3, 3, 7, 7, true)}},
        {"nested same way", {ring(0, 0, 10, 10, false), ring(3, 3, 7, 7, false)}},
        {"apart with empties", {{}, ring(0, 0, 2, 2, false), {}, ring(5, 5, 8, 9, true), ring(-4, 6, -1, 9, false)}},
        {"overlapping", {ring(0, 0, 6, 6, false), ring(4, 4, 10, 10, true), ring(1, 8, 3, 9, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outline = bridged_outline(c.contours);
        ASSERT_FALSE(outline.empty());
        for (double y = -5.25; y < 12; y += 0.5) {
            for (double x = -5.25; x < 12; x += 0.5) {
                int sum = 0;
                for (const auto& ring_points : c.contours) {
                    if (!ring_points.empty()) sum += winding(ring_points, {x, y});
                }
                ASSERT_EQ(winding(outline, {x, y}) != 0, sum != 0) << x << ", " << y;
            }
        }
    }
    EXPECT_TRUE(bridged_outline(std::vector<std::vector<Point>>{{}, {}}).empty());
    EXPECT_TRUE(bridged_outline(std::vector<std::vector<Point>>{}).empty());
    EXPECT_EQ(bridged_outline(std::vector<std::vector<Point>>{ring(0, 0, 1, 1, false)}), ring(0, 0, 1, 1, false));
}

TEST(DrawPath, ContoursAreFlattenedInPathUnitsAndMappedIntoLocalSpace) {
    PathValue arch;
    arch.points = {{{0, 0}, {0, 0}, {0, 1}, false}, {{1, 0}, {1, 1}, {1, 0}, false}};
    DrawPath draw{std::make_shared<const PathValue>(arch), {100, 50}, {5, -5}};
    const auto contours = draw.local_contours(0.5);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0].points.front(), (Point{5, -5}));
    EXPECT_EQ(contours[0].points.back(), (Point{105, -5}));
    // The tolerance holds in local units: the scale of 100 refines the cut a hundredfold.
    const std::array<Point, 4> local = {Point{5, -5}, Point{5, 45}, Point{105, 45}, Point{105, -5}};
    for (int i = 0; i <= 100; ++i) {
        EXPECT_LE(polyline_distance(contours[0].points, false, cubic(local, i / 100.0)), 0.5 + 1e-9);
    }
    EXPECT_EQ(draw.local_outline(0.5), contours[0].points);

    EXPECT_TRUE(DrawPath{}.local_outline(0.5).empty());
    EXPECT_TRUE((DrawPath{std::make_shared<const PathValue>(), {1, 1}, {0, 0}}.local_outline(0.5).empty()));
    // A zero scale does not divide by zero: everything collapses onto the offset.
    DrawPath flat{draw.path, {0, 0}, {7, 8}};
    for (const auto& p : flat.local_outline(0.5)) EXPECT_EQ(p, (Point{7, 8}));
}

TEST(DrawPath, EqualityComparesSharedPathsByIdentityThenValue) {
    auto a = std::make_shared<const PathValue>(*PathValue::compound(std::vector<Contour>{{square(0, 0, 1, 1), true}}));
    auto b = std::make_shared<const PathValue>(*a);
    EXPECT_EQ((DrawPath{a, {1, 1}, {0, 0}}), (DrawPath{b, {1, 1}, {0, 0}}));
    EXPECT_NE((DrawPath{a, {1, 1}, {0, 0}}), (DrawPath{a, {1, 2}, {0, 0}}));
    EXPECT_NE((DrawPath{a, {1, 1}, {0, 0}}), (DrawPath{nullptr, {1, 1}, {0, 0}}));
}

TEST(PathValueIdentity, EveryFieldCountsInEqualityDebugTextAndHash) {
    auto base = *PathValue::compound(std::vector<Contour>{{square(0, 0, 1, 1), true}, {square(2, 2, 3, 3), false}});
    struct Case {
        const char* name;
        std::function<void(PathValue&)> change;
    };
    std::vector<Case> cases = {
        {"anchor by one ulp", [](PathValue& v) { v.points[1].anchor.x = std::nextafter(1.0, 2.0); }},
        {"handle in", [](PathValue& v) { v.points[2].handle_in.y = 0.5; }},
        {"handle out", [](PathValue& v) { v.points[0].handle_out.x = 0.1; }},
        {"mirrored", [](PathValue& v) { v.points[3].mirrored = true; }},
        {"closed", [](PathValue& v) { v.closed = false; }},
        {"further closed", [](PathValue& v) { v.contours[0].closed = true; }},
        {"further point", [](PathValue& v) { v.contours[0].points[0].anchor.y = 2.5; }},
        {"point moved between contours",
         [](PathValue& v) {
             v.contours[0].points.insert(v.contours[0].points.begin(), v.points.back());
             v.points.pop_back();
         }},
        {"extra empty contour", [](PathValue& v) { v.contours.push_back({}); }},
    };
    const std::string text = base.debug_string();
    EXPECT_EQ(text, PathValue(base).debug_string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathValue changed = base;
        c.change(changed);
        EXPECT_NE(changed, base);
        EXPECT_NE(changed.debug_string(), text);
        EXPECT_NE(content_hash(changed), content_hash(base));
    }
    PathValue negative_zero = base;
    negative_zero.points[0].anchor.x = -0.0;
    EXPECT_EQ(negative_zero, base);
    EXPECT_EQ(content_hash(negative_zero), content_hash(base));
}

TEST(PathTable, BuildsFromPairsWithTheNextIdPastTheLargest) {
    auto value = [](double x) {
        return std::make_shared<const PathValue>(
            *PathValue::compound(std::vector<Contour>{{{corner(x, 0), corner(x, 1)}, false}}));
    };
    auto empty = PathTable::from_pairs({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->next_id(), 0u);
    EXPECT_TRUE(empty->empty());

    auto table = PathTable::from_pairs({{7, value(1)}, {3, value(2)}});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->next_id(), 8u);
    EXPECT_EQ(table->size(), 2u);
    std::vector<PathId> ids;
    for (const auto& [id, v] : *table) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<PathId>{3, 7}));
    EXPECT_EQ(*table->get(3), *value(2));
    EXPECT_EQ(table->get(4), nullptr);
    EXPECT_TRUE(table->contains(7));

    constexpr PathId top = std::numeric_limits<PathId>::max();
    auto saturated = PathTable::from_pairs({{top, value(1)}});
    ASSERT_TRUE(saturated);
    EXPECT_EQ(saturated->next_id(), top);

    EXPECT_EQ(error_of(PathTable::from_pairs({{1, value(1)}, {1, value(2)}})), ErrorKind::DuplicateId);
    EXPECT_EQ(error_of(PathTable::from_pairs({{1, nullptr}})), ErrorKind::InvalidDocument);
}

TEST(PathTable, InternReusesTheIdOfAnEqualValue) {
    auto make = [](double x) { return *PathValue::compound(std::vector<Contour>{{{corner(x, 0), corner(x, 1)}, false}}); };
    auto shared = std::make_shared<const PathValue>(make(1));
    // Ids 9 and 4 hold equal values: interning answers the smaller.
    auto table = *PathTable::from_pairs({{9, shared}, {4, std::make_shared<const PathValue>(make(1))}, {2, std::make_shared<const PathValue>(make(2))}});
    EXPECT_EQ(table.intern(make(1)), PathId{4});
    EXPECT_EQ(table.intern(shared), PathId{4});
    EXPECT_EQ(table.intern(make(2)), PathId{2});
    EXPECT_EQ(table.next_id(), 10u);

    EXPECT_EQ(table.intern(make(3)), PathId{10});
    EXPECT_EQ(table.intern(make(3)), PathId{10});
    EXPECT_EQ(table.intern(make(4)), PathId{11});
    EXPECT_EQ(table.next_id(), 12u);
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(*table.get(11), make(4));
}

TEST(PathTable, InternAtTheEndOfTheIdRange) {
    constexpr PathId top = std::numeric_limits<PathId>::max();
    auto make = [](double x) { return *PathValue::compound(std::vector<Contour>{{{corner(x, 0), corner(x, 1)}, false}}); };
    auto table = *PathTable::from_pairs({{top - 1, std::make_shared<const PathValue>(make(1))}});
    EXPECT_EQ(table.intern(make(2)), top);
    EXPECT_EQ(table.next_id(), top);
    EXPECT_EQ(table.intern(make(2)), top);  // an equal value still finds its id
    // A new value has nowhere to go; storing it would overwrite the value under the last id.
    auto full = table.intern(make(3));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), ErrorKind::Capacity);
    EXPECT_EQ(*table.get(top), make(2));
}

}  // namespace
}  // namespace vorlin_scene::path
