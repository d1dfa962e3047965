// The model's workers: the composer keeps only the newest job and the handle only counting
// replies; the page decoder stops after its page when its handle goes; the checksum worker's
// verdict. Threads run here, so this binary also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vorlin_foundation/thread.hpp"
#include "vorlin_shell/composer.hpp"
#include "vorlin_shell/shelf.hpp"
#include "vorlin_shell/storage.hpp"

namespace {

using namespace std::chrono_literals;
using vorlin_shell::composer::Composer;
using vorlin_shell::composer::ComposerReply;
using vorlin_shell::composition::Budget;
using vorlin_shell::composition::Composing;
using vorlin_shell::composition::CompositionSource;
using vorlin_shell::composition::DrawItem;
using vorlin_shell::composition::Prepared;

struct Outline final : CompositionSource {
    std::vector<vorlin_scene::node::NodeId> children() const override { return {1, 2}; }
};

// A gate the fake composition waits at, so a test can queue jobs while the worker is busy.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int entered = 0;
    std::vector<std::size_t> composed;  // item counts of the composed jobs
    std::vector<std::string> names;     // thread names seen while composing

    void wait_entered(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered >= n; });
    }
    void set_open(bool value) {
        {
            std::lock_guard lock(mutex);
            open = value;
        }
        changed.notify_all();
    }
};

Composing gated(std::shared_ptr<Gate> gate) {
    Composing c;
    c.budget = [](std::size_t, std::span<const DrawItem* const> items) -> std::optional<Budget> {
        if (items.size() > 100) return std::nullopt;  // stands for an overflowing estimate
        return Budget{items.size(), items.size(), 0};
    };
    c.prepare = [gate](const CompositionSource&, std::span<const DrawItem* const> items,
                       const Budget&) -> std::expected<Prepared, std::string> {
        std::unique_lock lock(gate->mutex);
        ++gate->entered;
        gate->composed.push_back(items.size());
        gate->names.push_back(vorlin_foundation::thread::current_name());
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
        return std::make_shared<const std::size_t>(items.size());
    };
    return c;
}

std::vector<DrawItem> items(std::size_t n) {
    std::vector<DrawItem> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i].id = i + 1;
    return out;
}

ComposerReply wait_reply(Composer& composer) {
    for (int i = 0; i < 2000; ++i) {
        if (auto reply = composer.replies.try_recv()) return std::move(*reply);
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "no reply";
    return {};
}

TEST(Composer, ComposesOnlyTheNewestQueuedJobAndAnswersNoOther) {
    auto gate = std::make_shared<Gate>();
    gate->set_open(false);
    auto composer = Composer::start(gated(gate));
    ASSERT_TRUE(composer);
    auto outline = std::make_shared<const Outline>();
    composer->submit(1, {}, outline, items(1));  // serial 1 starts composing and holds the worker
    gate->wait_entered(1);
    composer->submit(2, {}, outline, items(2));
    composer->submit(3, {}, outline, items(3));
    composer->submit(4, {}, outline, items(4));
    gate->set_open(true);
    const auto first = wait_reply(*composer);
    EXPECT_EQ(first.serial, 1u);
    const auto second = wait_reply(*composer);
    EXPECT_EQ(second.serial, 4u);
    EXPECT_EQ(second.revision, 4u);
    ASSERT_TRUE(second.result);
    EXPECT_EQ(*static_cast<const std::size_t*>(second.result->get()), 4u);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(composer->replies.try_recv());
    std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->composed, (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(gate->names.front(), "vorlin-composer");
}

TEST(Composer, TakesOnlyTheNewestReplyOfTheCurrentEpoch) {
    auto gate = std::make_shared<Gate>();
    auto composer = Composer::start(gated(gate));
    ASSERT_TRUE(composer);
    auto outline = std::make_shared<const Outline>();
    composer->submit(7, {}, outline, items(1));
    gate->wait_entered(1);
    std::this_thread::sleep_for(20ms);  // the reply of epoch 0 is in flight or delivered
    composer->discard_in_flight();
    EXPECT_EQ(composer->accepted, 1u);
    // An older epoch's reply never counts, even with a serial above `accepted`.
    composer->accepted = 0;
    for (int i = 0; i < 200 && !composer->take_reply(); ++i) std::this_thread::sleep_for(1ms);
    composer->accepted = 1;
    EXPECT_FALSE(composer->take_reply());

    composer->submit(8, {}, outline, items(2));
    gate->wait_entered(2);
    composer->submit(9, {}, outline, items(3));
    gate->wait_entered(3);
    std::this_thread::sleep_for(30ms);
    const auto kept = composer->take_reply();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->serial, 3u);
    EXPECT_EQ(kept->revision, 9u);
    EXPECT_EQ(composer->accepted, 3u);
}

TEST(Composer, BudgetOverflowIsAReplyAndTheWorkerGoesOn) {
    auto gate = std::make_shared<Gate>();
    auto composer = Composer::start(gated(gate));
    ASSERT_TRUE(composer);
    auto outline = std::make_shared<const Outline>();
    composer->submit(1, {}, outline, items(101));
    const auto failed = wait_reply(*composer);
    ASSERT_FALSE(failed.result);
    EXPECT_EQ(failed.result.error(), "Composition budget exceeded");
    composer->submit(2, {}, outline, items(2));
    const auto next = wait_reply(*composer);
    EXPECT_TRUE(next.result);
}

TEST(Composer, DroppingTheHandleWhileComposingReturnsAtOnce) {
    auto gate = std::make_shared<Gate>();
    gate->set_open(false);
    {
        auto composer = Composer::start(gated(gate));
        ASSERT_TRUE(composer);
        composer->submit(1, {}, std::make_shared<const Outline>(), items(1));
        composer->submit(2, {}, std::make_shared<const Outline>(), items(2));
        gate->wait_entered(1);
    }
    gate->set_open(true);  // the worker finishes, cannot deliver, and ends
}

TEST(Composer, StartFailsQuietlyWhenNoThreadCanStart) {
    vorlin_foundation::thread::set_spawn_refused(true);
    EXPECT_FALSE(Composer::start(gated(std::make_shared<Gate>())));
    vorlin_foundation::thread::set_spawn_refused(false);
}

// ---- Page decoder -------------------------------------------------------------------------------

using namespace vorlin_shell::model::pages::shelf;

// A stored page whose summary carries its id, so the decoder can tell the pages apart.
std::shared_ptr<const StoredPage> stored(std::uint64_t id) {
    auto page = std::make_shared<StoredPage>();
    page->summary.ids = {id};
    return page;
}

struct DecodeLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PageKey> started;
    std::vector<std::string> names;
    std::optional<PageKey> hold;  // the worker waits while decoding this page
    bool done = false;
};

Decoder logging(std::shared_ptr<DecodeLog> log) {
    return [log](PageKey key, const std::shared_ptr<const StoredPage>& stored, const EditPolicy&,
                 std::string_view label) -> DecodeOutcome {
        std::unique_lock lock(log->mutex);
        log->started.push_back(key);
        log->names.push_back(vorlin_foundation::thread::current_name() + "/" + std::string(label));
        log->changed.notify_all();
        log->changed.wait(lock, [&] { return log->hold != key; });
        if (stored->summary.ids.front() == 13) return std::unexpected(std::string("VORLIN_InvalidDocument"));
        return std::make_shared<PageParts>();
    };
}

std::vector<BackgroundRequest> requests(std::initializer_list<std::uint64_t> ids) {
    std::vector<BackgroundRequest> out;
    for (auto id : ids) out.push_back({stored(id), id, {}});
    return out;
}

TEST(PageDecoder, DecodesEveryPageInOrderAndReportsFailuresAsText) {
    auto log = std::make_shared<DecodeLog>();
    auto background = Background::start(requests({11, 13, 12}), logging(log));
    std::vector<BackgroundDecoded> got;
    for (int i = 0; i < 2000 && got.size() < 3; ++i) {
        for (auto& d : background.drain()) got.push_back(std::move(d));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, 11u);
    EXPECT_EQ(got[1].key, 13u);
    ASSERT_FALSE(got[1].parts);
    EXPECT_EQ(got[1].parts.error(), "VORLIN_InvalidDocument");
    EXPECT_TRUE(got[2].parts);
    {
        std::lock_guard lock(background.decoded()->mutex);
        EXPECT_EQ(background.decoded()->keys, (std::vector<PageKey>{11, 13, 12}));
    }
    for (int i = 0; i < 2000 && !background.idle(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(background.idle());
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->names.front(), "orrel-page-decode/page-decode-background");
}

TEST(PageDecoder, DroppingTheHandleDuringPageTwoOfFiveDecodesNoMore) {
    auto log = std::make_shared<DecodeLog>();
    log->hold = 2;
    {
        auto background = Background::start(requests({1, 2, 3, 4, 5}), logging(log));
        std::unique_lock lock(log->mutex);
        log->changed.wait(lock, [&] { return log->started.size() == 2; });
    }  // returns at once although page 2 is still decoding
    {
        std::lock_guard lock(log->mutex);
        log->hold.reset();
    }
    log->changed.notify_all();
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->started, (std::vector<PageKey>{1, 2}));
}

TEST(PageDecoder, TakingAPageAwayRemovesItsRequestOrWaitsForIt) {
    auto log = std::make_shared<DecodeLog>();
    log->hold = 1;
    auto background = Background::start(requests({1, 2, 3}), logging(log));
    {
        std::unique_lock lock(log->mutex);
        log->changed.wait(lock, [&] { return !log->started.empty(); });
    }
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        {
            std::lock_guard lock(log->mutex);
            log->hold.reset();
        }
        log->changed.notify_all();
    });
    // Page 3 is still queued and is removed; page 1 is being decoded and is waited for.
    (void)background.take_page(3);
    auto taken = background.take_page(1);
    release.join();
    bool got_one = false;
    for (auto& d : taken) got_one = got_one || d.key == 1;
    EXPECT_TRUE(got_one);
    for (int i = 0; i < 2000 && !background.idle(); ++i) std::this_thread::sleep_for(1ms);
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->started, (std::vector<PageKey>{1, 2}));
}

TEST(PageDecoder, AnEmptyQueueOrARefusedThreadEndsIdle) {
    auto empty = Background::start({}, logging(std::make_shared<DecodeLog>()));
    for (int i = 0; i < 2000 && !empty.idle(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(empty.idle());
    vorlin_foundation::thread::set_spawn_refused(true);
    auto refused = Background::start(requests({1, 2}), logging(std::make_shared<DecodeLog>()));
    vorlin_foundation::thread::set_spawn_refused(false);
    EXPECT_TRUE(refused.idle());
    std::lock_guard lock(refused.queue()->mutex);
    EXPECT_TRUE(refused.queue()->pending.empty());
    EXPECT_FALSE(refused.queue()->working);
}

// ---- Checksum verification -----------------------------------------------------------------------

using vorlin_shell::storage::Verifying;

TEST(Checksum, VerdictArrivesAndWaitingAfterItReturnsAtOnce) {
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto name = std::make_shared<std::string>();
    auto v = Verifying::start({1, 2, 3}, [gate, name](std::span<const std::uint8_t> bytes) {
        *name = vorlin_foundation::thread::current_name();
        while (!gate->load()) std::this_thread::sleep_for(1ms);
        return bytes.size() == 3 && bytes[0] == 1;
    });
    EXPECT_FALSE(v.outcome());
    gate->store(true);
    EXPECT_TRUE(v.passed());
    EXPECT_EQ(v.outcome(), std::optional<bool>(true));
    EXPECT_TRUE(v.passed());
    EXPECT_EQ(*name, "orrel-checksum");
}

TEST(Checksum, DamagedBytesFailAndARefusedThreadStillChecksForReal) {
    auto damaged = Verifying::start({9}, [](std::span<const std::uint8_t> b) { return b[0] == 1; });
    EXPECT_FALSE(damaged.passed());
    vorlin_foundation::thread::set_spawn_refused(true);
    auto good = Verifying::start({1}, [](std::span<const std::uint8_t> b) { return b[0] == 1; });
    auto bad = Verifying::start({2}, [](std::span<const std::uint8_t> b) { return b[0] == 1; });
    vorlin_foundation::thread::set_spawn_refused(false);
    EXPECT_EQ(good.outcome(), std::optional<bool>(true));
    EXPECT_EQ(bad.outcome(), std::optional<bool>(false));
}

TEST(Checksum, DroppingTheHandleDuringTheCheckDoesNotWait) {
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        auto v = Verifying::start({1}, [gate, finished](std::span<const std::uint8_t>) {
            while (!gate->load()) std::this_thread::sleep_for(1ms);
            finished->store(true);
            return true;
        });
    }
    gate->store(true);
    for (int i = 0; i < 2000 && !finished->load(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(finished->load());
}

}  // namespace
