// Image pixels shared between threads: held RGBA bytes, loaded on first use through the caller's
// loaders, whole or tile by tile, and dropped again when they can be reloaded. No codec lives here:
// decoders come in as callbacks.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

#include "vorlin_foundation/error.hpp"

namespace vorlin_foundation::pixels {

// One shared, immutable block of bytes. Handed out blocks stay valid while held, whatever the
// record they came from does.
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The longest side an image may have, in pixels.
inline constexpr std::uint32_t max_side = 16384;
// Images whose longer side is above this are read tile by tile by `image_pixels`.
inline constexpr std::uint32_t tiling_side = 8192;
// The tile side that `image_pixels` uses, in pixels.
inline constexpr std::uint32_t image_tile_size = 512;

// What a level or tile loader answers: premultiplied RGBA8 bytes without row gaps, rows top to
// bottom, with the block's size and the level it is at (0 = full size).
struct Scaled {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t level = 0;
};

// A failure to make pixels from outside data; its display text is the cause.
class PixelsError {
public:
    explicit PixelsError(std::string cause) : cause_(std::move(cause)) {}
    const std::string& to_string() const { return cause_; }

    friend bool operator==(const PixelsError&, const PixelsError&) = default;

private:
    std::string cause_;
};

template <class T>
using PixelsResult = std::expected<T, PixelsError>;

class ImagePixels;
using SharedPixels = std::shared_ptr<const ImagePixels>;

// The whole image as straight RGBA8 bytes, or null for nothing.
using WholeLoader = std::function<Bytes()>;
// A reduced level (0 = full size), or nothing.
using LevelLoader = std::function<std::optional<Scaled>(std::uint32_t level)>;
// The tile at (column, row) of a level's grid of square tiles, or nothing.
using TileLoader = std::function<std::optional<Scaled>(std::uint32_t level, std::uint32_t column, std::uint32_t row)>;

// The pixels of one image: width and height, the full bytes when held (straight RGBA8, rows top
// to bottom, exactly width * height * 4 bytes), the loaders that fetch them, and a process-wide
// identity (two records never share one, even for equal bytes).
//
// Shared read-only through SharedPixels (atomic counts) and readable from any thread: reads take
// the record's read lock; loading and releasing take the record's load lock, so one image is
// decoded once at a time and never released in the middle of a load. The whole loader runs under
// the load lock and must not call back into the same record; the tile loader takes no lock and
// may run on several threads at once.
class ImagePixels {
    struct Passkey {};

public:
    // The bytes held as loaded, without a loader. Capacity for a side of 0 or above 16,384;
    // InvalidDocument for a block whose length is not width * height * 4 (or a null block).
    static Result<SharedPixels> from_rgba(std::uint32_t width, std::uint32_t height, Bytes bytes);
    static Result<SharedPixels> from_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> bytes);

    // Pixels read on first use through `whole`, with an optional level loader. An error naming
    // the cause for a side of 0 or above 16,384, or for a missing whole loader.
    static PixelsResult<SharedPixels> unread(std::uint32_t width, std::uint32_t height, WholeLoader whole,
                                             LevelLoader levels = {});
    // The same image loading tile by tile through `tiles`, with square tiles of `tile_size`
    // pixels (0: no tiles). Held bytes and the other loaders carry over; a fresh identity.
    static SharedPixels tiled(const SharedPixels& pixels, std::uint32_t tile_size, TileLoader tiles);
    // The same image able to drop its bytes and load them again through `whole`. A fresh identity.
    static SharedPixels reloadable(const SharedPixels& pixels, WholeLoader whole);

    ImagePixels(Passkey, std::uint32_t width, std::uint32_t height);
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // width * height * 4.
    std::uint64_t byte_size() const;
    std::uint64_t identity() const { return identity_; }

    // The full bytes. Bytes not held are fetched through the whole loader and held; when there is
    // no loader, or it yields nothing or a block of the wrong length, width * height * 4 zero
    // bytes are held and returned instead. Never fails.
    Bytes rgba() const;
    // Whether the full bytes are held now.
    bool is_held() const;
    // Drops the held bytes when the whole loader can fetch them again, answering the bytes
    // released; 0 without a loader or with nothing held. Blocks handed out earlier stay valid.
    std::uint64_t release() const;

    // The tile side, 0 for pixels without tiles.
    std::uint32_t tile_size() const { return tile_size_; }
    // Columns and rows of a level's tile grid (the level's size is the image's halved `level`
    // times, rounded up, at least 1); 0 without tiles.
    std::uint32_t tile_columns(std::uint32_t level) const;
    std::uint32_t tile_rows(std::uint32_t level) const;
    // The tile through the tile loader; nothing without tiles, for a position outside the grid,
    // or when the loader's answer is not a block of that level between 1 and the tile side on
    // each side with width * height * 4 bytes.
    std::optional<Scaled> tile(std::uint32_t level, std::uint32_t column, std::uint32_t row) const;

private:
    // A record of the same size, loaders and held bytes with a fresh identity.
    std::shared_ptr<ImagePixels> copy_record() const;

    std::uint32_t width_;
    std::uint32_t height_;
    std::uint64_t identity_;
    WholeLoader whole_;
    LevelLoader levels_;
    TileLoader tiles_;
    std::uint32_t tile_size_ = 0;

    mutable std::shared_mutex state_;  // guards held_
    mutable std::mutex load_;          // one load or release at a time
    mutable Bytes held_;
};

// A decoded image: straight RGBA8 bytes, rows top to bottom, with its size.
struct DecodedImage {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The image's size read from its header without decoding.
struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The decoders of one encoded image, supplied by the host. Each gets the encoded bytes.
struct ImageDecoders {
    // The size from the header, or nothing when the header cannot be read without decoding.
    std::function<std::optional<ImageSize>(std::span<const std::uint8_t>)> header;
    // The whole image, or an error naming the cause. Required.
    std::function<PixelsResult<DecodedImage>(std::span<const std::uint8_t>)> decode;
    // A reduced level, or nothing. Optional.
    std::function<std::optional<Scaled>(std::span<const std::uint8_t>, std::uint32_t level)> level;
    // A tile of `image_tile_size` pixels at (level, column, row), or nothing. Optional.
    std::function<std::optional<Scaled>(std::span<const std::uint8_t>, std::uint32_t level, std::uint32_t column,
                                        std::uint32_t row)>
        region;
};

// Pixels for an encoded image. With a size from the header: unread pixels of that size whose
// whole loader decodes the bytes, with the level loader when there is a level decoder, and tiled
// by 512 pixels through the region decoder when the longer side is above 8192. Without one: the
// image decoded now, held as reloadable pixels. An error naming the cause when there is no
// decoder, the size is refused or the decoding fails; a decoder that throws counts as failing.
PixelsResult<SharedPixels> image_pixels(Bytes encoded, const ImageDecoders& decoders);

}  // namespace vorlin_foundation::pixels
