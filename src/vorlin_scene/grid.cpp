// The demonstration grid of rectangles.
#include "vorlin_scene/grid.hpp"

#include <cmath>
#include <cstdint>

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {
constexpr std::size_t grid_limit = 2'000'000;
constexpr double cell_width = 100.0;
constexpr double cell_height = 80.0;
constexpr double box_width = 80.0;
constexpr double box_height = 60.0;

// An opaque colour spread over the hues by the id (a fixed integer mix, no randomness).
std::uint32_t color_of(std::uint64_t id) {
    std::uint64_t x = id * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    const std::uint32_t r = 64 + static_cast<std::uint32_t>(x & 0x7F);
    const std::uint32_t g = 64 + static_cast<std::uint32_t>((x >> 8) & 0x7F);
    const std::uint32_t b = 64 + static_cast<std::uint32_t>((x >> 16) & 0x7F);
    return r | g << 8 | b << 16 | 0xFFu << 24;
}
}  // namespace

vorlin_foundation::Result<std::vector<node::Node>> grid(std::size_t count) {
    if (count > grid_limit) return fail(ErrorKind::Capacity);
    std::vector<node::Node> nodes;
    nodes.reserve(count);
    std::size_t columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    if (columns == 0) columns = 1;
    for (std::size_t i = 0; i < count; ++i) {
        node::NodeSpec spec;
        spec.id = i + 1;
        spec.kind = node::NodeKind::Rectangle;
        const double x = static_cast<double>(i % columns) * cell_width;
        const double y = static_cast<double>(i / columns) * cell_height;
        spec.local_bounds = {x, y, x + box_width, y + box_height};
        spec.color = color_of(spec.id);
        auto node = node::Node::create(spec);
        if (!node) return std::unexpected(node.error());
        nodes.push_back(*node);
    }
    return nodes;
}

}  // namespace vorlin_scene::scene
