// The scene codec: one page's scene with its camera and camera policy as one self-checking byte
// string, and back. The writer picks the smallest of the body forms that holds the scene (a compact
// list of plain rectangles, or node records of generation 4 to 7 with the page's chunks) and wraps
// it in the camera-policy envelope.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::codec {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::camera::Camera;
using vorlin_foundation::camera::CameraPolicy;
using vorlin_scene::scene::Scene;

// The largest envelope a reader accepts: every chunk at its limit around 2,000,000 nodes.
inline constexpr std::size_t max_envelope_bytes = 2'174'177'600;
// The text chunk and the paint, paint extension and rich text chunks are each at most 64 MiB.
inline constexpr std::size_t max_text_chunk_bytes = 67'108'864;

struct DecodedDocument {
    Scene scene;
    Camera camera;
    CameraPolicy policy;
};

struct DecodedScene {
    Scene scene;
    Camera camera;
};

// The envelope "IVORLIN2" around the smallest body that holds the scene. Reads the scene only.
// Refuses, in this order: a camera zoom outside the policy's range (InvalidZoom); a policy that a
// reader refuses (InvalidPolicy); a camera that a reader refuses (its kind); a paint record with
// more than 32 fills or strokes or a gradient of more than 64 stops, a text chunk or optional chunk
// above its largest length (Capacity). Nothing is written in part.
Result<Bytes> encode_document(const Scene& scene, const Camera& camera, const CameraPolicy& policy);

// An envelope, or a bare body of generation 1 or 3 to 7 with the default policy. Any other magic,
// fewer than 8 bytes and every layout fault are InvalidDocument; a trailer that is not the FNV-1a
// of the bytes before it is Checksum; see codec.cpp for the full order of checks.
Result<DecodedDocument> decode_document(ByteSpan bytes);

// Every generation this build reads, without the policy: an envelope through decode_document, a
// bare body directly. A magic of none of the generations (in at least 72 bytes) is
// UnsupportedVersion.
Result<DecodedScene> decode(ByteSpan bytes);

// The 40-byte camera-policy block of the envelope (also the named container's): InvalidPolicy when
// any of its tests fails, InvalidDocument when fewer than 40 bytes are given.
inline constexpr std::size_t policy_block_bytes = 40;
Result<CameraPolicy> decode_policy_block(ByteSpan block);

}  // namespace vorlin_document::codec
