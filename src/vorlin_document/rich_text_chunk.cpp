// Rich-text records and the rich text runs chunk.
#include "vorlin_document/rich_text_chunk.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_document::rich_text_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_text::runs::Color;
using vorlin_text::runs::DecorationLine;
using vorlin_text::runs::LetterSpacing;
using vorlin_text::runs::LineHeight;
using vorlin_text::runs::LineStyle;
using vorlin_text::runs::RunBackground;
using vorlin_text::style::DropCap;
using vorlin_text::style::ListMarker;
using vorlin_text::style::ListStyle;
using vorlin_text::style::ParagraphIndent;
using vorlin_text::style::VerticalAlign;

constexpr std::uint32_t max_styles = 4096;
constexpr std::uint32_t max_spans = 16'384;
constexpr std::uint8_t max_features = 32;
constexpr double max_baseline_shift = 1000.0;
constexpr double max_line_extent = 100.0;

// Smallest stored forms, for reserving from counts.
constexpr std::uint64_t min_span_bytes = 8 + 41 + 5 + 9;

// ---- Writing ------------------------------------------------------------------------------------

void write_string(ByteWriter& out, std::string_view text) {
    vorlin_foundation::check(text.size() <= 0xFFFF, "stored strings of text styles fit 65,535 bytes");
    out.u16(static_cast<std::uint16_t>(text.size()));
    out.text(text);
}

void write_color(ByteWriter& out, const std::optional<Color>& color) {
    out.flag(color.has_value());
    const Color c = color.value_or(Color{0, 0, 0, 0});
    out.u8(c.r);
    out.u8(c.g);
    out.u8(c.b);
    out.u8(c.a);
}

void write_optional_f64(ByteWriter& out, const std::optional<double>& value) {
    out.flag(value.has_value());
    out.f64(value.value_or(0.0));
}

void write_core(ByteWriter& out, const std::string& family, std::uint16_t weight, bool italic, double size,
                const LineHeight& line_height, const LetterSpacing& letter_spacing, TextDecoration decoration,
                TextCase case_) {
    write_string(out, family);
    out.u16(weight);
    out.flag(italic);
    out.f64(size);
    out.u8(static_cast<std::uint8_t>(line_height.kind));
    out.f64(line_height.is_auto() ? 0.0 : line_height.value);
    out.u8(static_cast<std::uint8_t>(letter_spacing.kind));
    out.f64(letter_spacing.value);
    out.u8(static_cast<std::uint8_t>(decoration));
    out.u8(static_cast<std::uint8_t>(case_));
}

void write_flow(ByteWriter& out, const TextFlow& flow) {
    out.u8(flow.columns);
    write_optional_f64(out, flow.gap);
    out.flag(flow.drop_cap.has_value());
    if (const auto& cap = flow.drop_cap) {
        out.u8(cap->lines);
        out.flag(cap->family.has_value());
        write_string(out, cap->family.value_or(""));
        out.flag(cap->weight.has_value());
        out.u16(cap->weight.value_or(0));
        write_color(out, cap->fill);
        write_optional_f64(out, cap->gap);
    }
    out.flag(flow.indent.has_value());
    out.f64(flow.indent ? flow.indent->size : 0.0);
    out.flag(flow.indent && flow.indent->first);
    out.flag(flow.hyphenate);
    out.flag(flow.language.has_value());
    write_string(out, flow.language.value_or(""));
    out.flag(flow.list.has_value());
    if (const auto& list = flow.list) {
        out.u8(static_cast<std::uint8_t>(list->marker.kind));
        write_string(out, list->marker.kind == ListMarker::Kind::Custom ? list->marker.text : "");
        write_optional_f64(out, list->indent);
        out.u32(list->start);
        write_optional_f64(out, list->spacing);
    }
    out.u8(static_cast<std::uint8_t>(flow.vertical_align));
}

void write_span(ByteWriter& out, const StyleSpan& span) {
    const RunStyle& s = span.style;
    out.u32(static_cast<std::uint32_t>(span.range.start));
    out.u32(static_cast<std::uint32_t>(span.range.end));
    write_core(out, s.family, s.weight, s.italic, s.size, s.line_height, s.letter_spacing, s.decoration, s.case_);
    write_color(out, s.fill);
    out.flag(s.style_id.has_value());
    out.u64(s.style_id.value_or(0));
    out.u8(static_cast<std::uint8_t>(s.features.size()));
    for (const FontFeature& f : s.features) {
        for (const std::uint8_t byte : f.tag) out.u8(byte);
        out.u16(f.value);
    }
    out.f64(s.baseline_shift);
    out.flag(s.link.has_value());
    if (s.link) write_string(out, *s.link);
    out.u8(static_cast<std::uint8_t>(s.decoration_line.style));
    out.f64(s.decoration_line.thickness);
    write_optional_f64(out, s.decoration_line.offset);
    out.flag(s.background.has_value());
    if (const auto& background = s.background) {
        out.u8(background->fill.r);
        out.u8(background->fill.g);
        out.u8(background->fill.b);
        out.u8(background->fill.a);
        out.f64(background->radius);
        out.f64(background->padding[0]);
        out.f64(background->padding[1]);
    }
}

// ---- Reading ------------------------------------------------------------------------------------

// Reading fails with InvalidDocument unless said otherwise.
std::unexpected<vorlin_foundation::Error> invalid() { return fail(ErrorKind::InvalidDocument); }

std::optional<std::string> read_string(ByteReader& in) {
    const std::uint16_t length = in.u16();
    const std::string_view text = in.take_text(length);
    if (!in || !vorlin_foundation::utf8::is_valid(text)) return std::nullopt;
    return std::string(text);
}

std::optional<bool> read_flag(ByteReader& in) {
    const std::uint8_t byte = in.u8();
    if (!in || byte > 1) return std::nullopt;
    return byte == 1;
}

std::optional<std::optional<Color>> read_color(ByteReader& in) {
    const auto present = read_flag(in);
    Color c;
    c.r = in.u8();
    c.g = in.u8();
    c.b = in.u8();
    c.a = in.u8();
    if (!present || !in) return std::nullopt;
    return *present ? std::optional<Color>(c) : std::nullopt;
}

std::optional<std::optional<double>> read_optional_f64(ByteReader& in) {
    const auto present = read_flag(in);
    const double value = in.f64();
    if (!present || !in) return std::nullopt;
    return *present ? std::optional<double>(value) : std::nullopt;
}

// The run members that definitions and spans share; every other member at its default.
std::optional<RunStyle> read_core(ByteReader& in) {
    RunStyle style;
    auto family = read_string(in);
    style.weight = in.u16();
    const auto italic = read_flag(in);
    style.size = in.f64();
    const std::uint8_t line_kind = in.u8();
    const double line_value = in.f64();
    const std::uint8_t spacing_kind = in.u8();
    const double spacing_value = in.f64();
    const std::uint8_t decoration = in.u8();
    const std::uint8_t case_ = in.u8();
    if (!family || !italic || !in || style.weight < 1 || style.weight > 1000 || line_kind > 2 || spacing_kind > 1 ||
        decoration > 2 || case_ > 3) {
        return std::nullopt;
    }
    style.family = std::move(*family);
    style.italic = *italic;
    style.line_height =
        line_kind == 0 ? LineHeight::automatic() : LineHeight{static_cast<LineHeight::Kind>(line_kind), line_value};
    style.letter_spacing = {static_cast<LetterSpacing::Kind>(spacing_kind), spacing_value};
    style.decoration = static_cast<TextDecoration>(decoration);
    style.case_ = static_cast<TextCase>(case_);
    return style;
}

std::optional<TextFlow> read_flow(ByteReader& in, std::uint32_t version) {
    TextFlow flow;
    flow.columns = in.u8();
    auto gap = read_optional_f64(in);
    const auto has_cap = read_flag(in);
    if (!gap || !has_cap) return std::nullopt;
    flow.gap = *gap;
    if (*has_cap) {
        DropCap cap;
        cap.lines = in.u8();
        const auto has_family = read_flag(in);
        auto family = read_string(in);
        const auto has_weight = read_flag(in);
        const std::uint16_t weight = in.u16();
        auto fill = read_color(in);
        if (!has_family || !family || !has_weight || !fill) return std::nullopt;
        if (*has_weight && (weight < 1 || weight > 1000)) return std::nullopt;
        if (*has_family) cap.family = std::move(*family);
        if (*has_weight) cap.weight = weight;
        cap.fill = *fill;
        if (version >= 3) {
            auto cap_gap = read_optional_f64(in);
            if (!cap_gap) return std::nullopt;
            cap.gap = *cap_gap;
        }
        flow.drop_cap = std::move(cap);
    }
    if (version >= 3) {
        const auto has_indent = read_flag(in);
        const double size = in.f64();
        const auto first = read_flag(in);
        if (!has_indent || !first) return std::nullopt;
        if (*has_indent) flow.indent = ParagraphIndent{size, *first};
    }
    if (version >= 4) {
        const auto hyphenate = read_flag(in);
        if (!hyphenate) return std::nullopt;
        flow.hyphenate = *hyphenate;
    }
    if (version >= 5) {
        const auto has_language = read_flag(in);
        auto language = read_string(in);
        if (!has_language || !language) return std::nullopt;
        if (*has_language) flow.language = std::move(*language);
    }
    if (version >= 11) {
        const auto has_list = read_flag(in);
        if (!has_list) return std::nullopt;
        if (*has_list) {
            ListStyle list;
            const std::uint8_t kind = in.u8();
            auto text = read_string(in);
            auto indent = read_optional_f64(in);
            list.start = in.u32();
            auto spacing = read_optional_f64(in);
            if (!in || kind > 3 || !text || !indent || !spacing) return std::nullopt;
            list.marker.kind = static_cast<ListMarker::Kind>(kind);
            if (list.marker.kind == ListMarker::Kind::Custom) list.marker.text = std::move(*text);
            list.indent = *indent;
            list.spacing = *spacing;
            flow.list = std::move(list);
        }
    }
    if (version >= 12) {
        const std::uint8_t align = in.u8();
        if (!in || align > 2) return std::nullopt;
        flow.vertical_align = static_cast<VerticalAlign>(align);
    }
    if (!in || flow.validate()) return std::nullopt;
    return flow;
}

bool within(double v, double low, double high) { return v >= low && v <= high; }  // NaN fails

std::optional<StyleSpan> read_span(ByteReader& in, std::uint32_t version) {
    StyleSpan span;
    span.range.start = in.u32();
    span.range.end = in.u32();
    auto style = read_core(in);
    if (!style) return std::nullopt;
    RunStyle& s = *style;
    auto fill = read_color(in);
    const auto has_style = read_flag(in);
    const std::uint64_t style_id = in.u64();
    if (!fill || !has_style || !in) return std::nullopt;
    s.fill = *fill;
    if (*has_style) s.style_id = style_id;
    if (version >= 6) {
        const std::uint8_t count = in.u8();
        if (!in || count > max_features || !in.has_records(count, 6)) return std::nullopt;
        s.features.resize(count);
        for (FontFeature& f : s.features) {
            for (std::uint8_t& byte : f.tag) byte = in.u8();
            f.value = in.u16();
        }
        if (canonical_features(s.features) != s.features) return std::nullopt;
    }
    if (version >= 7) {
        s.baseline_shift = in.f64();
        if (!in || !within(s.baseline_shift, -max_baseline_shift, max_baseline_shift)) return std::nullopt;
    }
    if (version >= 8) {
        const auto has_link = read_flag(in);
        if (!has_link) return std::nullopt;
        if (*has_link) {
            auto link = read_string(in);
            if (!link || !vorlin_text::runs::valid_link(*link)) return std::nullopt;
            s.link = std::move(*link);
        }
    }
    if (version >= 9) {
        const std::uint8_t line_style = in.u8();
        const double thickness = in.f64();
        auto offset = read_optional_f64(in);
        if (!offset || line_style > 4 || !within(thickness, 0.0, max_line_extent)) return std::nullopt;
        if (*offset && !within(**offset, -max_line_extent, max_line_extent)) return std::nullopt;
        s.decoration_line = DecorationLine{static_cast<LineStyle>(line_style), thickness, *offset};
    }
    if (version >= 10) {
        const auto has_background = read_flag(in);
        if (!has_background) return std::nullopt;
        if (*has_background) {
            RunBackground background;
            background.fill.r = in.u8();
            background.fill.g = in.u8();
            background.fill.b = in.u8();
            background.fill.a = in.u8();
            background.radius = in.f64();
            background.padding[0] = in.f64();
            background.padding[1] = in.f64();
            if (!in || !within(background.radius, 0.0, max_line_extent) ||
                !within(background.padding[0], 0.0, max_line_extent) ||
                !within(background.padding[1], 0.0, max_line_extent)) {
                return std::nullopt;
            }
            s.background = background;
        }
    }
    if (s.validate()) return std::nullopt;
    span.style = std::move(s);
    return span;
}

}  // namespace

std::optional<RichRecord> rich_record_of(const TextValue& text) {
    const auto& style = text.style;
    RichRecord record;
    record.style_id = style.style_id;
    record.flow = style.flow;
    record.spans = text.spans;
    record.max_lines = style.max_lines;
    record.paragraph_spacing = style.paragraph_spacing;
    record.italic = style.italic;
    record.truncate = style.truncate;
    record.fractional = style.fractional;
    record.decoration = style.decoration;
    record.case_ = style.case_;
    const bool plain = !record.style_id && !record.max_lines && record.paragraph_spacing == 0.0 && !record.italic &&
                       !record.truncate && !record.fractional && record.decoration == TextDecoration::None &&
                       record.case_ == TextCase::Original && record.spans.empty() && record.flow == TextFlow{};
    if (plain) return std::nullopt;
    return record;
}

TextResult<TextValue> merge_rich_record(RichRecord record, const TextValue& text) {
    auto style = text.style;
    style.style_id = record.style_id;
    style.flow = std::move(record.flow);
    style.max_lines = record.max_lines;
    style.paragraph_spacing = record.paragraph_spacing;
    style.italic = record.italic;
    style.truncate = record.truncate;
    style.fractional = record.fractional;
    style.decoration = record.decoration;
    style.case_ = record.case_;
    return TextValue::create(text.content, std::move(style), std::move(record.spans));
}

Result<TextStyleLibrary> library_from_definitions(std::map<std::uint64_t, TextStyleDefinition> definitions) {
    if (definitions.size() > vorlin_text::library::max_definitions) return fail(ErrorKind::Capacity);
    for (const auto& [id, definition] : definitions) {
        if (definition.validate()) return invalid();
    }
    TextStyleLibrary library;
    if (!definitions.empty()) {
        const std::uint64_t largest = definitions.rbegin()->first;
        library.next = largest == std::numeric_limits<std::uint64_t>::max() ? largest : largest + 1;
    }
    library.styles = std::move(definitions);
    return library;
}

TextStyleDefinition definition_from_parts(std::string name, const RunStyle& run, double paragraph_spacing) {
    TextStyleDefinition definition;
    definition.name = std::move(name);
    definition.family = run.family;
    definition.weight = run.weight;
    definition.italic = run.italic;
    definition.size = run.size;
    definition.line_height = run.line_height;
    definition.letter_spacing = run.letter_spacing;
    definition.decoration = run.decoration;
    definition.case_ = run.case_;
    definition.paragraph_spacing = paragraph_spacing;
    return definition;
}

std::vector<FontFeature> canonical_features(std::span<const FontFeature> features) {
    std::map<std::uint32_t, std::uint16_t> by_tag;  // big-endian tag numbers order as unsigned bytes
    for (const FontFeature& f : features) by_tag[f.tag_number()] = f.value;
    std::vector<FontFeature> canonical;
    canonical.reserve(by_tag.size());
    for (const auto& [tag, value] : by_tag) {
        FontFeature f;
        f.tag = {static_cast<std::uint8_t>(tag >> 24), static_cast<std::uint8_t>(tag >> 16),
                 static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag)};
        f.value = value;
        canonical.push_back(f);
    }
    return canonical;
}

bool has_rich_text(const Scene& scene) { return has_rich_text(scene, codec::node_use(scene)); }

bool has_rich_text(const Scene& scene, const codec::NodeUse& use) {
    if (!codec::text_table(scene).library()->styles.empty()) return true;
    for (const TextId id : use.text_ids) {
        const auto text = codec::text_table(scene).get(id);
        if (text && rich_record_of(*text)) return true;
    }
    return false;
}

Bytes encode_rich_text_chunk(const Scene& scene) { return encode_rich_text_chunk(scene, codec::node_use(scene)); }

Bytes encode_rich_text_chunk(const Scene& scene, const codec::NodeUse& use) {
    std::vector<std::pair<TextId, RichRecord>> entries;
    for (const TextId id : use.text_ids) {
        const auto text = codec::text_table(scene).get(id);
        if (!text) continue;
        if (auto record = rich_record_of(*text)) entries.emplace_back(id, std::move(*record));
    }
    const bool fractional =
        std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.second.fractional; });
    const auto& library = *codec::text_table(scene).library();

    ByteWriter out;
    codec::write_chunk_header(out, "TXRC", fractional ? 13 : 12);
    out.u32(static_cast<std::uint32_t>(library.styles.size()));
    for (const auto& [id, d] : library.styles) {
        out.u64(id);
        write_string(out, d.name);
        write_core(out, d.family, d.weight, d.italic, d.size, d.line_height, d.letter_spacing, d.decoration, d.case_);
        out.f64(d.paragraph_spacing);
        out.flag(d.flow.has_value());
        if (d.flow) write_flow(out, *d.flow);
    }
    out.u64(entries.size());
    for (const auto& [id, r] : entries) {
        out.u64(id);
        out.flag(r.italic);
        out.u8(static_cast<std::uint8_t>(r.decoration));
        out.u8(static_cast<std::uint8_t>(r.case_));
        out.flag(r.style_id.has_value());
        out.u64(r.style_id.value_or(0));
        out.f64(r.paragraph_spacing);
        out.flag(r.truncate);
        out.u32(r.max_lines.value_or(0));
        if (fractional) out.flag(r.fractional);
        write_flow(out, r.flow);
        out.u32(static_cast<std::uint32_t>(r.spans.size()));
        for (const StyleSpan& span : r.spans) write_span(out, span);
    }
    return std::move(out).take();
}

Result<DecodedRichText> decode_rich_text_chunk(ByteSpan bytes) {
    if (bytes.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(bytes);
    auto version_read = codec::read_chunk_header(in, "TXRC", newest_version);
    if (!version_read) return std::unexpected(version_read.error());
    const std::uint32_t version = *version_read;
    const std::uint32_t style_count = in.u32();
    if (!in) return invalid();
    if (style_count > max_styles) return fail(ErrorKind::Capacity);

    std::map<std::uint64_t, TextStyleDefinition> definitions;
    for (std::uint32_t i = 0; i < style_count; ++i) {
        const std::uint64_t id = in.u64();
        if (!in || (!definitions.empty() && id <= definitions.rbegin()->first)) return invalid();
        auto name = read_string(in);
        auto core = read_core(in);
        if (!name || !core || core->validate()) return invalid();
        const double paragraph_spacing = in.f64();
        auto definition = definition_from_parts(std::move(*name), *core, paragraph_spacing);
        if (version >= 2) {
            const auto has_flow = read_flag(in);
            if (!has_flow) return invalid();
            if (*has_flow) {
                auto flow = read_flow(in, version);
                if (!flow) return invalid();
                definition.flow = std::move(*flow);
            }
        }
        if (!in) return invalid();
        definitions.emplace_hint(definitions.end(), id, std::move(definition));
    }
    auto library = library_from_definitions(std::move(definitions));
    if (!library) return invalid();

    DecodedRichText decoded;
    decoded.library = std::move(*library);
    const std::uint64_t entry_count = in.u64();
    if (!in) return invalid();
    for (std::uint64_t i = 0; i < entry_count; ++i) {
        const TextId id = in.u64();
        if (!in || (!decoded.entries.empty() && id <= decoded.entries.back().first)) return invalid();
        RichRecord r;
        const auto italic = read_flag(in);
        const std::uint8_t decoration = in.u8();
        const std::uint8_t case_ = in.u8();
        const auto has_style = read_flag(in);
        const std::uint64_t style_id = in.u64();
        r.paragraph_spacing = in.f64();
        const auto truncate = read_flag(in);
        const std::uint32_t max_lines = in.u32();
        std::optional<bool> fractional = false;
        if (version >= 13) fractional = read_flag(in);
        if (!in || !italic || decoration > 2 || case_ > 3 || !has_style || !truncate || !fractional) return invalid();
        r.italic = *italic;
        r.decoration = static_cast<TextDecoration>(decoration);
        r.case_ = static_cast<TextCase>(case_);
        if (*has_style) r.style_id = style_id;
        r.truncate = *truncate;
        if (max_lines != 0) r.max_lines = max_lines;
        r.fractional = *fractional;
        if (version >= 2) {
            auto flow = read_flow(in, version);
            if (!flow) return invalid();
            r.flow = std::move(*flow);
        }
        const std::uint32_t span_count = in.u32();
        if (!in) return invalid();
        if (span_count > max_spans) return fail(ErrorKind::Capacity);
        r.spans.reserve(in.fitting(span_count, min_span_bytes));
        for (std::uint32_t s = 0; s < span_count; ++s) {
            auto span = read_span(in, version);
            if (!span) return invalid();
            r.spans.push_back(std::move(*span));
        }
        decoded.entries.emplace_back(id, std::move(r));
    }
    if (!in.at_end()) return invalid();
    return decoded;
}

}  // namespace vorlin_document::rich_text_chunk
