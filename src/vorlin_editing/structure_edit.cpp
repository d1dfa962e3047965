// The structure edits: inserting a shape or a forest, wrapping the selection and ungrouping, each
// one undo step; and the revert of a failed edit.
#include "vorlin_editing/structure_edit.hpp"

#include <cmath>
#include <set>

#include "vorlin_editing/editor.hpp"
#include "vorlin_picking/selection_set.hpp"

namespace vorlin_editing::structure_edit {

using vorlin_scene::scene::HistoryDirection;

Result<void> revert(Scene& scene, const SceneSnapshot& mark) {
    auto delta = scene.changes_since_including(mark, {});
    if (!delta) vorlin_foundation::fatal("unrestricted change capture");
    if (delta->empty()) return {};
    return scene.apply_history(*delta, scene.revision(), HistoryDirection::Backwards);
}

}  // namespace vorlin_editing::structure_edit

namespace vorlin_editing::editor {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_picking::selection_set::SelectionUpdate;
using vorlin_picking::selection_set::UpdateMode;
using vorlin_scene::node::ForestParent;
using vorlin_scene::node::NodeSpec;
using vorlin_scene::node::OptionalNodeId;

namespace {

std::uint32_t packed(const vorlin_scene::style::Rgba& c) {
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[3]} << 24;
}

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// The new shape's parent, bounds and transform.
Result<NodeSpec> shape_spec(const Scene& scene, const ShapeRequest& r, NodeKind kind, std::optional<NodeId> scope) {
    NodeSpec spec;
    spec.kind = kind;
    spec.color = packed(r.color);
    if (scope) {
        // Under the scope the shape still covers the requested world rectangle, axis-aligned:
        // its transform undoes the scope's world transform.
        auto world = scene.world_transform(*scope);
        if (!world) return std::unexpected(world.error());
        const double det = world->determinant();
        if (!std::isfinite(det) || det == 0.0) return fail(ErrorKind::SingularTransform);
        auto inverse = world->inverse();
        if (!inverse) return std::unexpected(inverse.error());
        if (!inverse->is_finite()) return fail(ErrorKind::NonFinite);
        if (!finite(r.x0, r.y0)) return fail(ErrorKind::NonFinite);
        auto bounds = vorlin_foundation::geometry::checked_rect(0.0, 0.0, r.x1 - r.x0, r.y1 - r.y0);
        if (!bounds) return std::unexpected(bounds.error());
        const Point origin = inverse->apply({r.x0, r.y0});
        spec.parent = OptionalNodeId{*scope};
        spec.transform = Affine{inverse->xx, inverse->xy, origin.x, inverse->yx, inverse->yy, origin.y};
        spec.local_bounds = *bounds;
        return spec;
    }
    if (kind == NodeKind::Rectangle) {
        // The scene validates the bounds when it builds the node.
        spec.local_bounds = Rect{r.x0, r.y0, r.x1, r.y1};
        return spec;
    }
    const double width = r.x1 - r.x0;
    const double height = r.y1 - r.y0;
    if (!finite(width, height)) return fail(ErrorKind::NonFinite);
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    if (width > vorlin_foundation::geometry::coordinate_limit || height > vorlin_foundation::geometry::coordinate_limit)
        return fail(ErrorKind::CoordinateRange);
    if (!finite(r.x0, r.y0)) return fail(ErrorKind::NonFinite);
    spec.transform = Affine::translate(r.x0, r.y0);
    spec.local_bounds = Rect{0.0, 0.0, width, height};
    return spec;
}

}  // namespace

Result<NodeId> Editor::insert_kind(Scene& scene, const ShapeRequest& request, NodeKind kind) {
    if (kind != NodeKind::Rectangle && kind != NodeKind::Ellipse) return fail(ErrorKind::UnsupportedBehavior);
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    end(scene);
    const SceneSnapshot mark = scene.snapshot();
    std::vector<NodeId> selection_before = selection_;
    const std::optional<NodeId> scope_before = scope_;
    if (scope_ && scene.find(*scope_) == nullptr) return fail(ErrorKind::MissingId);
    auto spec = shape_spec(scene, request, kind, scope_);
    if (!spec) return std::unexpected(spec.error());
    auto id = scene.insert_node(*spec);
    if (!id) return std::unexpected(id.error());
    replace_selection({*id});
    record_structure(scene, mark, std::move(selection_before), scope_before);
    return *id;
}

Result<std::vector<NodeId>> Editor::insert_forest(Scene& scene, const ForestRequest& request) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    const std::size_t count = request.nodes.size();
    std::vector<std::size_t> chosen;
    if (request.select) {
        std::set<std::size_t> seen;
        for (const std::size_t position : *request.select) {
            if (position >= count || !seen.insert(position).second) return fail(ErrorKind::InvalidPolicy);
        }
        chosen = *request.select;
    } else {
        for (std::size_t i = 0; i < count; ++i)
            if (request.nodes[i].parent.kind() != ForestParent::Kind::Earlier) chosen.push_back(i);
    }
    if (count == 0) return std::vector<NodeId>{};

    const SceneSnapshot mark = scene.snapshot();
    std::vector<NodeId> selection_before = selection_;
    const std::optional<NodeId> scope_before = scope_;
    auto ids = scene.insert_forest(request.nodes);
    if (!ids) return std::unexpected(ids.error());
    // Unlike the other edits, a gesture in progress is committed after the insertion.
    end(scene);

    std::vector<NodeId> selected;
    selected.reserve(chosen.size());
    for (const std::size_t position : chosen) selected.push_back((*ids)[position]);
    // Scoped into the common parent of the selected nodes, when they have one.
    std::optional<NodeId> parent;
    bool common = !selected.empty();
    for (const NodeId id : selected) {
        const auto* node = scene.find(id);
        const auto p = node != nullptr ? node->parent().to_optional() : std::nullopt;
        if (!p || (parent && *parent != *p)) {
            common = false;
            break;
        }
        parent = p;
    }
    scope_ = common ? parent : std::nullopt;
    replace_selection(std::move(selected));
    record_structure(scene, mark, std::move(selection_before), scope_before);
    return std::move(*ids);
}

Result<bool> Editor::wrap_selection(Scene& scene, NodeKind kind) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    if (selection_.empty()) return false;
    end(scene);
    const SceneSnapshot mark = scene.snapshot();
    std::vector<NodeId> selection_before = selection_;
    const std::optional<NodeId> scope_before = scope_;
    const auto* first = scene.find(selection_.front());
    if (first == nullptr) return fail(ErrorKind::MissingId);
    const std::optional<NodeId> parent = first->parent().to_optional();
    vorlin_scene::scene::WrapRequest wrap{parent, kind, selection_, kind == NodeKind::Frame};
    auto wrapper = scene.wrap_at(wrap);
    if (!wrapper) return std::unexpected(wrapper.error());
    replace_selection({*wrapper});
    scope_ = parent;
    record_structure(scene, mark, std::move(selection_before), scope_before);
    return true;
}

Result<bool> Editor::ungroup(Scene& scene) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    // Everything happens on a clone, kept only when something was released.
    Editor trial = clone();
    trial.end(scene);
    auto normalised = vorlin_picking::selection_set::update_selection(
        scene, SelectionUpdate{{}, trial.selection_, UpdateMode::Replace});
    if (!normalised) return std::unexpected(normalised.error());
    std::vector<NodeId> containers;
    std::vector<NodeId> others;
    for (const NodeId id : *normalised) {
        const auto* node = scene.find(id);
        if (node != nullptr && node->kind().can_have_children()) containers.push_back(id);
        else others.push_back(id);
    }
    if (containers.empty()) return false;

    const SceneSnapshot mark = scene.snapshot();
    std::vector<NodeId> selection_before = trial.selection_;
    const std::optional<NodeId> scope_before = trial.scope_;
    auto released = scene.ungroup_many(containers);
    if (!released) return std::unexpected(released.error());
    others.insert(others.end(), released->begin(), released->end());
    trial.replace_selection(std::move(others));
    trial.scope_ = present(scene, trial.scope_);
    trial.record_structure(scene, mark, std::move(selection_before), scope_before);
    *this = std::move(trial);
    return true;
}

}  // namespace vorlin_editing::editor
