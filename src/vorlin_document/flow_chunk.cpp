// Writing and reading the flow chunk.
#include "vorlin_document/flow_chunk.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "vorlin_document/codec_steps.hpp"

namespace vorlin_document::flow_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::auto_layout::FlowAlign;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::grow_limit;
using vorlin_layout::auto_layout::Inset;
using vorlin_layout::auto_layout::length_limit;
using vorlin_layout::auto_layout::OptionalF32;
using vorlin_layout::auto_layout::Sizing;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeId;

constexpr std::uint8_t flag_layout = 0x01;
constexpr std::uint8_t flag_absolute = 0x02;
constexpr std::uint8_t flag_min_width = 0x04;
constexpr std::uint8_t flag_min_height = 0x08;
constexpr std::uint8_t flag_max_width = 0x10;
constexpr std::uint8_t flag_max_height = 0x20;

// The record of version 1 without a layout section: id, flags, two sizing bytes, four limits.
constexpr std::uint64_t min_record_bytes = 27;

std::uint32_t version_of(const FlowEntry& entry) {
    const auto& item = entry.item;
    const auto& layout = entry.layout;
    const bool baseline = (layout && layout->cross_align == CrossAlign::Baseline) ||
                          (item.align_self && *item.align_self == CrossAlign::Baseline);
    if (baseline) return 7;
    if (item.inset) return 6;
    const auto& m = item.margin;
    if (m.top != 0.0f || m.right != 0.0f || m.bottom != 0.0f || m.left != 0.0f || item.align_self) return 5;
    if (layout && layout->gap < 0.0f) return 4;
    if (item.grow > 0.0f && item.grow != 1.0f) return 3;
    if (layout && layout->cross_align == CrossAlign::Stretch) return 2;
    return 1;
}

void write_limit(ByteWriter& out, OptionalF32 limit) { out.f32(limit.value_or(0.0f)); }

void write_record(ByteWriter& out, NodeId id, const FlowEntry& entry, std::uint32_t version) {
    const FlowItem& item = entry.item;
    std::uint8_t flags = 0;
    if (entry.layout) flags |= flag_layout;
    if (item.absolute) flags |= flag_absolute;
    if (item.min.width) flags |= flag_min_width;
    if (item.min.height) flags |= flag_min_height;
    if (item.max.width) flags |= flag_max_width;
    if (item.max.height) flags |= flag_max_height;
    out.u64(id);
    out.u8(flags);
    out.u8(static_cast<std::uint8_t>(item.sizing.width));
    out.u8(static_cast<std::uint8_t>(item.sizing.height));
    write_limit(out, item.min.width);
    write_limit(out, item.min.height);
    write_limit(out, item.max.width);
    write_limit(out, item.max.height);
    // The in-memory default grow 0 stands for 1.
    if (version >= 3) out.f32(item.grow > 0.0f ? item.grow : 1.0f);
    if (version >= 5) {
        out.f32(item.margin.top);
        out.f32(item.margin.right);
        out.f32(item.margin.bottom);
        out.f32(item.margin.left);
        out.u8(item.align_self ? static_cast<std::uint8_t>(static_cast<std::uint8_t>(*item.align_self) + 1) : 0);
    }
    if (version >= 6) {
        const auto inset = item.inset.to_optional();
        std::uint8_t inset_flags = 0;
        if (inset) {
            inset_flags = 0x01;
            if (inset->top) inset_flags |= 0x02;
            if (inset->right) inset_flags |= 0x04;
            if (inset->bottom) inset_flags |= 0x08;
            if (inset->left) inset_flags |= 0x10;
        }
        out.u8(inset_flags);
        const Inset sides = inset.value_or(Inset{});
        write_limit(out, sides.top);
        write_limit(out, sides.right);
        write_limit(out, sides.bottom);
        write_limit(out, sides.left);
    }
    if (const auto& layout = entry.layout) {
        out.u8(static_cast<std::uint8_t>(layout->direction));
        out.u8(static_cast<std::uint8_t>(layout->align));
        out.u8(static_cast<std::uint8_t>(layout->cross_align));
        out.flag(layout->wrap);
        out.f32(layout->gap);
        out.f32(layout->line_gap);
        out.f32(layout->padding.left);
        out.f32(layout->padding.right);
        out.f32(layout->padding.top);
        out.f32(layout->padding.bottom);
    }
}

bool within_length(float v) { return std::isfinite(v) && std::fabs(v) <= length_limit; }

}  // namespace

bool has_flow_settings(const Node& node) {
    const auto& p = node.properties();
    if (p.flow.has_value()) return true;
    // Most nodes hold the default item bit for bit; the normalised comparison is for the rest.
    static const FlowItem default_item{};
    if (std::memcmp(&p.flow_item, &default_item, sizeof(FlowItem)) == 0) return false;
    return !p.flow_item.is_default();
}

Bytes encode_flow_chunk(const Scene& scene) {
    std::vector<std::pair<NodeId, FlowEntry>> entries;
    std::uint32_t version = 1;
    for (const Node& node : scene.nodes()) {
        if (!has_flow_settings(node)) continue;
        FlowEntry entry{node.properties().flow, node.properties().flow_item};
        version = std::max(version, version_of(entry));
        entries.emplace_back(node.id(), entry);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    ByteWriter out(16 + entries.size() * 93);
    codec::write_chunk_header(out, "FLOW", version);
    out.u64(entries.size());
    for (const auto& [id, entry] : entries) write_record(out, id, entry, version);
    return std::move(out).take();
}

Result<IdMap<FlowEntry>> decode_flow_chunk(ByteSpan bytes) {
    if (bytes.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(bytes);
    auto frame = codec::read_node_chunk_frame(in, "FLOW", newest_version, ErrorKind::UnsupportedVersion);
    if (!frame) return std::unexpected(frame.error());
    const std::uint32_t version = frame->version;

    IdMap<FlowEntry> entries;
    entries.reserve(in.fitting(frame->count, min_record_bytes));
    NodeId previous = 0;
    for (std::uint64_t i = 0; i < frame->count; ++i) {
        const NodeId id = in.u64();
        const std::uint8_t flags = in.u8();
        const std::uint8_t sizing_width = in.u8();
        const std::uint8_t sizing_height = in.u8();
        if (!in || (i > 0 && id <= previous) || flags > 63 || sizing_width > 2 || sizing_height > 2) {
            return fail(ErrorKind::InvalidDocument);
        }
        previous = id;
        FlowItem item;
        item.sizing.width = static_cast<Sizing>(sizing_width);
        item.sizing.height = static_cast<Sizing>(sizing_height);
        const float limits[4] = {in.f32(), in.f32(), in.f32(), in.f32()};

        if (version >= 3) {
            const float grow = in.f32();
            if (!in || !(grow > 0.0f && grow <= grow_limit)) return fail(ErrorKind::InvalidDocument);
            item.grow = grow == 1.0f ? 0.0f : grow;
        }
        if (version >= 5) {
            item.margin.top = in.f32();
            item.margin.right = in.f32();
            item.margin.bottom = in.f32();
            item.margin.left = in.f32();
            const std::uint8_t align_self = in.u8();
            const auto& m = item.margin;
            if (!in || !within_length(m.top) || !within_length(m.right) || !within_length(m.bottom) ||
                !within_length(m.left)) {
                return fail(ErrorKind::InvalidDocument);
            }
            if (align_self > (version >= 7 ? 5 : 4)) return fail(ErrorKind::InvalidDocument);
            if (align_self > 0) item.align_self = static_cast<CrossAlign>(align_self - 1);
        }
        if (version >= 6) {
            const std::uint8_t inset_flags = in.u8();
            const float sides[4] = {in.f32(), in.f32(), in.f32(), in.f32()};
            if (!in) return fail(ErrorKind::InvalidDocument);
            for (const float side : sides) {
                if (!(std::fabs(side) <= length_limit)) return fail(ErrorKind::InvalidDocument);
            }
            if (inset_flags & 0x01) {
                const auto side = [&](int k) {
                    return (inset_flags & (0x02 << k)) ? OptionalF32(sides[k]) : OptionalF32();
                };
                item.inset = Inset{side(0), side(1), side(2), side(3)};
            }
        }
        // An absent limit is stored as +0.0 exactly.
        constexpr std::uint8_t limit_flags[4] = {flag_min_width, flag_min_height, flag_max_width, flag_max_height};
        OptionalF32 read_limits[4];
        for (int k = 0; k < 4; ++k) {
            if (flags & limit_flags[k]) {
                read_limits[k] = limits[k];
            } else if (std::bit_cast<std::uint32_t>(limits[k]) != 0) {
                return fail(ErrorKind::InvalidDocument);
            }
        }
        item.min.width = read_limits[0];
        item.min.height = read_limits[1];
        item.max.width = read_limits[2];
        item.max.height = read_limits[3];

        std::optional<FlowLayout> layout;
        if (flags & flag_layout) {
            const std::uint8_t direction = in.u8();
            const std::uint8_t align = in.u8();
            const std::uint8_t cross = in.u8();
            const std::uint8_t wrap = in.u8();
            FlowLayout made;
            made.gap = in.f32();
            made.line_gap = in.f32();
            made.padding.left = in.f32();
            made.padding.right = in.f32();
            made.padding.top = in.f32();
            made.padding.bottom = in.f32();
            const std::uint8_t highest_cross = version >= 7 ? 4 : version >= 2 ? 3 : 2;
            if (!in || direction > 1 || align > 5 || wrap > 1 || cross > highest_cross) {
                return fail(ErrorKind::InvalidDocument);
            }
            made.direction = static_cast<FlowDirection>(direction);
            made.align = static_cast<FlowAlign>(align);
            made.cross_align = static_cast<CrossAlign>(cross);
            made.wrap = wrap == 1;
            layout = made;
        }
        item.absolute = (flags & flag_absolute) != 0;
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!layout && item.is_default()) continue;
        entries.append(id, FlowEntry{layout, item});
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return entries;
}

}  // namespace vorlin_document::flow_chunk
