// Histories saved and opened on many threads at once: compression workers, the process-wide cache
// and the once cell of packed blobs.
#include <gtest/gtest.h>

#include <thread>

#include "vorlin_history/codec.hpp"
#include "vorlin_history/testing/histories.hpp"

namespace vorlin_history::codec {
namespace {

using namespace vorlin_history::testing;

constexpr int thread_count = 8;

TEST(HistoryCodecThreads, EightThreadsSavingAndOpeningAtOnce) {
    const History shared = random_history(99, "shared");
    const Bytes shared_body = encode(shared);
    std::vector<int> failures(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                // Each thread's own documents, and one history every thread writes.
                const History own = random_history(1000 + t * 10 + round, "thread " + std::to_string(t));
                const Bytes body = encode(own);
                const auto read = decode(body, key_function, key_function);
                if (!read || !same_stored(*read, swept(own)) || encode(*read) != body) ++failures[t];
                if (encode(shared) != shared_body) ++failures[t];
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int t = 0; t < thread_count; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(HistoryCodecThreads, PackedBlobInflatesOnceForManyReaders) {
    History h = random_history(7, "once");
    const Key big = store_text(h, std::string(100000, 'z'));
    ASSERT_TRUE(h.checkpoint(big, Author::person("Ann"), 1, "Saved", 1));
    const auto read = decode(encode(h), key_function, key_function);
    ASSERT_TRUE(read);
    const states::BlobBytes& bytes = read->blobs.at(big).bytes;
    ASSERT_TRUE(bytes.is_packed());
    std::vector<const std::vector<std::uint8_t>*> seen(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] { seen[t] = bytes.bytes().get(); });
    }
    for (auto& t : threads) t.join();
    for (int t = 0; t < thread_count; ++t) EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(seen[0]->size(), 100000u);
}

}  // namespace
}  // namespace vorlin_history::codec
