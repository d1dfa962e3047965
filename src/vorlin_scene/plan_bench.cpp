// Speed of picking and planning on a page of 2,000,000 rectangles: the hit test against testing
// every node, and planning a view of about 1,000 rectangles against planning the whole page.
#include <random>

#include <benchmark/benchmark.h>

#include "vorlin_scene/grid.hpp"
#include "vorlin_scene/plan.hpp"

namespace vorlin_scene::scene {
namespace {

constexpr std::size_t page_nodes = 2'000'000;

// The grid page: 1,415 columns of 100 by 80 unit cells, each holding an 80 by 60 rectangle.
const Scene& page() {
    static const Scene scene = [] {
        auto nodes = grid(page_nodes);
        auto built = Scene::from_nodes(*nodes);
        if (!built) vorlin_foundation::fatal("the benchmark page");
        return std::move(*built);
    }();
    return scene;
}

Rect page_bounds() { return *page().bounds(); }

std::vector<Point> random_points(std::size_t count) {
    const Rect b = page_bounds();
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> x(b.min_x, b.max_x);
    std::uniform_real_distribution<double> y(b.min_y, b.max_y);
    std::vector<Point> points(count);
    for (Point& p : points) p = {x(rng), y(rng)};
    return points;
}

void BM_HitTest(benchmark::State& state) {
    const Scene& scene = page();
    const auto points = random_points(4096);
    HitScratch scratch;
    std::size_t i = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto hit = scene.hit_test(scratch, points[i++ % points.size()]);
        hits += hit && *hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

// The same answer without the index: every node from the top down, each tested exactly, until
// one holds the point.
void BM_HitTestEveryNode(benchmark::State& state) {
    const Scene& scene = page();
    const auto points = random_points(64);
    const auto nodes = scene.nodes();
    const auto world = scene.world_transforms();
    const auto flags = scene.flags();
    std::size_t i = 0;
    for (auto _ : state) {
        const Point p = points[i++ % points.size()];
        std::optional<NodeId> hit;
        for (std::size_t q = nodes.size(); q-- > 0;) {
            if ((flags[q] & flag_hidden) != 0 || nodes[q].kind() == NodeKind::Group) continue;
            const auto inverse = world[q].inverse();
            if (inverse && nodes[q].local_bounds().contains(inverse->apply(p))) {
                hit = nodes[q].id();
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HitTestEveryNode)->Unit(benchmark::kMillisecond);

// A view of about 32 by 31 cells (about 1,000 rectangles) somewhere on the page.
Camera view_camera(std::mt19937_64& rng) {
    const Rect b = page_bounds();
    std::uniform_real_distribution<double> x(b.min_x + 2000, b.max_x - 2000);
    std::uniform_real_distribution<double> y(b.min_y + 2000, b.max_y - 2000);
    return *Camera::create(x(rng), y(rng), 0.5, 1600, 1240);
}

void BM_PlanView(benchmark::State& state) {
    const Scene& scene = page();
    std::mt19937_64 rng(5);
    PlanScratch scratch;
    std::vector<DrawItem> items;
    std::size_t planned = 0;
    for (auto _ : state) {
        const Camera camera = view_camera(rng);
        if (!scene.plan_reusing(camera, scratch, items, nullptr)) state.SkipWithError("planning failed");
        planned += items.size();
    }
    state.counters["items"] = static_cast<double>(planned) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlanView)->Unit(benchmark::kMicrosecond);

void BM_PlanWholePage(benchmark::State& state) {
    const Scene& scene = page();
    const Rect b = page_bounds();
    const Point c = b.center();
    const Camera camera = *Camera::create(c.x, c.y, 1600.0 / b.width(), 1600, 1300);
    PlanScratch scratch;
    std::vector<DrawItem> items;
    for (auto _ : state) {
        if (!scene.plan_reusing(camera, scratch, items, nullptr)) state.SkipWithError("planning failed");
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(items.size());
    state.counters["bytes_per_item"] = static_cast<double>(sizeof(DrawItem));
}
BENCHMARK(BM_PlanWholePage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A view planned again after one node in it was recoloured: afresh (argument 0) or reusing the
// previous plan (argument 1). The edit itself is not timed.
void BM_PlanViewAfterEdit(benchmark::State& state) {
    const bool reusing = state.range(0) != 0;
    Scene scene = clone_scene(page());
    std::mt19937_64 rng(9);
    const Camera camera = view_camera(rng);
    PlanScratch scratch;
    std::vector<DrawItem> previous;
    std::vector<DrawItem> items;
    if (!scene.plan_reusing(camera, scratch, previous, nullptr) || previous.empty()) {
        state.SkipWithError("planning failed");
        return;
    }
    std::uint32_t color = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const ChangeStamp stamp = scene.change_stamp();
        NodeSpec spec = scene.node(previous[previous.size() / 2].id)->spec();
        spec.color = ++color;
        if (!scene.set_node(*Node::create(spec))) state.SkipWithError("recolouring failed");
        const auto changed = scene.changed_since(stamp);
        state.ResumeTiming();
        const PlanReuse reuse{previous, *changed};
        if (!scene.plan_reusing(camera, scratch, items, reusing ? &reuse : nullptr))
            state.SkipWithError("planning failed");
        std::swap(previous, items);
    }
}
BENCHMARK(BM_PlanViewAfterEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_scene::scene
