// Node style checks, the visual outset of a style, style patches and the style's debug text.
#include "vorlin_scene/style.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "vorlin_scene/node.hpp"

namespace vorlin_scene::style {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;

namespace {

// Not finite → NonFinite; outside [lo, hi] → InvalidRect.
Result<void> check_range(float value, float lo, float hi) {
    if (!std::isfinite(value)) return fail(ErrorKind::NonFinite);
    if (value < lo || value > hi) return fail(ErrorKind::InvalidRect);
    return {};
}

// A sharp join of a path or glyph outline reaches out up to the mitre limit (4) times the half
// width from its vertex.
constexpr double miter_reach_factor = 4.0;

// How far the stroke reaches outside the outline it follows.
double stroke_reach(const Stroke& stroke, const node::NodeKind& kind) {
    const double weight = std::fmax(0.0, double(stroke.weight));
    const bool outline_with_corners = kind.is_path() || kind.is_text();
    double reach = 0.0;
    switch (stroke.align) {
        case StrokeAlign::Inside:
            // An open path cannot be stroked inside and is stroked centred.
            reach = outline_with_corners ? weight / 2.0 : 0.0;
            break;
        case StrokeAlign::Center:
            reach = weight / 2.0;
            break;
        case StrokeAlign::Outside:
            reach = weight;
            break;
        default:
            reach = weight;  // unknown alignment: assume the widest
            break;
    }
    return outline_with_corners ? reach * miter_reach_factor : reach;
}

std::string rgba_debug(const Rgba& c) { return fmt::format("[{}, {}, {}, {}]", c[0], c[1], c[2], c[3]); }

void merge_stroke(const StrokePatch& patch, std::optional<Stroke>& stroke) {
    if (patch.enabled == false) {
        stroke.reset();
        return;
    }
    if (!stroke) stroke = Stroke{};
    if (patch.color) {
        const Rgb& c = *patch.color;
        stroke->color = (stroke->color & 0xFF00'0000u) | std::uint32_t{c[0]} | (std::uint32_t{c[1]} << 8) |
                        (std::uint32_t{c[2]} << 16);
    }
    if (patch.alpha) stroke->color = (stroke->color & 0x00FF'FFFFu) | (std::uint32_t{*patch.alpha} << 24);
    if (patch.weight) stroke->weight = *patch.weight;
    if (patch.align) stroke->align = *patch.align;
}

void merge_shadow(const ShadowPatch& patch, std::optional<DropShadow>& shadow) {
    if (patch.enabled == false) {
        shadow.reset();
        return;
    }
    if (!shadow) shadow = DropShadow{};
    if (patch.x) shadow->offset.x = *patch.x;
    if (patch.y) shadow->offset.y = *patch.y;
    if (patch.blur) shadow->blur = *patch.blur;
    if (patch.spread) shadow->spread = *patch.spread;
    if (patch.color) {
        shadow->color[0] = (*patch.color)[0];
        shadow->color[1] = (*patch.color)[1];
        shadow->color[2] = (*patch.color)[2];
    }
    if (patch.alpha) shadow->color[3] = *patch.alpha;
}

void merge_blur(const BlurPatch& patch, std::optional<LayerBlur>& blur) {
    if (!patch.enabled.value_or(true)) {
        blur.reset();
        return;
    }
    const float radius = patch.radius ? *patch.radius : blur ? blur->radius : LayerBlur{}.radius;
    blur = LayerBlur{radius};
}

}  // namespace

std::string_view name(StrokeAlign align) {
    switch (align) {
        case StrokeAlign::Inside: return "Inside";
        case StrokeAlign::Center: return "Center";
        case StrokeAlign::Outside: return "Outside";
    }
    return "Invalid";
}

Result<NodeStyle> NodeStyle::validated() const {
    if (stroke) {
        if (auto r = check_range(stroke->weight, 0.0f, max_stroke_weight); !r) return std::unexpected(r.error());
        if (static_cast<std::uint8_t>(stroke->align) > 2) return fail(ErrorKind::InvalidRect);
    }
    if (auto r = check_range(corner_radius, 0.0f, max_corner_radius); !r) return std::unexpected(r.error());
    if (const auto& shadow = effects.drop_shadow) {
        const struct {
            float value;
            float limit;
        } checks[] = {
            {shadow->offset.x, max_shadow_offset},
            {shadow->offset.y, max_shadow_offset},
            {shadow->blur, max_shadow_blur},
            {shadow->spread, max_shadow_spread},
        };
        for (const auto& c : checks) {
            if (auto r = check_range(c.value, -c.limit, c.limit); !r) return std::unexpected(r.error());
        }
    }
    if (effects.layer_blur) {
        if (auto r = check_range(effects.layer_blur->radius, 0.0f, max_blur_radius); !r) {
            return std::unexpected(r.error());
        }
    }
    return *this;
}

double blur_reach(double radius) {
    if (!(radius > 0.0)) return 0.0;
    return 4.0 * (radius * 0.4207 + 0.039);
}

double NodeStyle::visual_outset_of(const NodeStyle& style, const node::NodeKind& kind) {
    // The stroke widens the drawn outline; a shadow is cast by the whole drawn shape (stroke
    // included), moved, grown by its spread and blurred; a layer blur spreads everything again.
    const double stroke = style.stroke ? stroke_reach(*style.stroke, kind) : 0.0;
    double reach = stroke;
    if (const auto& shadow = style.effects.drop_shadow) {
        const double offset = std::fmax(std::fabs(double(shadow->offset.x)), std::fabs(double(shadow->offset.y)));
        const double cast = stroke + offset + double(shadow->spread) + blur_reach(double(shadow->blur));
        reach = std::fmax(reach, cast);
    }
    if (const auto& blur = style.effects.layer_blur) reach += blur_reach(double(blur->radius));
    // fmax drops a NaN operand, so an unchecked style never yields NaN.
    return std::fmax(0.0, reach);
}

std::string NodeStyle::debug_string() const {
    const std::string stroke_text =
        stroke ? fmt::format("Some(Stroke {{ color: {}, weight: {}, align: {} }})", stroke->color, stroke->weight,
                             name(stroke->align))
               : std::string("None");
    const auto& shadow = effects.drop_shadow;
    const std::string shadow_text =
        shadow ? fmt::format("Some(DropShadow {{ offset: ({}, {}), blur: {}, spread: {}, color: {} }})",
                             shadow->offset.x, shadow->offset.y, shadow->blur, shadow->spread,
                             rgba_debug(shadow->color))
               : std::string("None");
    const std::string blur_text =
        effects.layer_blur ? fmt::format("Some(LayerBlur {{ radius: {} }})", effects.layer_blur->radius)
                           : std::string("None");
    return fmt::format(
        "NodeStyle {{ stroke: {}, corner_radius: {}, effects: Effects {{ drop_shadow: {}, layer_blur: {} }} }}",
        stroke_text, corner_radius, shadow_text, blur_text);
}

Result<NodeStyle> StylePatch::apply(const StylePatch& patch, const NodeStyle& style) {
    NodeStyle merged = style;
    if (patch.stroke) merge_stroke(*patch.stroke, merged.stroke);
    if (patch.corner_radius) merged.corner_radius = *patch.corner_radius;
    if (patch.shadow) merge_shadow(*patch.shadow, merged.effects.drop_shadow);
    if (patch.blur) merge_blur(*patch.blur, merged.effects.layer_blur);
    return merged.validated();
}

}  // namespace vorlin_scene::style
