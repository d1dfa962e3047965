// The font provisioning service: families that documents name are queued, downloaded into the font
// cache by worker threads with growing retry delays, registered with the text engine when a caller
// activates them, and answered as available, downloadable, loading or missing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_fonts/catalog.hpp"

namespace vorlin_fonts::provision {

// The text engine as the service sees it. Implementations are shared between threads.
class Platform {
public:
    virtual ~Platform() = default;
    // Whether the engine can render the family now (installed, built in or registered).
    virtual bool is_available(std::string_view family) = 0;
    // Registers the files under the family name; the number of files that registered (0: none).
    virtual std::size_t register_files(std::string_view family, const std::vector<std::filesystem::path>& files) = 0;
    // The family names the engine knows.
    virtual std::vector<std::string> installed() = 0;
    virtual std::string default_family() = 0;
    // The engine's variants of the family, possibly none.
    virtual std::vector<catalog::Variant> styles(std::string_view family) = 0;
};

struct Config {
    std::filesystem::path dir;  // root of downloaded families (empty: no cache, downloads fail)
    std::string repository_base;
    std::string css_endpoint;
    std::shared_ptr<const catalog::Catalog> catalog;
    std::shared_ptr<Platform> platform;
    std::size_t workers = 4;
    // How a retry thread waits out its delay; the thread's own sleep unless a test replaces it.
    std::function<void(std::chrono::seconds)> sleep;
    // Where a failed download's line goes (without its line feed); standard error unless replaced.
    std::function<void(std::string_view)> log;

    // The cache's fonts folder, the service addresses, the shared catalog, the shared text engine and
    // four workers.
    static Config standard();
};

// Why a family is missing.
struct Missing {
    enum class Kind : std::uint8_t { NotOffered, Offline, Failed };
    Kind kind = Kind::NotOffered;
    std::string text;  // the download error's message (Offline, Failed)

    static Missing not_offered() { return {Kind::NotOffered, {}}; }
    static Missing offline(std::string text) { return {Kind::Offline, std::move(text)}; }
    static Missing failed(std::string text) { return {Kind::Failed, std::move(text)}; }

    // The user-facing sentence for the family.
    std::string message(std::string_view family) const;

    friend bool operator==(const Missing&, const Missing&) = default;
};

struct FontState {
    enum class Kind : std::uint8_t { Missing, Available, Downloadable, Loading };
    Kind kind = Kind::Downloadable;
    Missing missing;  // meaningful for Kind::Missing only

    static FontState missing_because(Missing why) { return {Kind::Missing, std::move(why)}; }
    static FontState available() { return {Kind::Available, {}}; }
    static FontState downloadable() { return {Kind::Downloadable, {}}; }
    static FontState loading() { return {Kind::Loading, {}}; }

    // "missing", "available", "downloadable", "loading".
    std::string_view word() const;

    friend bool operator==(const FontState&, const FontState&) = default;
};

// What `fetch_and_wait` ends with.
struct FetchOutcome {
    std::vector<std::pair<std::string, std::size_t>> activated;  // name, files registered
    std::vector<std::pair<std::string, FontState>> missing;
    std::vector<std::string> loading;  // still queued at the time-out
};

struct Inner;

// A handle to one service; copies share everything. The service lives while a handle or one of its
// worker threads holds it. Every operation may be called from any thread; none holds a lock of the
// service while it downloads, registers, logs or calls a callback. Workers ("fonts-0" ...) and retry
// threads ("fonts-retry") are detached and never end; the engine's registration runs only on the
// threads that call `activate` or `activate_cached`.
class Fonts {
public:
    // Starts no thread until something is queued.
    explicit Fonts(Config config);

    // Queues the (trimmed) names that need a download; the names queued now.
    std::vector<std::string> request(std::span<const std::string_view> names);
    std::vector<std::string> request(std::initializer_list<std::string_view> names) {
        return request(std::span<const std::string_view>(names.begin(), names.size()));
    }
    std::vector<std::string> request(const std::vector<std::string>& names);
    // Clears a missing family and requests it again; whether it was queued.
    bool retry(std::string_view name);

    FontState state(std::string_view name) const;
    std::vector<catalog::Variant> styles(std::string_view name) const;
    // An installed family to show in place of the name, or none.
    std::optional<std::string> fallback(std::string_view name) const;
    // Names of downloaded families waiting for activation, sorted by bytes.
    std::vector<std::string> ready() const;

    // Registers a downloaded family's files on the calling thread; the number registered.
    std::size_t activate(std::string_view name);
    // Registers every complete family of the cache folder that the engine lacks; the files registered.
    std::size_t activate_cached();
    // Called (in the order added) after every finished download job. Never removed.
    void on_change(std::shared_ptr<const std::function<void()>> callback);

    // Requests, waits up to the time-out for the names still queued, and activates what arrived.
    FetchOutcome fetch_and_wait(std::span<const std::string_view> names, std::chrono::milliseconds timeout);
    FetchOutcome fetch_and_wait(std::initializer_list<std::string_view> names, std::chrono::milliseconds timeout) {
        return fetch_and_wait(std::span<const std::string_view>(names.begin(), names.size()), timeout);
    }

    // Successful activations so far (calls of `activate` that registered at least one file).
    std::uint64_t registered() const;
    // What the service was built with; fixed for its life.
    const Config& config() const;

private:
    std::shared_ptr<Inner> inner_;
};

// The process's service, built with Config::standard on first use.
Fonts shared();
// Runs `activate_cached` on the shared service once per process; its count.
std::size_t activate_shared_cache();

}  // namespace vorlin_fonts::provision
