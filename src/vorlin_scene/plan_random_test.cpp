// Seeded random runs of moves, recolours, inserts, hiding and style changes on pages of about
// 10,000 nodes (nested groups and frames, clipping frames, masks among them group masks, hidden
// and locked nodes, rotated and scaled nodes, ellipses, paths with holes, texts, image fills,
// strokes, shadows and blurs, shared paint records). After every edit a plan that reuses the
// previous one must equal a plan made afresh, item by item and in debug text, and the hit test
// must agree at random points with a brute-force test of every node from the top down.
#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include <fmt/core.h>

#include "vorlin_scene/plan.hpp"
#include "vorlin_scene/scene_testing.hpp"
#include "vorlin_scene/shape.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scene::scene {
namespace {

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    double between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

private:
    std::mt19937_64 engine_;
};

constexpr double page_side = 4000.0;

path::Contour polygon(std::vector<Point> corners) {
    path::Contour c;
    c.closed = true;
    for (const Point& p : corners) c.points.push_back(path::PathPoint{p, p, p, false});
    return c;
}

struct Ids {
    TextId text = 0;
    std::vector<PathId> paths;
    std::vector<PaintId> paints;
};

SceneTables make_tables(Ids& ids) {
    auto texts = std::make_shared<TextTable>();
    text::TextValue value;
    value.content = "flowing words";
    ids.text = *texts->intern(value);
    auto paths = std::make_shared<path::PathTable>();
    const std::vector<path::Contour> triangle{polygon({{0, 0}, {10, 0}, {5, 8}})};
    const std::vector<path::Contour> ring{polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                                          polygon({{3, 3}, {3, 7}, {7, 7}, {7, 3}})};
    path::Contour curve;
    curve.closed = true;
    curve.points = {path::PathPoint{{0, 0}, {0, 0}, {6, -4}}, path::PathPoint{{10, 0}, {14, 6}, {10, 0}},
                    path::PathPoint{{5, 9}, {5, 9}, {5, 9}}};
    for (const auto& contours : {triangle, ring, std::vector<path::Contour>{curve}})
        ids.paths.push_back(*paths->intern(*path::PathValue::compound(contours)));
    auto paints = std::make_shared<PaintTable>();
    paints::PaintRecord shadows;
    shadows.drop_shadows = {style::DropShadow{{6, 6}, 12, 2, {0, 0, 0, 90}}, style::DropShadow{}};
    paints::PaintRecord corners;
    corners.corners = paints::CornerRadii{4, 8, 0, 2};
    paints::PaintRecord strokes;
    strokes.strokes = {paints::Paint::solid(10, 20, 30)};
    strokes.layer.opacity = 0.5f;
    for (const auto& record : {shadows, corners, strokes}) {
        ids.paints.push_back(paints->next_id());
        paints->insert(paints->next_id(), record);
    }
    return SceneTables{texts, paths, paints};
}

Affine placement(Random& r, Point at) {
    Affine m = Affine::translate(at.x, at.y);
    if (r.chance(15)) m = m * Affine::rotate(r.between(-std::numbers::pi, std::numbers::pi));
    if (r.chance(5)) m = m * Affine::scale(r.between(0.5, 2.0), r.between(0.5, 2.0));
    return m;
}

NodeKind leaf_kind(Random& r, const Ids& ids) {
    const std::size_t k = r.below(100);
    if (k < 40) return NodeKind::Rectangle;
    if (k < 60) return NodeKind::Ellipse;
    if (k < 75) return NodeKind::Path(ids.paths[r.below(ids.paths.size())]);
    if (k < 90) return NodeKind::Text(ids.text);
    return NodeKind::Frame;
}

node::NodeProperties leaf_properties(Random& r, NodeKind kind, const Ids& ids) {
    node::NodeProperties p;
    p.hidden = r.chance(5);
    p.locked = r.chance(5);
    p.mask.enabled = r.chance(8);
    if (r.chance(15)) {
        p.style.stroke = style::Stroke{0xFF336699u, static_cast<float>(r.between(1, 8)),
                                       static_cast<style::StrokeAlign>(r.below(3))};
    }
    if (r.chance(8)) p.style.effects.drop_shadow = style::DropShadow{{4, 6}, 10, 3, {0, 0, 0, 120}};
    if (r.chance(4)) p.style.effects.layer_blur = style::LayerBlur{static_cast<float>(r.between(1, 20))};
    if ((kind == NodeKind::Rectangle || kind == NodeKind::Frame) && r.chance(20))
        p.style.corner_radius = static_cast<float>(r.between(1, 30));
    if ((kind == NodeKind::Rectangle || kind == NodeKind::Ellipse || kind == NodeKind::Frame) && r.chance(5)) {
        image::ImageFill fill;
        fill.size = {64, 48};
        fill.scale = image::ImageScale::Fit;
        p.image = fill;
    }
    if (r.chance(10)) p.paint = ids.paints[r.below(ids.paints.size())];
    return p;
}

Rect leaf_bounds(Random& r) { return Rect{0, 0, std::round(r.between(4, 120)), std::round(r.between(4, 120))}; }

struct PageBuilder {
    Random& r;
    const Ids& ids;
    std::vector<Node> nodes;
    NodeId next = 1;

    void subtree(std::optional<NodeId> parent, int depth, Point at) {
        const NodeId id = next++;
        if (depth < 3 && r.chance(25)) {
            const bool frame = r.chance(50);
            node::NodeProperties p;
            p.hidden = r.chance(4);
            p.clip_children = frame && r.chance(50);
            p.mask.enabled = !frame && r.chance(3);
            const Rect bounds = frame ? Rect{0, 0, std::round(r.between(50, 400)), std::round(r.between(50, 400))}
                                      : Rect{0, 0, 1, 1};
            nodes.push_back(testing::make_node(id, parent, frame ? NodeKind::Frame : NodeKind::Group, bounds,
                                               placement(r, at), p, 0xFF00FF00u));
            const std::size_t kids = 1 + r.below(8);
            for (std::size_t k = 0; k < kids; ++k)
                subtree(id, depth + 1, {std::round(r.between(-20, 300)), std::round(r.between(-20, 300))});
            return;
        }
        const NodeKind kind = leaf_kind(r, ids);
        nodes.push_back(testing::make_node(id, parent, kind, leaf_bounds(r), placement(r, at),
                                           leaf_properties(r, kind, ids), static_cast<std::uint32_t>(r.below(1u << 31)) * 2u));
    }
};

Scene make_page(Random& r, Ids& ids, std::size_t target) {
    const SceneTables tables = make_tables(ids);
    PageBuilder b{r, ids, {}, 1};
    while (b.nodes.size() < target) b.subtree(std::nullopt, 0, {std::round(r.between(0, page_side)), std::round(r.between(0, page_side))});
    auto built = Scene::build(b.nodes, false, nullptr, tables, false);
    if (!built) vorlin_foundation::fatal("test page refused: " + built.error().debug_string());
    return std::move(*built);
}

// ---- The brute-force hit test: every node from the top down, by the documented rules. ----

bool winding_holds(const std::vector<Point>& polygon, Point p) {
    int winding = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % polygon.size()];
        const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y && b.y > p.y && cross > 0) ++winding;
        if (a.y > p.y && b.y <= p.y && cross < 0) --winding;
    }
    return winding != 0;
}

bool own_shape_holds(const Scene& s, std::size_t position, Point world) {
    const Node& nd = s.nodes()[position];
    // A shape lies within its bounds record (which the build checks hold to): a cheap first look.
    if (!s.bounds_records()[position].rect.contains(world)) return false;
    const auto inverse = s.world_transforms()[position].inverse();
    if (!inverse) return false;
    const Point local = inverse->apply(world);
    const Rect& lb = nd.local_bounds();
    if (nd.kind() == NodeKind::Ellipse) return shape::shape_contains(nd.kind(), lb, local);
    if (nd.kind().is_path()) return lb.contains(local) && winding_holds(s.fill_outline(nd.id(), 0.1)->front(), local);
    return lb.contains(local);
}

std::size_t at(const Scene& s, NodeId id) { return *s.position_of(id); }

std::optional<NodeId> brute_hit(const Scene& s, Point world) {
    const auto nodes = s.nodes();
    const auto flags = s.flags();
    const auto statuses = s.statuses();
    for (std::size_t p = nodes.size(); p-- > 0;) {
        const Node& nd = nodes[p];
        if ((flags[p] & flag_hidden) != 0 || statuses[p] != GeometryStatus::Available || nd.kind() == NodeKind::Group)
            continue;
        if (!own_shape_holds(s, p, world)) continue;
        bool shows = true;
        for (std::size_t q = p; shows;) {
            if (const auto mask = s.masks()[q]) {
                const std::size_t m = at(s, *mask);
                shows = s.statuses()[m] == GeometryStatus::Available && own_shape_holds(s, m, world);
            }
            const auto parent = s.nodes()[q].parent();
            if (!parent || !shows) break;
            q = at(s, *parent);
            const Node& up = s.nodes()[q];
            if (up.kind() == NodeKind::Frame && up.properties().clip_children) {
                const Point local = s.world_transform(up.id())->inverse()->apply(world);
                shows = up.local_bounds().contains(local);
            }
        }
        if (shows) return nd.id();
    }
    return std::nullopt;
}

// ---- Edits ----

Node changed(const Node& n, const std::function<void(NodeSpec&)>& change) {
    NodeSpec spec = n.spec();
    change(spec);
    return *Node::create(spec);
}

// One random edit; answers what it was, or none when the scene refused it (and stayed as it was).
std::optional<std::string> edit(Random& r, Scene& s, const Ids& ids) {
    const Node nd = s.nodes()[r.below(s.node_count())];
    const std::size_t k = r.below(100);
    if (k < 40) {
        const Point by{std::round(r.between(-60, 60)), std::round(r.between(-60, 60))};
        if (!s.move_by(nd.id(), by)) return std::nullopt;
        return fmt::format("move {} by ({}, {})", nd.id(), by.x, by.y);
    }
    if (k < 65) {
        const auto color = static_cast<std::uint32_t>(r.below(1u << 31)) * 2u + 1u;
        if (!s.set_node(changed(nd, [&](NodeSpec& spec) { spec.color = color; }))) return std::nullopt;
        return fmt::format("recolour {}", nd.id());
    }
    if (k < 85) {
        NodeSpec spec;
        spec.kind = leaf_kind(r, ids);
        spec.local_bounds = leaf_bounds(r);
        spec.transform = placement(r, {std::round(r.between(0, page_side)), std::round(r.between(0, page_side))});
        spec.properties = leaf_properties(r, spec.kind, ids);
        spec.color = 0xFF123456u;
        if (nd.kind().can_have_children()) spec.parent = nd.id();
        spec.id = s.next_id();
        auto id = s.insert_node(spec);
        if (!id) return std::nullopt;
        return fmt::format("insert {} under {}", *id, nd.kind().can_have_children() ? nd.id() : 0);
    }
    if (k < 93) {
        if (!s.set_node(changed(nd, [](NodeSpec& spec) { spec.properties.hidden = !spec.properties.hidden; })))
            return std::nullopt;
        return fmt::format("toggle hidden {}", nd.id());
    }
    if (!s.set_node(changed(nd, [](NodeSpec& spec) {
            auto& shadow = spec.properties.style.effects.drop_shadow;
            if (shadow) shadow.reset();
            else shadow = style::DropShadow{{-8, 5}, 30, 4, {0, 0, 0, 200}};
        }))) {
        return std::nullopt;
    }
    return fmt::format("toggle shadow {}", nd.id());
}

Camera random_camera(Random& r) {
    constexpr double zooms[] = {0.6, 1.0, 1.6, 2.5};
    return *Camera::create(r.between(0, page_side), r.between(0, page_side), zooms[r.below(4)], 1280, 800);
}

Point random_point(Random& r, const Scene& s) {
    if (r.chance(50)) return {r.between(-100, page_side + 300), r.between(-100, page_side + 300)};
    const Rect box = s.bounds_records()[r.below(s.node_count())].rect;
    return {r.between(box.min_x - 2, box.max_x + 2), r.between(box.min_y - 2, box.max_y + 2)};
}

struct RunTotals {
    std::size_t copied = 0;
    std::size_t hits = 0;
};

void random_run(std::uint64_t seed, int edits, RunTotals& totals) {
    Random r(seed);
    Ids ids;
    Scene scene = make_page(r, ids, 10'000);
    Camera cam = random_camera(r);
    PlanScratch scratch;
    std::vector<DrawItem> previous;
    ASSERT_TRUE(scene.plan_reusing(cam, scratch, previous, nullptr));
    ChangeStamp stamp = scene.change_stamp();
    HitScratch hit_scratch;
    int applied = 0;
    for (int e = 0; e < edits; ++e) {
        const auto what = edit(r, scene, ids);
        if (!what) continue;
        ++applied;
        SCOPED_TRACE(fmt::format("edit {}: {}", e, *what));
        if (e % 15 == 14) cam = random_camera(r);  // reuse must also hold across a camera change

        const auto since = scene.changed_since(stamp);
        ASSERT_TRUE(since);
        const PlanReuse reuse{previous, *since};
        std::vector<DrawItem> reused;
        ASSERT_TRUE(scene.plan_reusing(cam, scratch, reused, &reuse));
        PlanScratch fresh_scratch;
        std::vector<DrawItem> fresh;
        ASSERT_TRUE(scene.plan_reusing(cam, fresh_scratch, fresh, nullptr));
        ASSERT_EQ(reused.size(), fresh.size());
        // Debug texts are long: compared on every eighth edit and on the last.
        const bool texts = e % 8 == 0 || e == edits - 1;
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            ASSERT_EQ(reused[i], fresh[i]) << "item " << i;
            if (texts) {
                ASSERT_EQ(reused[i].debug_string(), fresh[i].debug_string()) << "item " << i;
            }
            if (reused[i].text && reused[i].text.get() != fresh[i].text.get()) ++totals.copied;
        }
        previous = std::move(reused);
        stamp = scene.change_stamp();

        for (int k = 0; k < 10; ++k) {
            const Point p = random_point(r, scene);
            auto hit = scene.hit_test(hit_scratch, p);
            ASSERT_TRUE(hit);
            ASSERT_EQ(*hit, brute_hit(scene, p)) << fmt::format("at ({}, {})", p.x, p.y);
            if (*hit) ++totals.hits;
        }
    }
    EXPECT_GT(applied, edits * 3 / 4);
}

TEST(PlanRandom, ReusedPlansEqualFreshPlansAndHitsAgreeWithBruteForce) {
    RunTotals totals;
    for (const auto seed : vorlin_foundation::test_seed::seeds({20260101, 77, 4242})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        random_run(seed.value, 30, totals);
    }
    // The runs exercised what they claim to: items were copied, points hit nodes.
    EXPECT_GT(totals.copied, 0u);
    EXPECT_GT(totals.hits, 0u);
}

}  // namespace
}  // namespace vorlin_scene::scene
