// The paint extension chunk ("PNTX"): the members of paint records that the paint chunk does not
// store (corner radii, drop and inner shadow lists, text wrap, text-thread link), and the value
// that carries them onto a record.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/paints.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::paint_extension_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::node::NodeId;
using vorlin_scene::paints::CornerRadii;
using vorlin_scene::paints::PaintId;
using vorlin_scene::paints::PaintRecord;
using vorlin_scene::paints::TextWrap;
using vorlin_scene::scene::Scene;
using vorlin_scene::style::DropShadow;

// The highest version read; the writer stores 3, or 4 when an entry has `continues`.
inline constexpr std::uint32_t newest_version = 4;
// A chunk body above 64 MiB is refused.
inline constexpr std::size_t max_chunk_bytes = 67'108'864;
// A shadow list holds 1 to this many shadows (an empty list is not stored).
inline constexpr std::uint32_t max_shadows = 15;

// The five extension members of one paint record. Plain value, any thread.
struct PaintExtension {
    std::optional<CornerRadii> corners;
    std::vector<DropShadow> drop_shadows;
    std::vector<DropShadow> inner_shadows;
    std::optional<TextWrap> wrap;
    std::optional<NodeId> continues;

    // The record's five members.
    static PaintExtension of(const PaintRecord& record);
    // True when none of the five is set.
    bool empty() const;
    // Replaces the record's five members with these (absent ones become absent or empty); the
    // record's other members stay.
    void apply(PaintRecord& record) &&;
    void apply(PaintRecord& record) const&;

    friend bool operator==(const PaintExtension&, const PaintExtension&) = default;
};

// Extensions by paint id, as the paint chunk reader consumes them.
using PaintExtensions = std::map<PaintId, PaintExtension>;

// True when some record named by a node of the scene has a shadow list, corners, a wrap or a
// `continues` link.
bool has_paint_extensions(const Scene& scene);
bool has_paint_extensions(const Scene& scene, const codec::NodeUse& use);

// One entry per record named by the scene's nodes that has an extension member, in ascending
// paint id order. Cannot fail.
Bytes encode_paint_extension_chunk(const Scene& scene);
Bytes encode_paint_extension_chunk(const Scene& scene, const codec::NodeUse& use);

// The extensions by paint id, or: above 64 MiB, more than 2,000,000 entries (Capacity); a wrong tag,
// version 0 (UnsupportedVersion); version 5 on (NewerVersion "PNTX", reads 4); a paint id twice
// (DuplicateId); a short read, empty flags, a flag the version does not know, a bad shadow count,
// a side above 5, an around byte above 1, bytes left over (InvalidDocument).
Result<PaintExtensions> decode_paint_extension_chunk(ByteSpan bytes);

// One shadow list at the reader: a u32 count of 1 to 15, then 20 bytes a shadow (offset x, offset
// y, blur, spread, colour). InvalidDocument for a missing or bad count or a short entry; the
// values are taken as stored.
Result<std::vector<DropShadow>> read_shadow_list(ByteReader& in);

}  // namespace vorlin_document::paint_extension_chunk
