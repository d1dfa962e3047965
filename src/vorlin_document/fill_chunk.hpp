// The fill chunk ("FILL"): the image fills of a page's nodes, and the list of those fills that the
// page's image bookkeeping reads.
#pragma once

#include <cstdint>
#include <vector>

#include "vorlin_document/id_map.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/image.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::fill_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::image::ImageFill;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

inline constexpr std::uint32_t newest_version = 2;

// One node's image fill.
struct ImagePaint {
    NodeId node = 0;
    ImageFill fill;

    friend bool operator==(const ImagePaint&, const ImagePaint&) = default;
};

// Every node with an image fill, in node list order; empty when the page paints no image.
std::vector<ImagePaint> image_paints(const Scene& scene);

// Version 2: one 65-byte record per image fill, in ascending node id order. Cannot fail.
Bytes encode_fill_chunk(const Scene& scene);

// The fills by node id (version 1 records get the focus (0.5, 0.5)), or: more than 2,000,000
// records (Capacity); a wrong tag or version 0 (UnsupportedVersion); version 3 on (NewerVersion
// "FILL", reads 2); a short read, ids not strictly ascending, a scale above 3, a focus outside 0 to
// 1, bytes left over (InvalidDocument). Tile scale and opacity are taken as stored.
Result<IdMap<ImageFill>> decode_fill_chunk(ByteSpan bytes);

}  // namespace vorlin_document::fill_chunk
