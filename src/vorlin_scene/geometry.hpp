// Local node geometry as a scene stores it: the precision rule of single-precision scenes, the
// checks every stored geometry passes, and the geometry of a node resized through a new transform.
#pragma once

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_scene::geometry {

using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::LocalGeometry;

// The values rounded to the nearest 32-bit float (what a single-precision scene keeps).
double round_to_single(double value);
Rect round_to_single(const Rect& rect);
Affine round_to_single(const Affine& transform);

// The checks of a node's stored geometry, in the node's own order: bounds (a coordinate not
// finite NonFinite, a maximum below its minimum InvalidRect, a coordinate beyond 1e12
// CoordinateRange), then the transform (a component not finite NonFinite, a determinant of 0 or
// not finite SingularTransform).
Result<LocalGeometry> checked_geometry(const LocalGeometry& geometry);

// A node's local geometry after its transform becomes `new_transform`, with the stretch moved
// from the transform into the bounds. Per local axis, stretch = |new column| / |old column|; the
// bounds keep their minimum corner and take the old size times the stretch; the new transform has
// its columns divided by the stretch (a stretch of 0 counts as 1) and the translation that puts
// the minimum corner where `new_transform` put it. SingularTransform for a zero-length column of
// the old transform; NonFinite, InvalidRect and CoordinateRange as for rectangles.
Result<LocalGeometry> resized_geometry(const Rect& old_bounds, const Affine& old_transform,
                                       const Affine& new_transform);

// A local geometry ready to publish, with the world transform it gives under its parent.
struct PublishedGeometry {
    LocalGeometry local;
    Affine world;

    friend bool operator==(const PublishedGeometry&, const PublishedGeometry&) = default;
};

// The precision rules of a scene's stored geometry. Stateless; any thread.
class GeometryStorage {
public:
    // The geometry a scene stores for `placement` under a parent whose world transform is
    // `parent_world`: with `single_precision` the bounds and transform are first rounded to 32-bit
    // floats (and the world transform after composing); then the checks of `checked_geometry`;
    // the world transform is parent_world · local (NonFinite on overflow).
    static Result<PublishedGeometry> geometry(bool single_precision, const LocalGeometry& placement,
                                              const Affine& parent_world);
};

}  // namespace vorlin_scene::geometry
