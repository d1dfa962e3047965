// Overlay coordinates, draw item texts and item batches.
#include "vorlin_shell/frame.hpp"

#include <bit>
#include <cmath>

namespace vorlin_shell::model {

std::array<float, 2> to_view(const Camera& camera, Point p) {
    const double x = (p.x - camera.center.x) * camera.zoom + camera.viewport.width / 2.0;
    const double y = (p.y - camera.center.y) * camera.zoom + camera.viewport.height / 2.0;
    return {static_cast<float>(x), static_cast<float>(y)};
}

std::array<std::array<float, 2>, 4> overlay_quad(const std::array<Point, 4>& points, const Camera& camera) {
    return {to_view(camera, points[0]), to_view(camera, points[1]), to_view(camera, points[2]),
            to_view(camera, points[3])};
}

void overlay_path(std::vector<OverlayPath>& out, const vorlin_scene::path::Contour& contour, std::uint8_t kind,
                  const Camera& camera, double tolerance) {
    const auto flat = vorlin_scene::path::flatten_contour(contour, tolerance);
    OverlayPath path;
    path.color = overlay_color;
    path.closed = contour.closed;
    path.kind = kind;
    path.points.reserve(flat.size());
    for (const Point& p : flat) {
        const double x = (p.x - camera.center.x) * camera.zoom + camera.viewport.width / 2.0;
        const double y = (p.y - camera.center.y) * camera.zoom + camera.viewport.height / 2.0;
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e12 || std::abs(y) > 1e12) return;
        path.points.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    out.push_back(std::move(path));
}

std::vector<std::string> draw_item_texts(const std::vector<DrawItem>& items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        DrawItem copy = item;
        // A layout or decoded image present on one side only does not count.
        if (copy.text && copy.text->layout) copy.text.edit().layout.reset();
        if (copy.image && copy.image->pixels) copy.image.edit().pixels = {};
        out.push_back(copy.debug_string());
    }
    return out;
}

namespace {

std::uint64_t box_height_bits(const DrawItem& item) {
    return std::bit_cast<std::uint64_t>(item.local_bounds.max().y - item.local_bounds.min().y);
}

}  // namespace

std::optional<std::vector<std::pair<std::size_t, std::size_t>>> apply_item_batch(ItemBatch batch,
                                                                                  std::uint64_t journal,
                                                                                  std::vector<DrawItem>& items,
                                                                                  bool carry_layouts) {
    if (!batch.complete || batch.journal != journal || batch.item_count != items.size()) return std::nullopt;
    if (batch.items.size() != batch.ranges.size()) return std::nullopt;
    for (std::size_t r = 0; r < batch.ranges.size(); ++r) {
        const auto [start, end] = batch.ranges[r];
        const std::size_t length = end < start ? 0 : end - start;
        if (batch.items[r].size() != length || end > items.size()) return std::nullopt;
        for (std::size_t i = 0; i < length; ++i) {
            if (batch.items[r][i].id != items[start + i].id) return std::nullopt;
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> replaced;
    for (std::size_t r = 0; r < batch.ranges.size(); ++r) {
        const auto [start, end] = batch.ranges[r];
        auto& fresh = batch.items[r];
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            DrawItem& kept = items[start + i];
            DrawItem& next = fresh[i];
            if (carry_layouts && next.text && kept.text && kept.text->layout &&
                next.text->box_width == kept.text->box_width &&
                (next.text->value == kept.text->value ||
                 (next.text->value && kept.text->value && *next.text->value == *kept.text->value)) &&
                box_height_bits(next) == box_height_bits(kept)) {
                // The layout depends on the text and its box, not on where the box is drawn.
                next.text.edit().layout = kept.text->layout;
            }
            kept = std::move(next);
        }
        replaced.emplace_back(start, end);
    }
    return replaced;
}

}  // namespace vorlin_shell::model
