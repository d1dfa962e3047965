// Paint records of nodes: fill and stroke paints, stroke details, layer blending, extra shadows,
// corner radii and text-wrap settings; their checks and outsets; the scene's paint table; and the
// helpers that merge a node's own colour, image and style with its record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_paint/blend.hpp"
#include "vorlin_paint/gradient.hpp"
#include "vorlin_scene/image.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/style.hpp"

namespace vorlin_scene::paints {

using vorlin_foundation::Result;
using vorlin_paint::blend::BlendMode;
using vorlin_paint::gradient::Gradient;
using vorlin_scene::image::ImageFill;
using vorlin_scene::node::NodeId;
using vorlin_scene::node::NodeKind;
using vorlin_scene::style::DropShadow;
using vorlin_scene::style::Effects;
using vorlin_scene::style::NodeStyle;
using vorlin_scene::style::Stroke;

// The key of a record in a scene's paint table.
using PaintId = std::uint64_t;

// A record holds at most this many drop shadows and this many inner shadows.
inline constexpr std::size_t max_record_shadows = 15;
// Dash and gap lengths and text-wrap offsets (local units) stay within this magnitude.
inline constexpr float max_dash_length = 1'000'000.0f;
inline constexpr float max_wrap_offset = 1'000'000.0f;

// A solid colour's red, green and blue; the paint's opacity serves as its alpha.
struct Solid {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Solid&, const Solid&) = default;
};

// What a paint paints, in this order: Solid 0, Gradient 1, Image 2.
using PaintKind = std::variant<Solid, Gradient, ImageFill>;

// One paint of a fill or stroke list. Equality is field by field, floats by IEEE ==.
// Plain value, any thread.
struct Paint {
    PaintKind kind = Solid{};
    bool visible = true;
    float opacity = 1.0f;  // 0 to 1
    BlendMode blend = BlendMode::Normal;

    static Paint solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, float opacity = 1.0f);

    const Solid* as_solid() const { return std::get_if<Solid>(&kind); }
    const Gradient* as_gradient() const { return std::get_if<Gradient>(&kind); }
    const ImageFill* as_image() const { return std::get_if<ImageFill>(&kind); }

    std::string debug_string() const;

    friend bool operator==(const Paint&, const Paint&) = default;
};

// One byte: None 0, Round 1, Square 2. Use like an enumeration: `StrokeCap::Round`.
class StrokeCap {
public:
    enum Value : std::uint8_t { None = 0, Round = 1, Square = 2 };
    static constexpr int count = 3;

    constexpr StrokeCap() = default;
    constexpr StrokeCap(Value value) : value_(value) {}  // NOLINT: implicit, reads like an enumeration
    constexpr operator Value() const { return value_; }  // NOLINT: implicit, for switch and ==

    constexpr std::uint8_t code() const { return value_; }
    static constexpr std::optional<StrokeCap> from_code(std::uint8_t code) {
        if (code >= count) return std::nullopt;
        return StrokeCap(static_cast<Value>(code));
    }
    // Exactly "none", "round" or "square": case-sensitive, not trimmed.
    static std::optional<StrokeCap> parse(std::string_view text);
    // "none", "round", "square" ("?" for a byte out of range).
    std::string_view name() const;
    // "None", "Round", "Square".
    std::string_view debug_string() const;

private:
    Value value_ = None;
};

// One byte: Miter 0, Bevel 1, Round 2. Use like an enumeration: `StrokeJoin::Bevel`.
class StrokeJoin {
public:
    enum Value : std::uint8_t { Miter = 0, Bevel = 1, Round = 2 };
    static constexpr int count = 3;

    constexpr StrokeJoin() = default;
    constexpr StrokeJoin(Value value) : value_(value) {}  // NOLINT: implicit, reads like an enumeration
    constexpr operator Value() const { return value_; }   // NOLINT: implicit, for switch and ==

    constexpr std::uint8_t code() const { return value_; }
    static constexpr std::optional<StrokeJoin> from_code(std::uint8_t code) {
        if (code >= count) return std::nullopt;
        return StrokeJoin(static_cast<Value>(code));
    }
    // Exactly "miter", "bevel" or "round": case-sensitive, not trimmed.
    static std::optional<StrokeJoin> parse(std::string_view text);
    // "miter", "bevel", "round" ("?" for a byte out of range).
    std::string_view name() const;
    // "Miter", "Bevel", "Round".
    std::string_view debug_string() const;

private:
    Value value_ = Miter;
};

struct StrokeDash {
    float dash = 0.0f;
    float gap = 0.0f;

    friend bool operator==(const StrokeDash&, const StrokeDash&) = default;
};

// Per-side stroke weights, replacing the uniform weight.
struct StrokeSides {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;

    friend bool operator==(const StrokeSides&, const StrokeSides&) = default;
};

// Equal when both options agree (absent equals absent, present values exactly) and cap and join
// are equal.
struct StrokeDetail {
    std::optional<StrokeDash> dash;
    std::optional<StrokeSides> sides;
    StrokeCap cap = StrokeCap::None;
    StrokeJoin join = StrokeJoin::Miter;

    friend bool operator==(const StrokeDetail&, const StrokeDetail&) = default;
};

// How a layer blends into what lies under it: pass-through (its paints blend straight through) or
// one blend mode. One byte: the mode's code, 255 for pass-through.
class LayerBlend {
public:
    static constexpr std::uint8_t pass_through_byte = 255;
    static const LayerBlend PassThrough;

    constexpr LayerBlend() = default;  // pass-through
    constexpr LayerBlend(BlendMode mode) : byte_(mode.code()) {}  // NOLINT: implicit, a mode is a blend
    constexpr LayerBlend(BlendMode::Value mode) : byte_(mode) {}  // NOLINT: so `blend = BlendMode::Screen;`

    // The blend stored as this byte: 0 to 17 or 255; anything else gives none.
    static constexpr std::optional<LayerBlend> from_byte(std::uint8_t byte) {
        if (byte == pass_through_byte) return LayerBlend();
        if (auto mode = BlendMode::from_code(byte)) return LayerBlend(*mode);
        return std::nullopt;
    }
    // Trims Unicode white space, lower-cases ASCII letters, turns "_" and " " into "-";
    // "pass-through" gives PassThrough, the eighteen names of BlendMode::parse their mode;
    // anything else gives none.
    static std::optional<LayerBlend> parse(std::string_view text);

    constexpr bool is_pass_through() const { return byte_ == pass_through_byte; }
    constexpr std::optional<BlendMode> mode() const { return BlendMode::from_code(byte_); }
    constexpr std::uint8_t byte() const { return byte_; }
    // "pass-through" or the mode's name.
    std::string_view name() const;
    // "PassThrough" or the mode's variant name.
    std::string_view debug_string() const;

    friend constexpr bool operator==(LayerBlend, LayerBlend) = default;

private:
    std::uint8_t byte_ = pass_through_byte;
};

inline constexpr LayerBlend LayerBlend::PassThrough{};

struct LayerPaint {
    float opacity = 1.0f;  // 0 to 1
    LayerBlend blend = LayerBlend::PassThrough;

    friend bool operator==(const LayerPaint&, const LayerPaint&) = default;
};

// Per-corner radii; when present they replace the style's uniform radius.
struct CornerRadii {
    float top_left = 0.0f;
    float top_right = 0.0f;
    float bottom_right = 0.0f;
    float bottom_left = 0.0f;

    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};

// Which sides of a layer text flows past. Stored as one byte; keep the numbers.
enum class WrapSide : std::uint8_t { Auto = 0, Largest = 1, Both = 2, Left = 3, Right = 4, Neither = 5 };
// What text wraps around: the layer's box or its outline.
enum class WrapAround : std::uint8_t { Box = 0, Outline = 1 };

std::string_view name(WrapSide side);
std::string_view name(WrapAround around);

// How text of other layers wraps around this layer.
struct TextWrap {
    float offset = 0.0f;
    WrapSide side = WrapSide::Auto;
    WrapAround around = WrapAround::Box;

    friend bool operator==(const TextWrap&, const TextWrap&) = default;
};

// The paint set of a node beyond its own colour, image and style. Members in declared order as
// the codecs store them. Records never hold image paints. Shared read-only through
// std::shared_ptr<const PaintRecord> (any thread); copying duplicates every list. The default
// record is empty: no paints, no dash, no sides, cap None, join Miter, layer opacity 1 and
// pass-through, no shadows, no blur, no corners, no wrap, no continuation.
struct PaintRecord {
    std::vector<Paint> fills;    // bottom first
    std::vector<Paint> strokes;  // bottom first
    StrokeDetail stroke;
    LayerPaint layer;
    std::optional<DropShadow> inner_shadow;
    std::optional<float> background_blur;
    std::optional<CornerRadii> corners;
    std::vector<DropShadow> drop_shadows;
    std::vector<DropShadow> inner_shadows;
    std::optional<TextWrap> wrap;
    // The text box whose story this text box continues (only the later box stores the link).
    std::optional<NodeId> continues;

    bool is_default() const;

    // The record as the scene stores it for a node of `kind`, or the first failure in member order:
    // - a paint: an image paint (UnsupportedBehavior); opacity not finite (NonFinite) or outside
    //   0 to 1 (InvalidRect); a blend byte above 17 (InvalidRect); a gradient's own check
    //   (Gradient::validated, whose normalised result is stored);
    // - stroke detail: dash and gap finite (NonFinite), each 0 to 1e6 and not both 0 (InvalidRect);
    //   sides finite and 0 to the style's largest stroke weight; cap or join byte out of range
    //   (InvalidRect);
    // - layer: opacity as for paints; a blend byte other than 0 to 17 or 255 (InvalidRect);
    // - shadows: offsets, blur and spread within the style's shadow limits (NonFinite,
    //   InvalidRect); more than 15 drop shadows or 15 inner shadows (Capacity);
    // - background blur: 0 to the style's largest blur radius; corners: 0 to the largest corner
    //   radius;
    // - wrap: offset finite and within 1e6 in magnitude; side or around byte out of range
    //   (InvalidRect);
    // - continues: on a kind other than Text (UnsupportedBehavior); a node id of 0 or 2^64 - 1
    //   (InvalidDocument).
    static Result<PaintRecord> validated(const PaintRecord& record, const NodeKind& kind);

    // How far the record, together with the node's style, may draw beyond the node's local
    // rectangle (local units, >= 0, never NaN). Never less than what is drawn: see paints.cpp.
    static double visual_outset(const PaintRecord& record, const NodeStyle& style, const NodeKind& kind);

    // Every member in order; deterministic, floats in shortest round-trip form. A content fingerprint.
    std::string debug_string() const;

    friend bool operator==(const PaintRecord&, const PaintRecord&) = default;
};

// Equality of shared records: the same record (or both absent) is equal without comparison.
bool equal_records(const std::shared_ptr<const PaintRecord>& a, const std::shared_ptr<const PaintRecord>& b);

// The scene's paint records by id, in ascending id order, with the paint counter: the id the next
// added record gets, which callers read and advance. A plain value owned by one scene state and
// copied with it (records are shared, not copied); not synchronised: one writer at a time, any
// number of readers of a table nobody writes.
class PaintTable {
public:
    using Entries = std::map<PaintId, std::shared_ptr<const PaintRecord>>;

    // Stores the record under `id`, replacing any record there. Never fails. The counter is raised
    // past `id` when it does not already lie beyond it, so the next id taken from it cannot
    // overwrite this record (it stays at 2^64 - 1 once there).
    void insert(PaintId id, std::shared_ptr<const PaintRecord> record);
    void insert(PaintId id, PaintRecord record);

    std::shared_ptr<const PaintRecord> get(PaintId id) const;
    bool contains(PaintId id) const { return entries_.contains(id); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entries& entries() const { return entries_; }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

    // The paint counter.
    PaintId next_id() const { return next_id_; }
    void set_next_id(PaintId id) { next_id_ = id; }

    // Whether any record has `continues` set; kept as a count, so it walks nothing.
    bool any_continues() const { return continues_count_ > 0; }
    // How many records hold a text-wrap setting; kept as a count, so it walks nothing. Every wrap a
    // layer uses lies in a record of this table, so 0 means that no layer makes text wrap.
    std::size_t wrap_count() const { return wrap_count_; }

    // Same ids holding equal records and the same counter.
    friend bool operator==(const PaintTable& a, const PaintTable& b);

private:
    Entries entries_;
    PaintId next_id_ = 0;
    std::size_t continues_count_ = 0;
    std::size_t wrap_count_ = 0;
};

// A node's fills in drawing order: a Solid of the colour's red, green and blue when its alpha is
// not 0 (opacity alpha/255, visible, Normal), then an Image paint of the image fill when there is
// one (opacity the fill's opacity, visible, Normal), then copies of the record's fills. `color` is
// R | G<<8 | B<<16 | A<<24. Never fails.
std::vector<Paint> fill_list(std::uint32_t color, const ImageFill* image, const PaintRecord* record);

// A node's strokes in drawing order: a Solid of the style stroke's colour (opacity alpha/255)
// unless the record has strokes and that alpha is 0, then the record's strokes; empty when there
// is no style stroke and the record has no strokes. Never fails.
std::vector<Paint> stroke_list(const std::optional<Stroke>& stroke, const PaintRecord* record);

struct SplitFills {
    std::uint32_t color = 0;  // alpha 0 when no fill became the layer colour
    std::optional<ImageFill> image;
    std::vector<Paint> fills;

    friend bool operator==(const SplitFills&, const SplitFills&) = default;
};

// The inverse of fill_list for a node of `kind`: the first fill becomes the layer colour when it
// is a visible Normal solid whose opacity rounds to an alpha of 1 to 255 (alpha =
// round(opacity * 255)); an image paint right after it (or first) becomes the image fill when the
// kind can carry one (Rectangle, Frame, Ellipse), its opacity the paint's (0 when hidden); the
// rest are the record's fills. Paints that cannot be expressed otherwise stay in `fills`, so
// nothing is dropped (an image paint left there is refused by PaintRecord::validated).
SplitFills split_fills(const std::vector<Paint>& fills, const NodeKind& kind);

struct SplitStrokes {
    std::optional<std::uint32_t> color;  // none for an empty list: the node has no stroke
    std::vector<Paint> strokes;

    friend bool operator==(const SplitStrokes&, const SplitStrokes&) = default;
};

// The inverse of stroke_list: the first stroke becomes the style stroke's colour when it is a
// visible Normal solid (alpha = round(opacity * 255); an alpha of 0 only when no stroke follows,
// since stroke_list would drop it); otherwise the colour is transparent black and every stroke
// stays in the record.
SplitStrokes split_strokes(const std::vector<Paint>& strokes);

// The style's drop shadow when set, then the record's drop shadows in order.
std::vector<DropShadow> drop_shadows(const Effects& effects, const PaintRecord* record);
std::vector<DropShadow> drop_shadows(const NodeStyle& style, const PaintRecord* record);

// The record's inner-shadow list (empty without a record).
std::vector<DropShadow> inner_shadows(const PaintRecord* record);

// Top-left, top-right, bottom-right, bottom-left. For Rectangle and Frame: the record's corners
// when present, else the style's radius four times; 0 for every other kind.
std::array<double, 4> corner_radii(const NodeKind& kind, const NodeStyle& style, const PaintRecord* record);

}  // namespace vorlin_scene::paints
