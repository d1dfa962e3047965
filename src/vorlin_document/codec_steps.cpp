// Chunk headers and frames, node geometry checks and the paint table assembly.
#include "vorlin_document/codec_steps.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "vorlin_document/flow_chunk.hpp"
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

namespace {

// Sorts pairs by node id unless they already are (pages made in one session list their nodes
// mostly in id order).
template <class Pairs>
void sort_by_node(Pairs& pairs) {
    const auto by_node = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(pairs.begin(), pairs.end(), by_node)) std::sort(pairs.begin(), pairs.end(), by_node);
}

// The distinct second members, ascending: marked by their place among the table's keys, which
// hold every id a node names (records are shared by many nodes, so there are few).
template <class Pairs, class Entries>
std::vector<std::uint64_t> distinct_ids(const Pairs& pairs, const Entries& entries, std::string_view message) {
    std::vector<std::uint64_t> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) keys.push_back(entry.first);
    std::vector<bool> used(keys.size(), false);
    std::uint64_t last = 0;
    bool any = false;
    for (const auto& pair : pairs) {
        if (any && pair.second == last) continue;
        any = true;
        last = pair.second;
        const auto it = std::lower_bound(keys.begin(), keys.end(), pair.second);
        vorlin_foundation::check(it != keys.end() && *it == pair.second, message);
        used[static_cast<std::size_t>(it - keys.begin())] = true;
    }
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (used[i]) ids.push_back(keys[i]);
    }
    return ids;
}

}  // namespace

NodeUse node_use(const Scene& scene) {
    NodeUse use;
    for (const auto& node : scene.nodes()) {
        const auto& p = node.properties();
        const NodeId id = node.id();
        const auto kind = node.kind();
        if (p.paint) use.paints.emplace_back(id, *p.paint);
        if (const auto text = kind.text_id()) use.texts.emplace_back(id, *text);
        if (const auto path = kind.path_id()) use.paths.emplace_back(id, *path);
        use.styles = use.styles || kind.tag() == vorlin_scene::node::NodeKind::Tag::Ellipse || kind.is_text() ||
                     kind.is_path() || p.style.stroke.has_value() ||
                     std::bit_cast<std::uint32_t>(p.style.corner_radius) != 0 ||
                     p.style.effects.drop_shadow.has_value() || p.style.effects.layer_blur.has_value();
        use.masks = use.masks || p.mask.enabled || p.mask.mode != vorlin_scene::node::MaskMode::Alpha;
        use.flow = use.flow || flow_chunk::has_flow_settings(node);
        use.fill = use.fill || p.image.has_value();
        use.grid = use.grid || grid_chunk::has_grid_settings(node);
    }
    sort_by_node(use.paints);
    sort_by_node(use.texts);
    sort_by_node(use.paths);
    use.paint_ids = distinct_ids(use.paints, paint_table(scene).entries(), "scene validates paint records");
    use.text_ids = distinct_ids(use.texts, text_table(scene).entries(), "scene validates text records");
    use.path_ids = distinct_ids(use.paths, path_table(scene).entries(), "scene validates path records");
    return use;
}

}  // namespace vorlin_document::codec
