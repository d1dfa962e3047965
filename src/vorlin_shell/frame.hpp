// Frame preparation helpers: view coordinates of overlays, the comparable texts of draw items, and
// the batch of re-planned items for moved layers put into the kept items.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_foundation/camera.hpp"
#include "vorlin_scene/draw_item.hpp"
#include "vorlin_scene/path.hpp"

namespace vorlin_shell::model {

using vorlin_foundation::camera::Camera;
using vorlin_foundation::geometry::Point;
using vorlin_scene::scene::DrawItem;

// One overlay polyline in view points.
struct OverlayPath {
    std::vector<std::array<float, 2>> points;
    float width = 1.5f;
    std::uint32_t color = 0;
    bool closed = false;
    std::uint8_t kind = 0;
};

// The colour of overlay paths, in the scene's colour form.
inline constexpr std::uint32_t overlay_color = 0xFFFFB48Au;

// A document point in view coordinates, computed in doubles and kept as 32-bit floats.
std::array<float, 2> to_view(const Camera& camera, Point p);
std::array<std::array<float, 2>, 4> overlay_quad(const std::array<Point, 4>& points, const Camera& camera);
// Appends the contour, flattened with `tolerance`, as one path; nothing when a point does not land
// in view space (not finite, or beyond 1e12).
void overlay_path(std::vector<OverlayPath>& out, const vorlin_scene::path::Contour& contour, std::uint8_t kind,
                  const Camera& camera, double tolerance);

// One text per item without its text layout and image pixels.
std::vector<std::string> draw_item_texts(const std::vector<DrawItem>& items);

// Re-planned items for moved layers: ranges of kept positions with their new items.
struct ItemBatch {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::vector<std::vector<DrawItem>> items;  // one list per range
    std::uint64_t journal = 0;                 // the journal position it was planned against
    std::size_t item_count = 0;                // the kept item count it was planned against
    bool complete = false;
};

// Puts a batch into the kept items; the replaced ranges, or none when the batch does not fit.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> apply_item_batch(ItemBatch batch,
                                                                                  std::uint64_t journal,
                                                                                  std::vector<DrawItem>& items,
                                                                                  bool carry_layouts);

}  // namespace vorlin_shell::model
