// Exporting files: the model's thread plans, names and stages every file in order and feeds a
// bounded queue; worker threads scoped to the call run the staged files and write them.
//
// The workers never touch the model: each job carries its staged file and its record. The queue
// holds at most as many jobs as there are workers, so no more staged files wait in memory.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/core.h>

#include "vorlin_shell/export_jobs.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using exports::ExportedFile;
using exports::ExportRequest;
using exports::StagedExport;

namespace exports {

namespace {

struct Job {
    StagedExport staged;
    std::size_t index = 0;
    ExportedFile file;
};

using Outcome = std::expected<ExportedFile, std::string>;

// The queue between the model's thread and the workers, and the results they leave.
struct Pool {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::size_t capacity = 1;
    std::size_t workers = 0;  // running; a worker leaves only once the queue is closed and empty
    bool closed = false;

    std::mutex results_mutex;
    std::vector<std::pair<std::size_t, Outcome>> results;

    void work() {
        for (;;) {
            std::optional<Job> job;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return closed || !queue.empty(); });
                if (queue.empty()) {
                    --workers;
                    changed.notify_all();
                    return;
                }
                job.emplace(std::move(queue.front()));
                queue.pop_front();
            }
            changed.notify_all();  // room in the queue
            Outcome outcome = finish(std::move(*job));
            std::lock_guard lock(results_mutex);
            results.emplace_back(job->index, std::move(outcome));
        }
    }

    static Outcome finish(Job&& job) {
        auto rendered = std::move(job.staged).run();
        if (!rendered) return std::unexpected(std::move(rendered.error()));
        if (auto written = export_jobs::write_export_file(job.file.path, rendered->bytes); !written) {
            return std::unexpected(std::move(written.error()));
        }
        ExportedFile file = std::move(job.file);
        file.width = rendered->width;
        file.height = rendered->height;
        file.bytes = rendered->bytes.size();
        file.pages = 1;
        return file;
    }

    // Waits for room; false (the job dropped) when no worker is left to take it.
    bool put(Job job) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return workers == 0 || queue.size() < capacity; });
        if (workers == 0) return false;
        queue.push_back(std::move(job));
        lock.unlock();
        changed.notify_all();
        return true;
    }

    void close() {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        changed.notify_all();
    }
};

std::string joined(const std::string& directory, const std::string& relative) {
    if (directory.empty()) return relative;
    return (std::filesystem::path(directory) / relative).string();
}

}  // namespace

std::expected<std::vector<ExportedFile>, std::string> export_files_on(Model& model, const ExportRequest& request,
                                                                      const ProgressCallback& progress,
                                                                      std::size_t workers) {
    const std::shared_ptr<ExportService> service = model.export_service;
    if (!service) return std::unexpected(std::string(not_available));
    auto plan = model.export_plan(request);
    if (!plan) return std::unexpected(std::move(plan.error()));
    std::uint64_t total = 0;
    for (const auto& entry : *plan) total += entry.settings.size();

    Pool pool;
    pool.capacity = std::max<std::size_t>(workers, 1);
    std::vector<std::thread> threads;
    threads.reserve(pool.capacity);
    for (std::size_t i = 0; i < pool.capacity; ++i) {
        {
            std::lock_guard lock(pool.mutex);
            ++pool.workers;
        }
        try {
            threads.emplace_back([&pool] { pool.work(); });
        } catch (const std::system_error&) {
            // Fewer workers than asked; with none, the first job finds no taker.
            std::lock_guard lock(pool.mutex);
            --pool.workers;
            break;
        }
    }

    std::optional<std::string> stopped;
    UniqueNames names;
    std::uint64_t index = 0;
    for (const auto& entry : *plan) {
        for (const auto& setting : entry.settings) {
            std::string relative = model.export_file_name(entry.node, setting);
            if (progress && !progress(ExportProgress{relative, index, total})) {
                stopped = fmt::format("Export cancelled after {} of {} files", index, total);
                break;
            }
            auto staged = service->render_staged(model, entry.node, setting);
            if (!staged) {
                stopped = std::move(staged.error());
                break;
            }
            ExportedFile file;
            file.path = joined(request.directory, names.claim(relative));
            file.setting = setting;
            file.node = entry.node;
            if (!pool.put(Job{std::move(*staged), static_cast<std::size_t>(index), std::move(file)})) {
                stopped = std::string(export_stopped);
                break;
            }
            ++index;
        }
        if (stopped) break;
    }

    // Jobs already queued are still written, also after a stop.
    pool.close();
    for (auto& thread : threads) thread.join();
    if (stopped) return std::unexpected(std::move(*stopped));

    std::sort(pool.results.begin(), pool.results.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ExportedFile> files;
    files.reserve(pool.results.size());
    for (auto& [at, outcome] : pool.results) {
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        files.push_back(std::move(*outcome));
    }
    return files;
}

}  // namespace exports

std::expected<std::vector<ExportedFile>, std::string> Model::export_files_with(const ExportRequest& request,
                                                                               const exports::ProgressCallback& progress) {
    return exports::export_files_on(*this, request, progress, exports::export_workers());
}

std::expected<std::vector<ExportedFile>, std::string> Model::export_(const ExportRequest& request) {
    auto files = export_files_with(request, [](exports::ExportProgress) { return true; });
    if (!files) {
        status = fmt::format("Export failed: {}", files.error());
    } else if (files->size() == 1) {
        status = fmt::format("Exported {}", files->front().path);
    } else {
        status = fmt::format("Exported {} files to {}", files->size(), request.directory);
    }
    return files;
}

}  // namespace vorlin_shell::model
