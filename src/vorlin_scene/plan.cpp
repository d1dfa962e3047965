// Page plans: the per-node item rule, clip chains, culling and the whole plan with reuse.
#include "vorlin_scene/plan.hpp"

#include <algorithm>
#include <cmath>

#include "vorlin_scene/shape.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

double longer_column(const Affine& m) { return std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy)); }

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

ScreenPoint to_f32(Point p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// The four corners of `r` under `m` (min/min, max/min, max/max, min/max); NonFinite when one is
// not finite.
Result<std::array<Point, 4>> screen_corners(const Affine& m, const Rect& r) {
    const std::array<Point, 4> c{m.apply({r.min_x, r.min_y}), m.apply({r.max_x, r.min_y}),
                                 m.apply({r.max_x, r.max_y}), m.apply({r.min_x, r.max_y})};
    for (const Point& p : c)
        if (!finite(p)) return fail(ErrorKind::NonFinite);
    return c;
}

std::pair<ScreenPoint, ScreenPoint> box_of(const std::array<Point, 4>& c) {
    Point lo = c[0];
    Point hi = c[0];
    for (const Point& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {to_f32(lo), to_f32(hi)};
}

// The outline points mapped to the screen; NonFinite for a point that is not finite there.
Result<SharedList<ScreenPoint>> placed_outline(const Affine& m, std::span<const Point> outline) {
    std::vector<ScreenPoint> out;
    out.reserve(outline.size());
    for (const Point& p : outline) {
        const Point q = m.apply(p);
        if (!finite(q)) return fail(ErrorKind::NonFinite);
        out.push_back(to_f32(q));
    }
    return SharedList<ScreenPoint>(std::move(out));
}

// The chain the descendants of the clipping node at `position` get: its own clip, then `outer`'s.
Result<ClipChain> extended(const Scene& scene, std::size_t position, const PlanView& view, const ClipChain& outer) {
    const Node& clip = scene.nodes()[position];
    const Affine& world = scene.world_transforms()[position];
    auto corners = place_rectangle(world, clip.local_bounds());
    if (!corners) return std::unexpected(corners.error());
    ClipQuad quad;
    for (std::size_t i = 0; i < 4; ++i) {
        quad.points[i] = view.camera.page_to_view((*corners)[i]);
        if (!finite(quad.points[i])) return fail(ErrorKind::NonFinite);
    }
    auto to_screen = compose_affine(view.screen, world);
    if (!to_screen) return std::unexpected(to_screen.error());
    auto from_screen = to_screen->inverse();
    if (!from_screen) return std::unexpected(from_screen.error());
    const auto record = clip.properties().paint ? scene.paint(*clip.properties().paint) : nullptr;
    const RoundedClip rounded{clip.local_bounds(),
                              paints::corner_radii(clip.kind(), clip.properties().style, record.get()), *from_screen};

    std::vector<ClipQuad> quads{quad};
    quads.insert(quads.end(), outer.clips.begin(), outer.clips.end());
    std::vector<RoundedClip> roundeds{rounded};
    roundeds.insert(roundeds.end(), outer.rounded_clips.begin(), outer.rounded_clips.end());
    return ClipChain{SharedList<ClipQuad>(std::move(quads)), SharedList<RoundedClip>(std::move(roundeds))};
}

bool clips_children(const Node& n) { return n.kind() == NodeKind::Frame && n.properties().clip_children; }

// The screen transform of the node at `position`.
Result<Affine> to_screen_at(const Scene& scene, std::size_t position, const PlanView& view) {
    return compose_affine(view.screen, scene.world_transforms()[position]);
}

}  // namespace

Result<PlanView> PlanView::of(const Camera& camera) {
    auto view = camera.bounds();
    if (!view) return std::unexpected(view.error());
    const double z = camera.zoom;
    const Affine screen{z, 0.0, camera.viewport.width / 2.0 - camera.center.x * z,
                        0.0, z, camera.viewport.height / 2.0 - camera.center.y * z};
    if (!screen.is_finite()) return fail(ErrorKind::NonFinite);
    return PlanView{camera, screen, *view};
}

const ClipChain* ClipCache::find(std::size_t position) const {
    const auto it = chains_.find(position);
    return it == chains_.end() ? nullptr : &it->second;
}

const ClipChain& ClipCache::remember(std::size_t position, ClipChain chain) {
    return chains_.insert_or_assign(position, std::move(chain)).first->second;
}

Result<ClipChain> clip_chain_at(const Scene& scene, std::size_t position, const PlanView& view, ClipCache& cache) {
    const auto nodes = scene.nodes();
    // Clipping ancestors without a remembered chain, nearest first, up to the first one with a
    // chain (or the top).
    std::vector<std::size_t> missing;
    ClipChain chain;
    for (auto parent = nodes[position].parent(); parent;) {
        const std::uint32_t* q = scene.id_lookup().find(*parent);
        if (q == nullptr) vorlin_foundation::fatal("present node");
        const Node& ancestor = nodes[*q];
        if (clips_children(ancestor)) {
            if (const ClipChain* known = cache.find(*q)) {
                chain = *known;
                break;
            }
            missing.push_back(*q);
        }
        parent = ancestor.parent();
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        auto next = extended(scene, *it, view, chain);
        if (!next) return std::unexpected(next.error());
        chain = cache.remember(*it, std::move(*next));
    }
    return chain;
}

bool plans_position(const Scene& scene, std::size_t position) {
    return (scene.flags()[position] & flag_hidden) == 0 && scene.statuses()[position] == GeometryStatus::Available &&
           scene.nodes()[position].kind() != NodeKind::Group;
}

double world_outset_at(const Scene& scene, std::size_t position) {
    const double r = scene.visual_outset_at(position) * longer_column(scene.world_transforms()[position]);
    return std::isfinite(r) ? r : 0.0;
}

Result<Rect> cull_rect(const Scene& scene, const PlanView& view) {
    double max_outset = 0.0;
    for (const std::uint32_t p : scene.styled()) max_outset = std::max(max_outset, world_outset_at(scene, p));
    if (!(max_outset > 0.0)) return view.view;
    const Rect& v = view.view;
    return vorlin_foundation::geometry::checked_rect(v.min_x - max_outset, v.min_y - max_outset,
                                                     v.width() + 2.0 * max_outset, v.height() + 2.0 * max_outset);
}

Result<DrawItem> plan_item(const Scene& scene, std::size_t position, const PlanView& view, const ClipChain& chain) {
    const Node& nd = scene.nodes()[position];
    const auto& props = nd.properties();
    const Rect& lb = nd.local_bounds();
    auto m = to_screen_at(scene, position, view);
    if (!m) return std::unexpected(m.error());
    auto corners = screen_corners(*m, lb);
    if (!corners) return std::unexpected(corners.error());

    DrawItem item;
    item.id = nd.id();
    std::tie(item.min, item.max) = box_of(*corners);
    item.color = nd.color();
    item.kind = nd.kind();
    item.style = props.style;
    item.local_bounds = lb;
    item.to_screen = *m;
    item.clips = chain.clips;
    item.rounded_clips = chain.rounded_clips;

    // Curves are flattened to a fixed distance on the screen, whatever the zoom.
    const double scale = longer_column(*m);
    const double tolerance = scale > 0.0 && std::isfinite(scale) ? outline_tolerance_px / scale : 0.0;
    switch (nd.kind().tag()) {
    case NodeKind::Tag::Rectangle:
    case NodeKind::Tag::Frame:
    case NodeKind::Tag::Text:
        if (m->xy != 0.0 || m->yx != 0.0) {
            item.vertices = SharedList<ScreenPoint>(std::vector<ScreenPoint>{
                to_f32((*corners)[0]), to_f32((*corners)[1]), to_f32((*corners)[2]), to_f32((*corners)[3])});
        }
        break;
    case NodeKind::Tag::Ellipse: {
        const auto outline = shape::shape_outline(nd.kind(), lb, {0.0, 0.0, 0.0, 0.0}, 0.0, tolerance);
        auto placed = placed_outline(*m, outline);
        if (!placed) return std::unexpected(placed.error());
        item.vertices = std::move(*placed);
        break;
    }
    case NodeKind::Tag::Path:
        if (auto drawn = scene.path_placement(nd.id())) {
            auto placed = placed_outline(*m, drawn->local_outline(tolerance));
            if (!placed) return std::unexpected(placed.error());
            item.vertices = std::move(*placed);
            item.path = std::move(*drawn);
        }
        break;
    case NodeKind::Tag::Group:
        break;
    }

    const double outset = scene.visual_outset_at(position);
    if (outset > 0.0) {
        const Rect grown{lb.min_x - outset, lb.min_y - outset, lb.max_x + outset, lb.max_y + outset};
        auto reach = screen_corners(*m, grown);
        if (!reach) return std::unexpected(reach.error());
        std::tie(item.visual_min, item.visual_max) = box_of(*reach);
    } else {
        item.visual_min = item.min;
        item.visual_max = item.max;
    }

    if (const auto text_id = nd.kind().text_id()) {
        DrawText text;
        text.text = *text_id;
        text.value = scene.text(*text_id);
        text.box_width = lb.max_x - lb.min_x;
        auto origin = compose_affine(*m, Affine::translate(lb.min_x, lb.min_y));
        if (!origin) return std::unexpected(origin.error());
        text.transform = *origin;
        item.text = std::move(text);
    }
    if (const image::ImageFill* fill = props.image.get()) item.image = DrawImage{nullptr, *fill};
    if (props.paint) item.paint = scene.paint(*props.paint);
    return item;
}

namespace {

// Whether `previous`, planned for this node earlier, is what `plan_item` would make now: every
// input of the rule compared, shared records by identity.
bool still_current(const DrawItem& previous, const Scene& scene, std::size_t position, const PlanView& view,
                   const ClipChain& chain) {
    const Node& nd = scene.nodes()[position];
    const auto& props = nd.properties();
    if (previous.kind != nd.kind() || previous.color != nd.color() || !(previous.local_bounds == nd.local_bounds()) ||
        !(previous.style == props.style)) {
        return false;
    }
    auto m = to_screen_at(scene, position, view);
    if (!m || !(previous.to_screen == *m)) return false;
    if (!(previous.clips == chain.clips) || !(previous.rounded_clips == chain.rounded_clips)) return false;
    const auto record = props.paint ? scene.paint(*props.paint) : nullptr;
    if (previous.paint != record) return false;
    const image::ImageFill* fill = props.image.get();
    if (fill == nullptr ? previous.image.has_value() : !previous.image || !(previous.image->fill == *fill)) return false;
    if (const auto text_id = nd.kind().text_id()) {
        if (!previous.text || previous.text->value != scene.text(*text_id)) return false;
    }
    if (nd.kind().is_path()) {
        if (!previous.path || previous.path->path != scene.node_path(nd.id())) return false;
    }
    return true;
}

}  // namespace

Result<void> Scene::plan_reusing(const Camera& camera, PlanScratch& scratch, std::vector<DrawItem>& out,
                                 const PlanReuse* reuse) const {
    out.clear();
    auto view = PlanView::of(camera);
    if (!view) return std::unexpected(view.error());
    auto cull = cull_rect(*this, *view);
    if (!cull) return std::unexpected(cull.error());
    scratch.clips.clear();
    index_.query(*cull, 0.0, scratch.positions, scratch.stack);

    const bool reusing = reuse != nullptr && !reuse->previous.empty();
    // Both plans run in document order, so the previous item of a node is usually the one after
    // the last item found; the lookup by id is built only when that guess fails.
    std::size_t cursor = 0;
    bool indexed = false;
    const auto previous_item = [&](NodeId id) -> const DrawItem* {
        const auto& previous = reuse->previous;
        if (cursor < previous.size() && previous[cursor].id == id) return &previous[cursor++];
        if (!indexed) {
            scratch.previous.clear();
            scratch.previous.reserve(previous.size());
            for (std::size_t i = 0; i < previous.size(); ++i) scratch.previous.emplace(previous[i].id, i);
            indexed = true;
        }
        const auto found = scratch.previous.find(id);
        if (found == scratch.previous.end()) return nullptr;
        cursor = found->second + 1;
        return &previous[found->second];
    };
    out.reserve(scratch.positions.size());
    for (const std::size_t p : scratch.positions) {
        if (!plans_position(*this, p)) continue;
        auto chain = clip_chain_at(*this, p, *view, scratch.clips);
        if (!chain) {
            out.clear();
            return std::unexpected(chain.error());
        }
        if (reusing) {
            const NodeId id = (*nodes_)[p].id();
            const DrawItem* before = previous_item(id);  // also for a changed node: keeps the cursor in step
            if (before != nullptr && !std::ranges::binary_search(reuse->changed, id) &&
                still_current(*before, *this, p, *view, *chain)) {
                out.push_back(*before);
                continue;
            }
        }
        auto item = plan_item(*this, p, *view, *chain);
        if (!item) {
            out.clear();
            return std::unexpected(item.error());
        }
        out.push_back(std::move(*item));
    }
    return {};
}

}  // namespace vorlin_scene::scene
