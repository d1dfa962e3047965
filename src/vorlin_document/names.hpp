// The named-chunk container "IVORLIN8": one page (its scene, camera policy, layer names and the
// component chunks) as one self-checking byte string, and the rule of a valid layer name.
//
// Plain functions on their own inputs: any thread, no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/exports.hpp"
#include "vorlin_scene/components/components.hpp"

namespace vorlin_document::names {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::camera::Camera;
using vorlin_foundation::camera::CameraPolicy;
using vorlin_scene::components::Components;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Scene;

// Node id to layer name, ascending by id; only named nodes appear.
using LayerNames = std::map<NodeId, std::string>;

inline constexpr std::size_t min_container_bytes = 136;
inline constexpr std::uint64_t max_container_bytes = 2'466'613'144;
inline constexpr std::uint64_t max_name_records = 2'000'000;
inline constexpr std::size_t max_name_bytes = 1'024;
inline constexpr std::uint64_t max_total_name_bytes = 33'554'432;
inline constexpr std::size_t max_layer_name_chars = 256;
inline constexpr std::uint64_t max_component_chunk_bytes = 67'108'864;
inline constexpr std::uint64_t max_override_chunk_bytes = 16'777'216;
inline constexpr std::uint64_t max_export_chunk_bytes = 16'777'216;

// One decoded page.
struct Document {
    Scene scene;
    Camera camera;
    CameraPolicy policy;
    LayerNames names;
    Components components;
    exports::ExportMap exports;  // layer id to its export settings, ascending
};

// Not empty, no White_Space at either end, no code point below U+0020 or in U+007F..U+009F, at most
// 256 scalar values. Text that is not well-formed UTF-8 is no name.
bool is_layer_name(std::string_view name);

// The container of one page. Refuses, first failure first: export settings on an id that is not a
// node (MissingId) or that the export chunk refuses; components that do not fit the scene (the
// validator's error); a component chunk above its largest body (Capacity); the scene codec's
// errors; a named id that is not a node (MissingId), a name that fails `is_layer_name`
// (InvalidDocument), names above 32 MiB in total (Capacity).
Result<Bytes> encode_named_with_exports(const Scene& scene, const Camera& camera, const CameraPolicy& policy,
                                        const LayerNames& names, const Components& components,
                                        const exports::ExportMap& export_settings = {});

// A container, or any form `decode_document` reads (then without names and with empty components).
// The component chunks are read in their order into one state, which is then validated against
// the scene; the chunk codecs' and the validator's errors pass through.
Result<Document> decode_named(ByteSpan bytes);

}  // namespace vorlin_document::names
