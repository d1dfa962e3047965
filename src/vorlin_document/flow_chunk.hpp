// The flow chunk ("FLOW"): the auto-layout settings of frames (flow layouts) and of their children
// (flow items), in the lowest of seven versions that holds them.
#pragma once

#include <cstdint>
#include <optional>

#include "vorlin_document/id_map.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_layout/auto_layout.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::flow_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_layout::auto_layout::FlowItem;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_scene::scene::Scene;

inline constexpr std::uint32_t newest_version = 7;
// 16 plus 2,000,000 records of 64 bytes.
inline constexpr std::size_t max_chunk_bytes = 128'000'016;

// One node's flow values as stored: the layout has no grid and the item a span of 0 (both come
// from the grid chunk).
struct FlowEntry {
    std::optional<FlowLayout> layout;
    FlowItem item;

    friend bool operator==(const FlowEntry&, const FlowEntry&) = default;
};

// Whether a node has flow values worth a record: a layout, or an item other than the default.
bool has_flow_settings(const vorlin_scene::node::Node& node);

// One record per such node, in ascending node id order, in the lowest version that holds every
// record. Cannot fail.
Bytes encode_flow_chunk(const Scene& scene);

// The entries by node id (records without a layout whose item is the default are passed over), or:
// above 128,000,016 bytes or more than 2,000,000 records (Capacity); a wrong tag or version 0
// (UnsupportedVersion); version 8 on (NewerVersion "FLOW", reads 7); a short read, ids not strictly
// ascending, a value out of its range for the version, bytes left over (InvalidDocument).
Result<IdMap<FlowEntry>> decode_flow_chunk(ByteSpan bytes);

}  // namespace vorlin_document::flow_chunk
