// Instance synchronisation: every instance an edit may have touched is rebuilt from its main
// component (with its overrides, property effects, swaps, scale and size), compared with what the
// scene holds, and its subtree replaced where they differ, in sweeps until nothing changes.
//
// Runs on the thread that owns the scene and the components state, with exclusive access to both.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <variant>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/library.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components::sync {

using vorlin_foundation::geometry::Rect;

// A value a built layer needs in one of the scene's tables and the table does not hold yet.
struct Record {
    std::variant<std::shared_ptr<const scene::TextValue>, std::shared_ptr<const scene::PathValue>,
                 std::shared_ptr<const scene::PaintRecord>>
        value;
};

// Refits a text layer to new text: (old text, its box size, new text, local bounds) -> the bounds
// the new text needs, or none to keep them.
using TextFitter =
    std::function<std::optional<Rect>(const scene::TextValue& old_text, const Size& box,
                                      const scene::TextValue& new_text, const Rect& bounds)>;

// The local geometry of each main layer as a resize plan gives it, by node id.
std::map<NodeId, scene::LocalGeometry> resized(std::span<const scene::GeometryUpdate> updates);

// Brings the page's instances in step with their main components (read through the page's scene
// and the library's). With a scope, only what those nodes can affect is mirrored again; the call
// rewrites the scope between sweeps and leaves it as the last sweep had it. Answers whether any
// instance was mirrored again or any derived swaps changed. HierarchyCycle (nesting deeper than
// 256 below an instance root, or more sweeps than max(16, 2 x mains + 4)), MissingId, Capacity,
// NonFinite, InvalidRect, CoordinateRange, and the errors of node validation and of the scene.
// The text model's refusals become InvalidDocument (Capacity for a text that is too long). Work
// of earlier sweeps stays in place on an error: the caller's edit step takes it back.
vorlin_foundation::Result<bool> synchronize_scoped(scene::Scene& scene, const library::Library* library,
                                                   Components& components, const TextFitter* fitter,
                                                   std::set<NodeId>* scope);

}  // namespace vorlin_scene::components::sync
