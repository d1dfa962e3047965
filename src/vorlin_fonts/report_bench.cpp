// Font reports and searches over the built-in catalog: a whole list against the report of one
// family, and the searches the picker runs at every key press.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vorlin_fonts/catalog.hpp"
#include "vorlin_fonts/provision.hpp"
#include "vorlin_fonts/report.hpp"
#include "vorlin_fonts/search.hpp"

namespace {

using namespace vorlin_fonts;

// Fifty installed families, answered from a list as a text engine's listing would be.
class ListedPlatform final : public provision::Platform {
public:
    ListedPlatform() {
        for (int i = 0; i < 50; ++i) names_.push_back("System Family " + std::to_string(i));
    }
    bool is_available(std::string_view family) override {
        const std::string key = catalog::key(family);
        for (const auto& name : names_) {
            if (catalog::key(name) == key) return true;
        }
        return false;
    }
    std::size_t register_files(std::string_view, const std::vector<std::filesystem::path>&) override { return 0; }
    std::vector<std::string> installed() override { return names_; }
    std::string default_family() override { return names_.front(); }
    std::vector<catalog::Variant> styles(std::string_view) override { return {{false, 400}}; }

private:
    std::vector<std::string> names_;
};

const std::shared_ptr<ListedPlatform>& platform() {
    static const auto listed = std::make_shared<ListedPlatform>();
    return listed;
}

const provision::Fonts& fonts() {
    static const provision::Fonts service = [] {
        provision::Config config;
        config.catalog = std::make_shared<const catalog::Catalog>(*catalog::Catalog::decode(catalog::builtin_bytes()));
        config.platform = platform();
        return provision::Fonts(std::move(config));
    }();
    return service;
}

void BM_ReportList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(report::list(fonts(), {}));
    state.counters["families"] = static_cast<double>(fonts().config().catalog->families().size());
}
BENCHMARK(BM_ReportList)->Unit(benchmark::kMicrosecond);

void BM_ReportInfo(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(report::info(fonts(), "Roboto Slab"));
}
BENCHMARK(BM_ReportInfo)->Unit(benchmark::kMicrosecond);

void BM_ReportNearest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(report::nearest(fonts(), "Robotto Slab"));
}
BENCHMARK(BM_ReportNearest)->Unit(benchmark::kMicrosecond);

void BM_SearchCatalog(benchmark::State& state) {
    const catalog::Catalog& catalog = *fonts().config().catalog;
    for (auto _ : state) benchmark::DoNotOptimize(search::search(catalog, "sans"));
}
BENCHMARK(BM_SearchCatalog)->Unit(benchmark::kMicrosecond);

void BM_PickerRows(benchmark::State& state) {
    const catalog::Catalog& catalog = *fonts().config().catalog;
    const std::vector<std::string> document = {"Inter", "Roboto", "Lora"};
    const std::vector<std::string> recent = {"Open Sans", "Playfair Display"};
    const std::vector<std::string> installed = platform()->installed();
    for (auto _ : state) {
        benchmark::DoNotOptimize(search::picker_rows({"ro", document, recent, installed, catalog}));
    }
}
BENCHMARK(BM_PickerRows)->Unit(benchmark::kMicrosecond);

}  // namespace
