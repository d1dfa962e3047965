// Copies of a variables store on other threads: a copy keeps its own view while the owner writes,
// and a map or binding chunk that a reader on another thread has let go is written in place only
// once that reader's accesses are ordered before the write. Also run under ThreadSanitizer.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::store {
namespace {

// What a background reader of a copy looks at; each part is written by the owner below.
struct Seen {
    std::string variable;
    std::string collection;
    std::string style;
    std::size_t page_nodes = 0;
    std::size_t chunk_entries = 0;

    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const Variables& v) {
    Seen s;
    s.variable = v.variables().at(6).name;
    s.collection = v.collections().at(1).name;
    s.style = v.styles().at(12).name;
    s.page_nodes = v.pages().at(1).nodes();
    for (const auto& [key, chunk] : v.pages().at(1).chunks()) s.chunk_entries += chunk.get().size();
    return s;
}

TEST(VariablesSharing, ACopyOnAnotherThreadKeepsItsViewAndWhatItLetGoIsWrittenSafely) {
    Variables owner = detail::sample_store(false);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const Seen before = seen(owner);
        std::atomic<bool> released{false};
        std::atomic<bool> kept_view{true};
        std::thread reader([copy = Variables(owner), &released, &kept_view, before]() mutable {
            for (int i = 0; i < 20; ++i)
                if (!(seen(copy) == before)) kept_view.store(false, std::memory_order_relaxed);
            copy = Variables();
            // Deliberately relaxed: the only ordering between the reader's last access and the
            // owner's writes below is the one the shared counts give.
            released.store(true, std::memory_order_relaxed);
        });
        // While the reader may hold its copy, a write must take the owner's own map first.
        owner.variables_mut().at(6).name = "colors/v" + std::to_string(round);
        while (!released.load(std::memory_order_relaxed)) std::this_thread::yield();
        // The reader has let go: the owner is the only holder again and may write in place.
        owner.collections_mut().at(1).name = "Theme " + std::to_string(round);
        owner.styles_mut().at(12).name = "Fill " + std::to_string(round);
        auto& page = owner.pages_mut().at(1);
        auto bindings = *page.find(10);
        page.insert(11, bindings);
        page.remove(11);
        reader.join();
        EXPECT_TRUE(kept_view.load());
    }
}

}  // namespace
}  // namespace vorlin_variables::store
