// Structure edits: the requests that insert shapes and forests, and the revert that takes a scene
// back to a mark when an edit fails. The edits themselves are Editor operations (editor.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/style.hpp"

namespace vorlin_editing::structure_edit {

using vorlin_foundation::Result;
using vorlin_scene::node::ForestNode;
using vorlin_scene::scene::Scene;
using vorlin_scene::scene::SceneSnapshot;

// A shape covering the world rectangle from (x0, y0) to (x1, y1), in a colour.
struct ShapeRequest {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    vorlin_scene::style::Rgba color{0, 0, 0, 0xFF};
};

// New nodes inserted in one change, and the positions in that list to select (none: the roots,
// the nodes whose parent is not another node of the list).
struct ForestRequest {
    std::vector<ForestNode> nodes;
    std::optional<std::vector<std::size_t>> select;
};

// Takes the scene back to the mark: everything changed since it applied backwards, or nothing when
// nothing changed. The editor is not touched; callers pin its revision after a success. The
// errors of applying the change. A mark whose changes the scene can no longer give is a broken
// invariant and stops the process ("unrestricted change capture").
Result<void> revert(Scene& scene, const SceneSnapshot& mark);

}  // namespace vorlin_editing::structure_edit
