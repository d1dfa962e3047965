// Exporting 64 layers through a service whose staged files do a fixed amount of work (standing in
// for encoding): on one worker, and on as many as the export uses on this machine. Wall time: the
// workers' gain is the ratio of the two.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "vorlin_shell/exports.hpp"
#include "vorlin_shell/exports_testing.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model {
namespace {

using namespace exports;

constexpr NodeId layer_count = 64;
constexpr std::uint64_t work_steps = 4'000'000;

// A few milliseconds of arithmetic the optimiser cannot drop.
std::uint64_t fixed_work(std::uint64_t seed) {
    std::uint64_t x = seed | 1;
    for (std::uint64_t i = 0; i < work_steps; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

struct WorkingService final : testing::StagingExportService {
    std::expected<StagedExport, std::string> render_staged(const Model&, NodeId node, const ExportSetting&) override {
        return StagedExport([node]() -> std::expected<RenderedExport, std::string> {
            const std::uint64_t x = fixed_work(node);
            std::vector<std::uint8_t> bytes(64);
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(x >> (i % 8 * 8));
            return RenderedExport{std::move(bytes), 1.0, 1.0};
        });
    }
};

void BM_ExportFiles(benchmark::State& state) {
    const auto workers = static_cast<std::size_t>(state.range(0));
    auto scene = Scene::from_nodes(testing::grid_page(layer_count));
    if (!scene) vorlin_foundation::fatal("bench page refused");
    Model m = testing::model(std::move(*scene));
    m.export_service = std::make_shared<WorkingService>();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / fmt::format("orrel-exports-bench-{}", ::getpid());
    std::vector<NodeId> ids;
    for (NodeId id = 1; id <= layer_count; ++id) ids.push_back(id);
    const ExportRequest request{dir.string(), std::nullopt, ExportTarget{ExportTarget::Layers{ids}}};
    const ProgressCallback go_on = [](ExportProgress) { return true; };
    for (auto _ : state) {
        auto files = export_files_on(m, request, go_on, workers);
        if (!files || files->size() != layer_count) state.SkipWithError("export failed");
    }
    std::filesystem::remove_all(dir);
    state.counters["workers"] = static_cast<double>(workers);
    state.counters["cores"] = static_cast<double>(::sysconf(_SC_NPROCESSORS_ONLN));
}

// The same 64 units of work on plain threads taking them from a counter: what the machine gives
// at this moment, to read the export's ratio against on a busy machine.
void BM_FixedWorkAlone(benchmark::State& state) {
    const auto workers = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::atomic<NodeId> next{1};
        std::atomic<std::uint64_t> sink{0};
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < workers; ++i) {
            threads.emplace_back([&] {
                for (NodeId id = next++; id <= layer_count; id = next++) sink += fixed_work(id);
            });
        }
        for (auto& t : threads) t.join();
        benchmark::DoNotOptimize(sink.load());
    }
    state.counters["workers"] = static_cast<double>(workers);
}

BENCHMARK(BM_FixedWorkAlone)
    ->Arg(1)
    ->Arg(static_cast<std::int64_t>(export_workers()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ExportFiles)
    ->Arg(1)
    ->Arg(static_cast<std::int64_t>(export_workers()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vorlin_shell::model
