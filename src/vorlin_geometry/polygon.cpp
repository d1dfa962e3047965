#include "vorlin_geometry/polygon.hpp"

namespace vorlin_geometry::polygon {

using vorlin_foundation::geometry::Point;

int winding_number(std::span<const Point> polygon, Point p) {
    int w = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % n];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0.0) ++w;
        } else if (b.y <= p.y && side < 0.0) {
            --w;
        }
    }
    return w;
}

}  // namespace vorlin_geometry::polygon
