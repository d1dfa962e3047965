// Carrying a world-space change into a node's own frame.
#pragma once

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_geometry::projection {

// A node's local transform and the world transform it has under its parent (parent world * local).
struct NodeTransforms {
    vorlin_foundation::affine::Affine local;
    vorlin_foundation::affine::Affine world;
};

// P^-1 * D * W: the transform that, placed under frame P, puts what W placed into D's world.
// SingularTransform when P's determinant is 0 or not finite; NonFinite when a component of the
// inverse or the product is not finite.
vorlin_foundation::Result<vorlin_foundation::affine::Affine> transform_in_frame(
    const vorlin_foundation::affine::Affine& frame, const vorlin_foundation::affine::Affine& delta,
    const vorlin_foundation::affine::Affine& transform);

// The node's new local transform under `parent` after the world change `delta`:
// parent^-1 * delta * node.world. An identity delta gives node.local back exactly, so a node the
// change does not reach keeps its stored bits. Errors as above.
vorlin_foundation::Result<vorlin_foundation::affine::Affine> transform_in_frame(
    const vorlin_foundation::affine::Affine& parent, const vorlin_foundation::affine::Affine& delta,
    const NodeTransforms& node);

}  // namespace vorlin_geometry::projection
