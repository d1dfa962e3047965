// Speed of planning a page of 2,000,000 nodes again after a drag moved one subtree of 1,000
// nodes: the budgeted preparation run to its end against the whole plan it avoids, with the
// whole page in view. Both scan every styled node for its outset, so the share of styled nodes
// (the argument: one rectangle in N stroked) bounds what the preparation saves.
#include <memory>

#include <benchmark/benchmark.h>

#include "vorlin_scene/scene_placements.hpp"

namespace vorlin_scene::scene {
namespace {

constexpr std::size_t frames = 2'000;
constexpr std::size_t children = 999;  // each frame with its children: 1,000 nodes
constexpr std::size_t columns = 45;
constexpr double cell = 1'200.0;
constexpr std::size_t budget = 64;  // steps a frame spends

// 2,000 frames of 999 rectangles each, one rectangle in `stroked_every` stroked; frame 1,000
// moved after the kept plan was made.
struct MovedPage {
    Scene scene;
    Camera camera;
    Generation kept_generation;
    std::vector<DrawItem> kept;
    NodeId moved = 0;
    std::size_t stroked_every = 0;
};

MovedPage build_page(std::size_t stroked_every) {
    std::vector<Node> nodes;
    nodes.reserve(frames * (children + 1));
    NodeId next = 1;
    NodeId moved = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        NodeSpec frame;
        frame.id = next++;
        frame.kind = NodeKind::Frame;
        frame.local_bounds = Rect{0, 0, 1'000, 1'000};
        frame.transform = Affine::translate(double(f % columns) * cell, double(f / columns) * cell);
        frame.color = 0xFFFFFFFFu;
        nodes.push_back(*Node::create(frame));
        if (f == frames / 2) moved = frame.id;
        for (std::size_t c = 0; c < children; ++c) {
            NodeSpec child;
            child.id = next++;
            child.parent = frame.id;
            child.kind = NodeKind::Rectangle;
            child.local_bounds = Rect{0, 0, 24, 24};
            child.transform = Affine::translate(double(c % 33) * 30.0, double(c / 33) * 30.0);
            child.color = 0xFF3366CCu;
            if (c % stroked_every == 0)
                child.properties.style.stroke = style::Stroke{0xFF000000u, 2.0f, style::StrokeAlign::Outside};
            nodes.push_back(*Node::create(child));
        }
    }
    auto built = Scene::from_nodes(nodes);
    if (!built) vorlin_foundation::fatal("the benchmark page");
    MovedPage p{std::move(*built), {}, {}, {}, moved, stroked_every};
    const Rect b = *p.scene.bounds();
    const Point c = b.center();
    p.camera = *Camera::create(c.x, c.y, 1600.0 / b.width(), 1600, 1300);
    PlanScratch scratch;
    if (!p.scene.plan_reusing(p.camera, scratch, p.kept, nullptr)) vorlin_foundation::fatal("the kept plan");
    p.kept_generation = p.scene.generation();
    if (!p.scene.move_by(moved, {7, 3})) vorlin_foundation::fatal("the move");
    return p;
}

// One page at a time: each holds 2,000,000 nodes and a kept plan of as many items.
const MovedPage& moved_page(std::size_t stroked_every) {
    static std::unique_ptr<MovedPage> page;
    if (!page || page->stroked_every != stroked_every) {
        page.reset();
        page = std::make_unique<MovedPage>(build_page(stroked_every));
    }
    return *page;
}

void BM_WholePlanAfterAMove(benchmark::State& state) {
    const MovedPage& page = moved_page(static_cast<std::size_t>(state.range(0)));
    PlanScratch scratch;
    std::vector<DrawItem> items;
    for (auto _ : state) {
        if (!page.scene.plan_reusing(page.camera, scratch, items, nullptr)) state.SkipWithError("planning failed");
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["nodes"] = double(page.scene.node_count());
    state.counters["items"] = double(items.size());
    state.counters["styled"] = double(page.scene.styled().size());
}

// Preparing and advancing in steps of 64 until the moved items are ready, every call included.
void BM_MovedSubtreeByAdvance(benchmark::State& state) {
    const MovedPage& page = moved_page(static_cast<std::size_t>(state.range(0)));
    std::size_t calls = 0;
    std::size_t replaced = 0;
    for (auto _ : state) {
        auto prepared = page.scene.prepare_moved_placements(page.camera, page.kept_generation, page.kept);
        if (!prepared || !*prepared) {
            state.SkipWithError("nothing prepared");
            return;
        }
        PlacementPreparation& prep = **prepared;
        calls = 0;
        for (;;) {
            ++calls;
            auto progress = prep.advance(page.scene, page.kept, budget);
            if (!progress || *progress == PlacementProgress::Abandoned) {
                state.SkipWithError("the preparation gave up");
                return;
            }
            if (*progress == PlacementProgress::Ready) break;
        }
        replaced = prep.replacements().front().size();
        benchmark::DoNotOptimize(prep.replacements().data());
    }
    state.counters["calls"] = double(calls);
    state.counters["items"] = double(replaced);
    state.counters["styled"] = double(page.scene.styled().size());
}

// Grouped by page so that each page is built once: one rectangle in 16 stroked (about 125,000
// styled nodes), then one in 999 (one per frame, 2,000).
BENCHMARK(BM_WholePlanAfterAMove)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovedSubtreeByAdvance)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholePlanAfterAMove)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovedSubtreeByAdvance)->Arg(999)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlin_scene::scene
