// Writing and reading the paint extension chunk.
#include "vorlin_document/paint_extension_chunk.hpp"

#include <algorithm>

#include "vorlin_document/codec_steps.hpp"

namespace vorlin_document::paint_extension_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_scene::paints::WrapAround;
using vorlin_scene::paints::WrapSide;

constexpr std::uint8_t flag_corners = 0x01;
constexpr std::uint8_t flag_drop_shadows = 0x02;
constexpr std::uint8_t flag_inner_shadows = 0x04;
constexpr std::uint8_t flag_wrap = 0x08;
constexpr std::uint8_t flag_continues = 0x10;

constexpr std::size_t shadow_bytes = 20;

// The flag bits that each version knows (index: version).
constexpr std::uint8_t known_flags[newest_version + 1] = {0, 0x07, 0x0F, 0x0F, 0x1F};

// The stored code of a side differs from its declared order.
std::uint8_t side_code(WrapSide side) {
    switch (side) {
        case WrapSide::Auto:
            return 0;
        case WrapSide::Left:
            return 1;
        case WrapSide::Right:
            return 2;
        case WrapSide::Neither:
            return 3;
        case WrapSide::Largest:
            return 4;
        case WrapSide::Both:
            return 5;
    }
    vorlin_foundation::fatal("a wrap side of the six");
}

std::optional<WrapSide> side_of_code(std::uint8_t code) {
    constexpr WrapSide sides[] = {WrapSide::Auto,    WrapSide::Left,    WrapSide::Right,
                                  WrapSide::Neither, WrapSide::Largest, WrapSide::Both};
    if (code >= std::size(sides)) return std::nullopt;
    return sides[code];
}

void write_shadow(ByteWriter& out, const DropShadow& shadow) {
    out.f32(shadow.offset.x);
    out.f32(shadow.offset.y);
    out.f32(shadow.blur);
    out.f32(shadow.spread);
    for (const std::uint8_t byte : shadow.color) out.u8(byte);
}

void write_shadow_list(ByteWriter& out, const std::vector<DropShadow>& shadows) {
    out.u32(static_cast<std::uint32_t>(shadows.size()));
    for (const auto& shadow : shadows) write_shadow(out, shadow);
}

std::uint8_t flags_of(const PaintRecord& record) {
    std::uint8_t flags = 0;
    if (record.corners) flags |= flag_corners;
    if (!record.drop_shadows.empty()) flags |= flag_drop_shadows;
    if (!record.inner_shadows.empty()) flags |= flag_inner_shadows;
    if (record.wrap) flags |= flag_wrap;
    if (record.continues) flags |= flag_continues;
    return flags;
}

}  // namespace

PaintExtension PaintExtension::of(const PaintRecord& record) {
    return {record.corners, record.drop_shadows, record.inner_shadows, record.wrap, record.continues};
}

bool PaintExtension::empty() const {
    return !corners && drop_shadows.empty() && inner_shadows.empty() && !wrap && !continues;
}

void PaintExtension::apply(PaintRecord& record) && {
    record.corners = corners;
    record.drop_shadows = std::move(drop_shadows);
    record.inner_shadows = std::move(inner_shadows);
    record.wrap = wrap;
    record.continues = continues;
}

void PaintExtension::apply(PaintRecord& record) const& { PaintExtension(*this).apply(record); }

bool has_paint_extensions(const Scene& scene) { return has_paint_extensions(scene, codec::node_use(scene)); }

bool has_paint_extensions(const Scene& scene, const codec::NodeUse& use) {
    for (const PaintId id : use.paint_ids) {
        const auto record = codec::paint_table(scene).get(id);
        if (record && flags_of(*record) != 0) return true;
    }
    return false;
}

Bytes encode_paint_extension_chunk(const Scene& scene) {
    return encode_paint_extension_chunk(scene, codec::node_use(scene));
}

Bytes encode_paint_extension_chunk(const Scene& scene, const codec::NodeUse& use) {
    std::vector<std::pair<PaintId, std::shared_ptr<const PaintRecord>>> kept;
    bool any_continues = false;
    for (const PaintId id : use.paint_ids) {
        auto record = codec::paint_table(scene).get(id);
        vorlin_foundation::check(record != nullptr, "scene validates paint records");
        if (flags_of(*record) == 0) continue;
        any_continues = any_continues || record->continues.has_value();
        kept.emplace_back(id, std::move(record));
    }

    ByteWriter out;
    codec::write_chunk_header(out, "PNTX", any_continues ? 4 : 3);
    out.u64(kept.size());
    for (const auto& [id, record] : kept) {
        const std::uint8_t flags = flags_of(*record);
        out.u64(id);
        out.u8(flags);
        if (record->corners) {
            out.f32(record->corners->top_left);
            out.f32(record->corners->top_right);
            out.f32(record->corners->bottom_right);
            out.f32(record->corners->bottom_left);
        }
        if (flags & flag_drop_shadows) write_shadow_list(out, record->drop_shadows);
        if (flags & flag_inner_shadows) write_shadow_list(out, record->inner_shadows);
        if (record->wrap) {
            out.f32(record->wrap->offset);
            out.u8(side_code(record->wrap->side));
            out.u8(static_cast<std::uint8_t>(record->wrap->around));
        }
        if (record->continues) out.u64(*record->continues);
    }
    return std::move(out).take();
}

Result<std::vector<DropShadow>> read_shadow_list(ByteReader& in) {
    const std::uint32_t count = in.u32();
    if (!in || count == 0 || count > max_shadows) return fail(ErrorKind::InvalidDocument);
    const ByteSpan stored = in.take(count * shadow_bytes);
    if (!in) return fail(ErrorKind::InvalidDocument);
    std::vector<DropShadow> shadows(count);
    const std::uint8_t* at = stored.data();
    for (auto& shadow : shadows) {
        shadow.offset.x = vorlin_foundation::bytes::load_f32(at);
        shadow.offset.y = vorlin_foundation::bytes::load_f32(at + 4);
        shadow.blur = vorlin_foundation::bytes::load_f32(at + 8);
        shadow.spread = vorlin_foundation::bytes::load_f32(at + 12);
        std::copy_n(at + 16, 4, shadow.color.begin());
        at += shadow_bytes;
    }
    return shadows;
}

Result<PaintExtensions> decode_paint_extension_chunk(ByteSpan bytes) {
    if (bytes.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(bytes);
    auto version = codec::read_chunk_header(in, "PNTX", newest_version);
    if (!version) return std::unexpected(version.error());
    if (!in.has(8)) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = in.u64();
    if (count > codec::max_chunk_records) return fail(ErrorKind::Capacity);

    PaintExtensions extensions;
    for (std::uint64_t i = 0; i < count; ++i) {
        const PaintId id = in.u64();
        const std::uint8_t flags = in.u8();
        if (!in || flags == 0 || (flags & ~known_flags[*version]) != 0) return fail(ErrorKind::InvalidDocument);
        PaintExtension extension;
        if (flags & flag_corners) {
            CornerRadii corners;
            corners.top_left = in.f32();
            corners.top_right = in.f32();
            corners.bottom_right = in.f32();
            corners.bottom_left = in.f32();
            extension.corners = corners;
        }
        if (flags & flag_drop_shadows) {
            auto shadows = read_shadow_list(in);
            if (!shadows) return std::unexpected(shadows.error());
            extension.drop_shadows = std::move(*shadows);
        }
        if (flags & flag_inner_shadows) {
            auto shadows = read_shadow_list(in);
            if (!shadows) return std::unexpected(shadows.error());
            extension.inner_shadows = std::move(*shadows);
        }
        if (flags & flag_wrap) {
            TextWrap wrap;
            wrap.offset = in.f32();
            const auto side = side_of_code(in.u8());
            // Version 2 stores no around byte: its wraps go around the box.
            const std::uint8_t around = *version >= 3 ? in.u8() : 0;
            if (!in || !side || around > 1) return fail(ErrorKind::InvalidDocument);
            wrap.side = *side;
            wrap.around = static_cast<WrapAround>(around);
            extension.wrap = wrap;
        }
        if (flags & flag_continues) extension.continues = in.u64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!extensions.emplace(id, std::move(extension)).second) return fail(ErrorKind::DuplicateId);
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return extensions;
}

}  // namespace vorlin_document::paint_extension_chunk
