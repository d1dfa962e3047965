// Writing and reading the text chunk.
#include "vorlin_document/text_chunk.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/detail/node_pairs.hpp"
#include "vorlin_document/detail/seen_ids.hpp"
#include "vorlin_document/rich_text_chunk.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_document::text_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_scene::node::NodeId;
using vorlin_text::runs::LetterSpacing;
using vorlin_text::runs::LineHeight;
using vorlin_text::style::TextAlign;
using vorlin_text::style::TextSizing;
using vorlin_text::style::TextStyle;

// An id and the smallest record: empty family and content.
constexpr std::uint64_t min_entry_bytes = 8 + 2 + 2 + 8 + 9 + 9 + 1 + 1 + 4;

}  // namespace

void write_text_record(ByteWriter& out, const TextValue& text) {
    const TextStyle& s = text.style;
    vorlin_foundation::check(s.family.size() <= 0xFFFF, "text families fit 65,535 bytes");
    out.u16(static_cast<std::uint16_t>(s.family.size()));
    out.text(s.family);
    out.u16(s.weight);
    out.f64(s.size);
    out.u8(static_cast<std::uint8_t>(s.line_height.kind));
    out.f64(s.line_height.is_auto() ? 0.0 : s.line_height.value);
    out.u8(static_cast<std::uint8_t>(s.letter_spacing.kind));
    out.f64(s.letter_spacing.value);
    out.u8(static_cast<std::uint8_t>(s.align));
    out.u8(static_cast<std::uint8_t>(s.sizing));
    out.u32(static_cast<std::uint32_t>(text.content.size()));
    out.text(text.content);
}

Result<TextValue> read_text_record(ByteReader& in) {
    TextStyle style;
    const std::string_view family = in.take_text(in.u16());
    style.weight = in.u16();
    style.size = in.f64();
    const std::uint8_t line_kind = in.u8();
    const double line_value = in.f64();
    const std::uint8_t spacing_kind = in.u8();
    const double spacing_value = in.f64();
    const std::uint8_t align = in.u8();
    const std::uint8_t sizing = in.u8();
    const std::string_view content = in.take_text(in.u32());
    if (!in || !vorlin_foundation::utf8::is_valid(family) || style.weight < 1 || style.weight > 1000 || line_kind > 2 ||
        spacing_kind > 1 || align > 3 || sizing > 2 || !vorlin_foundation::utf8::is_valid(content)) {
        return fail(ErrorKind::InvalidDocument);
    }
    style.family = std::string(family);
    style.line_height =
        line_kind == 0 ? LineHeight::automatic() : LineHeight{static_cast<LineHeight::Kind>(line_kind), line_value};
    style.letter_spacing = {static_cast<LetterSpacing::Kind>(spacing_kind), spacing_value};
    style.align = static_cast<TextAlign>(align);
    style.sizing = static_cast<TextSizing>(sizing);
    auto text = TextValue::create(std::string(content), std::move(style), {});
    if (!text) return fail(ErrorKind::InvalidDocument);
    return std::move(*text);
}

Bytes encode_text_chunk(const Scene& scene) { return encode_text_chunk(scene, codec::node_use(scene)); }

Bytes encode_text_chunk(const Scene& scene, const codec::NodeUse& use) {
    const auto& nodes = use.texts;
    const auto& ids = use.text_ids;
    ByteWriter out;
    codec::write_chunk_header(out, "TEXT", newest_version);
    out.u64(ids.size());
    for (const TextId id : ids) {
        const auto text = codec::text_table(scene).get(id);
        vorlin_foundation::check(text != nullptr, "scene validates text records");
        out.u64(id);
        write_text_record(out, *text);
    }
    out.u64(nodes.size());
    for (const auto& [node, text] : nodes) {
        out.u64(node);
        out.u64(text);
    }
    return std::move(out).take();
}

Result<DecodedTexts> decode_text_chunks(ByteSpan text, std::optional<ByteSpan> rich) {
    if (text.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(text);
    auto version = codec::read_chunk_header(in, "TEXT", newest_version);
    if (!version) return std::unexpected(version.error());
    if (!in.has(8)) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = in.u64();

    std::vector<std::pair<TextId, TextValue>> texts;
    detail::SeenIds text_ids;
    const std::size_t fitting = in.fitting(count, min_entry_bytes);
    texts.reserve(fitting);
    text_ids.reserve(fitting);
    for (std::uint64_t i = 0; i < count; ++i) {
        const TextId id = in.u64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!text_ids.insert(id)) return fail(ErrorKind::DuplicateId);
        auto value = read_text_record(in);
        if (!value) return std::unexpected(value.error());
        texts.emplace_back(id, std::move(*value));
    }

    DecodedTexts decoded;
    auto node_pairs = detail::read_node_pairs<TextId>(in, text_ids);
    if (!node_pairs) return std::unexpected(node_pairs.error());
    decoded.nodes = std::move(*node_pairs);
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);

    std::shared_ptr<const vorlin_text::library::TextStyleLibrary> library;
    if (rich) {
        auto runs = rich_text_chunk::decode_rich_text_chunk(*rich);
        if (!runs) return std::unexpected(runs.error());
        if (!text_ids.ascending()) {
            std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        for (auto& [id, record] : runs->entries) {
            const auto it = std::lower_bound(texts.begin(), texts.end(), id,
                                             [](const auto& entry, TextId key) { return entry.first < key; });
            if (it == texts.end() || it->first != id) return fail(ErrorKind::InvalidDocument);
            auto merged = rich_text_chunk::merge_rich_record(std::move(record), it->second);
            if (!merged) return fail(ErrorKind::InvalidDocument);
            it->second = std::move(*merged);
        }
        library = std::make_shared<const vorlin_text::library::TextStyleLibrary>(std::move(runs->library));
    }

    std::vector<std::pair<TextId, std::shared_ptr<const TextValue>>> pairs;
    pairs.reserve(texts.size());
    for (auto& [id, value] : texts) pairs.emplace_back(id, std::make_shared<const TextValue>(std::move(value)));
    auto table = TextTable::from_pairs(std::move(pairs), std::move(library));
    if (!table) return std::unexpected(table.error());
    decoded.table = std::move(*table);
    return decoded;
}

}  // namespace vorlin_document::text_chunk
