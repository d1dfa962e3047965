// Chunk headers and frames, node geometry checks and the paint table assembly.
#include "vorlin_document/codec_steps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "vorlin_document/paint_chunk.hpp"

namespace vorlin_document::codec {

void write_chunk_header(ByteWriter& out, std::string_view tag, std::uint32_t version) {
    out.text(tag);
    out.u32(version);
}

Result<std::uint32_t> read_chunk_header(ByteReader& in, std::string_view tag, std::uint32_t reads,
                                        ErrorKind wrong_tag) {
    if (!in.has(4)) return vorlin_foundation::fail(ErrorKind::InvalidDocument);
    if (in.take_text(4) != tag) return vorlin_foundation::fail(wrong_tag);
    if (!in.has(4)) return vorlin_foundation::fail(ErrorKind::InvalidDocument);
    const std::uint32_t version = in.u32();
    if (version == 0) return vorlin_foundation::fail(ErrorKind::UnsupportedVersion);
    if (version > reads) {
        return vorlin_foundation::fail(vorlin_foundation::Error::newer_version(std::string(tag), version, reads));
    }
    return version;
}

Result<NodeChunkFrame> read_node_chunk_frame(ByteReader& in, std::string_view tag, std::uint32_t reads,
                                             ErrorKind wrong_tag) {
    auto version = read_chunk_header(in, tag, reads, wrong_tag);
    if (!version) return std::unexpected(version.error());
    if (!in.has(8)) return vorlin_foundation::fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = in.u64();
    if (count > max_chunk_records) return vorlin_foundation::fail(ErrorKind::Capacity);
    return NodeChunkFrame{*version, count};
}

Result<Affine> checked_affine(const std::array<double, 6>& values) {
    for (const double v : values) {
        if (!std::isfinite(v)) return vorlin_foundation::fail(ErrorKind::NonFinite);
    }
    return Affine::from_values(values);
}

FlowLayout layout_with_grid(FlowLayout layout, const IdMap<grid_chunk::GridEntry>& grid, NodeId id) {
    const grid_chunk::GridEntry* entry = grid.find(id);
    layout.grid = entry != nullptr ? entry->tracks : vorlin_layout::auto_layout::GridRef();
    return layout;
}

Result<std::vector<Paint>> read_paint_list(ByteReader& in) {
    const std::uint32_t count = in.u32();
    if (!in || count > max_list_paints) return vorlin_foundation::fail(ErrorKind::InvalidDocument);
    std::vector<Paint> paints;
    paints.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto paint = paint_chunk::read_paint(in);
        if (!paint) return std::unexpected(paint.error());
        paints.push_back(std::move(*paint));
    }
    return paints;
}

PaintTable paint_table_from_records(std::vector<std::pair<PaintId, PaintRecord>> records) {
    // PaintTable::insert raises the counter past each id, saturating at the largest id.
    PaintTable table;
    for (auto& [id, record] : records) table.insert(id, std::move(record));
    return table;
}

const vorlin_scene::text::TextTable& text_table(const Scene& scene) {
    static const vorlin_scene::text::TextTable empty;
    return scene.tables().texts ? *scene.tables().texts : empty;
}

const vorlin_scene::path::PathTable& path_table(const Scene& scene) {
    static const vorlin_scene::path::PathTable empty;
    return scene.tables().paths ? *scene.tables().paths : empty;
}

const PaintTable& paint_table(const Scene& scene) {
    static const PaintTable empty;
    return scene.tables().paints ? *scene.tables().paints : empty;
}

std::vector<std::pair<NodeId, PaintId>> paint_assignments(const Scene& scene) {
    std::vector<std::pair<NodeId, PaintId>> pairs;
    for (const auto& node : scene.nodes()) {
        if (const auto paint = node.properties().paint) pairs.emplace_back(node.id(), *paint);
    }
    // Pages made in one session list their nodes mostly in id order: test before sorting.
    const auto by_node = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(pairs.begin(), pairs.end(), by_node)) std::sort(pairs.begin(), pairs.end(), by_node);
    return pairs;
}

std::vector<PaintId> distinct_paint_ids(const std::vector<std::pair<NodeId, PaintId>>& assignments) {
    // Records are shared by many nodes: gather the few distinct ids before sorting them.
    std::unordered_set<PaintId> seen;
    std::vector<PaintId> ids;
    PaintId last = 0;
    bool any = false;
    for (const auto& [node, paint] : assignments) {
        if (any && paint == last) continue;
        any = true;
        last = paint;
        if (seen.insert(paint).second) ids.push_back(paint);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace vorlin_document::codec
