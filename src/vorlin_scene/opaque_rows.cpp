// Opaque row spans of image pixels.
#include "vorlin_scene/opaque_rows.hpp"

namespace vorlin_scene::image {

std::vector<RowSpan> opaque_rows(const vorlin_foundation::pixels::ImagePixels& pixels) {
    const auto bytes = pixels.rgba();
    const std::uint32_t width = pixels.width();
    const std::uint32_t height = pixels.height();
    std::vector<RowSpan> spans;
    bool open = false;
    RowSpan current;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes->data() + std::size_t{y} * width * 4;
        std::uint32_t left = width;
        std::uint32_t right = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (row[std::size_t{x} * 4 + 3] >= opaque_alpha) {
                if (left == width) left = x;
                right = x + 1;
            }
        }
        if (left == width) {
            if (open) spans.push_back(current);
            open = false;
            continue;
        }
        if (open && current.left == left && current.right == right) {
            current.bottom = y + 1;
            continue;
        }
        if (open) spans.push_back(current);
        current = RowSpan{y, y + 1, left, right};
        open = true;
    }
    if (open) spans.push_back(current);
    return spans;
}

}  // namespace vorlin_scene::image
