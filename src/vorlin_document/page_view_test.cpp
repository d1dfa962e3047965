// Page views: fresh encodings, the page cache's hits and misses, stored pages, image keys, the two
// development self-checks (death tests) and the cache shared by two threads.
#include "vorlin_document/page_view.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::pages_chunk;
using vorlin_document::names::Components;
using vorlin_document::names::LayerNames;
using vorlin_document::names::Scene;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;

Scene three_nodes(std::uint32_t color = 0xFF00'00FF) {
    auto a = make_node(5, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10});
    auto b = make_node(6, std::nullopt, NodeKind::Frame, {20, 0, 30, 10});
    auto c = make_node(9, std::nullopt, NodeKind::Rectangle, {40, 0, 50, 10});
    auto spec = c.spec();
    spec.color = color;
    c = *vorlin_scene::node::Node::create(spec);
    return scene_of({a, b, c});
}

// A view and everything it borrows.
struct Page {
    Scene scene = three_nodes();
    LayerNames names{{5, "Card"}};
    Components components;
    vorlin_document::exports::ExportMap exports;
    PageCache cache;

    PageView view(bool cached = true) const {
        PageView v;
        v.name = "Home";
        v.scene = &scene;
        v.names = &names;
        v.components = &components;
        v.exports = &exports;
        v.id = 1;
        v.camera = *Camera::create(10, 20, 1, 800, 600);
        v.cache = cached ? &cache : nullptr;
        return v;
    }
};

TEST(PageView, AnUnchangedPageIsEncodedOnce) {
    Page page;
    EXPECT_EQ(page.cache.bytes(), 0u);
    auto first = encode_view(page.view());
    ASSERT_TRUE(first) << first.error().debug_string();
    EXPECT_EQ(page.cache.bytes(), first->data->size());
    auto second = encode_view(page.view());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->data.get(), first->data.get());
    EXPECT_EQ(second->summary.get(), first->summary.get());
    auto fresh = encode_page_fresh(page.view());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->data.get(), first->data.get());
    EXPECT_EQ(*fresh->data, *first->data);
}

TEST(PageView, WhatMakesTheNextEncodingAMiss) {
    struct Case {
        const char* name;
        std::function<void(Page&, PageView&)> change;
        bool hit;
    };
    const Case cases[] = {
        {"nothing", [](Page&, PageView&) {}, true},
        {"page renamed", [](Page&, PageView& v) { v.name = "Other"; }, true},
        {"camera moved", [](Page&, PageView& v) { v.camera = *Camera::create(11, 20, 1, 800, 600); }, false},
        {"layer renamed", [](Page& p, PageView&) { p.names[5] = "Card 2"; }, false},
        {"another page's layer renamed", [](Page& p, PageView&) { p.names[777] = "Elsewhere"; }, false},
        {"node moved", [](Page& p, PageView&) { ASSERT_TRUE(p.scene.move_by(5, {1, 0})); }, false},
        {"policy changed", [](Page&, PageView& v) { v.policy.max_zoom = 64; }, false},
        {"export added", [](Page& p, PageView&) { p.exports[6].push_back({}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        auto first = encode_view(page.view());
        ASSERT_TRUE(first);
        PageView view = page.view();
        c.change(page, view);
        auto next = encode_view(view);
        ASSERT_TRUE(next) << next.error().debug_string();
        EXPECT_EQ(next->data.get() == first->data.get(), c.hit);
    }
}

TEST(PageView, OnlyTheScenesOwnNamesAndNonEmptyExportsReachThePageData) {
    Page page;
    page.names[777] = "Not here";
    page.names[6] = "";  // an empty name is no name: dropped, not refused
    page.exports[6] = {};
    page.exports[888].push_back({});
    auto encoded = encode_page_fresh(page.view(false));
    ASSERT_TRUE(encoded) << encoded.error().debug_string();
    auto back = vorlin_document::names::decode_named(*encoded->data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->names, (LayerNames{{5, "Card"}}));
    EXPECT_TRUE(back->exports.empty());
}

TEST(PageView, AStoredPageGivesItsOwnBytesEvenWithAStaleSummary) {
    Page page;
    auto encoded = encode_page_fresh(page.view(false));
    ASSERT_TRUE(encoded);
    auto stored = std::make_shared<StoredPage>();
    stored->bytes = encoded->data;
    stored->summary = *encoded->summary;
    stored->summary.next_id += 100;
    PageView view;
    view.id = 1;
    view.stored = stored;
    auto again = encode_view(view);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data.get(), encoded->data.get());
    EXPECT_EQ(*again->summary, stored->summary);
}

TEST(PageView, ImageKeysOfDecodedAndStoredPages) {
    using vorlin_scene::image::ImageFill;
    ImageFill fill;
    fill.image.bytes[0] = 7;
    fill.size = {10, 10};
    std::vector<vorlin_scene::node::Node> nodes;
    for (const std::uint64_t id : {1, 2, 3}) {
        auto spec = make_node(id, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10}).spec();
        ImageFill f = fill;
        if (id == 3) f.size = {20, 20};
        spec.properties.image = f;
        nodes.push_back(*vorlin_scene::node::Node::create(spec));
    }
    Page page;
    page.scene = scene_of(nodes);
    page.names.clear();
    EXPECT_EQ(page.view().image_keys().size(), 3u);
    auto encoded = encode_page_fresh(page.view(false));
    ASSERT_TRUE(encoded);
    PageView stored_view;
    auto stored = std::make_shared<StoredPage>();
    stored->bytes = encoded->data;
    stored->summary = *encoded->summary;
    stored_view.stored = stored;
    // Once per distinct size.
    EXPECT_EQ(stored_view.image_keys(), (std::vector{fill.image, fill.image}));
}

TEST(PageView, EncodingErrorsLeaveTheCacheAsItWas) {
    Page page;
    auto first = encode_view(page.view());
    ASSERT_TRUE(first);
    page.names[5] = "\tbad";
    auto failed = encode_view(page.view());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), ErrorKind::InvalidDocument);
    EXPECT_EQ(page.cache.bytes(), first->data->size());
}

std::optional<std::string> checks_on(std::string_view name) {
    if (name == "VORLIN_PAGE_CACHE_CHECK" || name == "VORLIN_PAGE_LAZY_CHECK") return std::string();
    return std::nullopt;
}

TEST(PageViewDeathTest, AStaleCacheEntryStopsWithBothEncodingsWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two scenes that the cache cannot tell apart (same revision and next id) with other content.
    Page page;
    const Scene other = three_nodes(0xFF00'FF00);
    ASSERT_EQ(other.revision(), page.scene.revision());
    ASSERT_TRUE(encode_view(page.view()));
    PageView stale = page.view();
    stale.id = 424242;
    stale.scene = &other;
    EXPECT_DEATH(
        {
            vorlin_foundation::env::set_lookup(checks_on);
            (void)encode_view(stale);
        },
        "page 424242 reused an encoding its content no longer has: cached [0-9]+ bytes, fresh [0-9]+ bytes, first "
        "difference at Some\\([0-9]+\\); both are in /");
    // Without the switch the stale entry is simply reused.
    auto reused = encode_view(stale);
    ASSERT_TRUE(reused);
}

TEST(PageViewDeathTest, APageThatSummarisesOtherwiseThanItDecodesStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An override with no part is written by no chunk, yet its layer id counts in the summary.
    using namespace vorlin_scene::components;
    Instance instance = Instance::create(6, 9);
    instance.overrides[1'000'000] = Override{};
    std::map<NodeId, Instance> instances;
    instances.emplace(9, std::move(instance));
    Page page;
    auto frame = make_node(9, std::nullopt, NodeKind::Frame, {0, 0, 5, 5});
    page.scene = scene_of({make_node(5, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10}),
                           make_node(6, std::nullopt, NodeKind::Frame, {20, 0, 30, 10}), frame});
    page.components = Components::from_parts({{6, MainComponent{}}}, {}, std::move(instances));
    ASSERT_TRUE(encode_page_fresh(page.view(false)));
    EXPECT_DEATH(
        {
            vorlin_foundation::env::set_lookup(checks_on);
            (void)encode_page_fresh(page.view(false));
        },
        "VORLIN_PAGE_LAZY_CHECK: page 1 summarized otherwise than it decodes");
}

TEST(PageView, EncodingAndMeasuringOnTwoThreads) {
    Page page;
    std::atomic<bool> failed = false;
    std::thread census([&] {
        for (int i = 0; i < 200; ++i) (void)page.cache.bytes();
    });
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) {
            PageView view = page.view();
            view.camera = *Camera::create(i % 3, 0, 1, 800, 600);
            if (!encode_view(view)) failed = true;
        }
    });
    for (int i = 0; i < 50; ++i) {
        if (!encode_view(page.view())) failed = true;
    }
    census.join();
    writer.join();
    EXPECT_FALSE(failed);
    EXPECT_GT(page.cache.bytes(), 0u);
}

}  // namespace
