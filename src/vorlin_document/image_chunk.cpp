// The image chunk and the image preview chunk: both are records in ascending key order after a
// 16-byte header of magic, version and count.
#include "vorlin_document/image_chunk.hpp"

#include <algorithm>
#include <optional>

#include "vorlin_document/image_preview_chunk.hpp"

namespace vorlin_document {

namespace {

using image_store::ImageFormat;
using image_store::ImageKey;
using vorlin_foundation::Error;
using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;

constexpr std::size_t header_bytes = 16;
constexpr std::size_t key_bytes = 32;
constexpr std::size_t image_record_head = 49;
constexpr std::size_t preview_record_head = 44;
constexpr std::uint32_t chunk_version = 1;
constexpr std::uint64_t max_records = 1'024;

// Magic, version and count, checked in the order both chunks share; answers the count.
Result<std::uint64_t> read_header(ByteReader& in, std::string_view magic) {
    if (in.size() < 4) return fail(ErrorKind::InvalidDocument);
    if (in.take_text(4) != magic) return fail(ErrorKind::UnsupportedVersion);
    if (in.size() < 8) return fail(ErrorKind::InvalidDocument);
    const std::uint32_t version = in.u32();
    if (version == 0) return fail(ErrorKind::UnsupportedVersion);
    if (version > chunk_version) return fail(Error::newer_version(std::string(magic), version, chunk_version));
    if (in.size() < header_bytes) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = in.u64();
    if (count > max_records) return fail(ErrorKind::Capacity);
    if (count == 0 && !in.at_end()) return fail(ErrorKind::InvalidDocument);
    return count;
}

ImageKey read_key(ByteReader& in) {
    ImageKey key;
    const ByteSpan part = in.take(key_bytes);
    if (part.size() == key_bytes) std::copy(part.begin(), part.end(), key.bytes.begin());
    return key;
}

}  // namespace

namespace image_chunk {

Bytes encode_image_chunk(const ImageStore& store) {
    std::size_t size = header_bytes;
    for (const auto& entry : store.images()) size += image_record_head + entry.second->bytes->size();
    ByteWriter out(size);
    out.text("IMGS");
    out.u32(chunk_version);
    out.u64(store.images().size());
    for (const auto& [key, asset] : store.images()) {
        out.bytes(key.bytes);
        out.u8(asset->format == ImageFormat::Png ? 1 : 2);
        out.u32(asset->width);
        out.u32(asset->height);
        out.u64(asset->bytes->size());
        out.bytes(*asset->bytes);
    }
    return std::move(out).take();
}

Result<ImageStore> decode_image_chunk(ByteSpan body, bool verify) {
    if (body.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(body);
    auto count = read_header(in, "IMGS");
    if (!count) return std::unexpected(count.error());
    ImageStore store;
    std::optional<ImageKey> previous;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const ImageKey key = read_key(in);
        const std::uint8_t format = in.u8();
        const std::uint32_t width = in.u32();
        const std::uint32_t height = in.u32();
        const std::uint64_t length = in.u64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (previous && !(*previous < key)) return fail(ErrorKind::InvalidDocument);
        if (format != 1 && format != 2) return fail(ErrorKind::InvalidDocument);
        if (length > image_store::max_image_bytes) return fail(ErrorKind::Capacity);
        const ByteSpan bytes = in.take(static_cast<std::size_t>(length));
        if (!in) return fail(ErrorKind::InvalidDocument);
        auto asset = verify ? store.insert(bytes) : store.insert_keyed(key, bytes);
        if (!asset) return std::unexpected(asset.error());
        const auto& a = **asset;
        const bool size_matches = (a.width == width && a.height == height) || (a.width == height && a.height == width);
        const ImageFormat stored = format == 1 ? ImageFormat::Png : ImageFormat::Jpeg;
        if (a.key != key || a.format != stored || !size_matches) return fail(ErrorKind::InvalidDocument);
        previous = key;
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return store;
}

}  // namespace image_chunk

namespace image_preview_chunk {

std::optional<Bytes> encode_image_preview_chunk(const ImageStore& store) {
    if (store.previews().empty()) return std::nullopt;
    std::size_t size = header_bytes;
    for (const auto& entry : store.previews()) size += preview_record_head + entry.second->bytes->size();
    ByteWriter out(size);
    out.text("IPRV");
    out.u32(chunk_version);
    out.u64(store.previews().size());
    for (const auto& [key, preview] : store.previews()) {
        out.bytes(key.bytes);
        out.u32(preview->level);
        out.u64(preview->bytes->size());
        out.bytes(*preview->bytes);
    }
    return std::move(out).take();
}

Result<void> decode_image_preview_chunk(ByteSpan body, ImageStore& store) {
    ByteReader in(body);
    auto count = read_header(in, "IPRV");
    if (!count) return std::unexpected(count.error());
    std::optional<ImageKey> previous;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const ImageKey key = read_key(in);
        const std::uint32_t level = in.u32();
        const std::uint64_t length = in.u64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (previous && !(*previous < key)) return fail(ErrorKind::InvalidDocument);
        if (length > image_store::max_preview_bytes) return fail(ErrorKind::Capacity);
        const ByteSpan bytes = in.take(static_cast<std::size_t>(length));
        if (!in) return fail(ErrorKind::InvalidDocument);
        previous = key;
        if (!store.contains(key)) continue;
        auto preview = std::make_shared<const image_store::ImagePreview>(
            image_store::ImagePreview{std::make_shared<const Bytes>(bytes.begin(), bytes.end()), level});
        if (auto set = store.set_preview(key, std::move(preview)); !set) return std::unexpected(set.error());
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return {};
}

}  // namespace image_preview_chunk

}  // namespace vorlin_document
