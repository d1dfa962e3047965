// The contract between the text model and a font engine: the records that cross it and the four
// interfaces (shaping, glyph outlines and pictures, the family catalogue, face bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_text/error.hpp"
#include "vorlin_text/runs.hpp"

namespace vorlin_text::shaping {

using error::TextError;
using error::TextResult;
using runs::FontFeature;
using runs::FontWeight;

// One face instance of one engine (file, face in a collection, variation settings, size). Handed out
// from 0 upward, never reused while the engine lives; meaningful only to the engine that made it.
using FaceId = std::uint32_t;

// What `shape` is asked for. Every field is borrowed for the duration of the call.
struct ShapeRequest {
    std::string_view text;
    std::span<const FontFeature> features{};
    std::string_view family;
    double size = 12.0;
    FontWeight weight = 400;
    bool italic = false;
};

// Line metrics of a face at a size, in text units. Offsets: underline below the baseline, strikeout
// above it.
struct FontMetrics {
    double ascent = 0.0;
    double descent = 0.0;
    double leading = 0.0;
    double underline_offset = 0.0;
    double underline_thickness = 0.0;
    double strikeout_offset = 0.0;
    double strikeout_thickness = 0.0;
    double cap_height = 0.0;
    friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// Bytes [text_start, text_end) of the request's text, drawn by glyphs [glyph_start, glyph_end).
struct ShapedCluster {
    std::size_t text_start = 0;
    std::size_t text_end = 0;
    std::size_t glyph_start = 0;
    std::size_t glyph_end = 0;
    double advance = 0.0;
    friend bool operator==(const ShapedCluster&, const ShapedCluster&) = default;
};

// A glyph placed inside its cluster: `x` from the cluster's left edge, `y` from the baseline (down).
struct ShapedGlyph {
    double x = 0.0;
    double y = 0.0;
    FaceId face = 0;
    std::uint16_t glyph = 0;
    friend bool operator==(const ShapedGlyph&, const ShapedGlyph&) = default;
};

// The result of shaping one text in one style: clusters in text order that tile the text, their
// glyphs in one list (left to right on screen inside each cluster), the family in use and the
// primary face's metrics. A plain value; its FaceIds mean something only to the engine that made it.
struct ShapedText {
    std::vector<ShapedCluster> clusters;
    std::vector<ShapedGlyph> glyphs;
    std::string family;
    FontMetrics metrics;

    // InvalidShaping at the first broken invariant for a text of `text_len` bytes: per cluster its
    // text continuity, non-empty range, glyph continuity, glyph range and finite advance; then both
    // totals; then the metrics; then every glyph position.
    std::optional<TextError> validate(std::size_t text_len) const;

    friend bool operator==(const ShapedText&, const ShapedText&) = default;
};

struct OutlinePoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// One command of a glyph outline in text units at the face's size, origin at the glyph origin on the
// baseline, y downward. `points` holds, in order: MoveTo and LineTo their point; QuadTo the control
// point and the end; CurveTo both control points and the end; Close nothing.
struct OutlineCommand {
    enum class Kind : std::uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CurveTo = 3, Close = 4 };
    Kind kind = Kind::Close;
    std::array<OutlinePoint, 3> points{};

    static OutlineCommand move_to(double x, double y) { return {Kind::MoveTo, {{{x, y}}}}; }
    static OutlineCommand line_to(double x, double y) { return {Kind::LineTo, {{{x, y}}}}; }
    static OutlineCommand quad_to(double cx, double cy, double x, double y) {
        return {Kind::QuadTo, {{{cx, cy}, {x, y}}}};
    }
    static OutlineCommand curve_to(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        return {Kind::CurveTo, {{{c1x, c1y}, {c2x, c2y}, {x, y}}}};
    }
    static OutlineCommand close() { return {Kind::Close, {}}; }

    // How many of `points` the kind uses (0 to 3).
    std::size_t point_count() const;

    std::string debug_string() const;

    // Unused points take no part.
    friend bool operator==(const OutlineCommand& a, const OutlineCommand& b);
};

// The colour picture of a bitmap glyph: straight-alpha RGBA rows from the top, and the rectangle it
// covers relative to the glyph origin in text units (y down; a negative `top` is above the baseline).
struct GlyphPicture {
    std::vector<std::uint8_t> rgba;
    std::uint32_t pixel_width = 0;
    std::uint32_t pixel_height = 0;
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const GlyphPicture&, const GlyphPicture&) = default;
};

// Read-only bytes shared between holders: a memory-mapped file or a buffer, kept alive by `owner`.
struct SharedBytes {
    std::shared_ptr<const void> owner;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    std::span<const std::uint8_t> span() const { return {data, size}; }
    bool empty() const { return size == 0; }
    // A shared copy of `bytes`.
    static SharedBytes copy_of(std::span<const std::uint8_t> bytes);
};

// One variation-axis setting: a four-byte axis tag and a value in the axis's user units.
struct VariationSetting {
    std::array<std::uint8_t, 4> tag{};
    float value = 0.0f;

    static VariationSetting make(std::string_view tag, float value);
    std::string_view tag_text() const { return {reinterpret_cast<const char*>(tag.data()), tag.size()}; }
    friend bool operator==(const VariationSetting&, const VariationSetting&) = default;
};

// What a PDF writer needs to embed a face instance: the whole font file, the face's index in it, the
// instance's variation settings (`wght` first, then `opsz`) and the size it was made for.
struct FaceBytes {
    std::vector<VariationSetting> variations;
    SharedBytes data;
    double size = 0.0;
    std::uint32_t index = 0;
};

// Shapes one text in one style. Implementations are shared between threads: every operation may
// run concurrently with every other on the same object; callers hold no lock around calls.
class TextShaper {
public:
    virtual ~TextShaper() = default;
    // Shaping, Shaping("no font is installed"), Shaping("the font could not be read") or
    // InvalidShaping; a success has passed `ShapedText::validate`.
    virtual TextResult<ShapedText> shape(const ShapeRequest& request) const = 0;
};

// A shaper that also gives glyph outlines and colour pictures of the faces it handed out.
class GlyphSource : public TextShaper {
public:
    // Shaping("unknown face") for a face never handed out; an empty list for a glyph with nothing to
    // draw and for every glyph of a colour-bitmap face.
    virtual TextResult<std::vector<OutlineCommand>> glyph_outline(FaceId face, std::uint16_t glyph) const = 0;
    // Nothing when the glyph has no usable picture (draw the outline instead).
    virtual TextResult<std::optional<GlyphPicture>> glyph_picture(FaceId face, std::uint16_t glyph) const = 0;
};

// The families a user may choose and their styles.
class FontCatalog {
public:
    virtual ~FontCatalog() = default;
    // Sorted, without duplicates.
    virtual std::vector<std::string> families() const = 0;
    // Weights of the family's upright styles (of its italic ones when it has no upright one),
    // ascending, without duplicates.
    virtual std::vector<FontWeight> weights(std::string_view family) const = 0;
    // Nothing when the family has no styles at all.
    virtual std::optional<bool> has_italic(std::string_view family) const = 0;
};

// The bytes behind a face instance, for embedding.
class FontData {
public:
    virtual ~FontData() = default;
    // Nothing for a face never handed out.
    virtual std::optional<FaceBytes> face_data(FaceId face) const = 0;
};

}  // namespace vorlin_text::shaping
