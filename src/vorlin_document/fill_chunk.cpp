// Writing and reading the fill chunk.
#include "vorlin_document/fill_chunk.hpp"

#include <algorithm>

#include "vorlin_document/codec_steps.hpp"

namespace vorlin_document::fill_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_scene::image::ImageScale;

constexpr std::uint64_t record_bytes_v1 = 57;
constexpr std::uint64_t record_bytes_v2 = 65;

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }  // NaN fails

}  // namespace

std::vector<ImagePaint> image_paints(const Scene& scene) {
    std::vector<ImagePaint> paints;
    for (const auto& node : scene.nodes()) {
        if (const ImageFill* fill = node.properties().image.get()) paints.push_back({node.id(), *fill});
    }
    return paints;
}

Bytes encode_fill_chunk(const Scene& scene) {
    auto paints = image_paints(scene);
    std::stable_sort(paints.begin(), paints.end(), [](const auto& a, const auto& b) { return a.node < b.node; });
    ByteWriter out(16 + paints.size() * record_bytes_v2);
    codec::write_chunk_header(out, "FILL", newest_version);
    out.u64(paints.size());
    for (const auto& [node, fill] : paints) {
        out.u64(node);
        out.bytes(fill.image.bytes);
        out.u32(fill.size.width);
        out.u32(fill.size.height);
        out.u8(fill.scale.byte());
        out.f32(fill.tile_scale);
        out.f32(fill.opacity);
        out.f32(fill.focus.x);
        out.f32(fill.focus.y);
    }
    return std::move(out).take();
}

Result<IdMap<ImageFill>> decode_fill_chunk(ByteSpan bytes) {
    ByteReader in(bytes);
    auto frame = codec::read_node_chunk_frame(in, "FILL", newest_version, ErrorKind::UnsupportedVersion);
    if (!frame) return std::unexpected(frame.error());

    IdMap<ImageFill> fills;
    fills.reserve(in.fitting(frame->count, frame->version >= 2 ? record_bytes_v2 : record_bytes_v1));
    for (std::uint64_t i = 0; i < frame->count; ++i) {
        const NodeId id = in.u64();
        ImageFill fill;
        const auto key = in.take(fill.image.bytes.size());
        fill.size.width = in.u32();
        fill.size.height = in.u32();
        const std::uint8_t scale = in.u8();
        fill.tile_scale = in.f32();
        fill.opacity = in.f32();
        if (frame->version >= 2) {
            fill.focus.x = in.f32();
            fill.focus.y = in.f32();
        }
        if (!in || (i > 0 && id <= fills.entries().back().first) || scale > 3 || !unit(fill.focus.x) ||
            !unit(fill.focus.y)) {
            return fail(ErrorKind::InvalidDocument);
        }
        std::copy(key.begin(), key.end(), fill.image.bytes.begin());
        fill.scale = ImageScale::from_byte(scale);
        fills.append(id, fill);
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return fills;
}

}  // namespace vorlin_document::fill_chunk
