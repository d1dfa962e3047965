// Page encoding on a random page of 100,000 nodes (every node kind, texts, paths, images, paint
// records) with 1,000 layer names: a page-cache hit against a fresh encoding, the container's
// decode against the scene codec's decode of the same scene, and a table of 60 pages written
// through the cache and read back without decoding.
#include <benchmark/benchmark.h>

#include <deque>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/pages_chunk.hpp"
#include "vorlin_document/testing/random_scene.hpp"

namespace {

using namespace vorlin_document::pages_chunk;
using vorlin_document::names::Components;
using vorlin_document::names::LayerNames;
using vorlin_document::names::Scene;

struct Page {
    Scene scene;
    LayerNames names;
    Components components;
    vorlin_document::exports::ExportMap exports;
    Camera camera;
    PageCache cache;

    PageView view(bool cached) const {
        PageView v;
        v.name = "Page";
        v.scene = &scene;
        v.names = &names;
        v.components = &components;
        v.exports = &exports;
        v.id = 1;
        v.camera = camera;
        v.cache = cached ? &cache : nullptr;
        return v;
    }
};

Page make_page(std::uint64_t seed, std::size_t nodes, std::size_t named) {
    vorlin_document::testing::RandomPage random(seed);
    vorlin_document::testing::PageParts parts;
    parts.nodes = nodes;
    Page p{random.scene(parts), {}, {}, {}, random.camera(), {}};
    std::size_t i = 0;
    for (const auto& node : p.scene.nodes()) {
        if (i++ % (nodes / named) == 0) p.names[node.id()] = "Layer " + std::to_string(i);
    }
    return p;
}

const Page& big_page() {
    static const Page page = make_page(1, 100'000, 1'000);
    return page;
}

void BM_PageCacheHit(benchmark::State& state) {
    const Page& page = big_page();
    if (!encode_view(page.view(true))) state.SkipWithError("page refused");
    for (auto _ : state) {
        auto encoded = encode_view(page.view(true));
        benchmark::DoNotOptimize(encoded);
    }
}
BENCHMARK(BM_PageCacheHit)->Unit(benchmark::kMicrosecond);

void BM_PageFreshEncoding(benchmark::State& state) {
    const Page& page = big_page();
    for (auto _ : state) {
        auto encoded = encode_page_fresh(page.view(false));
        benchmark::DoNotOptimize(encoded);
    }
}
BENCHMARK(BM_PageFreshEncoding)->Unit(benchmark::kMillisecond);

void BM_DecodeNamedPage(benchmark::State& state) {
    const Page& page = big_page();
    const auto encoded = encode_page_fresh(page.view(false));
    if (!encoded) return state.SkipWithError("page refused");
    for (auto _ : state) {
        auto decoded = vorlin_document::names::decode_named(*encoded->data);
        if (!decoded) state.SkipWithError("page not read");
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["bytes"] = static_cast<double>(encoded->data->size());
}
BENCHMARK(BM_DecodeNamedPage)->Unit(benchmark::kMillisecond);

void BM_SceneCodecDecodeOfTheSameScene(benchmark::State& state) {
    const Page& page = big_page();
    const auto bytes = vorlin_document::codec::encode_document(page.scene, page.camera, {});
    if (!bytes) return state.SkipWithError("scene refused");
    for (auto _ : state) {
        auto decoded = vorlin_document::codec::decode_document(*bytes);
        if (!decoded) state.SkipWithError("scene not read");
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["bytes"] = static_cast<double>(bytes->size());
}
BENCHMARK(BM_SceneCodecDecodeOfTheSameScene)->Unit(benchmark::kMillisecond);

// 60 pages of 1,000 nodes each.
const std::deque<Page>& many_pages() {
    static const std::deque<Page> pages = [] {
        std::deque<Page> made;
        for (std::uint64_t i = 0; i < 60; ++i) made.push_back(make_page(100 + i, 1'000, 100));
        return made;
    }();
    return pages;
}

std::vector<PageView> views_of(const std::deque<Page>& pages, bool cached) {
    std::vector<PageView> views;
    std::uint64_t id = 1;
    for (const Page& p : pages) {
        views.push_back(p.view(cached));
        views.back().id = id++;
    }
    return views;
}

void BM_PageTableOf60CachedPages(benchmark::State& state) {
    const auto views = views_of(many_pages(), true);
    for (auto _ : state) {
        auto plan = plan_pages_chunk(views, 1);
        if (!plan) return state.SkipWithError("table refused");
        Bytes out;
        write_pages_chunk(std::move(*plan), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PageTableOf60CachedPages)->Unit(benchmark::kMillisecond);

void BM_PageTableOf60FreshPages(benchmark::State& state) {
    const auto views = views_of(many_pages(), false);
    for (auto _ : state) {
        auto plan = plan_pages_chunk(views, 1);
        if (!plan) return state.SkipWithError("table refused");
        Bytes out;
        write_pages_chunk(std::move(*plan), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PageTableOf60FreshPages)->Unit(benchmark::kMillisecond);

void BM_ReadPageTableOf60(benchmark::State& state) {
    const auto views = views_of(many_pages(), false);
    auto plan = plan_pages_chunk(views, 1);
    if (!plan) return state.SkipWithError("table refused");
    Bytes body;
    write_pages_chunk(std::move(*plan), body);
    for (auto _ : state) {
        auto read = read_pages_chunk(body);
        benchmark::DoNotOptimize(read);
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ReadPageTableOf60)->Unit(benchmark::kMicrosecond);

}  // namespace
