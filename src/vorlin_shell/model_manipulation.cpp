// Moving layers around the layer tree and nudging them, the frame under a dragged point, the name a
// layer shows, and the ending every such edit shares.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_scene/components/queries.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::Sizing;
using vorlin_scene::components::LayerRole;
using vorlin_scene::scene::SceneSnapshot;

namespace {

inline constexpr double coordinate_limit = 1e12;

// Whether a flow places the layer: its live parent has a flow, and it is neither absolute nor
// hidden.
bool placed_by_flow(const Scene& scene, const Node& node) {
    if (!node.parent()) return false;
    const Node* parent = scene.find(*node.parent());
    return parent && parent->properties().flow && !node.properties().flow_item.absolute && !node.properties().hidden;
}

// Puts the scene back after a failed edit and answers the first error (the revert's own when it
// fails).
Result<bool> put_back(Model& m, const SceneSnapshot& mark, const Error& error) {
    if (auto reverted = vorlin_editing::structure_edit::revert(m.scene, mark); !reverted) {
        return std::unexpected(reverted.error());
    }
    m.editor.adopt_scene(m.scene);
    return std::unexpected(error);
}

// Whether the point lies in the layer's local bounds, edges included; a point that cannot be
// mapped into the layer counts as outside.
bool inside(const Scene& scene, NodeId id, Point point) {
    const Node* n = scene.find(id);
    if (!n) return false;
    const auto world = scene.world_transform(id);
    if (!world) return false;
    const double det = world->determinant();
    if (!std::isnormal(det)) return false;
    const auto inverse = world->inverse();
    if (!inverse || !inverse->is_finite()) return false;
    const Point local = inverse->apply(point);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    if (std::abs(local.x) > coordinate_limit || std::abs(local.y) > coordinate_limit) return false;
    const auto& b = n->local_bounds();
    return b.min_x <= local.x && local.x <= b.max_x && b.min_y <= local.y && local.y <= b.max_y;
}

}  // namespace

std::optional<LayerRole> Model::component_role(NodeId id) const {
    const auto index = components.index();
    if (!index) return std::nullopt;
    const vorlin_scene::components::Sources sources(scene, &library.scene);
    return vorlin_scene::components::layer_role(components, *index, sources, id);
}

Result<bool> Model::finish_edit(Result<bool> result) {
    fold_mark.reset();
    if (!result) {
        status = error_text(result.error());
    } else if (*result) {
        scene_changed();
    }
    return result;
}

Result<bool> Model::move_layers(std::span<const NodeId> layers, std::optional<NodeId> target,
                                std::optional<std::size_t> index) {
    services.end_text_edit(*this);
    auto moved = [&]() -> Result<bool> {
        if (auto fresh = editor.check_revision(scene); !fresh) return std::unexpected(fresh.error());
        if (editor.gesture_record()) return vorlin_foundation::fail(ErrorKind::UnsupportedBehavior);
        editor.end(scene);
        const SceneSnapshot mark = scene.snapshot();
        const std::vector<NodeId> selection = editor.selection();
        const std::optional<NodeId> active = editor.scope();
        const Node* target_node = target ? scene.find(*target) : nullptr;
        const bool into_flow = target_node && target_node->properties().flow.has_value();
        bool changed = false;
        for (std::size_t k = 0; k < layers.size(); ++k) {
            const NodeId id = layers[k];
            const Node* n = scene.find(id);
            const bool stays = n && (target ? n->parent().to_optional() == target : !n->parent());
            if (!stays) {
                auto reparented = scene.reparent(id, target, true);
                if (!reparented) return put_back(*this, mark, reparented.error());
                changed = true;
            }
            const std::size_t count = target ? scene.children(*target).size() : scene.roots().size();
            const std::size_t last = count == 0 ? 0 : count - 1;
            const std::size_t position = index ? std::min(*index + k, last) : last;
            auto reordered = scene.reorder(id, position);
            if (!reordered) return put_back(*this, mark, reordered.error());
            changed = changed || *reordered;
            const Node* now = scene.find(id);
            if (!now) return put_back(*this, mark, Error(ErrorKind::MissingId));
            if (!into_flow) {
                auto spec = now->spec();
                auto& sizing = spec.properties.flow_item.sizing;
                if (sizing.width == Sizing::Fill || sizing.height == Sizing::Fill) {
                    if (sizing.width == Sizing::Fill) sizing.width = Sizing::Fixed;
                    if (sizing.height == Sizing::Fill) sizing.height = Sizing::Fixed;
                    auto made = Node::create(spec);
                    if (!made) return put_back(*this, mark, made.error());
                    auto applied = scene.apply_nodes(std::span<const Node>(&*made, 1));
                    if (!applied) return put_back(*this, mark, applied.error());
                    changed = changed || *applied;
                }
            }
        }
        std::vector<NodeId> kept;
        for (NodeId id : layers) {
            if (scene.find(id)) kept.push_back(id);
        }
        editor.replace_selection(std::move(kept));
        editor.record_structure(scene, mark, selection, active && scene.find(*active) ? active : std::nullopt);
        return changed;
    }();
    return finish_edit(std::move(moved));
}

Result<bool> Model::nudge(double dx, double dy) {
    services.end_text_edit(*this);
    if (editor.gesture().kind() != Gesture::Kind::Idle) return false;
    const auto& selected = editor.selection();
    const bool any_in_flow = std::any_of(selected.begin(), selected.end(), [&](NodeId id) {
        const Node* n = scene.find(id);
        return n && placed_by_flow(scene, *n);
    });
    if (!any_in_flow) return finish_edit(shift_selection(dx, dy));

    // Flow children trade places with their neighbours in the flow; the order before the nudge
    // decides every new place.
    std::vector<std::pair<NodeId, std::size_t>> places;
    for (NodeId id : selected) {
        const Node* n = scene.find(id);
        if (!n || !placed_by_flow(scene, *n)) continue;
        const Node* parent = scene.find(*n->parent());
        const double d = parent->properties().flow->direction == FlowDirection::Horizontal ? dx : dy;
        if (d == 0 || std::isnan(d)) continue;
        const auto children = scene.children(parent->id());
        std::vector<std::size_t> order;
        std::optional<std::size_t> k;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Node* c = scene.find(children[i]);
            if (!c || !placed_by_flow(scene, *c)) continue;
            if (children[i] == id) k = order.size();
            order.push_back(i);
        }
        if (!k) continue;
        if (d > 0 && *k + 1 < order.size()) places.emplace_back(id, order[*k + 1]);
        if (d < 0 && *k > 0) places.emplace_back(id, order[*k - 1]);
    }
    if (places.empty()) return false;
    auto moved = [&]() -> Result<bool> {
        if (auto fresh = editor.check_revision(scene); !fresh) return std::unexpected(fresh.error());
        if (editor.gesture_record()) return vorlin_foundation::fail(ErrorKind::UnsupportedBehavior);
        editor.end(scene);
        const SceneSnapshot mark = scene.snapshot();
        const std::vector<NodeId> selection = editor.selection();
        const std::optional<NodeId> active = editor.scope();
        bool changed = false;
        for (const auto& [id, position] : places) {
            auto reordered = scene.reorder(id, position);
            if (!reordered) return put_back(*this, mark, reordered.error());
            changed = changed || *reordered;
        }
        std::vector<NodeId> kept;
        for (NodeId id : selection) {
            if (scene.find(id)) kept.push_back(id);
        }
        editor.replace_selection(std::move(kept));
        editor.record_structure(scene, mark, selection, active && scene.find(*active) ? active : std::nullopt);
        return changed;
    }();
    return finish_edit(std::move(moved));
}

Result<bool> Model::shift_selection(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return vorlin_foundation::fail(ErrorKind::NonFinite);
    if (auto fresh = editor.check_revision(scene); !fresh) return std::unexpected(fresh.error());
    const auto& selected = editor.selection();
    std::vector<Node> shifted;
    for (NodeId id : selected) {
        const Node* n = scene.find(id);
        if (!n) return vorlin_foundation::fail(ErrorKind::MissingId);
        if (!scene.is_unlocked(id)) continue;
        bool under_selected = false;
        for (auto p = n->parent().to_optional(); p && !under_selected; p = scene.find(*p) ? scene.find(*p)->parent().to_optional() : std::nullopt) {
            under_selected = std::find(selected.begin(), selected.end(), *p) != selected.end();
        }
        if (under_selected) continue;
        const auto parent = scene.parent_transform(id);
        if (!parent) return std::unexpected(parent.error());
        const auto to_parent = parent->inverse();
        if (!to_parent) return std::unexpected(to_parent.error());
        const Point step = to_parent->apply_vector({dx, dy});
        auto spec = n->spec();
        spec.transform.tx += step.x;
        spec.transform.ty += step.y;
        auto made = Node::create(spec);
        if (!made) return std::unexpected(made.error());
        shifted.push_back(*made);
    }
    if (shifted.empty()) return false;
    editor.end(scene);
    const SceneSnapshot mark = scene.snapshot();
    const std::vector<NodeId> selection = editor.selection();
    auto applied = scene.apply_nodes(shifted);
    if (!applied) return put_back(*this, mark, applied.error());
    editor.record_structure(scene, mark, selection, editor.scope());
    return *applied;
}

std::optional<NodeId> Model::drop_target(Point point, std::span<const NodeId> dragged) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    if (std::abs(point.x) > coordinate_limit || std::abs(point.y) > coordinate_limit) return std::nullopt;
    std::vector<std::size_t> found;
    std::vector<vorlin_scene::index::Slot> stack;
    const Rect at{point.x, point.y, point.x, point.y};
    scene.index().query(at, 0.0, found, stack);
    const auto nodes = scene.nodes();
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const Node& n = nodes[*it];
        const NodeId id = n.id();
        if (n.kind() != NodeKind::Frame) continue;
        if (!scene.is_visible(id) || !scene.is_unlocked(id)) continue;
        bool dragged_over = false;
        for (std::optional<NodeId> p = id; p && !dragged_over;) {
            dragged_over = std::find(dragged.begin(), dragged.end(), *p) != dragged.end();
            const Node* pn = scene.find(*p);
            p = pn ? pn->parent().to_optional() : std::nullopt;
        }
        if (dragged_over) continue;
        if (const auto role = component_role(id)) {
            if (std::holds_alternative<LayerRole::InstanceRoot>(role->value) ||
                std::holds_alternative<LayerRole::NestedInstance>(role->value) ||
                std::holds_alternative<LayerRole::InsideInstance>(role->value)) {
                continue;
            }
        }
        if (!inside(scene, id, point)) continue;
        bool clipped_out = false;
        for (auto p = n.parent().to_optional(); p && !clipped_out;) {
            const Node* pn = scene.find(*p);
            if (!pn) {
                clipped_out = true;
                break;
            }
            if (pn->kind() == NodeKind::Frame && pn->properties().clip_children && !inside(scene, *p, point)) {
                clipped_out = true;
            }
            p = pn->parent().to_optional();
        }
        if (clipped_out) continue;
        return id;
    }
    return std::nullopt;
}

std::string Model::display_name(NodeId id) const {
    if (const auto name = layer_name(id)) return std::string(*name);
    const Node* n = scene.find(id);
    const std::string_view word = n ? n->kind().label() : NodeKind::Rectangle.label();
    return fmt::format("{} {}", word, id);
}

}  // namespace vorlin_shell::model
