// Writing and reading the instance overrides chunk.
#include "vorlin_document/instance_override_chunk.hpp"

#include <cmath>
#include <utility>

#include "vorlin_document/detail/component_records.hpp"
#include "vorlin_document/instance_chunk.hpp"

namespace vorlin_document::instance_override_chunk {

namespace {

using namespace vorlin_scene::components;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_scene::image::ImageScale;

constexpr std::uint32_t written_version = 2;
constexpr std::uint8_t size_kind = 1;
constexpr std::uint8_t image_kind = 2;

std::uint32_t image_layers(const Instance& instance) {
    std::uint32_t count = 0;
    for (const auto& entry : instance.overrides) count += entry.second.image ? 1 : 0;
    return count;
}

bool unit(float value) { return value >= 0.0f && value <= 1.0f; }  // false for NaN

Result<std::optional<ImageFill>> read_image(ByteReader& in, std::uint32_t version) {
    const std::uint8_t state = in.u8();
    if (!in || state > 1) return fail(ErrorKind::InvalidDocument);
    if (state == 0) return std::optional<ImageFill>();
    ImageFill fill;
    const auto key = in.take(fill.image.bytes.size());
    fill.size.width = in.u32();
    fill.size.height = in.u32();
    const std::uint8_t scale = in.u8();
    fill.tile_scale = in.f32();
    fill.opacity = in.f32();
    if (version >= 2) {
        fill.focus.x = in.f32();
        fill.focus.y = in.f32();
    }
    if (!in) return fail(ErrorKind::InvalidDocument);
    std::copy(key.begin(), key.end(), fill.image.bytes.begin());
    if (scale > 3 || !(std::isfinite(fill.tile_scale) && fill.tile_scale > 0.0f) || !unit(fill.opacity) ||
        !unit(fill.focus.x) || !unit(fill.focus.y)) {
        return fail(ErrorKind::InvalidDocument);
    }
    fill.scale = ImageScale::from_byte(scale);
    return std::optional<ImageFill>(fill);
}

}  // namespace

bool has_instance_overrides(const Components& components) {
    for (const auto& entry : components.instances()) {
        if (image_layers(*entry.second.get()) != 0) return true;
    }
    return false;
}

Bytes encode_instance_override_chunk(const Components& components) {
    ByteWriter out;
    out.text("IOVR");
    out.u32(written_version);
    std::uint32_t kept = 0;
    for (const auto& entry : components.instances()) kept += image_layers(*entry.second.get()) != 0 ? 1 : 0;
    out.u32(kept);
    for (const auto& [id, record] : components.instances()) {
        const Instance& instance = *record.get();
        const std::uint32_t layers = image_layers(instance);
        if (layers == 0) continue;
        out.u64(id);
        out.u8(0);
        out.u32(layers);
        for (const auto& [layer, o] : instance.overrides) {
            if (!o.image) continue;
            out.u64(layer);
            out.u8(image_kind);
            if (!*o.image) {
                out.u8(0);
                continue;
            }
            const ImageFill& fill = **o.image;
            out.u8(1);
            out.bytes(fill.image.bytes);
            out.u32(fill.size.width);
            out.u32(fill.size.height);
            out.u8(fill.scale.byte());
            out.f32(fill.tile_scale);
            out.f32(fill.opacity);
            out.f32(fill.focus.x);
            out.f32(fill.focus.y);
        }
    }
    return std::move(out).take();
}

Result<Components> decode_instance_override_chunk(ByteSpan bytes, Components state) {
    ByteReader in(bytes);
    auto head = detail::read_component_head(in, bytes, "IOVR", max_chunk_bytes, written_version,
                                            ErrorKind::InvalidDocument);
    if (!head) return std::unexpected(head.error());
    const std::uint32_t version = *head;
    const std::uint32_t count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId id = in.u64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (state.instance(id) == nullptr) return fail(ErrorKind::InvalidDocument);
        Instance* instance = state.instance_mut(id);
        const std::uint8_t scale_flag = in.u8();
        if (!in || scale_flag > 1) return fail(ErrorKind::InvalidDocument);
        if (scale_flag == 1) {
            const double scale = in.f64();
            // The components model holds scales to 0.01..100: anything else could be opened but
            // never saved again.
            if (!in || !(std::isfinite(scale) && scale >= instance_chunk::min_scale &&
                         scale <= instance_chunk::max_scale)) {
                return fail(ErrorKind::InvalidDocument);
            }
            if (instance->scale == 1.0) instance->scale = scale;
        }
        const std::uint32_t overrides = in.u32();
        if (!in) return fail(ErrorKind::InvalidDocument);
        for (std::uint32_t k = 0; k < overrides; ++k) {
            const NodeId layer = in.u64();
            const std::uint8_t kind = in.u8();
            if (!in || kind == 0 || kind > 3) return fail(ErrorKind::InvalidDocument);
            std::optional<Size> size;
            if (kind & size_kind) {
                const double width = in.f64();
                const double height = in.f64();
                if (!in || !detail::valid_extent(width) || !detail::valid_extent(height)) {
                    return fail(ErrorKind::InvalidDocument);
                }
                size = Size{width, height};
            }
            std::optional<std::optional<ImageFill>> image;
            if (kind & image_kind) {
                auto read = read_image(in, version);
                if (!read) return std::unexpected(read.error());
                image = std::move(*read);
            }
            Override& o = detail::override_slot(*instance, layer);
            if (size) o.size = size;
            if (image) o.image = std::move(image);
        }
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return state;
}

}  // namespace vorlin_document::instance_override_chunk
