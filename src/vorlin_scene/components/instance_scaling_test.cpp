// Instance scaling: clamps in 32-bit arithmetic, geometry checks in their order, paint copies.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vorlin_scene/components/scaling.hpp"

namespace vorlin_scene::components::scaling {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::geometry::Rect;

node::NodeSpec styled_node() {
    node::NodeSpec n;
    n.id = 1;
    n.kind = node::NodeKind::Rectangle;
    n.local_bounds = {10, 10, 20, 20};
    n.transform = vorlin_foundation::affine::Affine::translate(3, -4);
    auto& s = n.properties.style;
    s.stroke = style::Stroke{0xFF000000u, 5000.0f, style::StrokeAlign::Inside};
    s.corner_radius = 2.0f;
    s.effects.drop_shadow = style::DropShadow{{-4.0f, 3.0f}, 8.0f, -6.0f, {1, 2, 3, 4}};
    s.effects.layer_blur = style::LayerBlur{6000.0f};
    vorlin_layout::auto_layout::FlowLayout flow;
    flow.gap = -8000.0f;
    flow.padding.left = 7.0f;
    n.properties.flow = flow;
    n.properties.flow_item.max.width = 300.0f;
    n.properties.flow_item.margin.left = 5.0f;
    return n;
}

TEST(InstanceScaling, LengthsScaleAndClampToTheStyleRanges) {
    node::NodeSpec up = styled_node();
    scale_lengths(up, 3.0);
    EXPECT_EQ(up.properties.style.stroke->weight, 10000.0f);
    EXPECT_EQ(up.properties.style.corner_radius, 6.0f);
    EXPECT_EQ(up.properties.style.effects.layer_blur->radius, 10000.0f);
    EXPECT_EQ(up.properties.flow->gap, -10000.0f);
    EXPECT_EQ(up.properties.flow->padding.left, 21.0f);
    EXPECT_EQ(up.properties.flow_item.max.width.value(), 900.0f);
    EXPECT_FALSE(up.properties.flow_item.min.width.has_value());
    EXPECT_EQ(up.properties.flow_item.margin.left, 5.0f);  // margins are not scaled
    EXPECT_EQ(up.local_bounds, (Rect{10, 10, 20, 20}));     // nor is geometry here

    node::NodeSpec down = styled_node();
    scale_lengths(down, 0.5);
    const auto& shadow = *down.properties.style.effects.drop_shadow;
    EXPECT_EQ(shadow.offset.x, -2.0f);
    EXPECT_EQ(shadow.offset.y, 1.5f);
    EXPECT_EQ(shadow.spread, -3.0f);
    EXPECT_EQ(shadow.color, (style::Rgba{1, 2, 3, 4}));
}

TEST(InstanceScaling, ANaNLimitBecomesZeroAndOtherNaNsPass) {
    node::NodeSpec n = styled_node();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    scale_lengths(n, nan);
    EXPECT_EQ(n.properties.flow_item.max.width.value(), 0.0f);
    EXPECT_TRUE(std::isnan(n.properties.style.corner_radius));
}

TEST(InstanceScaling, GeometryScalesEdgesAndTranslation) {
    node::NodeSpec n = styled_node();
    ASSERT_TRUE(scale_geometry(n, 2.0));
    EXPECT_EQ(n.local_bounds, (Rect{20, 20, 40, 40}));
    EXPECT_EQ(n.transform.tx, 6.0);
    EXPECT_EQ(n.transform.ty, -8.0);
    EXPECT_EQ(n.transform.xx, 1.0);
}

TEST(InstanceScaling, GeometryFailuresComeInOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Rect bounds;
        double tx;
        double factor;
        ErrorKind error;
    } cases[] = {
        {"infinite factor", {10, 10, 20, 20}, 0, inf, ErrorKind::NonFinite},
        {"negative factor", {10, 10, 20, 20}, 0, -1, ErrorKind::InvalidRect},
        {"edge beyond 1e12", {1e11, 0, 1e11 + 1, 1}, 0, 20, ErrorKind::CoordinateRange},
        {"right edge beyond 1e12", {0, 0, 6e11, 1}, 0, 2, ErrorKind::CoordinateRange},
        {"translation overflows", {0, 0, 1, 1}, 1e308, 10, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node::NodeSpec n = styled_node();
        n.local_bounds = c.bounds;
        n.transform.tx = c.tx;
        const auto r = scale_geometry(n, c.factor);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(InstanceScaling, PaintCopiesScaleOnlyLengths) {
    paints::PaintRecord plain;
    plain.fills.push_back(paints::Paint::solid(1, 2, 3, 0.5f));
    plain.drop_shadows.push_back(style::DropShadow{{2, 2}, 4, 1, {0, 0, 0, 255}});
    const paints::PaintRecord twice = scaled_paint(plain, 2.0);
    EXPECT_EQ(twice.fills, plain.fills);
    EXPECT_EQ(twice.drop_shadows.front().offset.x, 4.0f);
    EXPECT_EQ(twice.drop_shadows.front().blur, 8.0f);
    paints::PaintRecord back = twice;
    back.drop_shadows = plain.drop_shadows;
    EXPECT_EQ(back, plain);

    paints::PaintRecord full = plain;
    full.stroke.dash = paints::StrokeDash{3, 9000};
    full.stroke.sides = paints::StrokeSides{1, 2, 3, 4};
    full.corners = paints::CornerRadii{1, 1, 1, 6000};
    full.background_blur = 5.0f;
    full.inner_shadow = style::DropShadow{};
    const paints::PaintRecord scaled = scaled_paint(full, 2.0);
    EXPECT_EQ(scaled.stroke.dash->gap, 10000.0f);
    EXPECT_EQ(scaled.stroke.sides->left, 8.0f);
    EXPECT_EQ(scaled.corners->bottom_left, 10000.0f);
    EXPECT_EQ(*scaled.background_blur, 10.0f);
    EXPECT_EQ(scaled.inner_shadow->offset.y, 8.0f);
}

}  // namespace
}  // namespace vorlin_scene::components::scaling
