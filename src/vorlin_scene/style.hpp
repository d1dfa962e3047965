// A node's own style (stroke, corner radius, drop shadow, layer blur), its checks, how far it
// draws outside the node's rectangle, and the partial changes that editors merge into it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_foundation/error.hpp"

namespace vorlin_scene::node {
class NodeKind;
}

namespace vorlin_scene::style {

// Stored as one byte by the codecs; keep the numbers.
enum class StrokeAlign : std::uint8_t {
    Inside = 0,
    Center = 1,
    Outside = 2,
};

// "Inside", "Center", "Outside"; "Invalid" for a byte outside 0 to 2.
std::string_view name(StrokeAlign align);

// Four colour bytes in the order red, green, blue, alpha.
using Rgba = std::array<std::uint8_t, 4>;
// Three colour bytes, red, green, blue: what a patch gives, with its alpha apart.
using Rgb = std::array<std::uint8_t, 3>;

// The value ranges a style must keep (lengths in the node's local units). They are the bounds
// the style commands check and the bounds instance scaling clamps to, so a scaled style always
// validates again.
inline constexpr float max_stroke_weight = 10'000.0f;
inline constexpr float max_corner_radius = 10'000.0f;
inline constexpr float max_shadow_offset = 1'000'000.0f;
inline constexpr float max_shadow_blur = 10'000.0f;  // magnitude; scaling keeps negative blurs
inline constexpr float max_shadow_spread = 10'000.0f;  // magnitude; spreads may be negative
inline constexpr float max_blur_radius = 10'000.0f;

// The defaults are those of a stroke that a style change adds: opaque black, weight 1, inside.
struct Stroke {
    std::uint32_t color = 0xFF00'0000u;  // R | G<<8 | B<<16 | A<<24
    float weight = 1.0f;
    StrokeAlign align = StrokeAlign::Inside;

    friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct ShadowOffset {
    float x = 0.0f;
    float y = 4.0f;

    friend bool operator==(const ShadowOffset&, const ShadowOffset&) = default;
};

// A drop shadow, also used for inner shadows. The defaults are those of a shadow that a style
// change adds: offset (0, 4), blur 4, spread 0, black at alpha 0x40.
struct DropShadow {
    ShadowOffset offset;
    float blur = 4.0f;
    float spread = 0.0f;
    Rgba color{0, 0, 0, 0x40};

    friend bool operator==(const DropShadow&, const DropShadow&) = default;
};

// The default radius is that of a blur that a style change adds.
struct LayerBlur {
    float radius = 4.0f;

    friend bool operator==(const LayerBlur&, const LayerBlur&) = default;
};

struct Effects {
    std::optional<DropShadow> drop_shadow;
    std::optional<LayerBlur> layer_blur;

    friend bool operator==(const Effects&, const Effects&) = default;
};

// Plain value, any thread. The default style has no stroke, corner radius 0 and no effects.
// Equality is field by field with IEEE float equality.
struct NodeStyle {
    std::optional<Stroke> stroke;
    float corner_radius = 0.0f;
    Effects effects;

    // The style unchanged when every value is finite (else NonFinite) and within the ranges
    // above (else InvalidRect), checked in field order; a stroke alignment byte above 2 is
    // InvalidRect too.
    vorlin_foundation::Result<NodeStyle> validated() const;

    // How far the style's strokes and effects may draw beyond the node's local rectangle, in
    // local units; never below 0 and never less than what is drawn (an over-estimate only costs
    // culling). Pure.
    static double visual_outset_of(const NodeStyle& style, const node::NodeKind& kind);

    // Deterministic; floats in their shortest round-trip form.
    std::string debug_string() const;

    friend bool operator==(const NodeStyle&, const NodeStyle&) = default;
};

// A change of the stroke: each given value replaces its own; `enabled` false removes the stroke.
struct StrokePatch {
    std::optional<bool> enabled{};
    std::optional<Rgb> color{};
    std::optional<std::uint8_t> alpha{};
    std::optional<float> weight{};
    std::optional<StrokeAlign> align{};

    friend bool operator==(const StrokePatch&, const StrokePatch&) = default;
};

// A change of the drop shadow (or of an inner shadow, which takes the same fields and defaults).
struct ShadowPatch {
    std::optional<float> x{};
    std::optional<float> y{};
    std::optional<float> blur{};
    std::optional<float> spread{};
    std::optional<Rgb> color{};
    std::optional<std::uint8_t> alpha{};
    std::optional<bool> enabled{};

    friend bool operator==(const ShadowPatch&, const ShadowPatch&) = default;
};

// A change of the layer blur (or of a background blur).
struct BlurPatch {
    std::optional<float> radius{};
    std::optional<bool> enabled{};

    friend bool operator==(const BlurPatch&, const BlurPatch&) = default;
};

// A partial change of a node style; each part optional. Every member has an initializer, so
// designated initializers may name only the parts they give. Plain value, any thread.
struct StylePatch {
    std::optional<StrokePatch> stroke{};
    std::optional<float> corner_radius{};
    std::optional<ShadowPatch> shadow{};
    std::optional<BlurPatch> blur{};

    // The style with the patch merged in:
    // - stroke part: `enabled` false removes the stroke; otherwise a missing stroke starts as
    //   `Stroke{}` and each given value (colour, alpha, weight, align) replaces its own;
    // - a given corner radius replaces the old one;
    // - shadow part: `enabled` false removes the drop shadow; otherwise a missing one starts as
    //   `DropShadow{}` and each given value replaces its own;
    // - blur part: enabled as the patch says (true when it does not say), with the given radius,
    //   else the existing one, else 4.
    // The merged style is then checked by NodeStyle::validated (NonFinite, InvalidRect).
    static vorlin_foundation::Result<NodeStyle> apply(const StylePatch& patch, const NodeStyle& style);

    friend bool operator==(const StylePatch&, const StylePatch&) = default;
};

// How far a blur of this radius (local units) spreads colour outward: four Gaussian deviations,
// the deviation being 0.4207·r + 0.039 for r above 0 (the deviation the renderer blurs with), and 0
// otherwise. Shared so that every outset estimate agrees with the drawing.
double blur_reach(double radius);

}  // namespace vorlin_scene::style
