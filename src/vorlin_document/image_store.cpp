// The image store and the header-only PNG/JPEG sniffer with its EXIF orientation reader.
#include "vorlin_document/image_store.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vorlin_document/sha256.hpp"

namespace vorlin_document::image_store {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

constexpr std::uint8_t png_signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint16_t orientation_tag = 0x0112;
constexpr std::size_t max_exif_entries = 256;

std::uint16_t be16(const std::uint8_t* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }
std::uint32_t be32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Reads the TIFF fields of an EXIF block in its declared byte order.
struct Tiff {
    ByteSpan data;
    bool little;
    std::uint16_t u16(std::size_t at) const {
        return little ? static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)) : be16(data.data() + at);
    }
    std::uint32_t u32(std::size_t at) const {
        if (!little) return be32(data.data() + at);
        return std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) | (std::uint32_t{data[at + 2]} << 16) |
               (std::uint32_t{data[at + 3]} << 24);
    }
};

// The orientation entry of an APP1 payload (the segment after its length field).
std::optional<std::uint16_t> exif_orientation(ByteSpan payload) {
    constexpr std::uint8_t exif_head[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (payload.size() < 8 || !std::equal(exif_head, exif_head + 6, payload.begin())) return std::nullopt;
    const ByteSpan data = payload.subspan(6);
    const std::uint8_t mark = data[0];
    if (mark != data[1] || (mark != 'I' && mark != 'M')) return std::nullopt;
    if (payload.size() < 14) return std::nullopt;
    const Tiff tiff{data, mark == 'I'};
    const std::uint64_t ifd = tiff.u32(4);
    if (ifd + 2 > data.size()) return std::nullopt;
    const std::size_t count = std::min<std::size_t>(tiff.u16(static_cast<std::size_t>(ifd)), max_exif_entries);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd + 2 + 12 * static_cast<std::uint64_t>(i);
        if (entry + 2 > data.size()) continue;
        if (tiff.u16(static_cast<std::size_t>(entry)) != orientation_tag) continue;
        if (entry + 10 > data.size()) return std::nullopt;
        return tiff.u16(static_cast<std::size_t>(entry + 8));
    }
    return std::nullopt;
}

bool is_frame_marker(std::uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

enum class Walk : std::uint8_t { Sniff, Orientation };

// One forward walk over the JPEG markers from offset 2. Sniffing answers at the first frame header.
// The orientation walk passes frame headers and ends at the first APP1 that has an orientation,
// which it leaves in `orientation`; its error values only mean that the walk ended.
Result<SniffedImage> walk_markers(ByteSpan bytes, Walk mode, std::optional<std::uint16_t>& orientation) {
    const std::size_t size = bytes.size();
    const std::uint8_t* b = bytes.data();
    bool swap = false;
    std::size_t at = 2;
    while (true) {
        if (at >= size || b[at] != 0xFF || at + 1 >= size) return fail(ErrorKind::InvalidDocument);
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            at += 1;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return fail(ErrorKind::InvalidDocument);
        if (size - at < 4) return fail(ErrorKind::InvalidDocument);
        const std::size_t length = be16(b + at + 2);
        if (length < 2) return fail(ErrorKind::InvalidDocument);
        if (mode == Walk::Sniff && is_frame_marker(marker)) {
            if (size - at < 9) return fail(ErrorKind::InvalidDocument);
            std::uint32_t height = be16(b + at + 5);
            std::uint32_t width = be16(b + at + 7);
            if (swap) std::swap(width, height);
            if (width == 0 || height == 0) return fail(ErrorKind::InvalidDocument);
            if (width > max_side_pixels || height > max_side_pixels) return fail(ErrorKind::Capacity);
            return SniffedImage{ImageFormat::Jpeg, width, height};
        }
        const std::size_t end = at + 2 + length;
        if (marker == 0xE1 && end <= size) {
            const auto found = exif_orientation(bytes.subspan(at + 4, length - 2));
            if (mode == Walk::Orientation && found) {
                orientation = found;
                return fail(ErrorKind::InvalidDocument);  // the walk ends; the caller reads `orientation`
            }
            if (found && *found >= 5 && *found <= 8) swap = true;
        }
        at = end;
    }
}

}  // namespace

Result<SniffedImage> sniff_image(ByteSpan bytes) {
    if (bytes.size() < 2) return fail(ErrorKind::UnsupportedVersion);
    if (bytes.size() >= 8 && std::equal(png_signature, png_signature + 8, bytes.begin())) {
        constexpr std::uint8_t ihdr[8] = {0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
        if (bytes.size() < 24 || !std::equal(ihdr, ihdr + 8, bytes.begin() + 8)) return fail(ErrorKind::InvalidDocument);
        const std::uint32_t width = be32(bytes.data() + 16);
        const std::uint32_t height = be32(bytes.data() + 20);
        if (width == 0 || height == 0) return fail(ErrorKind::InvalidDocument);
        if (width > max_side_pixels || height > max_side_pixels) return fail(ErrorKind::Capacity);
        return SniffedImage{ImageFormat::Png, width, height};
    }
    if (bytes[0] != 0xFF || bytes[1] != 0xD8) return fail(ErrorKind::UnsupportedVersion);
    std::optional<std::uint16_t> unused;
    return walk_markers(bytes, Walk::Sniff, unused);
}

std::optional<std::uint16_t> jpeg_orientation(ByteSpan bytes) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    std::optional<std::uint16_t> orientation;
    (void)walk_markers(bytes, Walk::Orientation, orientation);
    return orientation;
}

Result<SharedAsset> ImageStore::insert(ByteSpan bytes) {
    if (bytes.size() > max_image_bytes) return fail(ErrorKind::Capacity);
    auto sniffed = sniff_image(bytes);
    if (!sniffed) return std::unexpected(sniffed.error());
    return add(ImageKey{sha256::sha256(bytes)}, bytes, *sniffed);
}

Result<SharedAsset> ImageStore::insert_keyed(const ImageKey& key, ByteSpan bytes) {
    auto sniffed = sniff_image(bytes);
    if (!sniffed) return std::unexpected(sniffed.error());
    return add(key, bytes, *sniffed);
}

Result<SharedAsset> ImageStore::add(const ImageKey& key, ByteSpan bytes, const SniffedImage& sniffed) {
    if (auto held = images_.find(key); held != images_.end()) return held->second;
    if (images_.size() >= max_images || total_bytes_ + bytes.size() > max_total_bytes) {
        return fail(ErrorKind::Capacity);
    }
    auto asset = std::make_shared<const ImageAsset>(ImageAsset{std::make_shared<const Bytes>(bytes.begin(), bytes.end()),
                                                               key, sniffed.width, sniffed.height, sniffed.format});
    images_.emplace(key, asset);
    total_bytes_ += bytes.size();
    return asset;
}

ImageStore ImageStore::retained(const std::set<ImageKey>& keys) const {
    ImageStore out;
    for (const ImageKey& key : keys) {
        const auto asset = images_.find(key);
        if (asset == images_.end()) continue;
        out.images_.emplace(key, asset->second);
        out.total_bytes_ += asset->second->bytes->size();
        if (const auto preview = previews_.find(key); preview != previews_.end()) out.previews_.emplace(key, preview->second);
    }
    return out;
}

Result<void> ImageStore::merge(const ImageStore& other) {
    // Counted first, so that a paste that does not fit leaves no orphaned images behind.
    std::size_t new_images = 0;
    std::uint64_t new_bytes = 0;
    for (const auto& [key, asset] : other.images_) {
        if (images_.contains(key)) continue;
        ++new_images;
        new_bytes += asset->bytes->size();
    }
    if (images_.size() + new_images > max_images || total_bytes_ + new_bytes > max_total_bytes) {
        return fail(ErrorKind::Capacity);
    }
    for (const auto& [key, asset] : other.images_) {
        if (images_.emplace(key, asset).second) total_bytes_ += asset->bytes->size();
    }
    for (const auto& [key, preview] : other.previews_) previews_.emplace(key, preview);
    return {};
}

Result<void> ImageStore::set_preview(const ImageKey& key, SharedPreview preview) {
    const auto image = images_.find(key);
    if (image == images_.end()) return fail(ErrorKind::MissingId);
    if (preview->bytes->size() > max_preview_bytes || preview->level > max_preview_level) {
        return fail(ErrorKind::Capacity);
    }
    auto sniffed = sniff_image(*preview->bytes);
    if (!sniffed) return std::unexpected(sniffed.error());
    const auto expected = [&](std::uint32_t side) { return std::max<std::uint32_t>(1, side >> preview->level); };
    const auto near = [](std::uint32_t a, std::uint32_t b) { return (a > b ? a - b : b - a) <= 1; };
    if (!near(sniffed->width, expected(image->second->width)) || !near(sniffed->height, expected(image->second->height)) ||
        std::max(sniffed->width, sniffed->height) > max_preview_side) {
        return fail(ErrorKind::InvalidDocument);
    }
    previews_[key] = std::move(preview);
    return {};
}

}  // namespace vorlin_document::image_store
