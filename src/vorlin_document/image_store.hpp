// The document's images, each kept once under the SHA-256 of its bytes with the format and size
// read from its header, plus an optional small preview per image; and the PNG/JPEG header sniffer
// and EXIF orientation reader the rest of the program recognises image files with.
//
// An ImageStore is a plain value without a lock: one thread changes it at a time. Its assets and
// previews never change once made and are shared (atomic counts) between stores on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <optional>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/image.hpp"

namespace vorlin_document::image_store {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::image::ImageKey;

inline constexpr std::size_t max_image_bytes = 33'554'432;
inline constexpr std::size_t max_images = 1'024;
inline constexpr std::uint64_t max_total_bytes = 536'870'912;
inline constexpr std::uint32_t max_side_pixels = 16'384;
inline constexpr std::size_t max_preview_bytes = 524'288;
inline constexpr std::uint32_t max_preview_level = 16;
inline constexpr std::uint32_t max_preview_side = 512;

enum class ImageFormat : std::uint8_t { Png, Jpeg };

struct SniffedImage {
    ImageFormat format;
    std::uint32_t width;  // as displayed, after the EXIF orientation
    std::uint32_t height;
    friend bool operator==(const SniffedImage&, const SniffedImage&) = default;
};

struct ImageAsset {
    std::shared_ptr<const Bytes> bytes;  // the file exactly as received
    ImageKey key;
    std::uint32_t width;
    std::uint32_t height;
    ImageFormat format;
};

struct ImagePreview {
    std::shared_ptr<const Bytes> bytes;  // a PNG or JPEG file
    std::uint32_t level;                 // the image scaled down by 2 to this power
};

using SharedAsset = std::shared_ptr<const ImageAsset>;
using SharedPreview = std::shared_ptr<const ImagePreview>;

class ImageStore {
public:
    const std::map<ImageKey, SharedAsset>& images() const { return images_; }
    const std::map<ImageKey, SharedPreview>& previews() const { return previews_; }
    std::uint64_t total_bytes() const { return total_bytes_; }

    // The stored asset of these bytes: the one already held, else a new one. Capacity above
    // 32 MiB, at 1,024 images or past 512 MiB in all; the sniffer's errors unchanged.
    Result<SharedAsset> insert(ByteSpan bytes);
    // As `insert` under a key the caller vouches for (an unverified read); the 32 MiB bound is the
    // caller's check.
    Result<SharedAsset> insert_keyed(const ImageKey& key, ByteSpan bytes);
    // Adds the other store's images and previews that this one lacks, sharing them. All or none:
    // when the new images would pass a limit, Capacity and nothing changes.
    Result<void> merge(const ImageStore& other);
    bool contains(const ImageKey& key) const { return images_.contains(key); }
    // A store of only the images under `keys` (the same shared assets, with their previews); keys
    // without an image are passed over.
    ImageStore retained(const std::set<ImageKey>& keys) const;
    // MissingId for a key without image; Capacity above 512 KiB or above level 16; the sniffer's
    // errors; InvalidDocument when its size is not the image's scaled by the level (within one
    // pixel) or its larger side passes 512.
    Result<void> set_preview(const ImageKey& key, SharedPreview preview);

private:
    Result<SharedAsset> add(const ImageKey& key, ByteSpan bytes, const SniffedImage& sniffed);

    std::map<ImageKey, SharedAsset> images_;
    std::map<ImageKey, SharedPreview> previews_;
    std::uint64_t total_bytes_ = 0;
};

// The format and displayed size from the file header alone. UnsupportedVersion for fewer than 2
// bytes or neither PNG nor JPEG; InvalidDocument for a damaged header or a zero side; Capacity for
// a side above 16,384.
Result<SniffedImage> sniff_image(ByteSpan bytes);

// The raw EXIF orientation of a JPEG's first APP1 segment that has one; absent on any irregularity.
std::optional<std::uint16_t> jpeg_orientation(ByteSpan bytes);

}  // namespace vorlin_document::image_store
