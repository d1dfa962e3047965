// The text chunk ("TEXT"): the texts that a page's Text nodes show, each as a plain text record
// under its text id, and which node shows which text; reading merges in the rich text runs chunk.
#pragma once

#include <cstdint>
#include <optional>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/id_map.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/text_table.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_document::text_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_scene::node::TextId;
using vorlin_scene::scene::Scene;
using vorlin_scene::text::TextTable;
using vorlin_text::value::TextValue;

inline constexpr std::uint32_t newest_version = 1;
// A chunk body above 64 MiB is refused.
inline constexpr std::size_t max_chunk_bytes = 67'108'864;

struct DecodedTexts {
    TextTable table;      // by text id, with the style library of the rich text runs chunk
    IdMap<TextId> nodes;  // node id -> text id
};

// The texts that Text nodes show, by ascending text id, then (node id, text id) by ascending node
// id. A scene without Text nodes gives 24 bytes. Cannot fail: a node naming a text the table lacks
// is a broken invariant of the scene.
Bytes encode_text_chunk(const Scene& scene);
Bytes encode_text_chunk(const Scene& scene, const codec::NodeUse& use);

// The text table and node map from the text chunk and, when the page has one, the rich text runs
// chunk, whose entries are merged into the texts of the same id. In order: above 64 MiB
// (Capacity); a wrong tag or version 0 (UnsupportedVersion); version 2 on (NewerVersion "TEXT",
// reads 1); a text id or node id twice (DuplicateId); a short read, a bad record, a node entry
// naming a missing text, bytes left over (InvalidDocument); the rich chunk's own errors; a rich
// entry for a missing text or a merge the text model refuses (InvalidDocument).
Result<DecodedTexts> decode_text_chunks(ByteSpan text, std::optional<ByteSpan> rich);

// The plain record of a text: family, weight, size, line height, letter spacing, align, sizing and
// the content.
void write_text_record(ByteWriter& out, const TextValue& text);
// One record at the reader: InvalidDocument for a short read, bad UTF-8, a byte or weight out of
// range, or a text the text model refuses.
Result<TextValue> read_text_record(ByteReader& in);

}  // namespace vorlin_document::text_chunk
