// The grid chunk ("GRID"): the column tracks of grid layouts and the columns each child spans.
#pragma once

#include <cstdint>

#include "vorlin_document/id_map.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_layout/auto_layout.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::grid_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_layout::auto_layout::GridRef;
using vorlin_scene::scene::Scene;

inline constexpr std::uint32_t newest_version = 2;
// 16 plus 2,000,000 records of at most 131 bytes.
inline constexpr std::size_t max_chunk_bytes = 262'000'016;

// One node's grid settings: its tracks (none when the record carries none) and its span, 1 to 24.
struct GridEntry {
    GridRef tracks;
    std::uint8_t span = 1;

    friend bool operator==(const GridEntry&, const GridEntry&) = default;
};

// Whether a node carries grid settings worth a record: tracks on its flow layout, or a span above 1.
bool has_grid_settings(const vorlin_scene::node::Node& node);

// One record per node with grid settings, in ascending node id order; version 2 when a track is
// Hug, else 1. Cannot fail.
Bytes encode_grid_chunk(const Scene& scene);

// The entries by node id, or: above 262,000,016 bytes or more than 2,000,000 records (Capacity); a
// wrong tag or a short read, ids not strictly ascending, bad flags, tracks or span, bytes left over
// (InvalidDocument); version 0 (UnsupportedVersion); version 3 on (NewerVersion "GRID", reads 2).
Result<IdMap<GridEntry>> decode_grid_chunk(ByteSpan bytes);

}  // namespace vorlin_document::grid_chunk
