// Export settings of layers: the record (format, size, file-name suffix, text mode) with the
// parsing and labels of its values, the suffix rule, the printing of export sizes, and the "EXPT"
// chunk that stores a page's settings per layer.
//
// Plain values and pure functions: any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_document::exports {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;

inline constexpr float min_scale = 0.01f;
inline constexpr float max_scale = 4.0f;
inline constexpr std::uint32_t max_pixels = 16'384;
inline constexpr std::size_t max_suffix_chars = 64;
inline constexpr std::size_t max_settings_per_layer = 32;
inline constexpr std::size_t max_chunk_bytes = 16'777'216;

// The file format; documents store its number.
struct ExportFormat {
    enum Code : std::uint8_t { Png = 0, Jpg = 1, Svg = 2, Pdf = 3 };
    Code code = Png;

    constexpr ExportFormat(Code c = Png) : code(c) {}  // NOLINT: implicit, `ExportFormat f = ExportFormat::Pdf;`

    // "png", "jpg" or "jpeg", "svg", "pdf" in any ASCII letter case; nothing else, nothing trimmed.
    static std::optional<ExportFormat> parse(std::string_view text);
    // The three-letter lower-case name, also the file extension.
    std::string_view name() const;

    friend bool operator==(const ExportFormat&, const ExportFormat&) = default;
};

// The output size: a scale factor, or a fixed width or height in pixels.
struct ExportConstraint {
    enum Kind : std::uint8_t { Scale = 0, Width = 1, Height = 2 };
    Kind kind = Scale;
    float scale = 1.0f;         // for Scale
    std::uint32_t pixels = 0;   // for Width and Height

    static ExportConstraint of_scale(float factor) { return {Scale, factor, 0}; }
    static ExportConstraint of_width(std::uint32_t px) { return {Width, 1.0f, px}; }
    static ExportConstraint of_height(std::uint32_t px) { return {Height, 1.0f, px}; }

    // "2x", "0.5", "100w", "768h" (trimmed, any letter case); nothing outside the ranges.
    static std::optional<ExportConstraint> parse(std::string_view text);
    // "1.25x", "512w", "768h": what `parse` reads back.
    std::string label() const;
    // The scale finite and within 0.01 to 4, or the pixel count within 1 to 16,384.
    bool in_range() const;

    friend bool operator==(const ExportConstraint&, const ExportConstraint&) = default;
};

struct ExportSetting {
    ExportFormat format;
    ExportConstraint constraint;
    std::string suffix;
    bool text = true;  // SVG and PDF: keep texts as text rather than outlines

    // The setting unchanged when its constraint is in range and its suffix passes
    // `is_export_suffix`, else InvalidDocument.
    static Result<ExportSetting> validated(ExportSetting setting);

    friend bool operator==(const ExportSetting&, const ExportSetting&) = default;
};

// Layer id to its settings, ascending by id.
using ExportMap = std::map<std::uint64_t, std::vector<ExportSetting>>;

// At most 64 characters, none below U+0020, in U+007F..U+009F, or one of "/", ":", "\". May be
// empty. Text that is not well-formed UTF-8 is no suffix.
bool is_export_suffix(std::string_view text);

// Two decimals, then trailing zeros and a trailing point removed: 2, 0.5, 1.25, 1.005 -> 1.
std::string format_number(float value);

// The layers with a non-empty list, in id order. Capacity for more than 32 settings on a layer or
// a payload above 16 MiB; InvalidDocument for a setting out of range.
Result<Bytes> encode_export_chunk(const ExportMap& map);
// No partial map; see the .cpp for the order of the checks.
Result<ExportMap> decode_export_chunk(ByteSpan bytes);

}  // namespace vorlin_document::exports
