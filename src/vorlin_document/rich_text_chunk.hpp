// The rich text runs chunk ("TXRC") and the records it carries: the page's named text styles and,
// for each text that is more than its plain record, the rest of its style and its styled runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_text/library.hpp"
#include "vorlin_text/runs.hpp"
#include "vorlin_text/style.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_document::rich_text_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_scene::node::TextId;
using vorlin_scene::scene::Scene;
using vorlin_text::error::TextResult;
using vorlin_text::library::TextStyleDefinition;
using vorlin_text::library::TextStyleLibrary;
using vorlin_text::runs::FontFeature;
using vorlin_text::runs::RunStyle;
using vorlin_text::runs::StyleSpan;
using vorlin_text::runs::TextCase;
using vorlin_text::runs::TextDecoration;
using vorlin_text::style::TextFlow;
using vorlin_text::value::TextValue;

// The highest version read; the writer stores 12, or 13 when a text is `fractional`.
inline constexpr std::uint32_t newest_version = 13;
// A chunk body above 64 MiB is refused.
inline constexpr std::size_t max_chunk_bytes = 67'108'864;

// What a text holds beyond its plain text record. Plain value, any thread.
struct RichRecord {
    std::optional<std::uint64_t> style_id;
    TextFlow flow;
    std::vector<StyleSpan> spans;
    std::optional<std::uint32_t> max_lines;
    double paragraph_spacing = 0.0;
    bool italic = false;
    bool truncate = false;
    bool fractional = false;
    TextDecoration decoration = TextDecoration::None;
    TextCase case_ = TextCase::Original;

    friend bool operator==(const RichRecord&, const RichRecord&) = default;
};

// The text's record, or none when every field has its plain value (a paragraph spacing of -0
// counts as 0).
std::optional<RichRecord> rich_record_of(const TextValue& text);

// The text read from a plain record completed by `record`: characters and plain style fields from
// the text, the rest from the record, validated and normalised as a new text value.
TextResult<TextValue> merge_rich_record(RichRecord record, const TextValue& text);

// The library holding each definition under its id, each checked with
// TextStyleDefinition::validate (InvalidDocument); more than 4,096 is Capacity. The next id is one
// past the largest id (saturating); a library without definitions is the empty library.
Result<TextStyleLibrary> library_from_definitions(std::map<std::uint64_t, TextStyleDefinition> definitions);

// A definition named `name` whose run members come from `run`, with that paragraph spacing and no
// flow. Cannot fail.
TextStyleDefinition definition_from_parts(std::string name, const RunStyle& run, double paragraph_spacing);

// One entry per tag, in ascending tag order (bytes unsigned), a later value replacing an earlier.
std::vector<FontFeature> canonical_features(std::span<const FontFeature> features);

struct DecodedRichText {
    TextStyleLibrary library;
    std::vector<std::pair<TextId, RichRecord>> entries;  // ascending text ids, as stored
};

// True when the scene's library holds a definition or a text shown by a Text node is rich.
bool has_rich_text(const Scene& scene);
bool has_rich_text(const Scene& scene, const codec::NodeUse& use);

// The library's definitions by id, then one entry per rich text shown by a Text node, by ascending
// text id. Cannot fail.
Bytes encode_rich_text_chunk(const Scene& scene);
Bytes encode_rich_text_chunk(const Scene& scene, const codec::NodeUse& use);

// The library and the entries, or: above 64 MiB, more than 4,096 styles or more than 16,384 spans
// in one entry (Capacity); a wrong tag or version 0 (UnsupportedVersion); version 14 on
// (NewerVersion "TXRC", reads 13); anything malformed or refused by the text model
// (InvalidDocument).
Result<DecodedRichText> decode_rich_text_chunk(ByteSpan bytes);

}  // namespace vorlin_document::rich_text_chunk
