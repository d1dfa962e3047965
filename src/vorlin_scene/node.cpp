// Node validation, node kinds' names and the debug texts of node records.
#include "vorlin_scene/node.hpp"

#include <cmath>

#include <fmt/core.h>

namespace vorlin_scene::node {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;
using vorlin_foundation::geometry::coordinate_limit;

namespace {

Result<void> check_bounds(const Rect& r) {
    if (!std::isfinite(r.min_x) || !std::isfinite(r.min_y) || !std::isfinite(r.max_x) || !std::isfinite(r.max_y)) {
        return fail(ErrorKind::NonFinite);
    }
    if (r.max_x < r.min_x || r.max_y < r.min_y) return fail(ErrorKind::InvalidRect);
    if (std::fabs(r.min_x) > coordinate_limit || std::fabs(r.min_y) > coordinate_limit ||
        std::fabs(r.max_x) > coordinate_limit || std::fabs(r.max_y) > coordinate_limit) {
        return fail(ErrorKind::CoordinateRange);
    }
    return {};
}

Result<void> check_transform(const Affine& m) {
    if (!m.is_finite()) return fail(ErrorKind::NonFinite);
    // A world transform built from this one must stay invertible.
    const double det = m.determinant();
    if (det == 0.0 || !std::isfinite(det)) return fail(ErrorKind::SingularTransform);
    return {};
}

std::string rect_debug(const Rect& r) {
    return fmt::format("Rect {{ min_x: {}, min_y: {}, max_x: {}, max_y: {} }}", r.min_x, r.min_y, r.max_x, r.max_y);
}

std::string affine_debug(const Affine& m) {
    return fmt::format("Affine {{ xx: {}, xy: {}, tx: {}, yx: {}, yy: {}, ty: {} }}", m.xx, m.xy, m.tx, m.yx, m.yy,
                       m.ty);
}

std::string optional_id_debug(std::optional<std::uint64_t> id) {
    return id ? fmt::format("Some({})", *id) : std::string("None");
}

std::string spec_debug(std::string_view type, const NodeSpec& spec) {
    return fmt::format(
        "{} {{ id: {}, parent: {}, kind: {}, local_bounds: {}, transform: {}, color: {}, properties: {} }}", type,
        spec.id, optional_id_debug(spec.parent.to_optional()), spec.kind.debug_string(),
        rect_debug(spec.local_bounds), affine_debug(spec.transform), spec.color, spec.properties.debug_string());
}

}  // namespace

std::string_view NodeKind::name() const {
    switch (tag_) {
        case Tag::Rectangle: return "Rectangle";
        case Tag::Group: return "Group";
        case Tag::Frame: return "Frame";
        case Tag::Ellipse: return "Ellipse";
        case Tag::Text: return "Text";
        case Tag::Path: return "Path";
    }
    return "Invalid";
}

std::string_view NodeKind::label() const { return tag_ == Tag::Path ? std::string_view("Vector") : name(); }

std::string NodeKind::debug_string() const {
    if (carries_id(tag_)) return fmt::format("{}({})", name(), id_);
    return std::string(name());
}

std::string_view name(MaskMode mode) {
    switch (mode) {
        case MaskMode::Alpha: return "Alpha";
        case MaskMode::Outline: return "Outline";
        case MaskMode::Luminance: return "Luminance";
    }
    return "Invalid";
}

std::string NodeProperties::debug_string() const {
    return fmt::format(
        "NodeProperties {{ hidden: {}, locked: {}, clip_children: {}, constraints: Constraints {{ horizontal: {}, "
        "vertical: {} }}, mask: MaskProperties {{ enabled: {}, mode: {} }}, style: {}, flow: {}, flow_item: {}, "
        "image: {}, paint: {} }}",
        hidden, locked, clip_children, vorlin_layout::constraints::name(constraints.horizontal),
        vorlin_layout::constraints::name(constraints.vertical), mask.enabled, name(mask.mode), style.debug_string(),
        flow ? fmt::format("Some({})", flow->debug_string()) : std::string("None"), flow_item.debug_string(),
        image ? fmt::format("Some({})", image->debug_string()) : std::string("None"),
        optional_id_debug(paint.to_optional()));
}

std::string NodeSpec::debug_string() const { return spec_debug("NodeSpec", *this); }

std::string Node::debug_string() const { return spec_debug("Node", spec_); }

Result<Node> Node::create(const NodeSpec& spec) {
    if (auto r = check_bounds(spec.local_bounds); !r) return std::unexpected(r.error());
    if (auto r = check_transform(spec.transform); !r) return std::unexpected(r.error());
    if (!is_valid_id(spec.id)) return fail(ErrorKind::InvalidDocument);
    if (spec.parent && !is_valid_id(*spec.parent)) return fail(ErrorKind::InvalidDocument);
    if (spec.parent == spec.id) return fail(ErrorKind::HierarchyCycle);

    const NodeProperties& props = spec.properties;
    if (static_cast<std::uint8_t>(props.constraints.horizontal) > 4 ||
        static_cast<std::uint8_t>(props.constraints.vertical) > 4 || static_cast<std::uint8_t>(props.mask.mode) > 2) {
        return fail(ErrorKind::InvalidRect);
    }
    if (auto r = props.style.validated(); !r) return std::unexpected(r.error());

    const NodeKind::Tag tag = spec.kind.tag();
    if (const ImageFill* fill = props.image.get()) {
        if (tag == NodeKind::Tag::Group || tag == NodeKind::Tag::Text || tag == NodeKind::Tag::Path) {
            return fail(ErrorKind::UnsupportedBehavior);
        }
        if (auto r = fill->validated(); !r) return std::unexpected(r.error());
    }
    if (tag == NodeKind::Tag::Group && props.clip_children) return fail(ErrorKind::UnsupportedBehavior);

    Node node(spec);
    if (props.flow) {
        auto flow = props.flow->validated();
        if (!flow) return std::unexpected(flow.error());
        node.spec_.properties.flow = *flow;
    }
    auto item = props.flow_item.validated();
    if (!item) return std::unexpected(item.error());
    node.spec_.properties.flow_item = *item;
    return node;
}

NodeId ForestParent::id() const {
    if (kind_ != Kind::Existing) vorlin_foundation::fatal("a forest parent that names an existing node");
    return value_;
}

std::size_t ForestParent::index() const {
    if (kind_ != Kind::Earlier) vorlin_foundation::fatal("a forest parent that names an earlier record");
    return static_cast<std::size_t>(value_);
}

}  // namespace vorlin_scene::node
