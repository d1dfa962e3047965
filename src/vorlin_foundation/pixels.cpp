// Image pixel records: construction, loading on first use, release and tiles; pixels from encoded
// images through the host's decoders.
#include "vorlin_foundation/pixels.hpp"

#include <algorithm>
#include <exception>

#include <fmt/core.h>

#include "vorlin_foundation/counters.hpp"

namespace vorlin_foundation::pixels {

namespace {

bool side_ok(std::uint32_t side) { return side >= 1 && side <= max_side; }

std::uint64_t rgba_size(std::uint32_t width, std::uint32_t height) {
    return std::uint64_t{width} * std::uint64_t{height} * 4;
}

// A level's side: the image's side halved `level` times, rounded up, at least 1.
std::uint32_t level_side(std::uint32_t side, std::uint32_t level) {
    if (level >= 32) return 1;
    const std::uint64_t scale = std::uint64_t{1} << level;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (side + scale - 1) / scale));
}

std::string size_cause(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return fmt::format("the image is {} by {} pixels: each side needs at least one pixel", width, height);
    return fmt::format("the image is {} by {} pixels: a side may have at most {} pixels", width, height, max_side);
}

}  // namespace

ImagePixels::ImagePixels(Passkey, std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), identity_(counters::next_identity()) {}

Result<SharedPixels> ImagePixels::from_rgba(std::uint32_t width, std::uint32_t height, Bytes bytes) {
    if (!side_ok(width) || !side_ok(height)) return fail(ErrorKind::Capacity);
    if (!bytes || bytes->size() != rgba_size(width, height)) return fail(ErrorKind::InvalidDocument);
    auto record = std::make_shared<ImagePixels>(Passkey{}, width, height);
    record->held_ = std::move(bytes);
    return record;
}

Result<SharedPixels> ImagePixels::from_rgba(std::uint32_t width, std::uint32_t height,
                                            std::vector<std::uint8_t> bytes) {
    return from_rgba(width, height, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

PixelsResult<SharedPixels> ImagePixels::unread(std::uint32_t width, std::uint32_t height, WholeLoader whole,
                                               LevelLoader levels) {
    if (!side_ok(width) || !side_ok(height)) return std::unexpected(PixelsError(size_cause(width, height)));
    if (!whole) return std::unexpected(PixelsError("the image has no loader for its pixels"));
    auto record = std::make_shared<ImagePixels>(Passkey{}, width, height);
    record->whole_ = std::move(whole);
    record->levels_ = std::move(levels);
    return record;
}

std::shared_ptr<ImagePixels> ImagePixels::copy_record() const {
    auto record = std::make_shared<ImagePixels>(Passkey{}, width_, height_);
    record->whole_ = whole_;
    record->levels_ = levels_;
    record->tiles_ = tiles_;
    record->tile_size_ = tile_size_;
    std::shared_lock read(state_);
    record->held_ = held_;
    return record;
}

SharedPixels ImagePixels::tiled(const SharedPixels& pixels, std::uint32_t tile_size, TileLoader tiles) {
    auto record = pixels->copy_record();
    record->tiles_ = tile_size > 0 ? std::move(tiles) : TileLoader{};
    record->tile_size_ = record->tiles_ ? tile_size : 0;
    return record;
}

SharedPixels ImagePixels::reloadable(const SharedPixels& pixels, WholeLoader whole) {
    auto record = pixels->copy_record();
    if (whole) record->whole_ = std::move(whole);
    return record;
}

std::uint64_t ImagePixels::byte_size() const { return rgba_size(width_, height_); }

Bytes ImagePixels::rgba() const {
    {
        std::shared_lock read(state_);
        if (held_) return held_;
    }
    std::lock_guard loading(load_);
    {
        // Another thread may have loaded while this one waited for the load lock.
        std::shared_lock read(state_);
        if (held_) return held_;
    }
    Bytes loaded;
    if (whole_) {
        try {
            loaded = whole_();
        } catch (...) {
            loaded = nullptr;  // a loader that throws yields nothing, like one that fails
        }
    }
    if (!loaded || loaded->size() != byte_size())
        loaded = std::make_shared<const std::vector<std::uint8_t>>(byte_size(), std::uint8_t{0});
    std::unique_lock write(state_);
    held_ = loaded;
    return loaded;
}

bool ImagePixels::is_held() const {
    std::shared_lock read(state_);
    return held_ != nullptr;
}

std::uint64_t ImagePixels::release() const {
    if (!whole_) return 0;
    std::lock_guard loading(load_);
    Bytes dropped;
    {
        std::unique_lock write(state_);
        dropped = std::move(held_);
        held_ = nullptr;
    }
    // The block itself is freed here, outside the read lock, or later by its last holder.
    return dropped ? dropped->size() : 0;
}

std::uint32_t ImagePixels::tile_columns(std::uint32_t level) const {
    if (tile_size_ == 0) return 0;
    const std::uint32_t side = level_side(width_, level);
    return side / tile_size_ + (side % tile_size_ != 0 ? 1 : 0);
}

std::uint32_t ImagePixels::tile_rows(std::uint32_t level) const {
    if (tile_size_ == 0) return 0;
    const std::uint32_t side = level_side(height_, level);
    return side / tile_size_ + (side % tile_size_ != 0 ? 1 : 0);
}

std::optional<Scaled> ImagePixels::tile(std::uint32_t level, std::uint32_t column, std::uint32_t row) const {
    if (!tiles_ || column >= tile_columns(level) || row >= tile_rows(level)) return std::nullopt;
    std::optional<Scaled> answer;
    try {
        answer = tiles_(level, column, row);
    } catch (...) {
        return std::nullopt;
    }
    if (!answer) return std::nullopt;
    const Scaled& t = *answer;
    if (t.level != level || t.width < 1 || t.height < 1 || t.width > tile_size_ || t.height > tile_size_ ||
        t.bytes.size() != rgba_size(t.width, t.height)) {
        return std::nullopt;
    }
    return answer;
}

namespace {

std::string exception_cause(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return fmt::format("the image decoder failed: {}", e.what());
    } catch (...) {
        return "the image decoder failed";
    }
}

// The decoder's answer, with a thrown exception turned into an error naming it.
PixelsResult<DecodedImage> decode_now(const ImageDecoders& decoders, std::span<const std::uint8_t> bytes) {
    try {
        return decoders.decode(bytes);
    } catch (...) {
        return std::unexpected(PixelsError(exception_cause(std::current_exception())));
    }
}

}  // namespace

PixelsResult<SharedPixels> image_pixels(Bytes encoded, const ImageDecoders& decoders) {
    if (!decoders.decode) return std::unexpected(PixelsError("no image decoder is installed"));
    if (!encoded) encoded = std::make_shared<const std::vector<std::uint8_t>>();

    // Loaders hold the encoded bytes and the decoders by value, so the pixels outlive the caller's.
    auto decode = decoders.decode;
    WholeLoader whole = [encoded, decode]() -> Bytes {
        auto decoded = decode(std::span<const std::uint8_t>(*encoded));
        if (!decoded) return nullptr;
        return std::make_shared<const std::vector<std::uint8_t>>(std::move(decoded->bytes));
    };

    std::optional<ImageSize> size;
    if (decoders.header) {
        try {
            size = decoders.header(std::span<const std::uint8_t>(*encoded));
        } catch (...) {
            size.reset();  // an unreadable header: decode the whole image below instead
        }
    }

    if (size) {
        LevelLoader levels;
        if (decoders.level) {
            levels = [encoded, level = decoders.level](std::uint32_t l) {
                return level(std::span<const std::uint8_t>(*encoded), l);
            };
        }
        // The whole loader checks the decoded size against the header's, so a header that lied
        // gives zero bytes instead of a misread image.
        const ImageSize expected = *size;
        WholeLoader checked = [whole = std::move(whole), expected]() -> Bytes {
            Bytes bytes = whole();
            if (!bytes || bytes->size() != rgba_size(expected.width, expected.height)) return nullptr;
            return bytes;
        };
        auto pixels = ImagePixels::unread(size->width, size->height, std::move(checked), std::move(levels));
        if (!pixels) return pixels;
        if (decoders.region && std::max(size->width, size->height) > tiling_side) {
            TileLoader tiles = [encoded, region = decoders.region](std::uint32_t l, std::uint32_t c,
                                                                   std::uint32_t r) {
                return region(std::span<const std::uint8_t>(*encoded), l, c, r);
            };
            return ImagePixels::tiled(*pixels, image_tile_size, std::move(tiles));
        }
        return pixels;
    }

    auto decoded = decode_now(decoders, std::span<const std::uint8_t>(*encoded));
    if (!decoded) return std::unexpected(decoded.error());
    const std::uint32_t width = decoded->width;
    const std::uint32_t height = decoded->height;
    if (!side_ok(width) || !side_ok(height)) return std::unexpected(PixelsError(size_cause(width, height)));
    if (decoded->bytes.size() != rgba_size(width, height)) {
        return std::unexpected(PixelsError(
            fmt::format("the image decoder gave {} bytes for {} by {} pixels", decoded->bytes.size(), width, height)));
    }
    auto held = ImagePixels::from_rgba(width, height, std::move(decoded->bytes));
    if (!held) return std::unexpected(PixelsError(held.error().to_string()));
    return ImagePixels::reloadable(*held, std::move(whole));
}

}  // namespace vorlin_foundation::pixels
