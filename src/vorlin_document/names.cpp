// The named-chunk container: layer names and the component chunks around one scene body.
#include "vorlin_document/names.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "vorlin_document/components_chunk.hpp"
#include "vorlin_document/instance_chunk.hpp"
#include "vorlin_document/instance_override_chunk.hpp"
#include "vorlin_document/property_chunk.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_document::names {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_foundation::bytes::load_u64;
using vorlin_foundation::checksum::fnv1a;

constexpr std::string_view named_magic = "IVORLIN8";
constexpr std::size_t magic_bytes = 8;
constexpr std::size_t trailer_bytes = 8;
constexpr std::size_t policy_at = 8;
constexpr std::size_t names_count_at = policy_at + codec::policy_block_bytes;  // 48
constexpr std::size_t envelope_header = 48;  // magic and policy of the scene codec's envelope
constexpr std::size_t chunk_head = 16;       // tag and u64 length

struct ChunkSlot {
    std::string_view tag;
    std::uint64_t largest;
};

// In the order the chunks must stand; a tag met out of this order is the scene body's start.
constexpr std::array<ChunkSlot, 5> chunk_slots = {{
    {"COMPNTS1", max_component_chunk_bytes},
    {"CPROPS01", max_component_chunk_bytes},
    {"CINSTGEO", max_component_chunk_bytes},
    {"INSTOVR1", max_override_chunk_bytes},
    {"EXPORTS1", max_export_chunk_bytes},
}};

bool is_empty(const Components& components) {
    return components.mains().empty() && components.sets().empty() && components.instances().empty() &&
           components.definitions_map().empty() && components.bindings().empty();
}

bool is_scene_body_magic(ByteSpan body) {
    if (body.size() < magic_bytes) return false;
    const std::string_view magic(reinterpret_cast<const char*>(body.data()), magic_bytes);
    if (!magic.starts_with("IVORLIN")) return false;
    const char digit = magic.back();
    return digit == '1' || (digit >= '3' && digit <= '7');
}

Result<Document> from_scene_codec(ByteSpan bytes) {
    auto decoded = codec::decode_document(bytes);
    if (!decoded) return std::unexpected(decoded.error());
    return Document{std::move(decoded->scene), decoded->camera, decoded->policy, {}, Components{}, {}};
}

}  // namespace

bool is_layer_name(std::string_view name) {
    if (name.empty()) return false;
    if (vorlin_foundation::utf8::trim(name).size() != name.size()) return false;
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < name.size()) {
        const auto c = vorlin_foundation::utf8::next_scalar(name, at);
        if (!c) return false;
        if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return false;
        if (++count > max_layer_name_chars) return false;
    }
    return true;
}

Result<Bytes> encode_named_with_exports(const Scene& scene, const Camera& camera, const CameraPolicy& policy,
                                        const LayerNames& names, const Components& components,
                                        const exports::ExportMap& export_settings) {
    std::optional<Bytes> export_chunk;
    const bool has_exports = std::any_of(export_settings.begin(), export_settings.end(),
                                         [](const auto& entry) { return !entry.second.empty(); });
    if (has_exports) {
        for (const auto& [id, settings] : export_settings) {
            if (!settings.empty() && scene.find(id) == nullptr) return fail(ErrorKind::MissingId);
        }
        auto chunk = exports::encode_export_chunk(export_settings);
        if (!chunk) return std::unexpected(chunk.error());
        export_chunk = std::move(*chunk);
    }
    std::vector<std::pair<std::string_view, Bytes>> chunks;
    const auto add_chunk = [&chunks](std::string_view tag, Bytes body, std::uint64_t largest) -> Result<void> {
        if (body.size() > largest) return fail(ErrorKind::Capacity);
        chunks.emplace_back(tag, std::move(body));
        return {};
    };
    const bool has_components = !is_empty(components);
    if (has_components) {
        if (auto valid = components.validate(scene); !valid) return std::unexpected(valid.error());
        if (auto added = add_chunk(chunk_slots[0].tag, components_chunk::encode_component_chunk(components),
                                   chunk_slots[0].largest);
            !added) {
            return std::unexpected(added.error());
        }
    }
    if (components.has_properties()) {
        if (auto added = add_chunk(chunk_slots[1].tag, property_chunk::encode_property_chunk(components),
                                   chunk_slots[1].largest);
            !added) {
            return std::unexpected(added.error());
        }
    }
    if (instance_chunk::has_instance_geometry(components)) {
        if (auto added = add_chunk(chunk_slots[2].tag, instance_chunk::encode_instance_chunk(components),
                                   chunk_slots[2].largest);
            !added) {
            return std::unexpected(added.error());
        }
    }
    auto envelope = codec::encode_document(scene, camera, policy);
    if (!envelope) return std::unexpected(envelope.error());

    std::uint64_t name_bytes = 0;
    for (const auto& [id, name] : names) {
        if (scene.find(id) == nullptr) return fail(ErrorKind::MissingId);
        if (!is_layer_name(name)) return fail(ErrorKind::InvalidDocument);
        name_bytes += name.size();
        if (name_bytes > max_total_name_bytes) return fail(ErrorKind::Capacity);
    }

    if (has_components && instance_override_chunk::has_instance_overrides(components)) {
        if (auto added = add_chunk(chunk_slots[3].tag,
                                   instance_override_chunk::encode_instance_override_chunk(components),
                                   chunk_slots[3].largest);
            !added) {
            return std::unexpected(added.error());
        }
    }
    if (export_chunk) chunks.emplace_back(chunk_slots[4].tag, std::move(*export_chunk));

    const ByteSpan whole(*envelope);
    const ByteSpan inner = whole.subspan(envelope_header, whole.size() - envelope_header - trailer_bytes);
    std::size_t chunk_bytes = 0;
    for (const auto& chunk : chunks) chunk_bytes += chunk_head + chunk.second.size();
    ByteWriter out(names_count_at + 8 + names.size() * 12 + name_bytes + chunk_bytes + inner.size() + trailer_bytes);
    out.text(named_magic);
    out.bytes(whole.subspan(policy_at, codec::policy_block_bytes));
    out.u64(names.size());
    for (const auto& [id, name] : names) {
        out.u64(id);
        out.u32(static_cast<std::uint32_t>(name.size()));
        out.text(name);
    }
    for (const auto& [tag, body] : chunks) {
        out.text(tag);
        out.u64(body.size());
        out.bytes(body);
    }
    out.bytes(inner);
    const std::uint64_t sum = fnv1a(out.view());
    out.u64(sum);
    return std::move(out).take();
}

Result<Document> decode_named(ByteSpan bytes) {
    if (bytes.size() < magic_bytes ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()), magic_bytes) != named_magic) {
        return from_scene_codec(bytes);
    }
    if (bytes.size() < min_container_bytes || bytes.size() > max_container_bytes) {
        return fail(ErrorKind::InvalidDocument);
    }
    const std::size_t end = bytes.size() - trailer_bytes;
    if (fnv1a(bytes.first(end)) != load_u64(bytes.data() + end)) return fail(ErrorKind::Checksum);
    auto policy = codec::decode_policy_block(bytes.subspan(policy_at, codec::policy_block_bytes));
    if (!policy) return std::unexpected(policy.error());

    ByteReader in(bytes.first(end));
    in.skip(names_count_at);
    const std::uint64_t count = in.u64();
    if (count > max_name_records) return fail(ErrorKind::Capacity);
    LayerNames names;
    std::optional<NodeId> previous;
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const NodeId id = in.u64();
        const std::uint32_t length = in.u32();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (previous && id <= *previous) return fail(ErrorKind::InvalidDocument);
        if (length > max_name_bytes) return fail(ErrorKind::InvalidDocument);
        total += length;
        if (total > max_total_name_bytes) return fail(ErrorKind::Capacity);
        const std::string_view name = in.take_text(length);
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!vorlin_foundation::utf8::is_valid(name) || !is_layer_name(name)) return fail(ErrorKind::InvalidDocument);
        names.emplace_hint(names.end(), id, std::string(name));
        previous = id;
    }

    exports::ExportMap export_settings;
    Components components;
    for (const auto& slot : chunk_slots) {
        if (in.remaining() < slot.tag.size()) break;
        const ByteSpan here = bytes.subspan(in.position(), slot.tag.size());
        if (!std::equal(here.begin(), here.end(), slot.tag.begin(),
                        [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); })) {
            continue;
        }
        if (in.remaining() < chunk_head) return fail(ErrorKind::InvalidDocument);
        in.skip(slot.tag.size());
        const std::uint64_t length = in.u64();
        if (length > slot.largest) return fail(ErrorKind::Capacity);
        if (length > in.remaining()) return fail(ErrorKind::InvalidDocument);
        const ByteSpan body = in.take(static_cast<std::size_t>(length));
        Result<Components> read = components;
        if (slot.tag == chunk_slots[0].tag) {
            read = components_chunk::decode_component_chunk(body);
        } else if (slot.tag == chunk_slots[1].tag) {
            read = property_chunk::decode_property_chunk(body, std::move(components));
        } else if (slot.tag == chunk_slots[2].tag) {
            read = instance_chunk::decode_instance_chunk(body, std::move(components));
        } else if (slot.tag == chunk_slots[3].tag) {
            read = instance_override_chunk::decode_instance_override_chunk(body, std::move(components));
        } else {
            auto decoded = exports::decode_export_chunk(body);
            if (!decoded) return std::unexpected(decoded.error());
            export_settings = std::move(*decoded);
            continue;
        }
        if (!read) return std::unexpected(read.error());
        components = std::move(*read);
    }

    const ByteSpan body = bytes.subspan(in.position(), end - in.position());
    if (!is_scene_body_magic(body)) return fail(ErrorKind::InvalidDocument);
    auto scene = codec::decode(body);
    if (!scene) return std::unexpected(scene.error());
    const double zoom = scene->camera.zoom;
    if (!(zoom >= policy->min_zoom && zoom <= policy->max_zoom)) return fail(ErrorKind::InvalidZoom);
    for (const auto& entry : names) {
        if (scene->scene.find(entry.first) == nullptr) return fail(ErrorKind::InvalidDocument);
    }
    for (const auto& entry : export_settings) {
        if (scene->scene.find(entry.first) == nullptr) return fail(ErrorKind::InvalidDocument);
    }
    Document document{std::move(scene->scene), scene->camera, *policy, std::move(names), std::move(components),
                      std::move(export_settings)};
    if (auto valid = document.components.validate(document.scene); !valid) return std::unexpected(valid.error());
    return document;
}

}  // namespace vorlin_document::names
