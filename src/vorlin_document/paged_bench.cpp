// The lazy open of a 50-page document of 2,000 nodes a page, which decodes only the page shown,
// against the eager decode of the same bytes, in process CPU time (the eager decode runs on
// workers).
#include <benchmark/benchmark.h>

#include <deque>

#include "vorlin_document/paged.hpp"
#include "vorlin_document/testing/random_scene.hpp"

namespace {

using namespace vorlin_document;
using namespace vorlin_document::paged;

const Bytes& fifty_pages() {
    static const Bytes file = [] {
        testing::RandomPage random(50);
        std::deque<names::Document> pages;
        std::vector<std::string> page_names;
        std::vector<PageView> views;
        for (std::uint64_t i = 0; i < 50; ++i) {
            names::Document page;
            testing::PageParts parts;
            parts.nodes = 2000;
            parts.images = false;
            page.scene = random.scene(parts);
            page.camera = random.camera();
            pages.push_back(std::move(page));
            page_names.push_back("Page " + std::to_string(i + 1));
        }
        for (std::size_t i = 0; i < pages.size(); ++i) {
            PageView v;
            v.name = page_names[i];
            v.id = i + 1;
            v.scene = &pages[i].scene;
            v.names = &pages[i].names;
            v.components = &pages[i].components;
            v.exports = &pages[i].exports;
            v.camera = pages[i].camera;
            views.push_back(v);
        }
        auto bytes = encode_paged(views, 1, {});
        if (!bytes) vorlin_foundation::fatal("benchmark document refused: " + bytes.error().debug_string());
        return *bytes;
    }();
    return file;
}

void BM_LazyOpenFiftyPages(benchmark::State& state) {
    const Bytes& file = fifty_pages();
    for (auto _ : state) {
        auto read = load_paged_unverified(file);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LazyOpenFiftyPages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DecodePagedFiftyPages(benchmark::State& state) {
    const Bytes& file = fifty_pages();
    for (auto _ : state) {
        auto read = decode_paged(file);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_DecodePagedFiftyPages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
