// Export settings: values, texts and the "EXPT" chunk.
#include "vorlin_document/exports.hpp"

#include <charconv>
#include <cmath>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_document::exports {

namespace {

using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;

constexpr std::uint32_t chunk_version = 1;

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// An unsigned 32-bit decimal with one optional "+": nothing for anything else.
std::optional<std::uint32_t> parse_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> parse_single(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+')) return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool scale_in_range(float scale) { return std::isfinite(scale) && scale >= min_scale && scale <= max_scale; }
bool pixels_in_range(std::uint32_t px) { return px >= 1 && px <= max_pixels; }

}  // namespace

std::optional<ExportFormat> ExportFormat::parse(std::string_view text) {
    const std::string lower = ascii_lower(text);
    if (lower == "png") return ExportFormat::Png;
    if (lower == "jpg" || lower == "jpeg") return ExportFormat::Jpg;
    if (lower == "svg") return ExportFormat::Svg;
    if (lower == "pdf") return ExportFormat::Pdf;
    return std::nullopt;
}

std::string_view ExportFormat::name() const {
    switch (code) {
        case Png: return "png";
        case Jpg: return "jpg";
        case Svg: return "svg";
        case Pdf: return "pdf";
    }
    return "png";
}

std::optional<ExportConstraint> ExportConstraint::parse(std::string_view text) {
    using vorlin_foundation::utf8::trim;
    const std::string lower = ascii_lower(trim(text));
    std::string_view rest = lower;
    if (rest.ends_with('h') || rest.ends_with('w')) {
        const bool height = rest.ends_with('h');
        rest.remove_suffix(1);
        const auto px = parse_count(trim(rest));
        if (!px || !pixels_in_range(*px)) return std::nullopt;
        return height ? of_height(*px) : of_width(*px);
    }
    if (rest.ends_with('x')) rest.remove_suffix(1);
    const auto factor = parse_single(trim(rest));
    if (!factor || !scale_in_range(*factor)) return std::nullopt;
    return of_scale(*factor);
}

std::string ExportConstraint::label() const {
    switch (kind) {
        case Scale: return format_number(scale) + "x";
        case Width: return std::to_string(pixels) + "w";
        case Height: return std::to_string(pixels) + "h";
    }
    return {};
}

bool ExportConstraint::in_range() const { return kind == Scale ? scale_in_range(scale) : pixels_in_range(pixels); }

Result<ExportSetting> ExportSetting::validated(ExportSetting setting) {
    if (!setting.constraint.in_range() || !is_export_suffix(setting.suffix)) return fail(ErrorKind::InvalidDocument);
    return setting;
}

bool is_export_suffix(std::string_view text) {
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < text.size()) {
        const auto c = vorlin_foundation::utf8::next_scalar(text, at);
        if (!c) return false;
        if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || *c == '/' || *c == ':' || *c == '\\') return false;
        if (++count > max_suffix_chars) return false;
    }
    return true;
}

std::string format_number(float value) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 2);
    if (error != std::errc()) return "0";
    std::string out(buffer, end);
    if (out.find('.') != std::string::npos) {
        while (out.ends_with('0')) out.pop_back();
        if (out.ends_with('.')) out.pop_back();
    }
    return out;
}

Result<Bytes> encode_export_chunk(const ExportMap& map) {
    std::uint32_t layers = 0;
    for (const auto& entry : map) layers += entry.second.empty() ? 0 : 1;
    ByteWriter out;
    out.text("EXPT");
    out.u32(chunk_version);
    out.u32(layers);
    for (const auto& [id, settings] : map) {
        if (settings.empty()) continue;
        if (settings.size() > max_settings_per_layer) return fail(ErrorKind::Capacity);
        out.u64(id);
        out.u32(static_cast<std::uint32_t>(settings.size()));
        for (const auto& s : settings) {
            if (!s.constraint.in_range() || !is_export_suffix(s.suffix) || s.suffix.size() > 0xFFFF) {
                return fail(ErrorKind::InvalidDocument);
            }
            out.u8(s.format.code);
            out.u8(s.constraint.kind);
            out.f32(s.constraint.kind == ExportConstraint::Scale ? s.constraint.scale
                                                                 : static_cast<float>(s.constraint.pixels));
            out.u8(s.text ? 1 : 0);
            out.u16(static_cast<std::uint16_t>(s.suffix.size()));
            out.text(s.suffix);
        }
        if (out.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    }
    if (out.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    return std::move(out).take();
}

// Size, header (magic, version), then per layer: ascending id, count 1 to 32, and per setting its
// bytes in range, the pixel count whole, the suffix UTF-8 and the setting valid; nothing left over.
Result<ExportMap> decode_export_chunk(ByteSpan bytes) {
    if (bytes.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    if (bytes.size() < 4) return fail(ErrorKind::InvalidDocument);
    ByteReader in(bytes);
    if (in.take_text(4) != "EXPT") return fail(ErrorKind::UnsupportedVersion);
    if (bytes.size() < 8) return fail(ErrorKind::InvalidDocument);
    const std::uint32_t version = in.u32();
    if (version == 0) return fail(ErrorKind::UnsupportedVersion);
    if (version != chunk_version) return fail(Error::newer_version("EXPT", version, chunk_version));
    if (bytes.size() < 12) return fail(ErrorKind::InvalidDocument);
    const std::uint32_t layers = in.u32();
    ExportMap map;
    std::optional<std::uint64_t> previous;
    for (std::uint32_t i = 0; i < layers; ++i) {
        const std::uint64_t id = in.u64();
        const std::uint32_t count = in.u32();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (previous && id <= *previous) return fail(ErrorKind::InvalidDocument);
        if (count < 1 || count > max_settings_per_layer) return fail(ErrorKind::InvalidDocument);
        std::vector<ExportSetting> settings;
        settings.reserve(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint8_t format = in.u8();
            const std::uint8_t kind = in.u8();
            const float value = in.f32();
            const std::uint8_t text = in.u8();
            const std::uint16_t length = in.u16();
            const std::string_view suffix = in.take_text(length);
            if (!in || format > 3 || kind > 2 || text > 1) return fail(ErrorKind::InvalidDocument);
            ExportSetting setting;
            setting.format = static_cast<ExportFormat::Code>(format);
            if (kind == ExportConstraint::Scale) {
                setting.constraint = ExportConstraint::of_scale(value);
            } else {
                if (!(value >= 1.0f && value <= static_cast<float>(max_pixels)) || value != std::floor(value)) {
                    return fail(ErrorKind::InvalidDocument);
                }
                const auto px = static_cast<std::uint32_t>(value);
                setting.constraint = kind == ExportConstraint::Width ? ExportConstraint::of_width(px)
                                                                     : ExportConstraint::of_height(px);
            }
            if (!vorlin_foundation::utf8::is_valid(suffix)) return fail(ErrorKind::InvalidDocument);
            setting.suffix = std::string(suffix);
            setting.text = text == 1;
            auto valid = ExportSetting::validated(std::move(setting));
            if (!valid) return std::unexpected(valid.error());
            settings.push_back(std::move(*valid));
        }
        map.emplace_hint(map.end(), id, std::move(settings));
        previous = id;
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return map;
}

}  // namespace vorlin_document::exports
