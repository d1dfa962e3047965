// Writing and reading the grid chunk.
#include "vorlin_document/grid_chunk.hpp"

#include <algorithm>
#include <vector>

#include "vorlin_document/codec_steps.hpp"

namespace vorlin_document::grid_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_layout::auto_layout::GridTrack;
using vorlin_layout::auto_layout::GridTracks;
using vorlin_layout::auto_layout::max_grid_tracks;
using vorlin_layout::auto_layout::TrackKind;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeId;

constexpr std::uint8_t flag_tracks = 0x01;
constexpr std::uint8_t flag_span = 0x02;
// An id, the flags and one byte of tracks or span.
constexpr std::uint64_t min_record_bytes = 10;

const GridTracks* tracks_of(const Node& node) {
    const auto& flow = node.properties().flow;
    return flow ? flow->grid.get() : nullptr;
}

}  // namespace

bool has_grid_settings(const Node& node) {
    return tracks_of(node) != nullptr || node.properties().flow_item.effective_span() > 1;
}

Bytes encode_grid_chunk(const Scene& scene) {
    struct Record {
        NodeId id;
        const GridTracks* tracks;
        std::uint8_t span;
    };
    std::vector<Record> records;
    bool hug = false;
    for (const Node& node : scene.nodes()) {
        if (!has_grid_settings(node)) continue;
        const GridTracks* tracks = tracks_of(node);
        if (tracks != nullptr) {
            for (const GridTrack& track : tracks->tracks()) hug = hug || track.kind == TrackKind::Hug;
        }
        records.push_back({node.id(), tracks, node.properties().flow_item.effective_span()});
    }
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.id < b.id; });

    ByteWriter out(16 + records.size() * min_record_bytes);
    codec::write_chunk_header(out, "GRID", hug ? 2 : 1);
    out.u64(records.size());
    for (const Record& record : records) {
        out.u64(record.id);
        out.u8((record.tracks != nullptr ? flag_tracks : 0) | (record.span > 1 ? flag_span : 0));
        if (record.tracks != nullptr) {
            const auto tracks = record.tracks->tracks();
            out.u8(static_cast<std::uint8_t>(tracks.size()));
            for (const GridTrack& track : tracks) {
                out.u8(static_cast<std::uint8_t>(track.kind));
                out.f32(track.kind == TrackKind::Hug ? 0.0f : track.value);
            }
        }
        if (record.span > 1) out.u8(record.span);
    }
    return std::move(out).take();
}

Result<IdMap<GridEntry>> decode_grid_chunk(ByteSpan bytes) {
    if (bytes.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(bytes);
    auto frame = codec::read_node_chunk_frame(in, "GRID", newest_version, ErrorKind::InvalidDocument);
    if (!frame) return std::unexpected(frame.error());

    IdMap<GridEntry> entries;
    entries.reserve(in.fitting(frame->count, min_record_bytes));
    std::vector<GridTrack> tracks;
    for (std::uint64_t i = 0; i < frame->count; ++i) {
        const NodeId id = in.u64();
        const std::uint8_t flags = in.u8();
        if (!in || (i > 0 && id <= entries.entries().back().first) || flags == 0 || flags > 3) {
            return fail(ErrorKind::InvalidDocument);
        }
        GridEntry entry;
        if (flags & flag_tracks) {
            const std::uint8_t count = in.u8();
            tracks.clear();
            for (std::uint8_t t = 0; t < count; ++t) {
                const std::uint8_t kind = in.u8();
                const float value = in.f32();
                if (!in) return fail(ErrorKind::InvalidDocument);
                const bool known = kind <= 1 || (kind == 2 && frame->version >= 2);
                // Hug carries no value; a negative zero is still zero.
                if (!known || (kind == 2 && value != 0.0f)) return fail(ErrorKind::InvalidDocument);
                tracks.push_back({static_cast<TrackKind>(kind), value});
            }
            if (!in || tracks.size() > max_grid_tracks) return fail(ErrorKind::InvalidDocument);
            auto made = GridTracks::create(tracks);
            if (!made) return fail(ErrorKind::InvalidDocument);
            entry.tracks = *made;
        }
        if (flags & flag_span) {
            const std::uint8_t span = in.u8();
            if (!in || span < 2 || span > max_grid_tracks) return fail(ErrorKind::InvalidDocument);
            entry.span = span;
        }
        entries.append(id, entry);
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return entries;
}

}  // namespace vorlin_document::grid_chunk
