// Writing and reading the path chunk.
#include "vorlin_document/path_chunk.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/detail/node_pairs.hpp"
#include "vorlin_document/detail/seen_ids.hpp"

namespace vorlin_document::path_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_scene::node::NodeId;
using vorlin_scene::path::Contour;
using vorlin_scene::path::max_path_points;
using vorlin_scene::path::PathPoint;
using vorlin_scene::path::PathValue;

constexpr std::uint64_t point_bytes = 49;
// A version 1 record: an id and one contour (closed byte and point count).
constexpr std::uint64_t min_record_bytes = 8 + 1 + 4;

void write_contour(ByteWriter& out, const std::vector<PathPoint>& points, bool closed) {
    out.flag(closed);
    out.u32(static_cast<std::uint32_t>(points.size()));
    for (const PathPoint& p : points) {
        out.f64(p.anchor.x);
        out.f64(p.anchor.y);
        out.f64(p.handle_in.x);
        out.f64(p.handle_in.y);
        out.f64(p.handle_out.x);
        out.f64(p.handle_out.y);
        out.flag(p.mirrored);
    }
}

Result<Contour> read_contour(ByteReader& in) {
    Contour contour;
    const std::uint8_t closed = in.u8();
    const std::uint32_t count = in.u32();
    if (!in || closed > 1 || count > max_path_points || !in.has_records(count, point_bytes)) {
        return fail(ErrorKind::InvalidDocument);
    }
    contour.closed = closed == 1;
    contour.points.resize(count);
    for (PathPoint& p : contour.points) {
        p.anchor.x = in.f64();
        p.anchor.y = in.f64();
        p.handle_in.x = in.f64();
        p.handle_in.y = in.f64();
        p.handle_out.x = in.f64();
        p.handle_out.y = in.f64();
        const std::uint8_t mirrored = in.u8();
        if (mirrored > 1) return fail(ErrorKind::InvalidDocument);
        p.mirrored = mirrored == 1;
    }
    return contour;
}

}  // namespace

Bytes encode_path_chunk(const Scene& scene) { return encode_path_chunk(scene, codec::node_use(scene)); }

Bytes encode_path_chunk(const Scene& scene, const codec::NodeUse& use) {
    const auto& nodes = use.paths;
    const auto& ids = use.path_ids;
    std::vector<std::shared_ptr<const PathValue>> paths;
    paths.reserve(ids.size());
    bool compound = false;
    std::size_t size = 16 + 8 + nodes.size() * 16;
    for (const PathId id : ids) {
        auto path = codec::path_table(scene).get(id);
        vorlin_foundation::check(path != nullptr, "scene validates path records");
        compound = compound || !path->contours.empty();
        size += 12 + 5 * (1 + path->contours.size()) + point_bytes * path->point_count();
        paths.push_back(std::move(path));
    }

    ByteWriter out(size);
    codec::write_chunk_header(out, "PATH", compound ? 2 : 1);
    out.u64(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const PathValue& path = *paths[i];
        out.u64(ids[i]);
        if (compound) out.u32(static_cast<std::uint32_t>(1 + path.contours.size()));
        write_contour(out, path.points, path.closed);
        for (const Contour& contour : path.contours) write_contour(out, contour.points, contour.closed);
    }
    out.u64(nodes.size());
    for (const auto& [node, path] : nodes) {
        out.u64(node);
        out.u64(path);
    }
    return std::move(out).take();
}

Result<DecodedPaths> decode_path_chunk(ByteSpan bytes) {
    if (bytes.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(bytes);
    auto version = codec::read_chunk_header(in, "PATH", newest_version);
    if (!version) return std::unexpected(version.error());
    if (!in.has(8)) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = in.u64();

    std::vector<std::pair<PathId, std::shared_ptr<const PathValue>>> pairs;
    detail::SeenIds path_ids;
    const std::size_t fitting = in.fitting(count, min_record_bytes);
    pairs.reserve(fitting);
    path_ids.reserve(fitting);
    std::vector<Contour> contours;
    for (std::uint64_t i = 0; i < count; ++i) {
        const PathId id = in.u64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!path_ids.insert(id)) return fail(ErrorKind::DuplicateId);
        std::uint32_t contour_count = 1;
        if (*version >= 2) {
            contour_count = in.u32();
            if (!in || contour_count == 0 || contour_count > max_contours) return fail(ErrorKind::InvalidDocument);
        }
        contours.clear();
        for (std::uint32_t c = 0; c < contour_count; ++c) {
            auto contour = read_contour(in);
            if (!contour) return std::unexpected(contour.error());
            contours.push_back(std::move(*contour));
        }
        auto path = PathValue::compound(contours);
        if (!path) return fail(ErrorKind::InvalidDocument);
        pairs.emplace_back(id, std::make_shared<const PathValue>(std::move(*path)));
    }

    DecodedPaths decoded;
    auto node_pairs = detail::read_node_pairs<PathId>(in, path_ids);
    if (!node_pairs) return std::unexpected(node_pairs.error());
    decoded.nodes = std::move(*node_pairs);
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    auto table = PathTable::from_pairs(std::move(pairs));
    if (!table) return std::unexpected(table.error());
    decoded.table = std::move(*table);
    return decoded;
}

}  // namespace vorlin_document::path_chunk
