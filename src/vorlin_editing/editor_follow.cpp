// Layers that follow the gesture: the geometry a flow arrangement gives the dragged layer's
// neighbours, tracked by the gesture so that it is recorded, cancelled and undone with it.
#include <set>

#include "vorlin_editing/editor.hpp"

namespace vorlin_editing::editor {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_scene::node::GeometryUpdate;

namespace {

bool same(const GeometryUpdate& a, const GeometryUpdate& b) {
    return a.id == b.id && a.bounds == b.bounds && a.transform == b.transform;
}

// The update is what the scene stores already.
Result<bool> stored(const Scene& scene, const GeometryUpdate& update) {
    auto state = scene.geometry_state(std::span<const NodeId>(&update.id, 1));
    if (!state) return std::unexpected(state.error());
    return same(state->front(), update);
}

}  // namespace

Result<bool> Editor::follow_active(Scene& scene, std::span<const GeometryUpdate> updates) {
    if (auto fresh = check_revision(scene); !fresh) return std::unexpected(fresh.error());
    if (copy_record_ || !gesture_.changes_document() || !gesture_record_) return false;
    if (updates.empty() && gesture_record_->followers.empty()) return false;

    EditTargets record = *gesture_record_;
    const std::set<NodeId> followers(record.followers.begin(), record.followers.end());
    std::set<NodeId> base;
    if (record.tracked)
        for (const GeometryUpdate& u : *record.tracked)
            if (!followers.contains(u.id)) base.insert(u.id);

    std::vector<GeometryUpdate> joining;
    std::set<NodeId> joining_ids;
    for (const GeometryUpdate& u : updates) {
        if (base.contains(u.id)) continue;
        if (!joining_ids.insert(u.id).second) return fail(ErrorKind::DuplicateId);
        joining.push_back(u);
    }
    const std::vector<NodeId> ids(joining_ids.begin(), joining_ids.end());
    auto closure = scene.geometry_closure(ids);
    if (!closure) return std::unexpected(closure.error());
    std::set<NodeId> reached;
    for (const GeometryUpdate& u : *closure) reached.insert(u.id);

    std::vector<GeometryUpdate> tracked = record.tracked ? *record.tracked : std::vector<GeometryUpdate>{};
    const std::vector<GeometryUpdate> old_tracked = tracked;
    for (const GeometryUpdate& u : *closure) {
        if (base.contains(u.id) || followers.contains(u.id)) continue;
        tracked.push_back(u);  // its geometry now is its baseline
        record.followers.push_back(u.id);
    }

    std::vector<GeometryUpdate> writes;
    for (const GeometryUpdate& u : joining) {
        auto already = stored(scene, u);
        if (!already) return std::unexpected(already.error());
        if (!*already) writes.push_back(u);
    }
    for (const GeometryUpdate& u : old_tracked) {
        if (!followers.contains(u.id) || reached.contains(u.id)) continue;
        // A layer that stopped following goes back to where the press found it.
        auto already = stored(scene, u);
        if (!already) return std::unexpected(already.error());
        if (!*already) writes.push_back(u);
    }
    record.tracked = std::make_shared<const std::vector<GeometryUpdate>>(std::move(tracked));

    if (writes.empty()) {
        gesture_record_ = std::move(record);
        return false;
    }
    if (auto applied = scene.apply_geometries(writes); !applied) return std::unexpected(applied.error());
    expected_revision_ = scene.revision().value;
    record.dirty = true;
    gesture_record_ = std::move(record);
    return true;
}

}  // namespace vorlin_editing::editor
