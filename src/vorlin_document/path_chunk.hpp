// The path chunk ("PATH"): the vector paths that a page's Path nodes draw, under their path ids,
// and which node draws which path.
#pragma once

#include <cstdint>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/id_map.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/path.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::path_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::path::PathId;
using vorlin_scene::path::PathTable;
using vorlin_scene::scene::Scene;

inline constexpr std::uint32_t newest_version = 2;
// A chunk body above 1 GiB is refused.
inline constexpr std::size_t max_chunk_bytes = 1'073'741'824;
// A compound path holds 1 to this many contours in the chunk.
inline constexpr std::uint32_t max_contours = 32'768;

struct DecodedPaths {
    PathTable table;      // by path id; next id one past the largest
    IdMap<PathId> nodes;  // node id -> path id
};

// The paths that Path nodes draw, in ascending path id order (version 2 when one has more than one
// contour, else 1), then (node id, path id) in ascending node id order. Cannot fail: a node naming a
// path the table lacks is a broken invariant of the scene.
Bytes encode_path_chunk(const Scene& scene);
Bytes encode_path_chunk(const Scene& scene, const codec::NodeUse& use);

// The path table and node map, or: above 1 GiB (Capacity); a wrong tag or version 0
// (UnsupportedVersion); version 3 on (NewerVersion "PATH", reads 2); a path id or node id twice
// (DuplicateId); a short read, a byte out of range, a bad contour or point count, a path that
// PathValue::compound refuses, a node entry naming a missing path, bytes left over
// (InvalidDocument).
Result<DecodedPaths> decode_path_chunk(ByteSpan bytes);

}  // namespace vorlin_document::path_chunk
