// Handle classification of a placed rectangle.
#include "vorlin_geometry/quad_handles.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace {

using namespace vorlin_foundation;
using affine::Affine;
using geometry::Point;
using geometry::Rect;
using namespace vorlin_geometry::quad_handles;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr QuadHit corner(std::uint8_t i) { return {QuadHitKind::Corner, i}; }
constexpr QuadHit edge(std::uint8_t i) { return {QuadHitKind::Edge, i}; }
constexpr QuadHit rotation(std::uint8_t i) { return {QuadHitKind::Rotation, i}; }
constexpr QuadHit inside{QuadHitKind::Inside, 0};
constexpr QuadHit outside{QuadHitKind::Outside, 0};
constexpr QuadHit degenerate{QuadHitKind::Degenerate, 0};

TEST(QuadHandleHit, ClassifiesAroundAPlainFrame) {
    const Rect r{0, 0, 100, 50};
    struct Case { const char* name; Point p; QuadHit want; };
    const Case cases[] = {
        {"corner 0 (minimum)", {0, 0}, corner(0)},
        {"corner 1", {100, 0}, corner(1)},
        {"corner 2 (maximum)", {100, 50}, corner(2)},
        {"corner 3", {0, 50}, corner(3)},
        {"near corner 0, outside", {-3, -4}, corner(0)},
        {"near corner 2, inside", {95, 45}, corner(2)},
        {"edge 0", {50, 0}, edge(0)},
        {"edge 1", {100, 25}, edge(1)},
        {"edge 2, just outside", {50, 57}, edge(2)},
        {"edge 3, just outside", {-8, 25}, edge(3)},
        {"centre", {50, 25}, inside},
        {"inside near a corner is not rotation", {10, 10}, inside},
        {"rotation zone beside corner 0", {-10, -10}, rotation(0)},
        {"rotation zone beside corner 2", {110, 60}, rotation(2)},
        {"rotation zone edge", {100, 66}, rotation(2)},
        {"beyond the rotation zone", {112, 62}, outside},
        {"far away", {500, 500}, outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = quad_handle_hit(Affine{}, r, 8, 16, c.p);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->kind, c.want.kind);
        EXPECT_EQ(hit->index, c.want.index);
    }
}

TEST(QuadHandleHit, NumbersFollowTheLocalRectangleUnderATransform) {
    const Rect r{0, 0, 100, 50};
    struct Case { const char* name; Affine m; };
    const Case cases[] = {
        {"quarter turn", Affine::translate(200, 0) * Affine::rotate(std::numbers::pi / 2)},
        {"mirrored", Affine::scale(-1, 1)},
        {"rotated and scaled", Affine::translate(-30, 40) * Affine::rotate(0.7) * Affine::scale(2, 0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = [&](double x, double y) { return quad_handle_hit(c.m, r, 4, 8, c.m.apply({x, y})); };
        EXPECT_EQ(*at(0, 0), corner(0));
        EXPECT_EQ(*at(100, 0), corner(1));
        EXPECT_EQ(*at(100, 50), corner(2));
        EXPECT_EQ(*at(0, 50), corner(3));
        EXPECT_EQ(*at(50, 0), edge(0));
        EXPECT_EQ(*at(100, 25), edge(1));
        EXPECT_EQ(*at(50, 50), edge(2));
        EXPECT_EQ(*at(0, 25), edge(3));
        EXPECT_EQ(*at(50, 25), inside);
    }
}

TEST(QuadHandleHit, TooSmallToClassify) {
    struct Case { const char* name; Affine m; Rect r; double handle; };
    const Case cases[] = {
        {"narrower than two handles", Affine{}, {0, 0, 15, 50}, 8},
        {"zero height", Affine{}, {0, 0, 100, 0}, 0},
        {"collapsed by the transform", Affine::scale(1, 0), {0, 0, 100, 50}, 1},
        {"shrunk by the transform", Affine::scale(0.1, 0.1), {0, 0, 100, 50}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = quad_handle_hit(c.m, c.r, c.handle, 2 * c.handle, {0, 0});
        ASSERT_TRUE(hit);
        EXPECT_EQ(*hit, degenerate);
    }
    // Exactly two handles wide still classifies; midway, both long edges are as near and the lower index wins.
    EXPECT_EQ(*quad_handle_hit(Affine{}, Rect{0, 0, 16, 50}, 8, 16, {8, 25}), edge(1));
}

TEST(QuadHandleHit, Refusals) {
    const Rect r{0, 0, 100, 50};
    struct Case { const char* name; Affine m; Rect rect; double handle, rot; Point p; ErrorKind kind; };
    const Case cases[] = {
        {"NaN point", Affine{}, r, 8, 16, {nan, 0}, ErrorKind::NonFinite},
        {"infinite tolerance", Affine{}, r, inf, 16, {0, 0}, ErrorKind::NonFinite},
        {"NaN rotation tolerance", Affine{}, r, 8, nan, {0, 0}, ErrorKind::NonFinite},
        {"negative tolerance", Affine{}, r, -1, 16, {0, 0}, ErrorKind::InvalidPolicy},
        {"negative size", Affine{}, Rect{0, 0, -1, 5}, 8, 16, {0, 0}, ErrorKind::InvalidRect},
        {"NaN transform", Affine{1, 0, 0, 0, nan, 0}, r, 8, 16, {0, 0}, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = quad_handle_hit(c.m, c.rect, c.handle, c.rot, c.p);
        ASSERT_FALSE(hit);
        EXPECT_EQ(hit.error(), c.kind);
    }
}

}  // namespace
