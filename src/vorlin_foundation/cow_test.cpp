// Copy-on-write handles: a write copies exactly while another handle holds the value, moves and
// takes leave nothing behind, and holders on other threads letting go make in-place writes safe.
// Also run under ThreadSanitizer.
#include "vorlin_foundation/cow.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorlin_foundation::cow::Shared;

TEST(SharedValue, AWriteCopiesOnlyWhileAnotherHandleHoldsTheValue) {
    Shared<std::string> a(std::string("first"));
    const std::string* original = a.get();
    EXPECT_TRUE(a.sole());
    a.write() += "!";
    EXPECT_EQ(a.get(), original);  // sole holder: in place

    Shared<std::string> b = a;
    EXPECT_FALSE(a.sole());
    EXPECT_TRUE(a == b);
    b.write() = "second";
    EXPECT_FALSE(a == b);
    EXPECT_EQ(*a, "first!");
    EXPECT_EQ(*b, "second");
    EXPECT_EQ(a.get(), original);
    EXPECT_TRUE(a.sole() && b.sole());

    Shared<std::string> c = a;
    c.reset();
    EXPECT_TRUE(a.sole());
    a.write() = "third";
    EXPECT_EQ(a.get(), original);
}

TEST(SharedValue, MovesAndTakesLeaveEmptyHandles) {
    Shared<std::vector<int>> a(std::vector<int>{1, 2, 3});
    Shared<std::vector<int>> moved = std::move(a);
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(moved->size(), 3u);

    Shared<std::vector<int>> other = moved;
    const std::vector<int> copied = other.take();  // another holder: a copy
    EXPECT_FALSE(other);
    EXPECT_EQ(copied, *moved);
    const std::vector<int> taken = moved.take();  // the last holder: moved out
    EXPECT_FALSE(moved);
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3}));

    Shared<int> empty;
    EXPECT_FALSE(empty.sole());
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_TRUE(empty == Shared<int>());
}

TEST(SharedValue, HandlesDroppedOnOtherThreadsLeaveTheLastHolderFreeToWriteInPlace) {
    for (int round = 0; round < 200; ++round) {
        Shared<std::vector<int>> owner(std::vector<int>(64, round));
        std::atomic<int> released{0};
        std::atomic<bool> kept_view{true};
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r) {
            readers.emplace_back([copy = owner, &released, &kept_view, round]() mutable {
                for (const int v : *copy)
                    if (v != round) kept_view.store(false, std::memory_order_relaxed);
                copy.reset();
                // Relaxed on purpose: the holder count alone must order the reads before the
                // owner's in-place write.
                released.fetch_add(1, std::memory_order_relaxed);
            });
        }
        while (released.load(std::memory_order_relaxed) < 3) std::this_thread::yield();
        const int* before = owner->data();
        for (int& v : owner.write()) v = -1;
        EXPECT_EQ(owner->data(), before);
        for (auto& t : readers) t.join();
        EXPECT_TRUE(kept_view.load());
    }
}

}  // namespace
