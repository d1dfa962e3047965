// Writing and reading the component properties chunk.
#include "vorlin_document/property_chunk.hpp"

#include <utility>

#include "vorlin_document/detail/component_records.hpp"

namespace vorlin_document::property_chunk {

namespace {

using namespace vorlin_scene::components;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;

constexpr std::uint32_t chunk_version = 1;

enum : std::uint8_t { text_bit = 1, visible_bit = 2, swap_bit = 4, exposed_bit = 8 };

std::uint8_t flags_of(const Binding& b) {
    std::uint8_t flags = 0;
    if (b.text) flags |= text_bit;
    if (b.visible) flags |= visible_bit;
    if (b.swap) flags |= swap_bit;
    if (b.exposed_flag != 0) flags |= exposed_bit;
    return flags;
}

void write_value(ByteWriter& out, const PropertyValue& value) {
    if (const auto* text = value.as_text()) {
        vorlin_foundation::check(text->size() <= max_text_value_bytes, "property texts fit 65,536 bytes");
        out.u8(0);
        out.u32(static_cast<std::uint32_t>(text->size()));
        out.text(*text);
    } else if (const auto* flag = value.as_boolean()) {
        out.u8(1);
        out.u8(*flag ? 1 : 0);
    } else {
        out.u8(2);
        out.u64(*value.as_swap());
    }
}

void write_values(ByteWriter& out, const PropertyValues& values) {
    out.u32(static_cast<std::uint32_t>(values.size()));
    for (const auto& [id, value] : values) {
        out.u32(id);
        write_value(out, value);
    }
}

Result<PropertyValue> read_value(ByteReader& in) {
    const std::uint8_t kind = in.u8();
    if (!in) return fail(ErrorKind::InvalidDocument);
    switch (kind) {
        case 0: {
            const std::uint32_t length = in.u32();
            if (!in || length > max_text_value_bytes) return fail(ErrorKind::InvalidDocument);
            auto text = detail::read_string(in, length);
            if (!text) return fail(ErrorKind::InvalidDocument);
            return PropertyValue::text(std::move(*text));
        }
        case 1: {
            const std::uint8_t flag = in.u8();
            if (!in || flag > 1) return fail(ErrorKind::InvalidDocument);
            return PropertyValue::boolean(flag == 1);
        }
        case 2: {
            const NodeId component = in.u64();
            if (!in || !detail::valid_component_id(component)) return fail(ErrorKind::InvalidDocument);
            return PropertyValue::swap(component);
        }
        default: return fail(ErrorKind::InvalidDocument);
    }
}

Result<PropertyValues> read_values(ByteReader& in) {
    const std::uint32_t count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    PropertyValues values;
    for (std::uint32_t i = 0; i < count; ++i) {
        const PropertyId id = in.u32();
        if (!in) return fail(ErrorKind::InvalidDocument);
        auto value = read_value(in);
        if (!value) return std::unexpected(value.error());
        if (!values.try_emplace(id, std::move(*value)).second) return fail(ErrorKind::InvalidDocument);
    }
    return values;
}

Result<PropertyDefinition> read_definition(ByteReader& in) {
    PropertyDefinition d;
    d.id = in.u32();
    auto stored = detail::read_short_string(in);
    if (!stored) return fail(ErrorKind::InvalidDocument);
    auto name = detail::canonical_property_name(*stored);
    if (!name) return fail(ErrorKind::InvalidDocument);
    d.name = std::move(*name);
    auto value = read_value(in);
    if (!value) return std::unexpected(value.error());
    d.default_value = std::move(*value);
    const std::uint32_t choices = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t k = 0; k < choices; ++k) {
        const NodeId choice = in.u64();
        if (!in || !detail::valid_component_id(choice)) return fail(ErrorKind::InvalidDocument);
        d.mains.push_back(choice);
    }
    return d;
}

}  // namespace

Bytes encode_property_chunk(const Components& components) {
    ByteWriter out;
    out.text("CPRP");
    out.u32(chunk_version);
    out.u32(static_cast<std::uint32_t>(components.definitions_map().size()));
    for (const auto& [holder, list] : components.definitions_map()) {
        out.u64(holder);
        out.u32(static_cast<std::uint32_t>(list.size()));
        for (const PropertyDefinition& d : list) {
            out.u32(d.id);
            detail::write_short_string(out, d.name);
            write_value(out, d.default_value);
            out.u32(static_cast<std::uint32_t>(d.mains.size()));
            for (const NodeId choice : d.mains) out.u64(choice);
        }
    }
    std::uint32_t kept = 0;
    for (const auto& entry : components.bindings()) kept += flags_of(entry.second) != 0 ? 1 : 0;
    out.u32(kept);
    for (const auto& [layer, binding] : components.bindings()) {
        const std::uint8_t flags = flags_of(binding);
        if (flags == 0) continue;
        out.u64(layer);
        out.u8(flags);
        if (binding.text) out.u32(*binding.text);
        if (binding.visible) out.u32(*binding.visible);
        if (binding.swap) out.u32(*binding.swap);
    }
    const auto valued = [](const Instance& i) { return !i.values.empty() || !i.nested_values.empty(); };
    kept = 0;
    for (const auto& entry : components.instances()) kept += valued(*entry.second.get()) ? 1 : 0;
    out.u32(kept);
    for (const auto& [id, record] : components.instances()) {
        const Instance& instance = *record.get();
        if (!valued(instance)) continue;
        out.u64(id);
        write_values(out, instance.values);
        out.u32(static_cast<std::uint32_t>(instance.nested_values.size()));
        for (const auto& [layer, values] : instance.nested_values) {
            out.u64(layer);
            write_values(out, values);
        }
    }
    return std::move(out).take();
}

Result<Components> decode_property_chunk(ByteSpan bytes, Components state) {
    ByteReader in(bytes);
    auto head = detail::read_component_head(in, bytes, "CPRP", max_chunk_bytes, chunk_version,
                                            ErrorKind::UnsupportedVersion);
    if (!head) return std::unexpected(head.error());

    DefinitionMap definitions;
    const std::uint32_t lists = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t i = 0; i < lists; ++i) {
        const NodeId holder = in.u64();
        const std::uint32_t count = in.u32();
        if (!in || !detail::valid_component_id(holder) || count > max_definitions) {
            return fail(ErrorKind::InvalidDocument);
        }
        Definitions list;
        for (std::uint32_t k = 0; k < count; ++k) {
            auto d = read_definition(in);
            if (!d) return std::unexpected(d.error());
            list.push_back(std::move(*d));
        }
        if (!definitions.try_emplace(holder, std::move(list)).second) return fail(ErrorKind::DuplicateId);
    }

    BindingMap bindings;
    const std::uint32_t binding_count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t i = 0; i < binding_count; ++i) {
        const NodeId layer = in.u64();
        const std::uint8_t flags = in.u8();
        if (!in || !detail::valid_component_id(layer) || flags == 0 || flags > 15) {
            return fail(ErrorKind::InvalidDocument);
        }
        Binding b;
        if (flags & text_bit) b.text = in.u32();
        if (flags & visible_bit) b.visible = in.u32();
        if (flags & swap_bit) b.swap = in.u32();
        if (flags & exposed_bit) b.exposed_flag = 1;
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!bindings.try_emplace(layer, std::move(b)).second) return fail(ErrorKind::DuplicateId);
    }

    const std::uint32_t valued = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    for (std::uint32_t i = 0; i < valued; ++i) {
        const NodeId id = in.u64();
        if (!in || !detail::valid_component_id(id)) return fail(ErrorKind::InvalidDocument);
        auto own = read_values(in);
        if (!own) return std::unexpected(own.error());
        const std::uint32_t nested_count = in.u32();
        if (!in) return fail(ErrorKind::InvalidDocument);
        std::map<NodeId, PropertyValues> nested;
        for (std::uint32_t k = 0; k < nested_count; ++k) {
            const NodeId layer = in.u64();
            if (!in || !detail::valid_component_id(layer)) return fail(ErrorKind::InvalidDocument);
            auto values = read_values(in);
            if (!values) return std::unexpected(values.error());
            if (!nested.try_emplace(layer, std::move(*values)).second) return fail(ErrorKind::DuplicateId);
        }
        const Instance* current = state.instance(id);
        if (current == nullptr) return fail(ErrorKind::InvalidDocument);
        if (!current->values.empty() || !current->nested_values.empty()) return fail(ErrorKind::DuplicateId);
        Instance* instance = state.instance_mut(id);
        instance->values = std::move(*own);
        instance->nested_values = std::move(nested);
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return Components::with_properties(std::move(state), std::move(definitions), std::move(bindings));
}

}  // namespace vorlin_document::property_chunk
