// The page table: versions by page count, every refusal of the reader and the plan, eager decoding
// against the image store, seeded tables of 1 to 60 pages, and the page content key.
#include "vorlin_document/pages_chunk.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/random_components.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::pages_chunk;
using vorlin_document::names::Components;
using vorlin_document::names::LayerNames;
using vorlin_document::names::Scene;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;
namespace test_seed = vorlin_foundation::test_seed;

struct Page {
    Scene scene;
    LayerNames names;
    Components components;
    vorlin_document::exports::ExportMap exports;
    std::string name;
    std::uint64_t id = 0;
    Camera camera = *Camera::create(10, 20, 1, 800, 600);

    PageView view() const {
        PageView v;
        v.name = name;
        v.scene = &scene;
        v.names = &names;
        v.components = &components;
        v.exports = &exports;
        v.id = id;
        v.camera = camera;
        return v;
    }
};

Page small_page(std::uint64_t id, std::string name = "Page") {
    Page p;
    p.scene = scene_of({make_node(5, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10}),
                        make_node(6, std::nullopt, NodeKind::Rectangle, {20, 0, 30, 10})});
    p.names = {{5, "Card"}};
    p.name = std::move(name);
    p.id = id;
    return p;
}

Bytes table_of(const std::vector<PageView>& views, std::uint64_t current) {
    auto plan = plan_pages_chunk(views, current);
    if (!plan) vorlin_foundation::fatal("test table refused: " + plan.error().debug_string());
    Bytes out;
    write_pages_chunk(std::move(*plan), out);
    return out;
}

// A table written field by field: records of (id, name, page data, optional summary bytes).
struct Record {
    std::uint64_t id;
    std::string name;
    Bytes data;
    std::optional<Bytes> summary;
};
Bytes raw_table(std::uint32_t version, std::uint64_t current, const std::vector<Record>& records,
                std::optional<std::uint64_t> count = std::nullopt) {
    Fixture f;
    f.ascii("PAGE");
    f.u32(version);
    f.u64(current);
    f.u64(count.value_or(records.size()));
    for (const Record& r : records) {
        f.u64(r.id);
        f.u32(static_cast<std::uint32_t>(r.name.size()));
        f.ascii(r.name);
        f.u64(r.data.size());
        f.bytes(r.data);
        if (r.summary) {
            f.u64(r.summary->size());
            f.bytes(*r.summary);
        }
    }
    return std::move(f).done();
}

Bytes page_data(const Page& p) {
    auto encoded = encode_page_fresh(p.view());
    if (!encoded) vorlin_foundation::fatal("test page refused");
    return *encoded->data;
}

TEST(PagesChunk, OnePageIsVersionOneAndMoreCarrySummaries) {
    const Page a = small_page(1, "Home");
    const Page b = small_page(2, "Детали");
    const Bytes one = table_of({a.view()}, 1);
    EXPECT_EQ(vorlin_foundation::bytes::load_u32(one.data() + 4), 1u);
    const std::size_t data_bytes = page_data(a).size();
    EXPECT_EQ(one.size(), 24 + 20 + 4 + data_bytes);
    auto read_one = read_pages_chunk(one);
    ASSERT_TRUE(read_one) << read_one.error().debug_string();
    ASSERT_EQ(read_one->pages.size(), 1u);
    EXPECT_FALSE(read_one->pages[0].summary);
    EXPECT_EQ(read_one->pages[0].name, "Home");

    const Bytes two = table_of({a.view(), b.view()}, 2);
    EXPECT_EQ(vorlin_foundation::bytes::load_u32(two.data() + 4), 2u);
    auto read_two = read_pages_chunk(two);
    ASSERT_TRUE(read_two) << read_two.error().debug_string();
    EXPECT_EQ(read_two->current, 2u);
    ASSERT_EQ(read_two->pages.size(), 2u);
    for (const RawPage& raw : read_two->pages) {
        ASSERT_TRUE(raw.summary);
        EXPECT_EQ(raw.summary->ids, (std::vector<std::uint64_t>{5, 6}));
        // The page data is a view into the body, not a copy.
        EXPECT_GE(raw.data.data(), two.data());
        EXPECT_LE(raw.data.data() + raw.data.size(), two.data() + two.size());
    }
    EXPECT_EQ(read_two->pages[1].name, "Детали");
    Bytes appended = {1, 2, 3};
    const std::vector<PageView> only_a{a.view()};
    auto plan = plan_pages_chunk(only_a, 1);
    ASSERT_TRUE(plan);
    write_pages_chunk(std::move(*plan), appended);
    EXPECT_EQ(Bytes(appended.begin() + 3, appended.end()), one);
}

TEST(PagesChunk, AVersionOneTableOfThreePagesReads) {
    const Page p = small_page(1);
    const Bytes data = page_data(p);
    const Bytes body = raw_table(1, 3, {{1, "One", data, {}}, {2, "Two", data, {}}, {3, "Three", data, {}}});
    auto read = read_pages_chunk(body);
    ASSERT_TRUE(read) << read.error().debug_string();
    ASSERT_EQ(read->pages.size(), 3u);
    for (const RawPage& raw : read->pages) EXPECT_FALSE(raw.summary);
    auto decoded = decode_pages_chunk(body, {});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pages[2].name, "Three");
    EXPECT_EQ(decoded->pages[2].document.names, p.names);
}

TEST(PagesChunk, ReaderRefusals) {
    const Page p = small_page(1);
    const Bytes data = page_data(p);
    const Bytes summary = PageSummary::of(p.scene, p.names, p.components).encode();
    Bytes newer_summary = summary;
    vorlin_foundation::bytes::store<std::uint32_t>(newer_summary.data() + 4, 2);
    Bytes trailing = raw_table(1, 1, {{1, "A", data, {}}});
    trailing.push_back(0);
    Bytes head_only = raw_table(1, 1, {});
    head_only.pop_back();
    Bytes cut_data = raw_table(1, 1, {{1, "A", data, {}}});
    cut_data.pop_back();
    struct Case {
        const char* name;
        Bytes body;
        ErrorKind error;
    };
    const Case cases[] = {
        {"3 bytes", Bytes{'P', 'A', 'G'}, ErrorKind::InvalidDocument},
        {"wrong magic", Bytes{'P', 'A', 'G', 'X', 1, 0, 0, 0}, ErrorKind::UnsupportedVersion},
        {"version 0", raw_table(0, 1, {{1, "A", data, {}}}), ErrorKind::UnsupportedVersion},
        {"23 bytes", head_only, ErrorKind::InvalidDocument},
        {"count 0", raw_table(1, 1, {}, 0), ErrorKind::Capacity},
        {"count 1025", raw_table(1, 1, {{1, "A", data, {}}}, 1025), ErrorKind::Capacity},
        {"two records of one id", raw_table(1, 1, {{1, "A", data, {}}, {1, "B", data, {}}}), ErrorKind::DuplicateId},
        {"id 0", raw_table(1, 1, {{0, "A", data, {}}, {1, "B", data, {}}}), ErrorKind::DuplicateId},
        {"name of 1025 bytes", raw_table(1, 1, {{1, std::string(1025, 'a'), data, {}}}), ErrorKind::InvalidDocument},
        {"name of 300 characters", raw_table(1, 1, {{1, std::string(300, 'a'), data, {}}}), ErrorKind::InvalidDocument},
        {"name not UTF-8", raw_table(1, 1, {{1, "\xC3", data, {}}}), ErrorKind::InvalidDocument},
        {"page data cut", cut_data, ErrorKind::InvalidDocument},
        {"trailing byte", trailing, ErrorKind::InvalidDocument},
        {"current page missing", raw_table(1, 7, {{1, "A", data, {}}}), ErrorKind::MissingId},
        {"fewer records than counted", raw_table(1, 1, {{1, "A", data, {}}}, 2), ErrorKind::InvalidDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_pages_chunk(c.body);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind(), c.error);
    }
    const Bytes newer = raw_table(3, 1, {{1, "A", data, {}}});
    EXPECT_EQ(read_pages_chunk(newer).error(), vorlin_foundation::Error::newer_version("PAGE", 3, 2));
    auto psum = read_pages_chunk(raw_table(2, 1, {{1, "A", data, newer_summary}}));
    ASSERT_FALSE(psum);
    EXPECT_EQ(psum.error(), vorlin_foundation::Error::newer_version("PSUM", 2, 1));
}

TEST(PagesChunk, PlanRefusals) {
    const Page a = small_page(1);
    const Page b = small_page(2);
    const Page zero = small_page(0);
    const Page bad_name = small_page(3, " Page");
    struct Case {
        const char* name;
        std::vector<PageView> views;
        std::uint64_t current;
        ErrorKind error;
    };
    PageView bad_view = b.view();
    bad_view.names = &bad_name.names;
    LayerNames tab_names{{5, "a\tb"}};
    bad_view.names = &tab_names;
    const Case cases[] = {
        {"no page", {}, 1, ErrorKind::Capacity},
        {"id 0", {zero.view()}, 0, ErrorKind::DuplicateId},
        {"repeated id", {a.view(), a.view()}, 1, ErrorKind::DuplicateId},
        {"id checked before the name", {bad_name.view(), a.view(), a.view()}, 1, ErrorKind::InvalidDocument},
        {"name", {a.view(), bad_name.view()}, 1, ErrorKind::InvalidDocument},
        {"current missing", {a.view(), b.view()}, 9, ErrorKind::MissingId},
        {"a page that cannot be encoded", {a.view(), bad_view}, 1, ErrorKind::InvalidDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = plan_pages_chunk(c.views, c.current);
        ASSERT_FALSE(plan);
        EXPECT_EQ(plan.error().kind(), c.error);
    }
    std::deque<Page> many;
    std::vector<PageView> views;
    for (std::uint64_t id = 1; id <= 1025; ++id) {
        many.push_back(small_page(id));
        views.push_back(many.back().view());
    }
    EXPECT_EQ(plan_pages_chunk(views, 1).error().kind(), ErrorKind::Capacity);
}

TEST(PagesChunk, EagerDecodingChecksImagesAgainstTheStore) {
    vorlin_scene::image::ImageFill fill;
    fill.image.bytes[0] = 9;
    fill.size = {4, 4};
    auto spec = make_node(5, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10}).spec();
    spec.properties.image = fill;
    Page p = small_page(1);
    p.scene = scene_of({*vorlin_scene::node::Node::create(spec)});
    p.names.clear();
    const Bytes body = table_of({p.view()}, 1);
    auto decoded = decode_pages_chunk(body, {});
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind(), ErrorKind::InvalidDocument);
    auto plain = decode_pages_chunk(table_of({small_page(1).view()}, 1), {});
    ASSERT_TRUE(plain) << plain.error().debug_string();
}

TEST(PagesChunk, RandomTablesOfOneToSixtyPages) {
    for (const auto seed : test_seed::seeds({1, 2, 3})) {
        const test_seed::Trace trace(seed);
        vorlin_document::testing::RandomPage random(seed.value);
        const std::size_t count = 1 + random.below(60);
        std::deque<Page> pages;
        std::vector<PageView> views;
        for (std::size_t i = 0; i < count; ++i) {
            Page p;
            vorlin_document::testing::PageParts parts;
            parts.nodes = 1 + random.below(40);
            parts.images = false;
            p.scene = random.scene(parts);
            p.components = vorlin_document::testing::random_components(random, p.scene);
            for (const auto& node : p.scene.nodes()) {
                if (random.chance(30)) p.names[node.id()] = vorlin_document::testing::random_component_name(random);
            }
            p.name = vorlin_document::testing::random_component_name(random);
            p.id = (views.empty() ? 1000 : views.back().id) + 1 + random.below(5);
            p.camera = random.camera();
            pages.push_back(std::move(p));
            views.push_back(pages.back().view());
        }
        const std::uint64_t current = views[random.below(count)].id;
        const Bytes body = table_of(views, current);
        auto read = read_pages_chunk(body);
        ASSERT_TRUE(read) << read.error().debug_string();
        EXPECT_EQ(read->current, current);
        ASSERT_EQ(read->pages.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const RawPage& raw = read->pages[i];
            EXPECT_EQ(raw.id, views[i].id);
            EXPECT_EQ(raw.name, views[i].name);
            auto fresh = encode_page_fresh(views[i]);
            ASSERT_TRUE(fresh);
            EXPECT_TRUE(std::equal(raw.data.begin(), raw.data.end(), fresh->data->begin(), fresh->data->end()));
            EXPECT_EQ(raw.summary.has_value(), count > 1);
            if (raw.summary) {
                EXPECT_EQ(*raw.summary, *fresh->summary);
            }
        }
    }
}

TEST(PagesChunk, TheContentKeyFollowsContentsIdAndPolicyOnly) {
    const Page base = small_page(1);
    auto key = page_content_key(base.view());
    ASSERT_TRUE(key) << key.error().debug_string();
    EXPECT_EQ(vorlin_scene::image::ImageKey{*key}.hex().size(), 64u);
    struct Case {
        const char* name;
        std::function<void(Page&)> change;
        bool same;
    };
    const Case cases[] = {
        {"renamed page", [](Page& p) { p.name = "Elsewhere"; }, true},
        {"camera moved", [](Page& p) { p.camera = *Camera::create(-500, 3, 4, 100, 100); }, true},
        {"layer moved", [](Page& p) { ASSERT_TRUE(p.scene.move_by(6, {1, 0})); }, false},
        {"layer renamed", [](Page& p) { p.names[5] = "Card 2"; }, false},
        {"other page id", [](Page& p) { p.id = 2; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page changed = small_page(1);
        c.change(changed);
        auto other = page_content_key(changed.view());
        ASSERT_TRUE(other);
        EXPECT_EQ(*other == *key, c.same);
    }
    // The same page stored gives the same key.
    auto encoded = encode_page_fresh(base.view());
    ASSERT_TRUE(encoded);
    PageView stored_view;
    stored_view.id = 1;
    auto stored = std::make_shared<StoredPage>();
    stored->bytes = encoded->data;
    stored->summary = *encoded->summary;
    stored_view.stored = stored;
    auto stored_key = page_content_key(stored_view);
    ASSERT_TRUE(stored_key) << stored_key.error().debug_string();
    EXPECT_EQ(*stored_key, *key);
}

TEST(PagesChunk, EveryPageAPolicyAdmitsHasAContentKey) {
    // A policy whose zoom range leaves out 1: the neutral camera's zoom is held within it.
    Page p = small_page(1);
    p.camera = *Camera::create(0, 0, 4, 100, 100);
    PageView view = p.view();
    view.policy = *vorlin_foundation::camera::CameraPolicy::create(2, 8, std::nullopt, {});
    auto key = page_content_key(view);
    ASSERT_TRUE(key) << key.error().debug_string();
    view.policy = *vorlin_foundation::camera::CameraPolicy::create(0.01, 0.5, std::nullopt, {});
    auto low = page_content_key(view);
    ASSERT_TRUE(low) << low.error().debug_string();
    EXPECT_NE(*low, *key);
}

TEST(PagesChunk, EveryPrefixAndBitFlipIsAValue) {
    const Page a = small_page(1);
    const Page b = small_page(2);
    const Bytes body = table_of({a.view(), b.view()}, 1);
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        EXPECT_FALSE(read_pages_chunk(ByteSpan(body).first(cut))) << cut;
    }
    for (std::size_t bit = 0; bit < body.size() * 8; bit += 3) {
        Bytes flipped = body;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        (void)read_pages_chunk(flipped);
    }
}

}  // namespace
