// Eight threads saving and opening documents at once: page decode workers inside each read, the
// history's compression workers inside each save, the process-wide cache of compressed blobs and
// the once cell of packed blobs inflated by several readers.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "vorlin_document/paged.hpp"
#include "vorlin_document/sha256.hpp"
#include "vorlin_document/testing/random_components.hpp"

namespace vorlin_document::paged {
namespace {

constexpr int thread_count = 8;

struct Doc {
    std::deque<names::Document> pages;
    std::vector<std::string> names;
    vorlin_history::History history;
};

Doc make_doc(std::uint64_t seed, std::string_view shared_state) {
    testing::RandomPage random(seed);
    Doc d;
    for (int i = 0; i < 4; ++i) {
        names::Document page;
        testing::PageParts parts;
        parts.nodes = 40;
        parts.images = false;
        page.scene = random.scene(parts);
        page.camera = random.camera();
        d.pages.push_back(std::move(page));
        d.names.push_back("Page " + std::to_string(i + 1));
    }
    const auto digest = [](std::span<const std::uint8_t> b) { return sha256::sha256(b); };
    for (const std::string text : {std::string(shared_state), "own state " + std::to_string(seed)}) {
        const Bytes bytes(text.begin(), text.end());
        d.history.store(digest(bytes), vorlin_history::states::Blob{{}, vorlin_history::states::BlobBytes(bytes)});
        EXPECT_TRUE(d.history.checkpoint(digest(bytes), vorlin_history::Author::person("Ann"), 1, "Saved", 1));
    }
    return d;
}

std::vector<PageView> views_of(const Doc& d) {
    std::vector<PageView> views;
    for (std::size_t i = 0; i < d.pages.size(); ++i) {
        PageView v;
        v.name = d.names[i];
        v.id = i + 1;
        v.scene = &d.pages[i].scene;
        v.names = &d.pages[i].names;
        v.components = &d.pages[i].components;
        v.exports = &d.pages[i].exports;
        v.camera = d.pages[i].camera;
        views.push_back(v);
    }
    return views;
}

TEST(PagedThreads, EightThreadsSavingAndOpeningAtOnce) {
    const Doc shared = make_doc(1, "a state every thread holds");
    const image_store::ImageStore images;
    const vorlin_variables::store::Variables variables;
    const auto shared_file = encode_paged_with_history(views_of(shared), 1, images, variables, shared.history);
    ASSERT_TRUE(shared_file);
    const auto lazy_shared = load_paged_unverified(*shared_file);
    ASSERT_TRUE(lazy_shared);

    std::vector<int> failures(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            const Doc own = make_doc(100 + t, "a state every thread holds");
            for (int round = 0; round < 3; ++round) {
                const auto file = encode_paged_with_history(views_of(own), 2, images, variables, own.history);
                if (!file) {
                    ++failures[t];
                    continue;
                }
                const auto eager = decode_paged(*file);
                const auto lazy = load_paged_unverified(*file);
                if (!eager || !lazy || eager->pages.size() != 4 || lazy->first.pages.size() != 4) ++failures[t];
                // Every thread reads the packed blobs of one lazily read history.
                for (const auto& [key, blob] : lazy_shared->first.history.blobs) {
                    if (blob.bytes.bytes()->empty()) ++failures[t];
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int t = 0; t < thread_count; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace vorlin_document::paged
