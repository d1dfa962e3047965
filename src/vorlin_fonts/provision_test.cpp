#include "vorlin_fonts/provision.hpp"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/fallback.hpp"
#include "vorlin_fonts/testing/http_server.hpp"
#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::provision {
namespace {

namespace fs = std::filesystem;
using catalog::Category;
using catalog::Family;
using catalog::License;
using catalog::Variant;
using namespace std::chrono_literals;
using testing::HttpServer;
using testing::Response;
using testing::TempDir;

// A text engine in memory: files whose content begins with "font" register; a family becomes
// available once something registered under its name.
class FakePlatform final : public Platform {
public:
    bool is_available(std::string_view family) override {
        std::lock_guard lock(mutex_);
        return available_.contains(lower(family));
    }
    // Counts the files that load as fonts, none for a family it was told to refuse.
    std::size_t register_files(std::string_view family, const std::vector<fs::path>& files) override {
        std::size_t count = 0;
        for (const auto& file : files) {
            if (cache::font_file_loads(file)) ++count;
        }
        std::lock_guard lock(mutex_);
        if (refused_.contains(lower(family))) count = 0;
        calls_.emplace_back(std::string(family), files);
        if (count > 0) available_.insert(lower(family));
        return count;
    }
    std::vector<std::string> installed() override { return {}; }
    std::string default_family() override { return "SF Pro"; }
    std::vector<Variant> styles(std::string_view family) override {
        std::lock_guard lock(mutex_);
        auto found = styles_.find(lower(family));
        return found == styles_.end() ? std::vector<Variant>{} : found->second;
    }

    void install(std::string family, std::vector<Variant> styles = {}) {
        std::lock_guard lock(mutex_);
        styles_[lower(family)] = std::move(styles);
        available_.insert(lower(family));
    }
    void refuse(std::string family) {
        std::lock_guard lock(mutex_);
        refused_.insert(lower(family));
    }
    std::vector<std::pair<std::string, std::vector<fs::path>>> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static std::string lower(std::string_view text) {
        std::string out(text);
        for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return out;
    }

    std::mutex mutex_;
    std::set<std::string> available_;
    std::set<std::string> refused_;
    std::map<std::string, std::vector<Variant>> styles_;
    std::vector<std::pair<std::string, std::vector<fs::path>>> calls_;
};

// Retry delays pass at once for the first `free` sleeps; later sleeps wait until released (or for
// good). Records every delay asked for.
class SleepGate {
public:
    explicit SleepGate(std::size_t free) : free_(free) {}
    void sleep(std::chrono::seconds delay) {
        std::unique_lock lock(mutex_);
        delays_.push_back(delay);
        if (delays_.size() <= free_) return;
        const std::size_t ticket = delays_.size();
        released_.wait(lock, [&] { return ticket <= released_up_to_; });
    }
    // Lets the sleeps up to the n-th (counted from 1) return.
    void release_up_to(std::size_t n) {
        {
            std::lock_guard lock(mutex_);
            released_up_to_ = std::max(released_up_to_, n);
        }
        released_.notify_all();
    }
    std::vector<std::chrono::seconds> delays() {
        std::lock_guard lock(mutex_);
        return delays_;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::chrono::seconds> delays_;
    std::size_t free_;
    std::size_t released_up_to_ = 0;
};

class Lines {
public:
    void add(std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name = testing::read_text(task.path() / "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::size_t worker_threads() {
    std::size_t count = 0;
    for (const auto& name : thread_names()) count += name.starts_with("fonts-") && name != "fonts-retry";
    return count;
}

Family repository_family(std::string name, std::string folder, Category category = Category::SansSerif) {
    return Family{.name = std::move(name), .category = category, .variants = {{false, 400}},
                  .repository = catalog::Repository{License::Ofl, std::move(folder)}};
}

class Provisioning : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        catalog = std::make_shared<const catalog::Catalog>(
            std::vector<Family>{repository_family("Test Sans", "testsans"), repository_family("alpha", "alpha"),
                                repository_family("Zeta", "zeta"), repository_family("Broken", "broken"),
                                repository_family("Flaky", "flaky"), repository_family("Slow", "slow"),
                                repository_family("Liberation Sans", "liberationsans"),
                                repository_family("Serif Fam", "seriffam", Category::Serif),
                                repository_family("Display Fam", "displayfam", Category::Display),
                                repository_family("Damaged", "damaged")},
            "2026-01-15");
        for (const char* folder : {"testsans", "alpha", "zeta", "flaky", "slow", "broken"}) serve_family(folder, font);
        platform->refuse("Broken");
        serve_family("damaged", "<html>Service Unavailable</html>");
    }

    void serve_family(const std::string& folder, const std::string& content) {
        server.route(fmt::format("/repo/ofl/{}/METADATA.pb", folder), Response{200, "filename: \"F.ttf\"\n"});
        server.route(fmt::format("/repo/ofl/{}/F.ttf", folder), Response{200, content});
        server.route(fmt::format("/repo/ofl/{}/OFL.txt", folder), Response{200, "licence"});
    }

    Config config(std::string repository_base = {}) {
        Config c;
        c.dir = dir / "fonts";
        c.repository_base = repository_base.empty() ? server.url("/repo") : repository_base;
        c.css_endpoint = server.url("/css2");
        c.catalog = catalog;
        c.platform = platform;
        c.workers = 4;
        c.sleep = [gate = gate](std::chrono::seconds delay) { gate->sleep(delay); };
        c.log = [lines = lines](std::string_view line) { lines->add(line); };
        return c;
    }

    const std::string font = testing::font_bytes();
    HttpServer server;
    TempDir dir;
    std::shared_ptr<const catalog::Catalog> catalog;
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<SleepGate> gate = std::make_shared<SleepGate>(0);
    std::shared_ptr<Lines> lines = std::make_shared<Lines>();
};

TEST_F(Provisioning, NamesTheServiceCannotOfferStartNoWorker) {
    Fonts fonts(config());
    const std::size_t workers_before = worker_threads();
    platform->install("Arial");
    EXPECT_TRUE(fonts.request({"Nowhere Sans", "  ", "", "Arial"}).empty());
    EXPECT_EQ(worker_threads(), workers_before);
    EXPECT_EQ(fonts.state("Nowhere Sans"), FontState::missing_because(Missing::not_offered()));
    EXPECT_EQ(fonts.state("Nowhere Sans").missing.message("Nowhere Sans"),
              "Nowhere Sans is not installed and Google Fonts does not offer it");
    EXPECT_EQ(fonts.state("arial"), FontState::available());
    EXPECT_FALSE(fonts.retry("Arial"));  // nothing was recorded for it

    // Not installed and not listed, never requested: missing without being recorded.
    EXPECT_EQ(fonts.state("Other"), FontState::missing_because(Missing::not_offered()));
    platform->install("Other");
    EXPECT_EQ(fonts.state("Other"), FontState::available());
    EXPECT_EQ(fonts.state("Display Fam"), FontState::downloadable());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Provisioning, RequestedFamilyIsDownloadedActivatedAndAvailable) {
    Fonts fonts(config());
    // The service may call it after this test's end: it owns what it counts into.
    auto changes = std::make_shared<std::atomic<int>>(0);
    fonts.on_change(std::make_shared<const std::function<void()>>([changes] { ++*changes; }));

    EXPECT_EQ(fonts.request({"  Test Sans  "}), (std::vector<std::string>{"Test Sans"}));
    EXPECT_TRUE(fonts.request({"test-SANS"}).empty());  // same key, already recorded
    EXPECT_NE(fonts.state("Test Sans").kind, FontState::Kind::Downloadable);

    const FetchOutcome outcome = fonts.fetch_and_wait({"Test Sans"}, 30s);
    EXPECT_EQ(outcome.activated, (std::vector<std::pair<std::string, std::size_t>>{{"Test Sans", 1}}));
    EXPECT_TRUE(outcome.missing.empty());
    EXPECT_TRUE(outcome.loading.empty());
    EXPECT_EQ(fonts.state("test sans"), FontState::available());
    EXPECT_EQ(fonts.registered(), 1u);
    // Waiters wake before the callbacks run.
    EXPECT_TRUE(eventually([&] { return changes->load() >= 1; }));
    const auto calls = platform->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "Test Sans");
    EXPECT_EQ(calls[0].second, (std::vector<fs::path>{dir / "fonts" / "Test Sans" / "F.ttf"}));
    EXPECT_TRUE(cache::read_manifest(dir / "fonts" / "Test Sans").has_value());

    EXPECT_FALSE(fonts.retry("Test Sans"));  // ready
    EXPECT_EQ(fonts.activate("Test Sans"), 0u);  // not waiting any more
    EXPECT_EQ(fonts.registered(), 1u);
    EXPECT_TRUE(fonts.fetch_and_wait({"Test Sans"}, 0ms).activated.empty());
}

TEST_F(Provisioning, FourWorkersDownloadFourFamiliesAtOnce) {
    std::mutex mutex;
    std::condition_variable all_in;
    int in_flight = 0;
    int most = 0;
    server.set_handler([&](const std::string& target) -> std::optional<Response> {
        if (!target.starts_with("/parallel/ofl/") || !target.ends_with("/F.ttf")) {
            if (target.ends_with("/METADATA.pb")) return Response{200, "filename: \"F.ttf\"\n"};
            return std::nullopt;
        }
        std::unique_lock lock(mutex);
        most = std::max(most, ++in_flight);
        all_in.notify_all();
        all_in.wait_for(lock, 10s, [&] { return most >= 4; });
        --in_flight;
        return Response{200, font};
    });
    Fonts fonts(config(server.url("/parallel")));
    const auto queued = fonts.request({"Test Sans", "alpha", "Zeta", "Flaky"});
    EXPECT_EQ(queued.size(), 4u);
    ASSERT_TRUE(eventually([&] { return fonts.ready().size() == 4; }));
    {
        // The handler ran on the server's threads; only the lock orders its writes before this read.
        std::lock_guard lock(mutex);
    EXPECT_EQ(most, 4);
    }
    // Byte order: upper-case names first.
    EXPECT_EQ(fonts.ready(), (std::vector<std::string>{"Flaky", "Test Sans", "Zeta", "alpha"}));
    std::set<std::string> names;
    for (const auto& name : thread_names()) names.insert(name);
    for (const char* worker : {"fonts-0", "fonts-1", "fonts-2", "fonts-3"}) EXPECT_TRUE(names.contains(worker)) << worker;
    EXPECT_EQ(fonts.activate("zeta"), 1u);
    EXPECT_EQ(fonts.state("Zeta"), FontState::available());
}

TEST_F(Provisioning, FilesThatDoNotRegisterLeaveTheFamilyMissing) {
    Fonts fonts(config());
    const FetchOutcome outcome = fonts.fetch_and_wait({"Broken"}, 30s);
    EXPECT_TRUE(outcome.activated.empty());
    const FontState failed = FontState::missing_because(Missing::failed("the downloaded files did not register"));
    EXPECT_EQ(outcome.missing, (std::vector<std::pair<std::string, FontState>>{{"Broken", failed}}));
    EXPECT_EQ(fonts.state("Broken"), failed);
    EXPECT_EQ(failed.missing.message("Broken"), "Broken could not be downloaded: the downloaded files did not register");
    EXPECT_EQ(fonts.registered(), 0u);
    EXPECT_FALSE(platform->is_available("Broken"));
}

// A download that brings no font (an error page sent as a success) fails like any other failed
// download: it is reported, retried on the schedule, never cached and never registered.
TEST_F(Provisioning, DamagedDownloadsFailAndAreRetried) {
    Fonts fonts(config());
    const FetchOutcome outcome = fonts.fetch_and_wait({"Damaged"}, 30s);
    EXPECT_TRUE(outcome.activated.empty());
    const fs::path file = dir / "fonts" / "Damaged" / "F.ttf";
    const FontState failed = FontState::missing_because(Missing::failed(file.string() + " is damaged or not a font file"));
    EXPECT_EQ(outcome.missing, (std::vector<std::pair<std::string, FontState>>{{"Damaged", failed}}));
    ASSERT_TRUE(eventually([&] { return lines->all().size() == 1 && gate->delays().size() == 1; }));
    EXPECT_EQ(lines->all()[0], fmt::format("fonts: Damaged could not be downloaded: {} is damaged or not a font file "
                                           "(attempt 1); retrying in 5 s",
                                           file.string()));
    EXPECT_FALSE(cache::read_manifest(dir / "fonts" / "Damaged").has_value());
    EXPECT_TRUE(platform->calls().empty());
    EXPECT_EQ(fonts.registered(), 0u);
}

TEST_F(Provisioning, ZeroTimeOutLeavesQueuedFamiliesLoading) {
    server.set_handler([](const std::string& target) -> std::optional<Response> {
        std::this_thread::sleep_for(300ms);
        return target == "/slow-repo/ofl/slow/METADATA.pb" ? std::optional<Response>(Response{404, ""}) : std::nullopt;
    });
    Fonts fonts(config(server.url("/slow-repo")));
    const FetchOutcome outcome = fonts.fetch_and_wait({" Slow "}, 0ms);
    EXPECT_EQ(outcome.loading, (std::vector<std::string>{"Slow"}));
    EXPECT_TRUE(outcome.activated.empty());
    EXPECT_EQ(fonts.state("Slow"), FontState::loading());
    // Let the download end before the server goes away.
    ASSERT_TRUE(eventually([&] { return fonts.state("Slow").kind != FontState::Kind::Loading; }));
}

TEST_F(Provisioning, OfflineFailuresAreRetriedOnTheSchedule) {
    gate = std::make_shared<SleepGate>(6);
    std::string closed;
    {
        HttpServer gone;
        closed = gone.url("/repo");
    }
    Fonts fonts(config(closed));
    ASSERT_EQ(fonts.request({"Test Sans"}).size(), 1u);
    ASSERT_TRUE(eventually([&] { return lines->all().size() >= 7; }));
    const auto logged = lines->all();
    const int delays[] = {5, 15, 45, 120, 300, 300, 300};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(logged[i], fmt::format("fonts: Test Sans could not be downloaded: Google Fonts is unreachable "
                                         "(offline?) (attempt {}); retrying in {} s",
                                         i + 1, delays[i]));
    }
    ASSERT_TRUE(eventually([&] { return gate->delays().size() >= 7; }));
    const auto asked = gate->delays();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(asked[i], std::chrono::seconds(delays[i]));
    const FontState state = fonts.state("Test Sans");
    EXPECT_EQ(state.kind, FontState::Kind::Missing);
    EXPECT_EQ(state.missing.kind, Missing::Kind::Offline);
    EXPECT_TRUE(state.missing.text.starts_with(closed + "/ofl/testsans/METADATA.pb: ")) << state.missing.text;
}

TEST_F(Provisioning, RetryRequeuesAtOnceAndLeavesOneRetryChain) {
    server.route_failing_first("/repo/ofl/flaky/F.ttf", 2, Response{503, ""}, Response{200, font});
    Fonts fonts(config());
    fonts.request({"Flaky"});
    ASSERT_TRUE(eventually([&] { return lines->all().size() == 1 && gate->delays().size() == 1; }));
    EXPECT_EQ(lines->all()[0], fmt::format("fonts: Flaky could not be downloaded: {} answered HTTP 503 (attempt 1); "
                                           "retrying in 5 s",
                                           server.url("/repo/ofl/flaky/F.ttf")));
    EXPECT_TRUE(fonts.retry(" Flaky "));
    // Retrying does not wait for the sleeping retry thread; the count of attempts goes on.
    ASSERT_TRUE(eventually([&] { return lines->all().size() == 2 && gate->delays().size() == 2; }));
    EXPECT_TRUE(lines->all()[1].ends_with("(attempt 2); retrying in 15 s"));

    // The first retry thread wakes after a newer one was scheduled: it does nothing.
    const std::size_t asked = server.requests().size();
    gate->release_up_to(1);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server.requests().size(), asked);
    EXPECT_EQ(fonts.state("Flaky").kind, FontState::Kind::Missing);

    // The newer one requeues; the third attempt succeeds, and the count resets.
    gate->release_up_to(2);
    ASSERT_TRUE(eventually([&] { return fonts.ready() == std::vector<std::string>{"Flaky"}; }));
    EXPECT_EQ(lines->all().size(), 2u);
    EXPECT_EQ(fonts.activate("Flaky"), 1u);
}

TEST_F(Provisioning, RetryOfAnOfflineFamilyQueuesItAgain) {
    server.route_failing_first("/repo/ofl/alpha/F.ttf", 1, Response{503, ""}, Response{200, font});
    Fonts fonts(config());
    fonts.request({"alpha"});
    ASSERT_TRUE(eventually([&] { return gate->delays().size() == 1; }));
    EXPECT_EQ(fonts.state("alpha").kind, FontState::Kind::Missing);
    EXPECT_TRUE(fonts.retry("alpha"));
    ASSERT_TRUE(eventually([&] { return fonts.ready() == std::vector<std::string>{"alpha"}; }));
    // The sleeping retry thread wakes to a downloaded family and leaves it alone.
    const std::size_t asked = server.requests().size();
    gate->release_up_to(1);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server.requests().size(), asked);
    EXPECT_EQ(fonts.ready(), (std::vector<std::string>{"alpha"}));
}

TEST_F(Provisioning, CachedFamiliesActivateInOnePass) {
    const fs::path root = dir / "fonts";
    // Complete with a manifest.
    fs::create_directories(root / "cached");
    testing::write_text(root / "cached" / "A.ttf", font);
    ASSERT_TRUE(cache::write_manifest(root / "cached", cache::Manifest{.family = "Cached Fam", .files = {"A.ttf"}}));
    // No manifest, lock free: the folder's name and its font files.
    fs::create_directories(root / "Loose Fam");
    testing::write_text(root / "Loose Fam" / "b.ttf", font);
    testing::write_text(root / "Loose Fam" / "c.otf", font);
    // No manifest, being written by someone else.
    fs::create_directories(root / "Busy Fam");
    testing::write_text(root / "Busy Fam" / "d.ttf", font);
    auto held = cache::lock(root / "Busy Fam");
    ASSERT_TRUE(held.has_value());
    // Already installed.
    fs::create_directories(root / "Installed");
    testing::write_text(root / "Installed" / "e.ttf", font);
    platform->install("Installed");
    // Nothing that registers.
    fs::create_directories(root / "Junk");
    testing::write_text(root / "Junk" / "j.ttf", "junk");

    Fonts fonts(config());
    EXPECT_EQ(fonts.activate_cached(), 3u);
    EXPECT_EQ(fonts.state("Cached Fam"), FontState::available());
    EXPECT_EQ(fonts.state("Loose Fam"), FontState::available());
    EXPECT_EQ(fonts.state("Busy Fam"), FontState::missing_because(Missing::not_offered()));
    EXPECT_EQ(fonts.registered(), 0u);  // only activations of downloads count
    std::vector<std::string> registered;
    for (const auto& [name, files] : platform->calls()) registered.push_back(name);
    // In folder order: "Junk" and "Loose Fam" sort before "cached".
    EXPECT_EQ(registered, (std::vector<std::string>{"Junk", "Loose Fam", "Cached Fam"}));
    EXPECT_TRUE(fonts.request({"Cached Fam"}).empty());  // recorded as ready

    Fonts rootless([&] {
        Config c = config();
        c.dir.clear();
        return c;
    }());
    EXPECT_EQ(rootless.activate_cached(), 0u);
}

TEST_F(Provisioning, StylesAndFallbacks) {
    Fonts fonts(config());
    EXPECT_EQ(fonts.styles("Test Sans"), (std::vector<Variant>{{false, 400}}));  // from the catalog
    platform->install("Test Sans", {{false, 300}, {true, 300}});
    EXPECT_EQ(fonts.styles("test sans"), (std::vector<Variant>{{false, 300}, {true, 300}}));
    platform->install("Serif Fam");  // installed without styles: the catalog's
    EXPECT_EQ(fonts.styles("Serif Fam"), (std::vector<Variant>{{false, 400}}));
    EXPECT_TRUE(fonts.styles("Nothing").empty());

    EXPECT_EQ(fonts.fallback("Liberation Sans"), std::nullopt);
    platform->install("Helvetica");
    EXPECT_EQ(fonts.fallback("Liberation Sans"), "Helvetica");
    platform->install("Arial");
    EXPECT_EQ(fonts.fallback("liberation-sans"), "Arial");
    EXPECT_EQ(fonts.fallback("Serif Fam"), std::nullopt);
    platform->install("Georgia");
    EXPECT_EQ(fonts.fallback("Serif Fam"), "Georgia");
    platform->install("Times New Roman");
    EXPECT_EQ(fonts.fallback("Serif Fam"), "Times New Roman");
    EXPECT_EQ(fonts.fallback("Display Fam"), std::nullopt);
    EXPECT_EQ(fonts.fallback("Test Sans"), std::nullopt);
    EXPECT_EQ(fonts.fallback("Unknown"), std::nullopt);
}

TEST(ProvisionWords, FallbackListsMessagesAndStateWords) {
    using List = std::vector<std::string_view>;
    const auto list = [](std::string_view name, std::optional<Category> category) {
        const auto found = fallback::candidates(name, category);
        return List(found.begin(), found.end());
    };
    EXPECT_EQ(list("Arimo", Category::Serif), (List{"Arial", "Helvetica"}));
    EXPECT_EQ(list("Liberation Serif", std::nullopt), (List{"Times New Roman", "Times"}));
    EXPECT_EQ(list("cousine", std::nullopt), (List{"Courier New", "Courier"}));
    EXPECT_EQ(list("x", Category::Serif), (List{"Times New Roman", "Georgia", "Times"}));
    EXPECT_EQ(list("x", Category::Handwriting), (List{"Bradley Hand", "Noteworthy", "Marker Felt"}));
    EXPECT_EQ(list("x", Category::Monospace), (List{"Menlo", "Monaco", "Courier New"}));
    EXPECT_TRUE(list("x", Category::SansSerif).empty());
    EXPECT_TRUE(list("x", Category::Display).empty());
    EXPECT_TRUE(list("x", std::nullopt).empty());

    EXPECT_EQ(Missing::offline("ignored").message("Inter"),
              "Inter could not be downloaded: Google Fonts is unreachable (offline?)");
    EXPECT_EQ(Missing::failed("disk full").message("Inter"), "Inter could not be downloaded: disk full");
    EXPECT_EQ(FontState::missing_because(Missing::not_offered()).word(), "missing");
    EXPECT_EQ(FontState::available().word(), "available");
    EXPECT_EQ(FontState::downloadable().word(), "downloadable");
    EXPECT_EQ(FontState::loading().word(), "loading");
}

}  // namespace
}  // namespace vorlin_fonts::provision
