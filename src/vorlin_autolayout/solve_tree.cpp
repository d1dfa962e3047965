// The layout tree of a layout root: engine styles derived from each node's flow, flow item and
// geometry, kept engine nodes restyled and relinked only where they changed.
#include <cmath>
#include <cstdint>
#include <span>

#include "vorlin_autolayout/solve.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_autolayout::solve {
namespace {

namespace fg = vorlin_flexgrid;
using order::is_pure_rotation;
using order::is_pure_translation;
using order::transformed_box;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::auto_layout::FlowAlign;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::OptionalF32;
using vorlin_layout::auto_layout::Sizing;
using vorlin_layout::auto_layout::TrackKind;

fg::Dimension& size_on(fg::Style& style, Axis axis) {
    return axis == Axis::Width ? style.size.width : style.size.height;
}

AxisMode mode_of(Sizing sizing, bool fills, bool hugs) {
    if (sizing == Sizing::Fill && fills) return AxisMode::Fill;
    if (sizing == Sizing::Hug && hugs) return AxisMode::Hug;
    return AxisMode::Fixed;
}

fg::Align self_alignment(CrossAlign align) {
    switch (align) {
        case CrossAlign::Start: return fg::Align::FlexStart;
        case CrossAlign::Center: return fg::Align::Center;
        case CrossAlign::End: return fg::Align::FlexEnd;
        case CrossAlign::Stretch: return fg::Align::Stretch;
        case CrossAlign::Baseline: return fg::Align::Baseline;
    }
    return fg::Align::Normal;
}

fg::Distribute main_distribution(FlowAlign align) {
    switch (align) {
        case FlowAlign::Start: return fg::Distribute::FlexStart;
        case FlowAlign::Center: return fg::Distribute::Center;
        case FlowAlign::End: return fg::Distribute::FlexEnd;
        case FlowAlign::SpaceBetween: return fg::Distribute::SpaceBetween;
        case FlowAlign::SpaceAround: return fg::Distribute::SpaceAround;
        case FlowAlign::SpaceEvenly: return fg::Distribute::SpaceEvenly;
    }
    return fg::Distribute::Normal;
}

// align-items of a flex container: baseline alignment only exists along rows.
fg::Align flex_items_alignment(CrossAlign align, FlowDirection direction) {
    switch (align) {
        case CrossAlign::Start: return fg::Align::FlexStart;
        case CrossAlign::Center: return fg::Align::Center;
        case CrossAlign::End: return fg::Align::FlexEnd;
        case CrossAlign::Stretch: return fg::Align::Stretch;
        case CrossAlign::Baseline:
            return direction == FlowDirection::Horizontal ? fg::Align::Baseline : fg::Align::FlexStart;
    }
    return fg::Align::Normal;
}

// align-content of a flex container: where wrapped lines go.
fg::Distribute flex_lines_distribution(CrossAlign align) {
    switch (align) {
        case CrossAlign::Center: return fg::Distribute::Center;
        case CrossAlign::End: return fg::Distribute::FlexEnd;
        default: return fg::Distribute::FlexStart;
    }
}

fg::Align grid_items_alignment(CrossAlign align) {
    switch (align) {
        case CrossAlign::Center: return fg::Align::Center;
        case CrossAlign::End: return fg::Align::End;
        case CrossAlign::Stretch: return fg::Align::Stretch;
        default: return fg::Align::Start;
    }
}

// A fixed size in whole units. The engine rounds every final box, and a fractional size would be
// written back rounded after its siblings were placed for the unrounded one, so that the next
// solve would move them again. The size is first snapped to a millionth: a rotated box's size
// carries noise that depends on where the box lies, and would round a half either way.
float whole_units(double size) {
    constexpr double snap = 1e6;
    return static_cast<float>(std::round(std::round(size * snap) / snap));
}

fg::Dimension points_or_auto(OptionalF32 value) {
    return value ? fg::Dimension::points(*value) : fg::Dimension::auto_();
}

void set_container(fg::Style& s, const FlowLayout& flow) {
    s.padding = {fg::Dimension::points(flow.padding.left), fg::Dimension::points(flow.padding.right),
                 fg::Dimension::points(flow.padding.top), fg::Dimension::points(flow.padding.bottom)};
    if (const auto* grid = flow.grid.get()) {
        s.display = fg::Display::Grid;
        s.grid_template_columns.reserve(grid->count());
        for (std::size_t i = 0; i < grid->count(); ++i) {
            const auto track = grid->track(i);
            fg::TrackSize size;
            switch (track.kind) {
                case TrackKind::Fixed:
                    size = fg::TrackSize::minmax(fg::TrackBreadth::points(track.value), fg::TrackBreadth::points(track.value));
                    break;
                case TrackKind::Flex:
                    size = fg::TrackSize::minmax(fg::TrackBreadth::points(0.0f), fg::TrackBreadth::fr(track.value));
                    break;
                case TrackKind::Hug:
                    size = fg::TrackSize::minmax(fg::TrackBreadth::max_content(), fg::TrackBreadth::max_content());
                    break;
            }
            s.grid_template_columns.push_back(fg::TrackEntry::single(size));
        }
        s.gap = {fg::Dimension::points(flow.gap), fg::Dimension::points(flow.line_gap)};
        s.align_items = grid_items_alignment(flow.cross_align);
        s.justify_items = fg::Align::Start;
        s.align_content = fg::Distribute::Start;
        s.justify_content = fg::Distribute::Start;
        return;
    }
    s.display = fg::Display::Flex;
    const bool horizontal = flow.direction == FlowDirection::Horizontal;
    s.flex_direction = horizontal ? fg::FlexDirection::Row : fg::FlexDirection::Column;
    s.flex_wrap = flow.wrap ? fg::FlexWrap::Wrap : fg::FlexWrap::NoWrap;
    // The style's gap is (column gap, row gap): along a row the main-axis gap is the column gap.
    const auto main_gap = fg::Dimension::points(flow.gap);
    const auto line_gap = fg::Dimension::points(flow.line_gap);
    s.gap = horizontal ? fg::Size<fg::Dimension>{main_gap, line_gap} : fg::Size<fg::Dimension>{line_gap, main_gap};
    s.justify_content = main_distribution(flow.align);
    s.align_items = flex_items_alignment(flow.cross_align, flow.direction);
    s.align_content = flex_lines_distribution(flow.cross_align);
}

// True when a visible in-flow child of `node` fills along `axis` in the node's flow. Children that
// are missing or whose box cannot be computed are passed over.
bool fills_along(const ArrangeContext& context, const Node& node, Axis axis) {
    const FlowLayout& flow = *node.properties().flow;
    for (NodeId child_id : context.scene.children(node.id())) {
        const Node* child = context.current(child_id);
        if (child == nullptr) continue;
        const auto& props = child->properties();
        if (props.hidden || props.flow_item.absolute) continue;
        if (!transformed_box(child->transform(), child->local_bounds())) continue;
        if (axis_modes(*child, is_pure_translation(child->transform()), &flow).on(axis) == AxisMode::Fill) return true;
    }
    return false;
}

}  // namespace

AxisModes axis_modes(const Node& node, bool pure_translation, const FlowLayout* parent_flow) {
    const auto& props = node.properties();
    const bool fills = parent_flow != nullptr && (pure_translation || is_pure_rotation(node.transform()));
    const bool hugs = props.flow.has_value() && pure_translation;
    return {mode_of(props.flow_item.sizing.width, fills, hugs), mode_of(props.flow_item.sizing.height, fills, hugs)};
}

namespace {

// One node of the build, found already, `depth` levels below the root. The build never writes
// node values, so node references stay valid through the recursion, which the engine's depth
// limit bounds: a deeper node is refused here, before its ancestors' engine nodes are touched.
Result<EngineId> build_node(TreeBuild& build, const Node& node, std::optional<NodeId> parent,
                            const FlowLayout* parent_layout, std::size_t depth) {
    if (depth > vorlin_flexgrid::max_depth) return fail(ErrorKind::Capacity);
    const NodeId id = node.id();
    const auto& props = node.properties();
    const auto& item = props.flow_item;

    double current[2];
    bool pure_translation = true;
    if (!parent) {
        current[0] = node.local_bounds().width();
        current[1] = node.local_bounds().height();
    } else {
        auto box = transformed_box(node.transform(), node.local_bounds());
        if (!box) return std::unexpected(box.error());
        current[0] = box->width();
        current[1] = box->height();
        pure_translation = is_pure_translation(node.transform());
    }
    const AxisModes modes = axis_modes(node, pure_translation, parent_layout);

    EngineStyle s;
    s.flex_shrink = 0.0f;  // the engine's CSS default of 1 would let fixed children shrink

    const bool parent_grid = parent_layout != nullptr && parent_layout->grid;
    const bool parent_flex = parent_layout != nullptr && !parent_layout->grid;
    const Axis parent_main =
        parent_layout != nullptr && parent_layout->direction == FlowDirection::Vertical ? Axis::Height : Axis::Width;
    bool align_self_set = false;
    for (const Axis axis : {Axis::Width, Axis::Height}) {
        const bool width = axis == Axis::Width;
        const OptionalF32 min = width ? item.min.width : item.min.height;
        const OptionalF32 max = width ? item.max.width : item.max.height;
        fg::Dimension& size = size_on(s, axis);
        switch (modes.on(axis)) {
            case AxisMode::Fixed:
                size = fg::Dimension::points(whole_units(current[width ? 0 : 1]));
                break;
            case AxisMode::Hug:
                size = fg::Dimension::auto_();
                if (width && parent_flex && parent_main == Axis::Width && min) s.flex_shrink = 1.0f;
                break;
            case AxisMode::Fill:
                size = fg::Dimension::auto_();
                if (parent_grid && width) {
                    s.justify_self = fg::Align::Stretch;
                } else if (parent_flex && axis == parent_main) {
                    s.flex_grow = item.effective_grow();
                    s.flex_shrink = 1.0f;
                    s.flex_basis = fg::Dimension::points(0.0f);
                } else if (!max || !item.align_self || *item.align_self == CrossAlign::Stretch) {
                    s.align_self = fg::Align::Stretch;
                    align_self_set = true;
                } else {
                    // Fills, but keeps its own alignment and its maximum.
                    size = fg::Dimension::percent(1.0f);
                }
                break;
        }
        fg::Dimension& min_size = width ? s.min_size.width : s.min_size.height;
        fg::Dimension& max_size = width ? s.max_size.width : s.max_size.height;
        min_size = min ? fg::Dimension::points(*min) : (parent_grid ? fg::Dimension::auto_() : fg::Dimension::points(0.0f));
        max_size = points_or_auto(max);
    }

    if (parent_layout != nullptr) {
        if (item.absolute && item.inset) {
            const auto& inset = *item.inset;
            s.position = fg::Position::Absolute;
            s.inset = {points_or_auto(inset.left), points_or_auto(inset.right), points_or_auto(inset.top),
                       points_or_auto(inset.bottom)};
            s.flex_grow = 0.0f;
            if (inset.left && inset.right) s.size.width = fg::Dimension::auto_();
            if (inset.top && inset.bottom) s.size.height = fg::Dimension::auto_();
        }
        const auto& m = item.margin;
        if (m.top != 0.0f || m.right != 0.0f || m.bottom != 0.0f || m.left != 0.0f) {
            s.margin = {fg::Dimension::points(m.left), fg::Dimension::points(m.right), fg::Dimension::points(m.top),
                        fg::Dimension::points(m.bottom)};
        }
        if (parent_flex && item.align_self && !align_self_set) s.align_self = self_alignment(*item.align_self);
        if (parent_grid) {
            s.grid_column.start = fg::GridLine::span(item.effective_span());
            s.grid_column.end = fg::GridLine::auto_();
        }
    }

    if (build.wants_baselines && node.kind().is_text()) {
        const auto baseline = build.context.baselines.first(build.context.scene, id);
        if (baseline) s.first_baseline = static_cast<float>(*baseline);
    }

    bool held[2] = {false, false};
    std::vector<EngineId> children;
    std::vector<NodeId> cross_fill;
    bool has_other_across = false;
    if (props.flow) {
        const FlowLayout& flow = *props.flow;
        set_container(s, flow);
        for (const Axis axis : {Axis::Width, Axis::Height}) {
            const bool width = axis == Axis::Width;
            const OptionalF32 max = width ? item.max.width : item.max.height;
            if (modes.on(axis) == AxisMode::Hug && max && fills_along(build.context, node, axis)) {
                size_on(s, axis) = fg::Dimension::points(*max);
                held[width ? 0 : 1] = true;
            }
        }
        const Axis cross = flow.direction == FlowDirection::Horizontal ? Axis::Height : Axis::Width;
        // A nested flow frame that is more than translated is a layout root of its own, whose own
        // solve places its content in its local frame. Here it is a leaf: were its content part of
        // this tree, the frame's size here would follow content that its own solve then changes.
        const bool own_root = parent && !pure_translation;
        const auto child_ids = own_root ? std::span<const NodeId>{} : build.context.scene.children(id);
        children.reserve(child_ids.size());
        for (const NodeId child_id : child_ids) {
            const Node* child = build.context.current(child_id);
            if (child == nullptr) return fail(ErrorKind::MissingId);
            const auto& child_props = child->properties();
            if (child_props.hidden) continue;
            if (child_props.flow_item.absolute && !child_props.flow_item.inset) continue;
            const bool absolute = child_props.flow_item.absolute;
            const bool fills_across =
                !absolute &&
                axis_modes(*child, is_pure_translation(child->transform()), &flow).on(cross) == AxisMode::Fill;
            auto engine = build_node(build, *child, id, &flow, depth + 1);
            if (!engine) return engine;
            children.push_back(*engine);
            if (absolute) continue;
            if (fills_across) {
                cross_fill.push_back(child_id);
            } else {
                has_other_across = true;
            }
        }
        // A hugging frame first takes its cross size from the children that do not fill across;
        // the solve then stretches the filling ones to it in a second pass.
        if (!flow.grid && modes.on(cross) == AxisMode::Hug && !held[cross == Axis::Width ? 0 : 1] &&
            has_other_across) {
            for (const NodeId child_id : cross_fill) {
                KeptNode& kept = build.kept.at(child_id);
                size_on(kept.style, cross) = fg::Dimension::points(0.0f);
                kept.style.align_self = fg::Align::Normal;
                if (!build.tree.set_style(kept.engine, kept.style)) vorlin_foundation::fatal("a kept layout node");
                build.fixes.push_back({child_id, id, cross});
            }
        }
    }

    const KeptNode* kept_node;
    if (auto it = build.kept.find(id); it != build.kept.end()) {
        KeptNode& kept = it->second;
        if (!(kept.style == s)) {
            if (!build.tree.set_style(kept.engine, s)) vorlin_foundation::fatal("a kept layout node");
            kept.style = std::move(s);
        }
        if (kept.children != children) {
            if (!build.tree.set_children(kept.engine, children)) return fail(ErrorKind::Capacity);
            kept.children = std::move(children);
        }
        kept_node = &kept;
    } else {
        const EngineId created = build.tree.new_node(s);
        auto& kept = build.kept.emplace(id, KeptNode{std::move(s), {}, created}).first->second;
        if (!children.empty()) {
            if (!build.tree.set_children(created, children)) return fail(ErrorKind::Capacity);
            kept.children = std::move(children);
        }
        kept_node = &kept;
    }
    const EngineId engine = kept_node->engine;
    build.built.push_back({parent, id, engine});
    build.built_kept.push_back(kept_node);
    return engine;
}

}  // namespace

Result<EngineId> auto_props_to_style(TreeBuild& build, NodeId id, std::optional<NodeId> parent,
                                     const std::optional<FlowLayout>& parent_flow) {
    const Node* node = build.context.current(id);
    if (node == nullptr) return fail(ErrorKind::MissingId);
    return build_node(build, *node, parent, parent_flow ? &*parent_flow : nullptr, 0);
}

}  // namespace vorlin_autolayout::solve
