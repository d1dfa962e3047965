#include "vorlin_geometry/polygon.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace vorlin_geometry::polygon {
namespace {

using vorlin_foundation::geometry::Point;

TEST(WindingNumber, CountsTurnsWithTheirDirection) {
    const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Point> backwards{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // A square drawn twice around the same points winds twice.
    const std::vector<Point> twice{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const std::vector<Point>* polygon;
        Point point;
        int expected;
    } cases[] = {
        {&square, {5, 5}, 1},      {&backwards, {5, 5}, -1}, {&square, {15, 5}, 0},
        {&square, {5, -1}, 0},     {&twice, {5, 5}, 2},      {&square, {-0.001, 5}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winding_number(*c.polygon, c.point), c.expected) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(winding_number({}, Point{0, 0}), 0);
}

}  // namespace
}  // namespace vorlin_geometry::polygon
