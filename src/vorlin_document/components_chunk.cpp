// Writing and reading the components chunk.
#include "vorlin_document/components_chunk.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "vorlin_document/detail/component_records.hpp"
#include "vorlin_document/text_chunk.hpp"

namespace vorlin_document::components_chunk {

namespace {

using namespace vorlin_scene::components;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_scene::style::Stroke;
using vorlin_scene::style::StrokeAlign;

constexpr std::uint32_t chunk_version = 1;

enum : std::uint8_t { fill_bit = 1, stroke_bit = 2, visibility_bit = 4, text_bit = 8, paint_bit = 16 };

std::uint8_t flags_of(const Override& o) {
    std::uint8_t flags = 0;
    if (o.color) flags |= fill_bit;
    if (o.stroke) flags |= stroke_bit;
    if (o.hidden) flags |= visibility_bit;
    if (o.text) flags |= text_bit;
    if (o.paint) flags |= paint_bit;
    return flags;
}

void write_id_map(ByteWriter& out, const std::map<NodeId, NodeId>& map) {
    out.u32(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        out.u64(key);
        out.u64(value);
    }
}

void write_override(ByteWriter& out, NodeId layer, const Override& o, std::uint8_t flags) {
    out.u64(layer);
    out.u8(flags);
    if (o.color) out.u32(*o.color);
    if (o.stroke) {
        if (!*o.stroke) {
            out.u8(0);
        } else {
            const Stroke& s = **o.stroke;
            out.u8(1);
            out.u32(s.color);
            out.f32(s.weight);
            out.u8(static_cast<std::uint8_t>(s.align));
        }
    }
    if (o.hidden) out.u8(*o.hidden ? 0 : 1);
    if (o.text) {
        out.f64(o.text->box.width);
        out.f64(o.text->box.height);
        vorlin_foundation::check(o.text->text != nullptr, "override texts hold a value");
        text_chunk::write_text_record(out, *o.text->text);
    }
    if (o.paint) {
        if (!*o.paint) {
            out.u8(0);
        } else {
            out.u8(1);
            out.u64(**o.paint);
        }
    }
}

// A map of valid id pairs, keys unique.
Result<std::map<NodeId, NodeId>> read_id_map(ByteReader& in) {
    const std::uint32_t count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    std::map<NodeId, NodeId> map;
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId key = in.u64();
        const NodeId value = in.u64();
        if (!in || !detail::valid_component_id(key) || !detail::valid_component_id(value)) {
            return fail(ErrorKind::InvalidDocument);
        }
        if (!map.try_emplace(key, value).second) return fail(ErrorKind::DuplicateId);
    }
    return map;
}

Result<Override> read_override(ByteReader& in, std::uint8_t flags) {
    Override o;
    if (flags & fill_bit) o.color = in.u32();
    if (flags & stroke_bit) {
        const std::uint8_t state = in.u8();
        if (!in || state > 1) return fail(ErrorKind::InvalidDocument);
        if (state == 0) {
            o.stroke = std::optional<Stroke>();
        } else {
            Stroke s;
            s.color = in.u32();
            s.weight = in.f32();
            const std::uint8_t align = in.u8();
            if (!in || !std::isfinite(s.weight) || s.weight < 0.0f || align > 2) {
                return fail(ErrorKind::InvalidDocument);
            }
            s.align = static_cast<StrokeAlign>(align);
            o.stroke = std::optional<Stroke>(s);
        }
    }
    if (flags & visibility_bit) {
        const std::uint8_t shown = in.u8();
        if (!in || shown > 1) return fail(ErrorKind::InvalidDocument);
        o.hidden = shown == 0;
    }
    if (flags & text_bit) {
        const double width = in.f64();
        const double height = in.f64();
        if (!in || !detail::valid_extent(width) || !detail::valid_extent(height)) {
            return fail(ErrorKind::InvalidDocument);
        }
        auto value = text_chunk::read_text_record(in);
        if (!value) return std::unexpected(value.error());
        o.text = OverrideText{std::make_shared<const TextValue>(std::move(*value)), Size{width, height}};
    }
    if (flags & paint_bit) {
        const std::uint8_t state = in.u8();
        if (!in || state > 1) return fail(ErrorKind::InvalidDocument);
        if (state == 0) {
            o.paint = std::optional<PaintId>();
        } else {
            const PaintId paint = in.u64();
            if (!in) return fail(ErrorKind::InvalidDocument);
            o.paint = std::optional<PaintId>(paint);
        }
    }
    if (!in) return fail(ErrorKind::InvalidDocument);
    return o;
}

}  // namespace

Bytes encode_component_chunk(const Components& components) {
    ByteWriter out;
    out.text("COMP");
    out.u32(chunk_version);
    out.u32(static_cast<std::uint32_t>(components.mains().size()));
    for (const auto& [id, main] : components.mains()) {
        out.u64(id);
        out.u32(static_cast<std::uint32_t>(main.values.size()));
        for (const auto& [name, value] : main.values) {
            detail::write_short_string(out, name);
            detail::write_short_string(out, value);
        }
    }
    out.u32(static_cast<std::uint32_t>(components.sets().size()));
    for (const auto& [id, set] : components.sets()) {
        out.u64(id);
        out.u32(static_cast<std::uint32_t>(set.properties.size()));
        for (const auto& name : set.properties) detail::write_short_string(out, name);
    }
    out.u32(static_cast<std::uint32_t>(components.instances().size()));
    for (const auto& [id, record] : components.instances()) {
        const Instance& instance = *record.get();
        out.u64(id);
        out.u64(instance.main);
        out.u8(instance.size ? 1 : 0);
        if (instance.size) {
            out.f64(instance.size->width);
            out.f64(instance.size->height);
        }
        write_id_map(out, instance.layers);
        write_id_map(out, instance.swaps);
        const auto kept = std::count_if(instance.overrides.begin(), instance.overrides.end(),
                                        [](const auto& entry) { return flags_of(entry.second) != 0; });
        out.u32(static_cast<std::uint32_t>(kept));
        for (const auto& [layer, o] : instance.overrides) {
            const std::uint8_t flags = flags_of(o);
            if (flags != 0) write_override(out, layer, o, flags);
        }
    }
    return std::move(out).take();
}

Result<Components> decode_component_chunk(ByteSpan bytes) {
    ByteReader in(bytes);
    auto head = detail::read_component_head(in, bytes, "COMP", max_chunk_bytes, chunk_version,
                                            ErrorKind::UnsupportedVersion);
    if (!head) return std::unexpected(head.error());

    MainMap mains;
    const std::uint32_t main_count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t i = 0; i < main_count; ++i) {
        const NodeId id = in.u64();
        const std::uint32_t values = in.u32();
        if (!in || !detail::valid_component_id(id)) return fail(ErrorKind::InvalidDocument);
        MainComponent main;
        for (std::uint32_t k = 0; k < values; ++k) {
            auto name = detail::read_short_string(in);
            if (!name || !detail::is_component_name(*name)) return fail(ErrorKind::InvalidDocument);
            auto value = detail::read_short_string(in);
            if (!value || !detail::is_component_name(*value)) return fail(ErrorKind::InvalidDocument);
            if (!main.values.emplace(std::move(*name), std::move(*value)).second) {
                return fail(ErrorKind::InvalidDocument);
            }
        }
        if (!mains.emplace(id, std::move(main)).second) return fail(ErrorKind::DuplicateId);
    }

    SetMap sets;
    const std::uint32_t set_count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t i = 0; i < set_count; ++i) {
        const NodeId id = in.u64();
        const std::uint32_t names = in.u32();
        if (!in || !detail::valid_component_id(id)) return fail(ErrorKind::InvalidDocument);
        ComponentSet set;
        for (std::uint32_t k = 0; k < names; ++k) {
            auto name = detail::read_short_string(in);
            if (!name || !detail::is_component_name(*name)) return fail(ErrorKind::InvalidDocument);
            if (std::find(set.properties.begin(), set.properties.end(), *name) != set.properties.end()) {
                return fail(ErrorKind::InvalidDocument);
            }
            set.properties.push_back(std::move(*name));
        }
        if (!sets.emplace(id, std::move(set)).second) return fail(ErrorKind::DuplicateId);
    }

    std::map<NodeId, Instance> instances;
    const std::uint32_t instance_count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t i = 0; i < instance_count; ++i) {
        const NodeId id = in.u64();
        const NodeId main = in.u64();
        const std::uint8_t has_size = in.u8();
        if (!in || !detail::valid_component_id(id) || !detail::valid_component_id(main) || has_size > 1) {
            return fail(ErrorKind::InvalidDocument);
        }
        Instance instance = Instance::create(main, id);
        if (has_size == 1) {
            const double width = in.f64();
            const double height = in.f64();
            if (!in) return fail(ErrorKind::InvalidDocument);
            instance.size = Size{width, height};
        }
        auto layers = read_id_map(in);
        if (!layers) return std::unexpected(layers.error());
        instance.layers = std::move(*layers);
        auto swaps = read_id_map(in);
        if (!swaps) return std::unexpected(swaps.error());
        instance.swaps = std::move(*swaps);
        const std::uint32_t overrides = in.u32();
        if (!in) return fail(ErrorKind::InvalidDocument);
        for (std::uint32_t k = 0; k < overrides; ++k) {
            const NodeId layer = in.u64();
            const std::uint8_t flags = in.u8();
            if (!in || !detail::valid_component_id(layer) || flags == 0 || flags > 31) {
                return fail(ErrorKind::InvalidDocument);
            }
            auto o = read_override(in, flags);
            if (!o) return std::unexpected(o.error());
            if (!instance.overrides.emplace(layer, std::move(*o)).second) return fail(ErrorKind::DuplicateId);
        }
        if (!instances.emplace(id, std::move(instance)).second) return fail(ErrorKind::DuplicateId);
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return Components::from_parts(std::move(mains), std::move(sets), std::move(instances));
}

}  // namespace vorlin_document::components_chunk
