// Writing and reading the instance geometry chunk.
#include "vorlin_document/instance_chunk.hpp"

#include <cmath>
#include <set>
#include <utility>

#include "vorlin_document/detail/component_records.hpp"

namespace vorlin_document::instance_chunk {

namespace {

using namespace vorlin_scene::components;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;

constexpr std::uint32_t chunk_version = 1;

std::uint32_t sized_layers(const Instance& instance) {
    std::uint32_t count = 0;
    for (const auto& entry : instance.overrides) count += entry.second.size ? 1 : 0;
    return count;
}

bool has_geometry(const Instance& instance) { return instance.scale != 1.0 || sized_layers(instance) != 0; }

}  // namespace

bool has_instance_geometry(const Components& components) {
    for (const auto& entry : components.instances()) {
        if (has_geometry(*entry.second.get())) return true;
    }
    return false;
}

Bytes encode_instance_chunk(const Components& components) {
    ByteWriter out;
    out.text("CIGE");
    out.u32(chunk_version);
    std::uint32_t kept = 0;
    for (const auto& entry : components.instances()) kept += has_geometry(*entry.second.get()) ? 1 : 0;
    out.u32(kept);
    for (const auto& [id, record] : components.instances()) {
        const Instance& instance = *record.get();
        if (!has_geometry(instance)) continue;
        out.u64(id);
        out.f64(instance.scale);
        out.u32(sized_layers(instance));
        for (const auto& [layer, o] : instance.overrides) {
            if (!o.size) continue;
            out.u64(layer);
            out.f64(o.size->width);
            out.f64(o.size->height);
        }
    }
    return std::move(out).take();
}

Result<Components> decode_instance_chunk(ByteSpan bytes, Components state) {
    ByteReader in(bytes);
    auto head = detail::read_component_head(in, bytes, "CIGE", max_chunk_bytes, chunk_version,
                                            ErrorKind::UnsupportedVersion);
    if (!head) return std::unexpected(head.error());
    const std::uint32_t count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    std::set<NodeId> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId id = in.u64();
        const double scale = in.f64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!seen.insert(id).second) return fail(ErrorKind::DuplicateId);
        if (!(std::isfinite(scale) && scale >= min_scale && scale <= max_scale)) {
            return fail(ErrorKind::InvalidDocument);
        }
        if (state.instance(id) == nullptr) return fail(ErrorKind::InvalidDocument);
        Instance* instance = state.instance_mut(id);
        instance->scale = scale;
        const std::uint32_t sizes = in.u32();
        if (!in) return fail(ErrorKind::InvalidDocument);
        for (std::uint32_t k = 0; k < sizes; ++k) {
            const NodeId layer = in.u64();
            const double width = in.f64();
            const double height = in.f64();
            if (!in || !detail::valid_extent(width) || !detail::valid_extent(height)) {
                return fail(ErrorKind::InvalidDocument);
            }
            Override& o = detail::override_slot(*instance, layer);
            if (o.size) return fail(ErrorKind::DuplicateId);
            o.size = Size{width, height};
        }
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return state;
}

}  // namespace vorlin_document::instance_chunk
