// Node ids made unique across the pages of a loaded document: which page keeps its ids, the
// fresh ids a clashing page gets with its names and export settings, stored pages decoded only
// when they clash, and running out of ids.
#include "vorlin_document/unique_ids.hpp"

#include <gtest/gtest.h>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;

names::Document document(std::vector<std::uint64_t> ids) {
    std::vector<vorlin_scene::node::Node> nodes;
    for (const auto id : ids) nodes.push_back(make_node(id, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10}));
    names::Document d;
    d.scene = vorlin_document::testing::scene_of(std::move(nodes));
    d.camera = *vorlin_foundation::camera::Camera::create(0, 0, 1, 800, 600);
    return d;
}

paged::LoadedPage decoded(std::uint64_t page, names::Document d) {
    paged::LoadedPage p;
    p.id = page;
    p.name = "Page " + std::to_string(page);
    p.decoded = std::move(d);
    return p;
}

// The page kept encoded, as a lazy read leaves it.
paged::LoadedPage stored(std::uint64_t page, const names::Document& d) {
    const auto view = pages_chunk::PageView::of(d, page, "stored");
    auto encoded = pages_chunk::encode_page_fresh(view);
    if (!encoded) vorlin_foundation::fatal("test page refused");
    auto kept = std::make_shared<page_summary::StoredPage>();
    kept->summary = *encoded->summary;
    kept->bytes = encoded->data;
    paged::LoadedPage p;
    p.id = page;
    p.name = "stored";
    p.stored = std::move(kept);
    return p;
}

std::vector<std::uint64_t> ids_of(const paged::LoadedPage& page) {
    std::vector<std::uint64_t> ids;
    for (const auto& node : page.decoded->scene.nodes()) ids.push_back(node.id());
    return ids;
}

TEST(UniqueIds, PagesWithoutClashesAreLeftAsTheyAre) {
    std::vector<paged::LoadedPage> pages;
    pages.push_back(decoded(1, document({1, 2})));
    pages.push_back(stored(2, document({3, 4})));
    ASSERT_TRUE(unique_ids::unique_loaded_ids(pages));
    EXPECT_TRUE(pages[1].is_stored()) << "nothing decoded without a clash";
    ASSERT_TRUE(unique_ids::unique_page_ids(pages));
    EXPECT_TRUE(pages[1].is_stored());
}

TEST(UniqueIds, ALaterPageThatReusesAnIdIsRenumberedWhole) {
    names::Document second = document({2, 9});
    second.names = {{2, "Two"}, {9, "Nine"}};
    second.exports = {{9, {exports::ExportSetting{}}}};
    names::Document third = document({3, 20});
    names::Document fourth = document({9, 30});
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "stored" : "decoded");
        std::vector<paged::LoadedPage> pages;
        pages.push_back(decoded(1, document({1, 2, 3})));
        pages.push_back(lazy ? stored(2, second) : decoded(2, second));
        pages.push_back(lazy ? stored(3, third) : decoded(3, third));
        pages.push_back(lazy ? stored(4, fourth) : decoded(4, fourth));
        ASSERT_TRUE(lazy ? unique_ids::unique_loaded_ids(pages) : unique_ids::unique_page_ids(pages));
        EXPECT_EQ(ids_of(pages[0]), (std::vector<std::uint64_t>{1, 2, 3})) << "the first page keeps its ids";
        // Fresh ids start above every id in use (30) and continue from page to page.
        ASSERT_TRUE(pages[1].decoded);
        EXPECT_EQ(ids_of(pages[1]), (std::vector<std::uint64_t>{31, 32}));
        EXPECT_EQ(pages[1].decoded->names, (names::LayerNames{{31, "Two"}, {32, "Nine"}}));
        EXPECT_TRUE(pages[1].decoded->exports.contains(32));
        ASSERT_TRUE(pages[2].decoded);
        EXPECT_EQ(ids_of(pages[2]), (std::vector<std::uint64_t>{33, 34}));
        // 9 left with the second page's renumbering: the fourth page keeps its ids.
        EXPECT_EQ(pages[3].is_stored(), lazy);
        if (!lazy) EXPECT_EQ(ids_of(pages[3]), (std::vector<std::uint64_t>{9, 30}));
    }
}

TEST(UniqueIds, RunningOutOfFreshIdsIsCapacity) {
    std::vector<paged::LoadedPage> pages;
    pages.push_back(decoded(1, document({1, 18'446'744'073'709'551'614ull})));
    pages.push_back(decoded(2, document({1})));
    auto made = unique_ids::unique_page_ids(pages);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind(), ErrorKind::Capacity);
}

}  // namespace
