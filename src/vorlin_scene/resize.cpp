// Resize snapshots, constraint plans of frames and world-transform plans of groups.
#include "vorlin_scene/resize.hpp"

#include <cmath>

#include "vorlin_geometry/correction.hpp"
#include "vorlin_geometry/projection.hpp"
#include "vorlin_layout/constraints.hpp"
#include "vorlin_scene/geometry.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::resize {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::geometry::Point;
using vorlin_layout::constraints::AxisAnchors;
using vorlin_scene::node::LocalGeometry;
using vorlin_scene::node::NodeKind;

// Below this an unrounded size counts as negative; it rounds to a negative 32-bit float.
constexpr double negative_size_limit = -0x1p-150;

bool beyond(double v) { return std::fabs(v) > vorlin_foundation::geometry::coordinate_limit; }

Result<void> checked_corner(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return fail(ErrorKind::NonFinite);
    if (beyond(x) || beyond(y)) return fail(ErrorKind::CoordinateRange);
    return {};
}

// The box at `rect`'s minimum corner with its width and height rounded to 32-bit floats, as a
// single-precision scene keeps sizes.
Result<Rect> single_precision_box(const Rect& rect) {
    const double width = rect.max_x - rect.min_x;
    const double height = rect.max_y - rect.min_y;
    const double rounded_width = geometry::round_to_single(width);
    const double rounded_height = geometry::round_to_single(height);
    if (!std::isfinite(rounded_width) || !std::isfinite(rounded_height)) return fail(ErrorKind::NonFinite);
    if (width < negative_size_limit || height < negative_size_limit) return fail(ErrorKind::InvalidRect);
    if (auto r = checked_corner(rect.min_x, rect.min_y); !r) return fail(r.error());
    const Rect box{rect.min_x, rect.min_y, rect.min_x + rounded_width, rect.min_y + rounded_height};
    if (auto r = checked_corner(box.max_x, box.max_y); !r) return fail(r.error());
    return box;
}

Result<Affine> composed(const Affine& a, const Affine& b) {
    const Affine product = a * b;
    if (!product.is_finite()) return fail(ErrorKind::NonFinite);
    return product;
}

// A child of a frame waiting to be placed, with the transforms of the groups passed on the way
// down (old and new) from the frame's coordinates to the child's parent's.
struct ResizeStep {
    std::size_t child;  // index into the snapshot's nodes
    Affine old_above;
    Affine new_above;
};

// The working state of one plan: the snapshot's nodes by id and their new geometry by index.
class Planner {
public:
    Planner(const ResizeSnapshot& snapshot, const ResizeRequest& request)
        : snapshot_(snapshot), request_(request) {
        geometry_.reserve(snapshot.nodes.size());
        for (std::size_t i = 0; i < snapshot.nodes.size(); ++i) {
            const Node& n = snapshot.nodes[i];
            index_.emplace(n.id(), i);
            geometry_.push_back({n.local_bounds(), n.transform()});
        }
    }

    Result<std::vector<GeometryUpdate>> run() {
        Rect root_box = request_.rect;
        if (snapshot_.single_precision) {
            auto box = single_precision_box(request_.rect);
            if (!box) return fail(box.error());
            root_box = *box;
        }
        geometry_[0] = {root_box, request_.transform};
        if (request_.mode == ResizeMode::FollowConstraints) {
            if (auto r = lay_out_frames(); !r) return fail(r.error());
        }
        std::vector<GeometryUpdate> out;
        out.reserve(snapshot_.ids.size());
        for (const NodeId id : snapshot_.ids) {
            auto i = at(id);
            if (!i) return fail(i.error());
            out.push_back({geometry_[*i].bounds, geometry_[*i].transform, id});
        }
        return out;
    }

private:
    // A snapshot is a plain value: one whose lists disagree is refused, not trusted.
    Result<std::size_t> at(NodeId id) const {
        const auto it = index_.find(id);
        if (it == index_.end()) return fail(ErrorKind::MissingId);
        return it->second;
    }

    // The children of `id` as entries of the work list, with the transforms above them.
    Result<void> push_children(NodeId id, const Affine& old_above, const Affine& new_above,
                               std::vector<ResizeStep>& work) const {
        for (const NodeId child : children_of(id)) {
            auto i = at(child);
            if (!i) return fail(i.error());
            work.push_back({*i, old_above, new_above});
        }
        return {};
    }

    std::span<const NodeId> children_of(NodeId id) const {
        const auto it = snapshot_.children.find(id);
        return it == snapshot_.children.end() ? std::span<const NodeId>() : std::span<const NodeId>(it->second);
    }

    Result<void> lay_out_frames() {
        std::vector<std::size_t> frames{0};
        std::vector<ResizeStep> work;
        while (!frames.empty()) {
            const std::size_t frame = frames.back();
            frames.pop_back();
            const Node& frame_node = snapshot_.nodes[frame];
            if (frame_node.kind() != NodeKind::Frame) return fail(ErrorKind::UnsupportedBehavior);
            const Rect& old_bounds = frame_node.local_bounds();
            const Rect new_bounds = geometry_[frame].bounds;
            if (auto r = push_children(frame_node.id(), Affine::identity(), Affine::identity(), work); !r)
                return fail(r.error());
            while (!work.empty()) {
                const ResizeStep step = work.back();
                work.pop_back();
                auto placed = place(step, old_bounds, new_bounds, work);
                if (!placed) return fail(placed.error());
                if (*placed) frames.push_back(step.child);
            }
        }
        return {};
    }

    // Places one child against its frame's old and new bounds; answers whether it is a frame
    // whose own children are to be laid out next. A group passes its children on instead.
    Result<bool> place(const ResizeStep& step, const Rect& old_frame, const Rect& new_frame,
                       std::vector<ResizeStep>& work) {
        const Node& child = snapshot_.nodes[step.child];
        const Affine& t = child.transform();
        auto old_to_frame = composed(step.old_above, t);
        if (!old_to_frame) return fail(old_to_frame.error());
        if (child.kind() == NodeKind::Group) {
            // Groups take no part in constraints: their descendants are placed against the frame.
            auto new_to_frame = composed(step.new_above, geometry_[step.child].transform);
            if (!new_to_frame) return fail(new_to_frame.error());
            if (auto r = push_children(child.id(), *old_to_frame, *new_to_frame, work); !r) return fail(r.error());
            return false;
        }
        auto old_box = scene::placed_box(*old_to_frame, child.local_bounds());
        if (!old_box) return fail(old_box.error());

        const auto& constraints = child.properties().constraints;
        auto across = AxisAnchors::capture(old_frame.width(), old_box->min_x - old_frame.min_x, old_box->width(),
                                           constraints.horizontal);
        if (!across) return fail(across.error());
        auto down = AxisAnchors::capture(old_frame.height(), old_box->min_y - old_frame.min_y, old_box->height(),
                                         constraints.vertical);
        if (!down) return fail(down.error());
        auto x = across->resolve(new_frame.width());
        if (!x) return fail(x.error());
        auto y = down->resolve(new_frame.height());
        if (!y) return fail(y.error());

        const double min_x = new_frame.min_x + x->start;
        const double min_y = new_frame.min_y + y->start;
        if (auto r = checked_corner(min_x, min_y); !r) return fail(r.error());
        const double width = std::max(x->extent, request_.minimum_size);
        const double height = std::max(y->extent, request_.minimum_size);
        if (auto r = checked_corner(min_x + width, min_y + height); !r) return fail(r.error());

        auto correction = vorlin_geometry::bounds_correction(*old_box, {min_x, width, min_y, height});
        if (!correction) return fail(correction.error());
        auto from_frame = step.new_above.inverse();
        if (!from_frame) return fail(from_frame.error());
        auto local = composed(*from_frame, correction->value_or(Affine::identity()));
        if (local) local = composed(*local, *old_to_frame);
        if (!local) return fail(local.error());

        auto resized = geometry::resized_geometry(child.local_bounds(), t, *local);
        if (!resized) return fail(resized.error());
        if (snapshot_.single_precision) {
            auto box = single_precision_box(resized->bounds);
            if (!box) return fail(box.error());
            resized->bounds = *box;
        }
        geometry_[step.child] = *resized;
        return child.kind() == NodeKind::Frame;
    }

    const ResizeSnapshot& snapshot_;
    const ResizeRequest& request_;
    std::map<NodeId, std::size_t> index_;
    std::vector<LocalGeometry> geometry_;
};

bool valid_minimum(double minimum_size) { return std::isfinite(minimum_size) && minimum_size >= 0.0; }

// The live node still has the parent, kind (with its text or path) and child list the snapshot
// recorded.
bool unchanged(const scene::Scene& scene, const Node& live, const Node& recorded,
               const std::vector<NodeId>& recorded_children) {
    if (live.parent() != recorded.parent() || live.kind() != recorded.kind()) return false;
    return std::ranges::equal(scene.children(live.id()), recorded_children);
}

}  // namespace

Result<std::vector<GeometryUpdate>> ResizeSnapshot::plan(const ResizeRequest& request) const {
    if (!valid_minimum(request.minimum_size)) return fail(ErrorKind::InvalidPolicy);
    if (nodes.empty() || ids.size() != nodes.size()) return fail(ErrorKind::MissingId);
    return Planner(*this, request).run();
}

}  // namespace vorlin_scene::resize

namespace vorlin_scene::scene {

using resize::ResizeSnapshot;
using resize::TransformedResizeRequest;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

Result<ResizeSnapshot> Scene::prepare_resize(NodeId id) const {
    const Node* root = find(id);
    if (root == nullptr) return fail(ErrorKind::MissingId);
    if (root->kind() != NodeKind::Group && root->kind() != NodeKind::Frame) return fail(ErrorKind::UnsupportedBehavior);
    ResizeSnapshot snapshot;
    snapshot.single_precision = single_precision_;
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        const NodeId next = stack.back();
        stack.pop_back();
        const Node* n = find(next);
        if (n == nullptr) return fail(ErrorKind::MissingId);
        snapshot.nodes.push_back(*n);
        snapshot.ids.push_back(next);
        const auto kids = children(next);
        snapshot.children.emplace(next, std::vector<NodeId>(kids.begin(), kids.end()));
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    for (const NodeId n : snapshot.ids) {
        auto world = world_transform(n);
        if (!world) return fail(world.error());
        snapshot.world_transforms.emplace(n, *world);
    }
    return snapshot;
}

Result<std::vector<GeometryUpdate>> Scene::plan_transformed_resize(const TransformedResizeRequest& request) const {
    const ResizeSnapshot& snapshot = request.snapshot;
    if (!resize::valid_minimum(request.minimum_size) || single_precision_ != snapshot.single_precision)
        return fail(ErrorKind::InvalidPolicy);
    if (snapshot.nodes.empty() || snapshot.ids.size() != snapshot.nodes.size()) return fail(ErrorKind::MissingId);

    const auto recorded_children = [&](NodeId id) -> const std::vector<NodeId>& {
        static const std::vector<NodeId> none;
        const auto it = snapshot.children.find(id);
        return it == snapshot.children.end() ? none : it->second;
    };
    const Node& group = snapshot.nodes.front();
    const Node* live_group = find(snapshot.ids.front());
    if (live_group == nullptr) return fail(ErrorKind::MissingId);
    if (!resize::unchanged(*this, *live_group, group, recorded_children(group.id())))
        return fail(ErrorKind::StaleRevision);
    auto previewed = preview_geometry(group.id(), request.rect, request.transform);
    if (!previewed) return fail(previewed.error());

    std::vector<GeometryUpdate> out;
    out.reserve(snapshot.nodes.size());
    out.push_back({previewed->local.bounds, previewed->local.transform, group.id()});
    std::map<NodeId, Affine> new_world{{group.id(), previewed->world}};
    for (std::size_t i = 1; i < snapshot.nodes.size(); ++i) {
        const Node& recorded = snapshot.nodes[i];
        const Node* live = find(recorded.id());
        if (live == nullptr) return fail(ErrorKind::MissingId);
        if (!resize::unchanged(*this, *live, recorded, recorded_children(recorded.id())))
            return fail(ErrorKind::StaleRevision);
        const auto parent = recorded.parent() ? new_world.find(*recorded.parent()) : new_world.end();
        if (parent == new_world.end()) return fail(ErrorKind::MissingParent);
        const auto old_world = snapshot.world_transforms.find(recorded.id());
        if (old_world == snapshot.world_transforms.end()) return fail(ErrorKind::MissingId);

        auto moved = vorlin_geometry::projection::transform_in_frame(parent->second, request.world_delta,
                                                                     old_world->second);
        if (!moved) return fail(moved.error());
        auto resized = geometry::resized_geometry(recorded.local_bounds(), recorded.transform(), *moved);
        if (!resized) return fail(resized.error());
        const Rect& b = resized->bounds;
        auto bounds = vorlin_foundation::geometry::checked_rect(b.min_x, b.min_y,
                                                                std::max(b.width(), request.minimum_size),
                                                                std::max(b.height(), request.minimum_size));
        if (!bounds) return fail(bounds.error());
        auto stored = geometry_with(parent->second, *bounds, resized->transform);
        if (!stored) return fail(stored.error());
        out.push_back({stored->local.bounds, stored->local.transform, recorded.id()});
        new_world.insert_or_assign(recorded.id(), stored->world);
    }
    return out;
}

}  // namespace vorlin_scene::scene
