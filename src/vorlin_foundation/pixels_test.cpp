#include "vorlin_foundation/pixels.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace vorlin_foundation::pixels {
namespace {

Bytes block(std::size_t size, std::uint8_t value = 7) {
    return std::make_shared<const std::vector<std::uint8_t>>(size, value);
}

TEST(ImagePixels, FromRgbaRefusesBadSizesAndLengths) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"zero width", 0, 4, block(0), ErrorKind::Capacity},
        {"zero height", 4, 0, block(0), ErrorKind::Capacity},
        {"width above the limit", 16385, 1, block(16385 * 4), ErrorKind::Capacity},
        {"height above the limit", 1, 16385, block(16385 * 4), ErrorKind::Capacity},
        {"one byte short", 2, 2, block(15), ErrorKind::InvalidDocument},
        {"one byte over", 2, 2, block(17), ErrorKind::InvalidDocument},
        {"no block", 2, 2, nullptr, ErrorKind::InvalidDocument},
        {"the largest side", 16384, 1, block(16384 * 4), std::nullopt},
        {"one pixel", 1, 1, block(4), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = ImagePixels::from_rgba(c.width, c.height, c.bytes);
        if (c.error) {
            ASSERT_FALSE(made);
            EXPECT_EQ(made.error(), *c.error);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ((*made)->width(), c.width);
        EXPECT_EQ((*made)->height(), c.height);
        EXPECT_TRUE((*made)->is_held());
        EXPECT_EQ((*made)->rgba(), c.bytes);  // the very block, not a copy
    }
}

TEST(ImagePixels, EqualBytesGiveDistinctIdentities) {
    auto a = ImagePixels::from_rgba(1, 1, std::vector<std::uint8_t>{1, 2, 3, 4});
    auto b = ImagePixels::from_rgba(1, 1, std::vector<std::uint8_t>{1, 2, 3, 4});
    ASSERT_TRUE(a && b);
    EXPECT_NE((*a)->identity(), 0u);
    EXPECT_NE((*a)->identity(), (*b)->identity());
    // Derived records are records of their own.
    auto again = ImagePixels::reloadable(*a, [] { return block(4); });
    EXPECT_NE(again->identity(), (*a)->identity());
}

TEST(ImagePixels, RgbaLoadsOnceAndFallsBackToZeroBytes) {
    struct Case {
        const char* name;
        WholeLoader (*loader)(int& calls);
        std::uint8_t expected_byte;
    };
    const Case cases[] = {
        {"a loader giving the image", [](int& calls) -> WholeLoader { return [&calls] { ++calls; return block(24, 9); }; }, 9},
        {"a loader giving nothing", [](int& calls) -> WholeLoader { return [&calls] { ++calls; return Bytes{}; }; }, 0},
        {"a loader giving too few bytes",
         [](int& calls) -> WholeLoader { return [&calls] { ++calls; return block(23, 9); }; }, 0},
        {"a loader giving too many bytes",
         [](int& calls) -> WholeLoader { return [&calls] { ++calls; return block(25, 9); }; }, 0},
        {"a loader that throws",
         [](int& calls) -> WholeLoader {
             return [&calls]() -> Bytes {
                 ++calls;
                 throw std::runtime_error("truncated file");
             };
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto pixels = ImagePixels::unread(3, 2, c.loader(calls));
        ASSERT_TRUE(pixels);
        EXPECT_FALSE((*pixels)->is_held());
        EXPECT_EQ(calls, 0);  // nothing is read before the first use
        const Bytes first = (*pixels)->rgba();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->size(), 24u);
        EXPECT_EQ(*first, std::vector<std::uint8_t>(24, c.expected_byte));
        EXPECT_EQ((*pixels)->rgba(), first);  // held: the second read does not load again
        EXPECT_EQ(calls, 1);
    }
}

TEST(ImagePixels, UnreadRefusesWhatCannotBeLoaded) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        bool loader;
        const char* cause;
    };
    const Case cases[] = {
        {"zero side", 0, 5, true, "the image is 0 by 5 pixels: each side needs at least one pixel"},
        {"side above the limit", 20000, 5, true, "the image is 20000 by 5 pixels: a side may have at most 16384 pixels"},
        {"no loader", 5, 5, false, "the image has no loader for its pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = ImagePixels::unread(c.width, c.height, c.loader ? WholeLoader([] { return block(4); }) : WholeLoader{});
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().to_string(), c.cause);
    }
}

TEST(ImagePixels, ReleaseDropsOnlyWhatCanBeReloaded) {
    auto fixed = ImagePixels::from_rgba(2, 1, block(8));
    ASSERT_TRUE(fixed);
    EXPECT_EQ((*fixed)->release(), 0u);  // no loader: the bytes stay
    EXPECT_TRUE((*fixed)->is_held());

    int loads = 0;
    std::uint8_t value = 1;
    auto pixels = ImagePixels::unread(2, 1, [&] {
        ++loads;
        return block(8, value++);
    });
    ASSERT_TRUE(pixels);
    EXPECT_EQ((*pixels)->release(), 0u);  // nothing held yet
    const Bytes first = (*pixels)->rgba();
    EXPECT_EQ((*pixels)->release(), 8u);
    EXPECT_FALSE((*pixels)->is_held());
    // The block handed out before the release is still whole.
    EXPECT_EQ(*first, std::vector<std::uint8_t>(8, 1));
    const Bytes second = (*pixels)->rgba();
    EXPECT_EQ(*second, std::vector<std::uint8_t>(8, 2));
    EXPECT_EQ(loads, 2);

    // Decoded pixels made reloadable release and load again through their new loader.
    auto reloadable = ImagePixels::reloadable(*fixed, [] { return block(8, 5); });
    EXPECT_EQ(reloadable->release(), 8u);
    EXPECT_EQ(*reloadable->rgba(), std::vector<std::uint8_t>(8, 5));
    EXPECT_EQ(*(*fixed)->rgba(), std::vector<std::uint8_t>(8, 7));  // the source keeps its own bytes
}

TEST(ImagePixels, TiledPixelsLoadOnlyTheTilesAskedFor) {
    int whole_loads = 0;
    auto unread = ImagePixels::unread(1000, 600, [&] {
        ++whole_loads;
        return block(1000 * 600 * 4);
    });
    ASSERT_TRUE(unread);
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> asked;
    auto tiled = ImagePixels::tiled(*unread, 256, [&](std::uint32_t level, std::uint32_t column, std::uint32_t row) {
        asked.emplace_back(level, column, row);
        // The last column of level 0 is 1000 - 3 * 256 = 232 pixels wide; the tile at (1, 1)
        // answers a wrong length.
        const std::uint32_t w = column == 3 ? 232 : 256;
        const std::size_t bytes = (column == 1 && row == 1) ? 7 : std::size_t{w} * 256 * 4;
        return Scaled{std::vector<std::uint8_t>(bytes, 1), w, 256, level};
    });
    EXPECT_EQ(tiled->tile_size(), 256u);
    EXPECT_EQ(tiled->tile_columns(0), 4u);
    EXPECT_EQ(tiled->tile_rows(0), 3u);
    EXPECT_EQ(tiled->tile_columns(2), 1u);  // 250 by 150 pixels
    EXPECT_EQ(tiled->tile_rows(2), 1u);

    const auto tile = tiled->tile(0, 3, 2);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->width, 232u);
    EXPECT_FALSE(tiled->tile(0, 1, 1));  // wrong length
    EXPECT_FALSE(tiled->tile(0, 4, 0));  // outside the grid: the loader is not asked
    EXPECT_FALSE(tiled->tile(2, 0, 1));
    using Ask = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    EXPECT_EQ(asked, (std::vector<Ask>{{0, 3, 2}, {0, 1, 1}}));
    EXPECT_EQ(whole_loads, 0);
    EXPECT_FALSE(tiled->is_held());

    // Pixels without tiles answer no tile.
    EXPECT_FALSE((*unread)->tile(0, 0, 0));
    EXPECT_EQ((*unread)->tile_columns(0), 0u);
}

// Decoders over a tiny made-up format: four bytes of width and height (two each, little end
// first), then the RGBA bytes.
std::vector<std::uint8_t> encode(std::uint16_t width, std::uint16_t height, std::uint8_t value) {
    std::vector<std::uint8_t> out(4 + std::size_t{width} * height * 4, value);
    out[0] = static_cast<std::uint8_t>(width);
    out[1] = static_cast<std::uint8_t>(width >> 8);
    out[2] = static_cast<std::uint8_t>(height);
    out[3] = static_cast<std::uint8_t>(height >> 8);
    return out;
}

struct Counts {
    int headers = 0;
    int decodes = 0;
    int regions = 0;
};

ImageDecoders decoders(Counts& counts, bool with_header) {
    ImageDecoders d;
    if (with_header) {
        d.header = [&counts](std::span<const std::uint8_t> bytes) -> std::optional<ImageSize> {
            ++counts.headers;
            if (bytes.size() < 4) return std::nullopt;
            return ImageSize{static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8),
                             static_cast<std::uint32_t>(bytes[2] | bytes[3] << 8)};
        };
    }
    d.decode = [&counts](std::span<const std::uint8_t> bytes) -> PixelsResult<DecodedImage> {
        ++counts.decodes;
        if (bytes.size() < 4) return std::unexpected(PixelsError("the file ends inside its header"));
        DecodedImage image;
        image.width = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8);
        image.height = static_cast<std::uint32_t>(bytes[2] | bytes[3] << 8);
        image.bytes.assign(bytes.begin() + 4, bytes.end());
        return image;
    };
    d.region = [&counts](std::span<const std::uint8_t>, std::uint32_t level, std::uint32_t, std::uint32_t) {
        ++counts.regions;
        return std::optional<Scaled>(Scaled{std::vector<std::uint8_t>(4, 0), 1, 1, level});
    };
    return d;
}

TEST(ImagePixelsFromEncoded, ReadsLazilyTilesHugeImagesAndNamesFailures) {
    {
        SCOPED_TRACE("a readable header: read on first use");
        Counts counts;
        auto pixels = image_pixels(std::make_shared<const std::vector<std::uint8_t>>(encode(3, 2, 4)),
                                   decoders(counts, true));
        ASSERT_TRUE(pixels);
        EXPECT_EQ((*pixels)->width(), 3u);
        EXPECT_EQ((*pixels)->tile_size(), 0u);
        EXPECT_EQ(counts.decodes, 0);
        EXPECT_EQ(*(*pixels)->rgba(), std::vector<std::uint8_t>(24, 4));
        EXPECT_EQ(counts.decodes, 1);
        EXPECT_EQ((*pixels)->release(), 24u);
    }
    {
        SCOPED_TRACE("a longer side above 8192: tiles of 512");
        Counts counts;
        std::vector<std::uint8_t> header{0x01, 0x24, 2, 0};  // 9217 by 2
        auto pixels = image_pixels(std::make_shared<const std::vector<std::uint8_t>>(header), decoders(counts, true));
        ASSERT_TRUE(pixels);
        EXPECT_EQ((*pixels)->tile_size(), 512u);
        EXPECT_EQ((*pixels)->tile_columns(0), 19u);
        EXPECT_TRUE((*pixels)->tile(0, 18, 0));
        EXPECT_EQ(counts.regions, 1);
        EXPECT_EQ(counts.decodes, 0);
        // The header lied about the data: the whole image reads as zero bytes, not a misread one.
        EXPECT_EQ((*pixels)->rgba()->size(), 9217u * 2 * 4);
    }
    {
        SCOPED_TRACE("no header: decoded now, reloadable");
        Counts counts;
        auto pixels = image_pixels(std::make_shared<const std::vector<std::uint8_t>>(encode(2, 2, 6)),
                                   decoders(counts, false));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(counts.decodes, 1);
        EXPECT_TRUE((*pixels)->is_held());
        EXPECT_EQ((*pixels)->release(), 16u);
        EXPECT_EQ(*(*pixels)->rgba(), std::vector<std::uint8_t>(16, 6));
        EXPECT_EQ(counts.decodes, 2);
    }

    struct Failure {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool throws;
        bool no_decoder;
        const char* cause;
    };
    const Failure failures[] = {
        {"a decoder error", {1, 0}, false, false, "the file ends inside its header"},
        {"a decoder that throws", {1, 0, 1, 0, 0, 0, 0, 0}, true, false, "the image decoder failed: bad marker"},
        {"an empty decoded image", {0, 0, 0, 0}, false, false,
         "the image is 0 by 0 pixels: each side needs at least one pixel"},
        {"a short decoded image", {1, 0, 1, 0, 9}, false, false, "the image decoder gave 1 bytes for 1 by 1 pixels"},
        {"no decoder", {1, 0, 1, 0, 0, 0, 0, 0}, false, true, "no image decoder is installed"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        Counts counts;
        ImageDecoders d = decoders(counts, false);
        if (f.throws) d.decode = [](std::span<const std::uint8_t>) -> PixelsResult<DecodedImage> { throw std::runtime_error("bad marker"); };
        if (f.no_decoder) d.decode = nullptr;
        auto pixels = image_pixels(std::make_shared<const std::vector<std::uint8_t>>(f.bytes), d);
        ASSERT_FALSE(pixels);
        EXPECT_EQ(pixels.error().to_string(), f.cause);
    }
}

}  // namespace
}  // namespace vorlin_foundation::pixels
