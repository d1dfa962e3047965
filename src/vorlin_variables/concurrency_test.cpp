// Copies of a store on other threads while the owner edits: eight threads resolve, export, compare and
// encode the snapshots the owner hands out. Run under ThreadSanitizer by ./x test.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/delta.hpp"
#include "vorlin_variables/detail/random_edits.hpp"
#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/resolve.hpp"
#include "vorlin_variables/tokens.hpp"

namespace {

using namespace vorlin_variables;
using store::Variables;

TEST(Concurrency, ReadersOfCopiesWhileTheOwnerEdits) {
    Variables owned = detail::sample_store(true);
    // The owner hands copies to the readers through a queue: a reader takes one, works on it and drops
    // it, so the owner's next write may find itself the only holder of a map again.
    std::mutex lock;
    std::deque<Variables> queue;
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> reads{0};

    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            std::optional<Variables> previous;
            while (true) {
                std::optional<Variables> copy;
                {
                    std::lock_guard guard(lock);
                    if (!queue.empty()) {
                        copy = std::move(queue.front());
                        queue.pop_front();
                    }
                }
                if (!copy) {
                    if (done.load()) break;
                    std::this_thread::yield();
                    continue;
                }
                std::uint64_t resolved = 0;
                for (const auto& [page, bindings] : copy->pages()) {
                    bindings.for_each([&](model::NodeId, const model::NodeBindings& entry) {
                        resolved += resolve::resolve_entry(*copy, entry, entry.modes).fields.size();
                    });
                }
                for (const auto& [id, variable] : copy->variables()) (void)resolve::resolve_variable(*copy, id, {});
                std::string text;
                tokens::Json::write(tokens::export_tokens(*copy, std::nullopt), text, 0);
                EXPECT_FALSE(text.empty());
                if (previous) (void)delta::VariablesDelta::between(*previous, *copy).reach(1);
                EXPECT_EQ(codec::encode(*copy).size(), codec::encoded_size(*copy));
                (void)resolved;
                previous = std::move(copy);
                reads.fetch_add(1);
            }
        });
    }

    detail::RandomEdits edits(7);
    std::uint64_t handed = 0;
    for (int step = 0; step < 600; ++step) {
        edits.step(owned);
        if (step % 3 != 0) continue;
        Variables copy = owned;
        while (true) {
            {
                std::lock_guard guard(lock);
                if (queue.size() < 16) {
                    queue.push_back(std::move(copy));
                    break;
                }
            }
            std::this_thread::yield();
        }
        ++handed;
    }
    done.store(true);
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(reads.load(), handed);
    EXPECT_TRUE(owned.validate());
}

}  // namespace
