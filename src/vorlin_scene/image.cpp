// Image keys, scale modes, image fill checks and placement, and the pool behind ImageFillRef.
#include "vorlin_scene/image.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include <fmt/core.h>

namespace vorlin_scene::image {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Not finite → NonFinite; outside [lo, hi] → InvalidRect.
vorlin_foundation::Result<void> check_unit(float value) {
    if (!std::isfinite(value)) return fail(ErrorKind::NonFinite);
    if (value < 0.0f || value > 1.0f) return fail(ErrorKind::InvalidRect);
    return {};
}

std::string_view scale_debug_name(ImageScale scale) {
    switch (scale.code()) {
        case ImageScale::Fill: return "Fill";
        case ImageScale::Fit: return "Fit";
        case ImageScale::Crop: return "Crop";
        case ImageScale::Tile: return "Tile";
        case ImageScale::Invalid: break;
    }
    return "Invalid";
}

// The fill's bytes, field by field without padding: the identity under which the pool shares
// a handle.
constexpr std::size_t key_size = 32 + 4 + 4 + 1 + 4 + 4 + 4 + 4;
using PoolKey = std::array<unsigned char, key_size>;

PoolKey pool_key(const ImageFill& fill) {
    PoolKey key{};
    unsigned char* out = key.data();
    auto put = [&out](const void* data, std::size_t size) {
        std::memcpy(out, data, size);
        out += size;
    };
    put(fill.image.bytes.data(), fill.image.bytes.size());
    put(&fill.size.width, 4);
    put(&fill.size.height, 4);
    const std::uint8_t scale = fill.scale.byte();
    put(&scale, 1);
    put(&fill.tile_scale, 4);
    put(&fill.opacity, 4);
    put(&fill.focus.x, 4);
    put(&fill.focus.y, 4);
    return key;
}

struct PoolKeyHash {
    std::size_t operator()(const PoolKey& key) const {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    }
};

// Append-only storage in chunks of doubling size (64, 128, ...), so an interned value never
// moves and readers find it without the lock: a handle is published only after its value is
// written, and whoever passes a handle to another thread passes that ordering with it.
class FillPool {
public:
    std::uint32_t intern(const ImageFill& fill) {
        const PoolKey key = pool_key(fill);
        std::lock_guard lock(mutex_);
        if (auto found = index_.find(key); found != index_.end()) return found->second;
        if (count_ == max_count) vorlin_foundation::fatal("image fill pool is full");
        const std::uint64_t position = count_;
        const auto [chunk, offset] = locate(position);
        ImageFill* block = chunks_[chunk].load(std::memory_order_acquire);
        if (block == nullptr) {
            owned_[chunk] = std::make_unique<ImageFill[]>(chunk_size(chunk));
            block = owned_[chunk].get();
            chunks_[chunk].store(block, std::memory_order_release);
        }
        block[offset] = fill;
        ++count_;
        const auto handle = static_cast<std::uint32_t>(position + 1);
        index_.emplace(key, handle);
        return handle;
    }

    const ImageFill& at(std::uint32_t handle) const {
        const auto [chunk, offset] = locate(std::uint64_t{handle} - 1);
        return chunks_[chunk].load(std::memory_order_acquire)[offset];
    }

private:
    static constexpr unsigned first_chunk_bits = 6;
    static constexpr unsigned chunk_count = 32 - first_chunk_bits + 2;
    static constexpr std::uint64_t max_count = 0xFFFF'FFFEu;

    static std::uint64_t chunk_size(unsigned chunk) { return std::uint64_t{1} << (chunk + first_chunk_bits); }
    static std::pair<unsigned, std::uint64_t> locate(std::uint64_t position) {
        const std::uint64_t shifted = position + (std::uint64_t{1} << first_chunk_bits);
        const unsigned chunk = static_cast<unsigned>(std::bit_width(shifted)) - first_chunk_bits - 1;
        return {chunk, shifted - chunk_size(chunk)};
    }

    std::array<std::atomic<ImageFill*>, chunk_count> chunks_{};
    std::array<std::unique_ptr<ImageFill[]>, chunk_count> owned_{};
    std::mutex mutex_;
    std::unordered_map<PoolKey, std::uint32_t, PoolKeyHash> index_;
    std::uint64_t count_ = 0;
};

// Never destroyed: handles may be read by threads that outlive static destruction.
FillPool& pool() {
    alignas(FillPool) static std::byte storage[sizeof(FillPool)];
    static FillPool* instance = std::construct_at(reinterpret_cast<FillPool*>(storage));
    return *instance;
}

}  // namespace

std::string ImageKey::hex() const {
    std::string text(64, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = hex_digits[bytes[i] >> 4];
        text[2 * i + 1] = hex_digits[bytes[i] & 0xF];
    }
    return text;
}

std::optional<ImageKey> ImageKey::from_hex(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    ImageKey key;
    for (std::size_t i = 0; i < key.bytes.size(); ++i) {
        const int high = hex_value(text[2 * i]);
        const int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

ImageScale ImageScale::parse(std::string_view text) {
    if (text == "fill") return Fill;
    if (text == "fit") return Fit;
    if (text == "crop") return Crop;
    if (text == "tile") return Tile;
    return Invalid;
}

std::string_view ImageScale::name() const {
    switch (code()) {
        case Fill: return "fill";
        case Fit: return "fit";
        case Crop: return "crop";
        case Tile: return "tile";
        case Invalid: break;
    }
    return "invalid";
}

vorlin_foundation::Result<ImageFill> ImageFill::validated() const {
    if (!scale.is_valid()) return fail(ErrorKind::InvalidRect);
    if (!std::isfinite(tile_scale)) return fail(ErrorKind::NonFinite);
    if (!(tile_scale > 0.0f)) return fail(ErrorKind::InvalidRect);
    for (float value : {opacity, focus.x, focus.y}) {
        if (auto checked = check_unit(value); !checked) return std::unexpected(checked.error());
    }
    return *this;
}

ImagePlacement ImageFill::placement(const Rect& local) const {
    const double x0 = local.min_x;
    const double y0 = local.min_y;
    const double w = local.max_x - local.min_x;
    const double h = local.max_y - local.min_y;
    if (size.width == 0 || size.height == 0) return {x0, y0, w, h, scale == ImageScale::Tile};
    const double iw = size.width;
    const double ih = size.height;
    switch (scale.code()) {
        case ImageScale::Crop:
            return {x0, y0, w, h, false};
        case ImageScale::Tile:
            return {x0, y0, iw * double(tile_scale), ih * double(tile_scale), true};
        case ImageScale::Fit: {
            const double s = std::min(w / iw, h / ih);
            const double sw = iw * s;
            const double sh = ih * s;
            return {x0 + (w - sw) / 2.0, y0 + (h - sh) / 2.0, sw, sh, false};
        }
        case ImageScale::Fill:
        case ImageScale::Invalid:
            break;
    }
    const double s = std::max(w / iw, h / ih);
    const double sw = iw * s;
    const double sh = ih * s;
    const double x = x0 + std::min(std::max(w / 2.0 - sw * double(focus.x), w - sw), 0.0);
    const double y = y0 + std::min(std::max(h / 2.0 - sh * double(focus.y), h - sh), 0.0);
    return {x, y, sw, sh, false};
}

std::string ImageFill::debug_string() const {
    return fmt::format(
        "ImageFill {{ image: {}, size: ImageSize {{ width: {}, height: {} }}, scale: {}, tile_scale: {}, "
        "opacity: {}, focus: ImageFocus {{ x: {}, y: {} }} }}",
        image.hex(), size.width, size.height, scale_debug_name(scale), tile_scale, opacity, focus.x, focus.y);
}

ImageFillRef::ImageFillRef(const ImageFill& fill) : handle_(pool().intern(fill)) {}

ImageFillRef::ImageFillRef(const std::optional<ImageFill>& fill) : handle_(fill ? pool().intern(*fill) : 0) {}

const ImageFill& ImageFillRef::value() const {
    if (handle_ == 0) vorlin_foundation::fatal("an image fill");
    return pool().at(handle_);
}

const ImageFill* ImageFillRef::get() const { return handle_ == 0 ? nullptr : &pool().at(handle_); }

std::optional<ImageFill> ImageFillRef::to_optional() const {
    if (handle_ == 0) return std::nullopt;
    return pool().at(handle_);
}

bool operator==(const ImageFillRef& a, const ImageFillRef& b) {
    if (a.handle_ == b.handle_) {
        // The same bits: equal unless a float is NaN, which IEEE equality never calls equal.
        return a.handle_ == 0 || a.value() == b.value();
    }
    if (a.handle_ == 0 || b.handle_ == 0) return false;
    return a.value() == b.value();
}

}  // namespace vorlin_scene::image
