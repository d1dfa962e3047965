// The point-picking walk and the per-layer distance it measures.
#include "vorlin_picking/provider.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vorlin_geometry/distance.hpp"
#include "vorlin_scene/paints.hpp"
#include "vorlin_scene/shape.hpp"

namespace vorlin_picking::provider {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::style::StrokeAlign;

namespace {

constexpr double skipped = std::numeric_limits<double>::infinity();
// Ellipse outlines and paths are flattened to this distance, in local units.
constexpr double flattening = 0.01;

std::optional<std::size_t> position(const Scene& scene, NodeId id) {
    const std::uint32_t* p = scene.id_lookup().find(id);
    if (p == nullptr) return std::nullopt;
    return *p;
}

// The longer of the two column vectors of the linear part.
double larger_scale(const Affine& m) { return std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy)); }

double rect_distance_squared(const Rect& r, Point p) {
    const double dx = std::max({r.min_x - p.x, 0.0, p.x - r.max_x});
    const double dy = std::max({r.min_y - p.y, 0.0, p.y - r.max_y});
    return dx * dx + dy * dy;
}

// The nonzero winding number of a closed polygon around the point.
int winding(const std::vector<Point>& polygon, Point p) {
    int w = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % n];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0.0) ++w;
        } else if (b.y <= p.y && side < 0.0) {
            --w;
        }
    }
    return w;
}

// What measuring one layer before its children comes to: a final distance (kept in the memo or
// not), or a group whose children decide.
struct Prelude {
    enum class Kind : std::uint8_t { Done, DoneUnkept, Group };
    Kind kind = Kind::Done;
    double distance = skipped;
};

class Measurer {
public:
    Measurer(const Scene& scene, const PickQuery& query, PickScratch& scratch, bool hidden_only)
        : scene_(scene), query_(query), scratch_(scratch), hidden_only_(hidden_only),
          tolerance_(static_cast<double>(query.tolerance)) {}

    // The layer's distance to the point; infinity for a layer that is skipped.
    Result<double> distance(NodeId id) {
        if (const auto it = scratch_.memo.find(id); it != scratch_.memo.end()) return it->second;
        auto& groups = scratch_.groups;
        groups.clear();
        // Groups are measured by their children without recursion, so deep trees cannot exhaust
        // the call stack: a group waits on the stack while its children are measured in order.
        bool has_delivered = false;
        double delivered = skipped;
        NodeId next = id;
        for (;;) {
            if (!has_delivered) {
                auto pre = prelude(next, !groups.empty());
                if (!pre) return std::unexpected(pre.error());
                if (pre->kind == Prelude::Kind::Group) {
                    groups.push_back({next, 0, skipped});
                } else {
                    if (pre->kind == Prelude::Kind::Done) scratch_.memo.insert_or_assign(next, pre->distance);
                    delivered = pre->distance;
                    has_delivered = true;
                }
            }
            if (has_delivered) {
                if (groups.empty()) return delivered;
                groups.back().best = std::min(groups.back().best, delivered);
                has_delivered = false;
            }
            GroupMeasure& g = groups.back();
            const auto children = scene_.children(g.id);
            if (g.next_child < children.size()) {
                next = children[g.next_child++];
                if (const auto it = scratch_.memo.find(next); it != scratch_.memo.end()) {
                    delivered = it->second;
                    has_delivered = true;
                }
                continue;
            }
            // Kept at single precision.
            const double d = children.empty() ? skipped : static_cast<double>(static_cast<float>(g.best));
            scratch_.memo.insert_or_assign(g.id, d);
            groups.pop_back();
            delivered = d;
            has_delivered = true;
        }
    }

private:
    // `parent_passed`: the layer's parent is a group whose own walk through masks and clips has
    // passed, so the walk above the layer would repeat it and only the layer itself is checked.
    Result<Prelude> prelude(NodeId id, bool parent_passed) {
        const auto p = position(scene_, id);
        if (!p) return Prelude{};
        const std::uint8_t flags = scene_.flags()[*p];
        if ((flags & vorlin_scene::scene::flag_hidden) != 0) return Prelude{};
        if (!hidden_only_ && (flags & vorlin_scene::scene::flag_locked) != 0) return Prelude{};

        // Masks and clipping frames from the layer up: what they cut away is not there.
        for (std::optional<std::size_t> q = p; q;) {
            const Node& walked = scene_.nodes()[*q];
            if (const auto mask = scene_.masks()[*q]; mask.has_value()) {
                const auto m = position(scene_, *mask);
                if (!m) return Prelude{};
                auto d = vorlin_geometry::bounds_distance(scene_.nodes()[*m].local_bounds(),
                                                          scene_.world_transforms()[*m], query_.point);
                if (!d) return std::unexpected(d.error());
                if (*d > tolerance_) return Prelude{};
            }
            if (walked.kind() == NodeKind::Frame && walked.properties().clip_children) {
                auto d = vorlin_geometry::bounds_distance(walked.local_bounds(), scene_.world_transforms()[*q],
                                                          query_.point);
                if (!d) return std::unexpected(d.error());
                if (*d > tolerance_) return Prelude{};
                if (!query_.all_clips) break;
            }
            if (parent_passed) break;
            q = walked.parent() ? position(scene_, *walked.parent()) : std::nullopt;
        }

        const Node& nd = scene_.nodes()[*p];
        const Affine& world = scene_.world_transforms()[*p];
        const Rect& local = nd.local_bounds();
        switch (nd.kind().tag()) {
        case NodeKind::Tag::Rectangle:
        case NodeKind::Tag::Text: {
            auto d = vorlin_geometry::filled_rectangle_distance(local, world, query_.point);
            if (!d) return std::unexpected(d.error());
            return Prelude{Prelude::Kind::Done, *d};
        }
        case NodeKind::Tag::Group: {
            auto d = vorlin_geometry::bounds_distance(local, world, query_.point);
            if (!d) return std::unexpected(d.error());
            if (*d > tolerance_) return Prelude{Prelude::Kind::DoneUnkept, skipped};
            return Prelude{Prelude::Kind::Group, 0.0};
        }
        case NodeKind::Tag::Frame: {
            if (!nd.parent() && !query_.frame_background_selectable && query_.depth != PickDepth::Deep)
                return Prelude{};
            auto d = vorlin_geometry::bounds_distance(local, world, query_.point);
            if (!d) return std::unexpected(d.error());
            return Prelude{Prelude::Kind::Done, static_cast<double>(static_cast<float>(*d))};
        }
        case NodeKind::Tag::Ellipse:
            return ellipse(nd, world);
        case NodeKind::Tag::Path:
            return path(nd, world);
        }
        return Prelude{};
    }

    Result<Prelude> ellipse(const Node& nd, const Affine& world) {
        auto d = vorlin_geometry::bounds_distance(nd.local_bounds(), world, query_.point);
        if (!d) return std::unexpected(d.error());
        if (*d > tolerance_) return Prelude{};
        auto inverse = world.inverse();
        if (!inverse) return std::unexpected(inverse.error());
        if (vorlin_scene::shape::shape_contains(nd.kind(), nd.local_bounds(), inverse->apply(query_.point)))
            return Prelude{Prelude::Kind::Done, 0.0};
        std::vector<Point> ring =
            vorlin_scene::shape::shape_outline(nd.kind(), nd.local_bounds(), {0, 0, 0, 0}, 0.0, flattening);
        for (Point& q : ring) q = world.apply(q);
        return Prelude{Prelude::Kind::Done, vorlin_scene::path::polyline_distance(ring, true, query_.point)};
    }

    Result<Prelude> path(const Node& nd, const Affine& world) {
        const double scale = larger_scale(world);
        auto d = vorlin_geometry::bounds_distance(nd.local_bounds(), world, query_.point);
        if (!d) return std::unexpected(d.error());
        if (*d > scene_.visual_outset(nd.id()) * scale + tolerance_) return Prelude{};
        const auto placement = scene_.path_placement(nd.id());
        if (!placement) return fail(ErrorKind::InvalidDocument);
        std::vector<vorlin_scene::path::Polyline> contours = placement->local_contours(flattening);
        for (auto& c : contours)
            for (Point& q : c.points) q = world.apply(q);

        const auto record = scene_.node_paint(nd.id());
        const bool filled = !vorlin_scene::paints::fill_list(nd.color(), nullptr, record.get()).empty();
        if (filled) {
            int w = 0;
            for (const auto& c : contours) w += winding(c.points, query_.point);
            if (w != 0) return Prelude{Prelude::Kind::Done, 0.0};
        }
        const auto& stroke = nd.properties().style.stroke;
        double best = skipped;
        for (const auto& c : contours) {
            double reach = 0.0;
            if (stroke) {
                const double width = stroke->weight;
                reach = stroke->align == StrokeAlign::Center || !c.closed ? width * 0.5 : width;
            }
            const double dc = vorlin_scene::path::polyline_distance(c.points, c.closed, query_.point);
            best = std::min(best, std::max(dc - reach * scale, 0.0));
        }
        return Prelude{Prelude::Kind::Done, best};
    }

    const Scene& scene_;
    const PickQuery& query_;
    PickScratch& scratch_;
    bool hidden_only_;
    double tolerance_;
};

// How far a path layer may draw beyond its world bounds, in world units.
double path_reach(const Node& nd, const Affine& world) {
    const auto& style = nd.properties().style;
    double reach = 0.0;
    if (style.stroke) {
        const double width = style.stroke->weight;
        const double outward =
            style.stroke->align == StrokeAlign::Inside ? 0.0 : style.stroke->align == StrokeAlign::Center ? width * 0.5 : width;
        reach = 4.0 * std::max(outward, width * 0.5);
    }
    if (const auto& shadow = style.effects.drop_shadow) {
        reach += std::max(std::fabs(static_cast<double>(shadow->offset.x)), std::fabs(static_cast<double>(shadow->offset.y))) +
                 std::max(static_cast<double>(shadow->spread), 0.0) + 1.5 * static_cast<double>(shadow->blur);
    }
    if (const auto& blur = style.effects.layer_blur) reach += 1.5 * static_cast<double>(blur->radius);
    return reach * larger_scale(world);
}

bool is_container(const Node& nd) { return nd.kind() == NodeKind::Group || nd.kind() == NodeKind::Frame; }

Result<std::optional<PickHit>> pick_from_selection(const Scene& scene, const PickQuery& query, PickScratch& scratch,
                                                   bool hidden_only) {
    scratch.memo.clear();
    Measurer measure(scene, query, scratch, hidden_only);
    for (auto it = query.selection.rbegin(); it != query.selection.rend(); ++it) {
        auto d = measure.distance(*it);
        if (!d) return std::unexpected(d.error());
        if (*d < static_cast<double>(query.tolerance)) return PickHit{*it, *d};
    }
    return std::nullopt;
}

}  // namespace

Result<void> selection_ancestors(const Scene& scene, std::optional<NodeId> scope, const std::vector<NodeId>& selection,
                                 std::set<NodeId>& out) {
    for (const NodeId id : selection) {
        const Node* nd = scene.find(id);
        if (nd == nullptr) return fail(ErrorKind::MissingId);
        for (auto parent = nd->parent(); parent.has_value();) {
            if (scope && *parent == *scope) break;
            // A walk meeting an ancestor already collected has nothing new above it (unless the
            // scope lies there, which the first walk through it already stopped at).
            if (!out.insert(*parent).second) break;
            const Node* up = scene.find(*parent);
            if (up == nullptr) break;
            parent = up->parent();
        }
    }
    return {};
}

Result<std::optional<PickHit>> pick(const Scene& scene, const PickQuery& query, PickScratch& scratch) {
    scratch.steps.clear();
    scratch.ancestors.clear();
    scratch.memo.clear();
    scratch.groups.clear();
    scratch.visits = 0;
    if (query.scope && scene.find(*query.scope) == nullptr) return fail(ErrorKind::MissingId);
    if (auto ok = selection_ancestors(scene, query.scope, query.selection, scratch.ancestors); !ok)
        return std::unexpected(ok.error());

    const auto selected = [&](NodeId id) {
        return std::find(query.selection.begin(), query.selection.end(), id) != query.selection.end();
    };
    const auto push_children = [&](NodeId id) {
        for (const NodeId c : scene.children(id)) scratch.steps.push_back({Step::Kind::Visit, c});
    };
    const auto candidates = query.scope ? scene.children(*query.scope) : scene.roots();
    for (const NodeId c : candidates) scratch.steps.push_back({Step::Kind::Visit, c});

    const double tolerance = query.tolerance;
    Measurer measure(scene, query, scratch, false);
    while (!scratch.steps.empty()) {
        const Step step = scratch.steps.back();
        scratch.steps.pop_back();
        if (step.kind == Step::Kind::Test) {
            auto d = measure.distance(step.id);
            if (!d) return std::unexpected(d.error());
            if (*d < tolerance) return PickHit{step.id, *d};
            continue;
        }
        ++scratch.visits;
        const auto p = position(scene, step.id);
        if (!p) continue;
        if ((scene.flags()[*p] & (vorlin_scene::scene::flag_hidden | vorlin_scene::scene::flag_locked)) != 0) continue;
        const Node& nd = scene.nodes()[*p];
        Rect reach = scene.bounds_records()[*p].rect;
        const bool open_frame = nd.kind() == NodeKind::Frame && !nd.properties().clip_children;
        if (open_frame) {
            auto content = scene.content_bounds(step.id);
            if (!content) return std::unexpected(content.error());
            if (!content->empty())
                reach = reach.united(Rect{content->min_x, content->min_y, content->max_x, content->max_y});
        } else if (nd.kind().is_path()) {
            const double grow = path_reach(nd, scene.world_transforms()[*p]);
            reach = Rect{reach.min_x - grow, reach.min_y - grow, reach.max_x + grow, reach.max_y + grow};
        }
        if (!(rect_distance_squared(reach, query.point) < tolerance * tolerance)) continue;

        const bool container = is_container(nd);
        const bool enter = (nd.kind() == NodeKind::Frame && !nd.parent()) ||
                           (container && query.depth == PickDepth::Deep) ||
                           (container &&
                            (query.depth == PickDepth::AroundSelection || query.depth == PickDepth::IntoSelected) &&
                            scratch.ancestors.contains(step.id)) ||
                           (container && query.depth == PickDepth::IntoSelected && selected(step.id));
        if (enter) {
            // Children first, topmost first; the container itself last.
            if (!query.double_click) scratch.steps.push_back({Step::Kind::Test, step.id});
            push_children(step.id);
        } else if (open_frame) {
            // The frame is tried first; its children are reached where they stick out of it.
            push_children(step.id);
            scratch.steps.push_back({Step::Kind::Test, step.id});
        } else {
            scratch.steps.push_back({Step::Kind::Test, step.id});
        }
    }
    return std::nullopt;
}

Result<std::optional<PickHit>> pick_selected(const Scene& scene, const PickQuery& query, PickScratch& scratch) {
    return pick_from_selection(scene, query, scratch, false);
}

Result<std::optional<PickHit>> pick_selected_visible(const Scene& scene, const PickQuery& query,
                                                     PickScratch& scratch) {
    return pick_from_selection(scene, query, scratch, true);
}

}  // namespace vorlin_picking::provider
