#include "vorlin_scene/opaque_rows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorlin_scene::image {
namespace {

using vorlin_foundation::pixels::ImagePixels;

// An image drawn as rows of characters: '#' opaque (alpha 255), '+' alpha 128, '-' alpha 127,
// '.' transparent.
std::shared_ptr<const ImagePixels> picture(const std::vector<std::string>& rows) {
    const auto width = static_cast<std::uint32_t>(rows.front().size());
    std::vector<std::uint8_t> bytes;
    for (const std::string& row : rows) {
        for (const char c : row) {
            const std::uint8_t alpha = c == '#' ? 255 : c == '+' ? 128 : c == '-' ? 127 : 0;
            bytes.insert(bytes.end(), {200, 100, 50, alpha});
        }
    }
    return *ImagePixels::from_rgba(width, static_cast<std::uint32_t>(rows.size()), std::move(bytes));
}

TEST(OpaqueRows, SpansPerRowMergedDownwards) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<RowSpan> spans;
    };
    const std::vector<Case> cases = {
        {"transparent", {"....", "...."}, {}},
        {"opaque", {"####", "####"}, {{0, 2, 0, 4}}},
        {"half alpha counts, just below does not", {"-+..", "..-."}, {{0, 1, 1, 2}}},
        {"a gap inside a row keeps the outer span", {"#..#"}, {{0, 1, 0, 4}}},
        {"changing spans split, empty rows end a span",
         {".##.", ".##.", "###.", "....", ".##."},
         {{0, 2, 1, 3}, {2, 3, 0, 3}, {4, 5, 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(opaque_rows(*picture(c.rows)), c.spans);
    }
}

TEST(OpaqueRows, UnloadableImageIsTransparent) {
    auto pixels = ImagePixels::unread(8, 8, [] { return vorlin_foundation::pixels::Bytes{}; });
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(opaque_rows(**pixels).empty());
}

}  // namespace
}  // namespace vorlin_scene::image
