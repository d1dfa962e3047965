// Instance scaling of lengths, geometry and paint records.
#include "vorlin_scene/components/scaling.hpp"

#include <cmath>

#include "vorlin_foundation/geometry.hpp"

namespace vorlin_scene::components::scaling {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

// Widened, multiplied and narrowed: the clamps then work in 32 bits.
float scaled(float value, double factor) { return static_cast<float>(static_cast<double>(value) * factor); }

// A NaN is neither below nor above a bound and passes unchanged.
float clamp(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

float scaled_in(float value, double factor, float low, float high) { return clamp(scaled(value, factor), low, high); }

constexpr float max_length = 10'000.0f;
constexpr float max_offset = 1'000'000.0f;

void scale_shadow(style::DropShadow& shadow, double factor) {
    shadow.offset.x = scaled_in(shadow.offset.x, factor, -max_offset, max_offset);
    shadow.offset.y = scaled_in(shadow.offset.y, factor, -max_offset, max_offset);
    shadow.blur = scaled_in(shadow.blur, factor, -max_length, max_length);
    shadow.spread = scaled_in(shadow.spread, factor, -max_length, max_length);
}

// A flow item's limit: raised to at least 0, so a NaN becomes 0.
void scale_limit(vorlin_layout::auto_layout::OptionalF32& limit, double factor) {
    if (!limit.has_value()) return;
    const float v = scaled(*limit, factor);
    limit = v >= 0.0f ? v : 0.0f;
}

bool beyond_range(double v) { return std::fabs(v) > vorlin_foundation::geometry::coordinate_limit; }

}  // namespace

void scale_lengths(node::NodeSpec& node, double factor) {
    style::NodeStyle& s = node.properties.style;
    if (s.stroke) s.stroke->weight = scaled_in(s.stroke->weight, factor, 0.0f, max_length);
    s.corner_radius = scaled_in(s.corner_radius, factor, 0.0f, max_length);
    if (s.effects.drop_shadow) scale_shadow(*s.effects.drop_shadow, factor);
    if (s.effects.layer_blur)
        s.effects.layer_blur->radius = scaled_in(s.effects.layer_blur->radius, factor, 0.0f, max_length);
    if (auto& flow = node.properties.flow) {
        flow->gap = scaled_in(flow->gap, factor, -max_length, max_length);
        flow->line_gap = scaled_in(flow->line_gap, factor, -max_length, max_length);
        flow->padding.top = scaled_in(flow->padding.top, factor, 0.0f, max_length);
        flow->padding.right = scaled_in(flow->padding.right, factor, 0.0f, max_length);
        flow->padding.bottom = scaled_in(flow->padding.bottom, factor, 0.0f, max_length);
        flow->padding.left = scaled_in(flow->padding.left, factor, 0.0f, max_length);
    }
    auto& item = node.properties.flow_item;
    scale_limit(item.min.width, factor);
    scale_limit(item.min.height, factor);
    scale_limit(item.max.width, factor);
    scale_limit(item.max.height, factor);
}

vorlin_foundation::Result<void> scale_geometry(node::NodeSpec& node, double factor) {
    const auto& b = node.local_bounds;
    const double width = factor * (b.max_x - b.min_x);
    const double height = factor * (b.max_y - b.min_y);
    if (!std::isfinite(width) || !std::isfinite(height)) return fail(ErrorKind::NonFinite);
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    const double left = factor * b.min_x;
    const double top = factor * b.min_y;
    if (!std::isfinite(left) || !std::isfinite(top)) return fail(ErrorKind::NonFinite);
    if (beyond_range(left) || beyond_range(top)) return fail(ErrorKind::CoordinateRange);
    const double right = left + width;
    const double bottom = top + height;
    if (!std::isfinite(right) || !std::isfinite(bottom)) return fail(ErrorKind::NonFinite);
    if (beyond_range(right) || beyond_range(bottom)) return fail(ErrorKind::CoordinateRange);
    node.local_bounds = {left, top, right, bottom};
    auto& t = node.transform;
    const double tx = factor * t.tx;
    const double ty = factor * t.ty;
    if (!std::isfinite(t.xx) || !std::isfinite(t.xy) || !std::isfinite(t.yx) || !std::isfinite(t.yy) ||
        !std::isfinite(tx) || !std::isfinite(ty))
        return fail(ErrorKind::NonFinite);
    t.tx = tx;
    t.ty = ty;
    return {};
}

paints::PaintRecord scaled_paint(const paints::PaintRecord& paint, double factor) {
    paints::PaintRecord out = paint;
    if (auto& dash = out.stroke.dash) {
        dash->dash = scaled_in(dash->dash, factor, 0.0f, max_length);
        dash->gap = scaled_in(dash->gap, factor, 0.0f, max_length);
    }
    if (auto& sides = out.stroke.sides) {
        for (float* v : {&sides->top, &sides->right, &sides->bottom, &sides->left})
            *v = scaled_in(*v, factor, 0.0f, max_length);
    }
    if (auto& corners = out.corners) {
        for (float* v : {&corners->top_left, &corners->top_right, &corners->bottom_right, &corners->bottom_left})
            *v = scaled_in(*v, factor, 0.0f, max_length);
    }
    if (out.inner_shadow) scale_shadow(*out.inner_shadow, factor);
    for (auto& s : out.drop_shadows) scale_shadow(s, factor);
    for (auto& s : out.inner_shadows) scale_shadow(s, factor);
    if (out.background_blur) out.background_blur = scaled_in(*out.background_blur, factor, 0.0f, max_length);
    return out;
}

}  // namespace vorlin_scene::components::scaling
