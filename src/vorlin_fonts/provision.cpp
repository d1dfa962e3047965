// The provisioning service: recorded family states, the download queue and its workers, retries,
// activation and the answers about families.
#include "vorlin_fonts/provision.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unordered_map>

#include <fmt/core.h>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_fonts/fallback.hpp"
#include "vorlin_fonts/fetch.hpp"

namespace vorlin_fonts::provision {

namespace utf8 = vorlin_foundation::utf8;

namespace fs = std::filesystem;

// What the service records for a family it was asked about.
struct Entry {
    enum class Kind : std::uint8_t { Missing, Queued, Downloaded, Ready };
    Kind kind = Kind::Queued;
    Missing missing;
    std::vector<fs::path> files;  // Downloaded

    static Entry queued() { return {Kind::Queued, {}, {}}; }
    static Entry ready() { return {Kind::Ready, {}, {}}; }
    static Entry missing_because(Missing why) { return {Kind::Missing, std::move(why), {}}; }
    static Entry downloaded(std::vector<fs::path> files) { return {Kind::Downloaded, {}, std::move(files)}; }
};

struct Recorded {
    std::string name;  // as first asked, trimmed
    Entry entry;
};

// The shared state. The four locks are never held together, and none is held while downloading,
// registering, logging or calling out.
struct Inner {
    explicit Inner(Config c) : config(std::move(c)) {}

    Config config;
    const std::vector<std::chrono::seconds> retry_delays{std::chrono::seconds(5), std::chrono::seconds(15),
                                                         std::chrono::seconds(45), std::chrono::seconds(120),
                                                         std::chrono::seconds(300)};

    mutable std::mutex states_mutex;
    std::unordered_map<std::string, Recorded> states;
    std::condition_variable changed;  // with states_mutex

    std::mutex queue_mutex;
    std::deque<std::string> queue;
    std::condition_variable work_ready;  // with queue_mutex

    std::mutex listeners_mutex;
    std::vector<std::shared_ptr<const std::function<void()>>> listeners;

    std::once_flag started;
    std::atomic<std::uint64_t> registered{0};

    std::mutex attempts_mutex;
    std::unordered_map<std::string, std::uint32_t> attempts;
    // The latest retry scheduled per key: an older retry thread that wakes after a newer one was
    // scheduled does nothing, so one family never has two retry chains.
    std::unordered_map<std::string, std::uint64_t> retry_generation;
    std::uint64_t next_retry = 0;
};

namespace {

void name_thread(const std::string& name) {
    // Linux keeps 15 bytes; both names used here fit.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void enqueue(Inner& inner, std::string key) {
    {
        std::lock_guard lock(inner.queue_mutex);
        inner.queue.push_back(std::move(key));
    }
    inner.work_ready.notify_one();
}

void log_line(const Inner& inner, std::string_view line) {
    if (inner.config.log) {
        inner.config.log(line);
    } else {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
}

void retry_later(const std::shared_ptr<Inner>& inner, std::string key, std::chrono::seconds delay,
                 std::uint64_t generation) {
    std::thread([inner, key = std::move(key), delay, generation] {
        name_thread("fonts-retry");
        if (inner->config.sleep) {
            inner->config.sleep(delay);
        } else {
            std::this_thread::sleep_for(delay);
        }
        {
            std::lock_guard lock(inner->attempts_mutex);
            auto latest = inner->retry_generation.find(key);
            if (latest == inner->retry_generation.end() || latest->second != generation) return;
            inner->retry_generation.erase(latest);
        }
        {
            std::lock_guard lock(inner->states_mutex);
            auto found = inner->states.find(key);
            if (found == inner->states.end() || found->second.entry.kind != Entry::Kind::Missing) return;
            const Missing::Kind why = found->second.entry.missing.kind;
            if (why != Missing::Kind::Offline && why != Missing::Kind::Failed) return;
            found->second.entry = Entry::queued();
        }
        enqueue(*inner, key);
    }).detach();
}

Entry download(const Inner& inner, const std::string& name) {
    const catalog::Family* family = inner.config.catalog ? inner.config.catalog->get(name) : nullptr;
    if (family == nullptr) return Entry::missing_because(Missing::not_offered());
    const fetch::Addresses addresses{inner.config.repository_base, inner.config.css_endpoint};
    auto files = fetch::family(addresses, inner.config.dir, *family);
    if (files) return Entry::downloaded(std::move(*files));
    switch (files.error().kind) {
    case net::NetError::Kind::NotFound: return Entry::missing_because(Missing::not_offered());
    case net::NetError::Kind::Offline: return Entry::missing_because(Missing::offline(files.error().message));
    case net::NetError::Kind::Failed: return Entry::missing_because(Missing::failed(files.error().message));
    }
    return Entry::missing_because(Missing::failed(files.error().message));
}

void notify_changed(Inner& inner) {
    inner.changed.notify_all();
    std::vector<std::shared_ptr<const std::function<void()>>> listeners;
    {
        std::lock_guard lock(inner.listeners_mutex);
        listeners = inner.listeners;
    }
    for (const auto& listener : listeners) (*listener)();
}

void work(const std::shared_ptr<Inner>& inner, std::size_t index) {
    name_thread(fmt::format("fonts-{}", index));
    for (;;) {
        std::string key;
        {
            std::unique_lock lock(inner->queue_mutex);
            inner->work_ready.wait(lock, [&] { return !inner->queue.empty(); });
            key = std::move(inner->queue.front());
            inner->queue.pop_front();
        }
        std::string name;
        {
            std::lock_guard lock(inner->states_mutex);
            auto found = inner->states.find(key);
            if (found == inner->states.end() || found->second.entry.kind != Entry::Kind::Queued) continue;
            name = found->second.name;
        }

        Entry result = download(*inner, name);
        const bool failed = result.kind == Entry::Kind::Missing && result.missing.kind != Missing::Kind::NotOffered;
        const std::string message = result.kind == Entry::Kind::Missing ? result.missing.message(name) : std::string();
        {
            std::lock_guard lock(inner->states_mutex);
            if (auto found = inner->states.find(key); found != inner->states.end()) found->second.entry = std::move(result);
        }
        if (!failed) {
            std::lock_guard lock(inner->attempts_mutex);
            inner->attempts.erase(key);
        } else {
            std::uint32_t attempt = 0;
            std::uint64_t generation = 0;
            {
                std::lock_guard lock(inner->attempts_mutex);
                attempt = ++inner->attempts[key];
                generation = ++inner->next_retry;
                inner->retry_generation[key] = generation;
            }
            const auto& delays = inner->retry_delays;
            const std::chrono::seconds delay = delays[std::min<std::size_t>(attempt, delays.size()) - 1];
            log_line(*inner, fmt::format("fonts: {} (attempt {}); retrying in {} s", message, attempt, delay.count()));
            retry_later(inner, key, delay, generation);
        }
        notify_changed(*inner);
    }
}

void start_workers(const std::shared_ptr<Inner>& inner) {
    std::call_once(inner->started, [&] {
        const std::size_t count = std::max<std::size_t>(inner->config.workers, 1);
        for (std::size_t i = 0; i < count; ++i) std::thread([inner, i] { work(inner, i); }).detach();
    });
}

std::vector<std::string> request_names(const std::shared_ptr<Inner>& inner, std::span<const std::string_view> names) {
    std::vector<std::string> queued;
    for (const auto raw : names) {
        const std::string name(utf8::trim(raw));
        if (name.empty()) continue;
        const std::string key = catalog::key(name);
        {
            std::lock_guard lock(inner->states_mutex);
            if (inner->states.contains(key)) continue;
        }
        if (inner->config.platform->is_available(name)) continue;
        const bool listed = inner->config.catalog && inner->config.catalog->get(name) != nullptr;
        {
            std::lock_guard lock(inner->states_mutex);
            if (inner->states.contains(key)) continue;
            inner->states.emplace(key, Recorded{name, listed ? Entry::queued() : Entry::missing_because(Missing::not_offered())});
        }
        if (!listed) continue;
        start_workers(inner);
        enqueue(*inner, key);
        queued.push_back(name);
    }
    return queued;
}

}  // namespace

std::string Missing::message(std::string_view family) const {
    switch (kind) {
    case Kind::NotOffered: return fmt::format("{} is not installed and Google Fonts does not offer it", family);
    case Kind::Offline:
        return fmt::format("{} could not be downloaded: Google Fonts is unreachable (offline?)", family);
    case Kind::Failed: return fmt::format("{} could not be downloaded: {}", family, text);
    }
    return std::string(family);
}

std::string_view FontState::word() const {
    switch (kind) {
    case Kind::Missing: return "missing";
    case Kind::Available: return "available";
    case Kind::Downloadable: return "downloadable";
    case Kind::Loading: return "loading";
    }
    return "missing";
}

Fonts::Fonts(Config config) : inner_(std::make_shared<Inner>(std::move(config))) {}

std::vector<std::string> Fonts::request(std::span<const std::string_view> names) { return request_names(inner_, names); }

std::vector<std::string> Fonts::request(const std::vector<std::string>& names) {
    std::vector<std::string_view> views(names.begin(), names.end());
    return request_names(inner_, views);
}

bool Fonts::retry(std::string_view name) {
    const std::string key = catalog::key(name);
    {
        std::lock_guard lock(inner_->states_mutex);
        auto found = inner_->states.find(key);
        if (found == inner_->states.end() || found->second.entry.kind != Entry::Kind::Missing) return false;
        inner_->states.erase(found);
    }
    const std::string_view one[] = {name};
    return !request_names(inner_, one).empty();
}

const Config& Fonts::config() const { return inner_->config; }

FontState Fonts::state(std::string_view name) const {
    {
        std::lock_guard lock(inner_->states_mutex);
        if (auto found = inner_->states.find(catalog::key(name)); found != inner_->states.end()) {
            const Entry& entry = found->second.entry;
            switch (entry.kind) {
            case Entry::Kind::Missing: return FontState::missing_because(entry.missing);
            case Entry::Kind::Queued:
            case Entry::Kind::Downloaded: return FontState::loading();
            case Entry::Kind::Ready: return FontState::available();
            }
        }
    }
    if (inner_->config.platform->is_available(name)) return FontState::available();
    if (inner_->config.catalog && inner_->config.catalog->get(name) != nullptr) return FontState::downloadable();
    return FontState::missing_because(Missing::not_offered());
}

std::vector<catalog::Variant> Fonts::styles(std::string_view name) const {
    if (inner_->config.platform->is_available(name)) {
        auto styles = inner_->config.platform->styles(name);
        if (!styles.empty()) return styles;
    }
    if (inner_->config.catalog) {
        if (const auto* family = inner_->config.catalog->get(name)) return family->variants;
    }
    return {};
}

std::optional<std::string> Fonts::fallback(std::string_view name) const {
    std::optional<catalog::Category> category;
    if (inner_->config.catalog) {
        if (const auto* family = inner_->config.catalog->get(name)) category = family->category;
    }
    for (const auto candidate : fallback::candidates(name, category)) {
        if (inner_->config.platform->is_available(candidate)) return std::string(candidate);
    }
    return std::nullopt;
}

std::vector<std::string> Fonts::ready() const {
    std::vector<std::string> names;
    {
        std::lock_guard lock(inner_->states_mutex);
        for (const auto& [key, recorded] : inner_->states) {
            if (recorded.entry.kind == Entry::Kind::Downloaded) names.push_back(recorded.name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t Fonts::activate(std::string_view name) {
    const std::string key = catalog::key(name);
    std::string recorded_name;
    std::vector<fs::path> files;
    {
        std::lock_guard lock(inner_->states_mutex);
        auto found = inner_->states.find(key);
        if (found == inner_->states.end() || found->second.entry.kind != Entry::Kind::Downloaded) return 0;
        recorded_name = found->second.name;
        files = found->second.entry.files;
    }
    const std::size_t count = inner_->config.platform->register_files(recorded_name, files);
    if (count > 0) inner_->registered.fetch_add(1);
    {
        std::lock_guard lock(inner_->states_mutex);
        if (auto found = inner_->states.find(key); found != inner_->states.end()) {
            found->second.entry = count > 0
                                      ? Entry::ready()
                                      : Entry::missing_because(Missing::failed("the downloaded files did not register"));
        }
    }
    return count;
}

std::size_t Fonts::activate_cached() {
    const fs::path& dir = inner_->config.dir;
    std::vector<fs::path> folders;
    std::error_code error;
    if (!dir.empty()) {
        fs::directory_iterator entries(dir, error);
        if (!error) {
            for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
                if (error) break;
                std::error_code kind_error;
                if (fs::is_directory(it->path(), kind_error)) folders.push_back(it->path());
            }
        }
    }
    std::sort(folders.begin(), folders.end());

    std::vector<std::pair<std::string, std::vector<fs::path>>> found;
    for (const auto& folder : folders) {
        std::string name;
        std::vector<fs::path> files;
        if (auto manifest = cache::read_manifest(folder)) {
            name = manifest->family;
            for (const auto& file : manifest->files) files.push_back(folder / file);
        } else {
            // A folder without a manifest whose lock is busy is being written by someone else.
            auto lock = cache::try_lock(folder);
            if (!lock || !lock->has_value()) continue;
            lock->reset();
            name = detail::lossy_utf8(folder.filename().native());
            files = cache::font_files(folder);
            if (files.empty()) continue;
        }
        if (inner_->config.platform->is_available(name)) continue;
        found.emplace_back(std::move(name), std::move(files));
    }

    std::size_t total = 0;
    for (const auto& [name, files] : found) {
        const std::size_t count = inner_->config.platform->register_files(name, files);
        if (count > 0) {
            std::lock_guard lock(inner_->states_mutex);
            inner_->states.insert_or_assign(catalog::key(name), Recorded{name, Entry::ready()});
        }
        total += count;
    }
    return total;
}

void Fonts::on_change(std::shared_ptr<const std::function<void()>> callback) {
    std::lock_guard lock(inner_->listeners_mutex);
    inner_->listeners.push_back(std::move(callback));
}

FetchOutcome Fonts::fetch_and_wait(std::span<const std::string_view> names, std::chrono::milliseconds timeout) {
    std::vector<std::string> trimmed;
    for (const auto raw : names) {
        const std::string_view name = utf8::trim(raw);
        if (!name.empty()) trimmed.emplace_back(name);
    }
    request(trimmed);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    FetchOutcome outcome;
    std::vector<std::string> to_activate;
    {
        std::unique_lock lock(inner_->states_mutex);
        const auto queued = [&](const std::string& key) {
            auto found = inner_->states.find(key);
            return found != inner_->states.end() && found->second.entry.kind == Entry::Kind::Queued;
        };
        bool waiting = true;
        for (const auto& name : trimmed) {
            const std::string key = catalog::key(name);
            while (waiting && queued(key)) {
                if (inner_->changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                    std::chrono::steady_clock::now() >= deadline) {
                    waiting = false;
                }
            }
        }
        for (const auto& name : trimmed) {
            auto found = inner_->states.find(catalog::key(name));
            if (found == inner_->states.end()) continue;
            switch (found->second.entry.kind) {
            case Entry::Kind::Missing:
                outcome.missing.emplace_back(name, FontState::missing_because(found->second.entry.missing));
                break;
            case Entry::Kind::Downloaded: to_activate.push_back(name); break;
            case Entry::Kind::Queued: outcome.loading.push_back(name); break;
            case Entry::Kind::Ready: break;
            }
        }
    }
    for (const auto& name : to_activate) {
        const std::size_t count = activate(name);
        if (count > 0) {
            outcome.activated.emplace_back(name, count);
        } else if (FontState now = state(name); now.kind == FontState::Kind::Missing) {
            outcome.missing.emplace_back(name, std::move(now));
        }
    }
    return outcome;
}

std::uint64_t Fonts::registered() const { return inner_->registered.load(); }

Fonts shared() {
    static Fonts service(Config::standard());
    return service;
}

std::size_t activate_shared_cache() {
    static const std::size_t count = shared().activate_cached();
    return count;
}

}  // namespace vorlin_fonts::provision
