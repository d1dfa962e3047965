// The paint chunk ("PNTS"): a page's paint records (fills, strokes, stroke details, layer paint,
// inner shadow, background blur) and which node uses which record.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/id_map.hpp"
#include "vorlin_document/paint_extension_chunk.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/paints.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::paint_chunk {

using paint_extension_chunk::PaintExtensions;
using vorlin_foundation::Result;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_scene::paints::Paint;
using vorlin_scene::paints::PaintId;
using vorlin_scene::paints::PaintRecord;
using vorlin_scene::scene::Scene;

inline constexpr std::uint32_t newest_version = 1;
// A chunk body above 64 MiB is refused.
inline constexpr std::size_t max_chunk_bytes = 67'108'864;
// A gradient holds at most this many stops in the chunk.
inline constexpr std::uint32_t max_stops = 64;

struct DecodedPaints {
    std::vector<std::pair<PaintId, PaintRecord>> records;  // in stored order
    IdMap<PaintId> assignments;                            // node id -> paint id
};

// The records named by the scene's nodes in ascending paint id order, then every (node id, paint
// id) in ascending node id order. Cannot fail: a record holding an image paint is a broken
// invariant of the scene.
Bytes encode_paint_chunk(const Scene& scene);
// The same from the nodes' use gathered beforehand.
Bytes encode_paint_chunk(const Scene& scene, const codec::NodeUse& use);

// The records and assignments. Each record takes its extension out of `extensions` before the
// default test. In order: above 64 MiB (Capacity); the header (UnsupportedVersion, NewerVersion
// "PNTS" reads 1); more than 2,000,000 records (Capacity); a repeated paint id or node id
// (DuplicateId); a short read, a value out of range, a record equal to the default, an assignment
// to an unknown paint id, bytes left over or an extension left unused (InvalidDocument). Floats
// are taken as stored.
Result<DecodedPaints> decode_paint_chunk(ByteSpan bytes, PaintExtensions& extensions);

// Whether the chunk can store the record: at most 32 fills and 32 strokes, each gradient with at
// most 64 stops.
bool fits(const PaintRecord& record);

// One paint: kind (0 solid, 1 gradient), visible, opacity, blend, then the colour or the gradient.
void write_paint(ByteWriter& out, const Paint& paint);
// InvalidDocument for a short read or a byte out of range (kind, visible, blend, gradient kind, a
// stop count above 64).
Result<Paint> read_paint(ByteReader& in);

}  // namespace vorlin_document::paint_chunk
