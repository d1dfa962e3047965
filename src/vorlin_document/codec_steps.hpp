// What the scene chunks share: their headers and the frame of the per-node chunks, the node
// geometry checks, the paint list reader, the paint table builder and the walks that find a
// scene's paint assignments.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_document/grid_chunk.hpp"
#include "vorlin_document/id_map.hpp"
#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_layout/auto_layout.hpp"
#include "vorlin_scene/paints.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::codec {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_scene::node::NodeId;
using vorlin_scene::paints::Paint;
using vorlin_scene::paints::PaintId;
using vorlin_scene::paints::PaintRecord;
using vorlin_scene::paints::PaintTable;
using vorlin_scene::scene::Scene;

// A chunk holds at most one record per node of a scene.
inline constexpr std::uint64_t max_chunk_records = vorlin_scene::scene::max_nodes;
// A fill or stroke list holds at most this many paints.
inline constexpr std::uint32_t max_list_paints = 32;

// The 4-byte tag and the u32 version that open a chunk body.
void write_chunk_header(ByteWriter& out, std::string_view tag, std::uint32_t version);

// Reads a chunk's tag and version and answers the version. In this order: fewer than 4 bytes
// (InvalidDocument); another tag (`wrong_tag`); fewer than 8 bytes (InvalidDocument); version 0
// (UnsupportedVersion); a version above `reads` (NewerVersion with the tag, the version and
// `reads`).
Result<std::uint32_t> read_chunk_header(ByteReader& in, std::string_view tag, std::uint32_t reads,
                                        ErrorKind wrong_tag = ErrorKind::UnsupportedVersion);

struct NodeChunkFrame {
    std::uint32_t version = 0;
    std::uint64_t count = 0;
};

// The frame of the fill, flow and grid chunks: the header as above, then fewer than 16 bytes
// (InvalidDocument) and a count above 2,000,000 (Capacity).
Result<NodeChunkFrame> read_node_chunk_frame(ByteReader& in, std::string_view tag, std::uint32_t reads,
                                             ErrorKind wrong_tag);

// The six coefficients of a node transform as stored (xx, xy, tx, yx, yy, ty): NonFinite when one
// is not finite. A singular transform passes here.
Result<Affine> checked_affine(const std::array<double, 6>& values);

// The node's decoded layout with the grid tracks of its grid entry, or without a grid when the map
// has no entry for the node or the entry carries no tracks.
FlowLayout layout_with_grid(FlowLayout layout, const IdMap<grid_chunk::GridEntry>& grid, NodeId id);

// A fill or stroke list: a u32 count (above 32: InvalidDocument, before any paint is read), then
// that many paints.
Result<std::vector<Paint>> read_paint_list(ByteReader& in);

// The paint table holding each decoded record under its id (a later record replaces an earlier
// one of the same id); the next paint id is one past the largest id, saturating, and 0 for none.
PaintTable paint_table_from_records(std::vector<std::pair<PaintId, PaintRecord>> records);

// The scene's tables. A scene that was never built (the default one) holds no tables; they read as
// empty tables here.
const vorlin_scene::text::TextTable& text_table(const Scene& scene);
const vorlin_scene::path::PathTable& path_table(const Scene& scene);
const PaintTable& paint_table(const Scene& scene);

// What a scene's nodes use, gathered in one walk over the node list for the writers of its chunks
// (a node record is hundreds of bytes, so every walk over a large page counts).
struct NodeUse {
    std::vector<std::pair<NodeId, PaintId>> paints;       // nodes naming a paint, by ascending node id
    std::vector<PaintId> paint_ids;                       // distinct, ascending
    std::vector<std::pair<NodeId, std::uint64_t>> texts;  // Text nodes and their text ids, by node id
    std::vector<std::uint64_t> text_ids;                  // distinct, ascending
    std::vector<std::pair<NodeId, std::uint64_t>> paths;  // Path nodes and their path ids, by node id
    std::vector<std::uint64_t> path_ids;                  // distinct, ascending
    bool flow = false;    // a node has a flow layout or a flow item other than the default
    bool fill = false;    // a node has an image fill
    bool grid = false;    // a node has grid tracks or a span above 1
    bool styles = false;  // a node needs the style table or is an Ellipse, Text or Path
    bool masks = false;   // a node's mask is enabled or not in Alpha mode
};

NodeUse node_use(const Scene& scene);

}  // namespace vorlin_document::codec
