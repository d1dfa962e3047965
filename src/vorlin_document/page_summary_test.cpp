// Page summaries: the "PSUM" record byte by byte, its refusals, and summaries of seeded random pages.
#include "vorlin_document/page_summary.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/random_scene.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using vorlin_document::page_summary::PageSummary;
using vorlin_document::page_summary::SummaryImage;
using vorlin_document::testing::PageParts;
using vorlin_document::testing::RandomPage;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::bytes::Bytes;
using vorlin_scene::components::Components;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;
namespace test_seed = vorlin_foundation::test_seed;

// "PSUM", version 1, then `rest`.
Bytes record(std::initializer_list<std::uint8_t> rest) {
    Bytes out = {'P', 'S', 'U', 'M', 1, 0, 0, 0};
    out.insert(out.end(), rest);
    return out;
}

// The tail after the ids: counters, flags and two empty lists.
Bytes tail(std::uint8_t flags = 0) {
    Bytes out(16, 0);
    out.push_back(flags);
    out.insert(out.end(), 8, 0);
    return out;
}

Bytes with_tail(Bytes head, std::uint8_t flags = 0) {
    const Bytes t = tail(flags);
    head.insert(head.end(), t.begin(), t.end());
    return head;
}

TEST(PageSummary, EmptyPageRecordIs34Bytes) {
    const auto scene = scene_of({});
    const PageSummary summary = PageSummary::of(scene, {}, Components{});
    EXPECT_TRUE(summary.ids.empty());
    EXPECT_EQ(summary.max_used, 0u);
    const Bytes bytes = summary.encode();
    Bytes expected = with_tail(record({0}));
    vorlin_foundation::bytes::store(expected.data() + 9, scene.next_id());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 34u);
}

TEST(PageSummary, IdsAreDeltaVarints) {
    const auto scene = scene_of({make_node(300, std::nullopt, NodeKind::Rectangle, {0, 0, 1, 1}),
                                 make_node(5, std::nullopt, NodeKind::Rectangle, {0, 0, 1, 1}),
                                 make_node(6, std::nullopt, NodeKind::Rectangle, {0, 0, 1, 1})});
    const PageSummary summary = PageSummary::of(scene, {{900, "Ghost"}}, Components{});
    EXPECT_EQ(summary.ids, (std::vector<std::uint64_t>{5, 6, 300}));
    EXPECT_EQ(summary.max_used, 900u);  // a layer name counts
    const Bytes bytes = summary.encode();
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 13), (Bytes{3, 0x05, 0x01, 0xA6, 0x02}));
    auto back = PageSummary::decode(bytes);
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_EQ(*back, summary);
}

TEST(PageSummary, DecodeTable) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> kind;
    };
    Bytes newer = with_tail(record({0}));
    newer[4] = 2;
    Bytes version_0 = with_tail(record({0}));
    version_0[4] = 0;
    Bytes family = record({0});
    {
        const Bytes t = tail();
        family.insert(family.end(), t.begin(), t.begin() + 17);
        family.insert(family.end(), {1, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0x28, 0, 0, 0, 0});  // not UTF-8
    }
    Bytes many_images = record({0});
    {
        const Bytes t = tail();
        many_images.insert(many_images.end(), t.begin(), t.begin() + 21);
        many_images.insert(many_images.end(), {0xFF, 0xFF, 0, 0});
    }
    const std::vector<Case> cases = {
        {"first id 0", with_tail(record({2, 0, 1})), std::nullopt},
        {"both flags", with_tail(record({0}), 3), std::nullopt},
        {"flags 4", with_tail(record({0}), 4), ErrorKind::InvalidDocument},
        {"repeated id", with_tail(record({2, 7, 0})), ErrorKind::DuplicateId},
        {"id sum overflows", with_tail(record({2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 1})),
         ErrorKind::InvalidDocument},
        {"largest id", with_tail(record({1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})),
         std::nullopt},
        {"varint tenth byte too large", with_tail(record({1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02})),
         ErrorKind::InvalidDocument},
        {"varint cut short", record({0x80}), ErrorKind::InvalidDocument},
        {"count above the length", with_tail(record({0x80, 0x01})), ErrorKind::Capacity},
        {"count above 2,000,000", with_tail(record({0x81, 0x84, 0x7A})), ErrorKind::Capacity},
        {"version 2", newer, ErrorKind::NewerVersion},
        {"version 0", version_0, ErrorKind::UnsupportedVersion},
        {"other magic", Bytes{'P', 'S', 'U', 'X', 1, 0, 0, 0}, ErrorKind::InvalidDocument},
        {"three bytes", Bytes{'P', 'S', 'U'}, ErrorKind::InvalidDocument},
        {"no version", Bytes{'P', 'S', 'U', 'M', 1}, ErrorKind::InvalidDocument},
        {"family not UTF-8", family, ErrorKind::InvalidDocument},
        {"image count above length / 40", many_images, ErrorKind::Capacity},
        {"a byte left over", [] {
             Bytes b = with_tail(record({0}));
             b.push_back(0);
             return b;
         }(), ErrorKind::InvalidDocument},
        {"counters cut short", record({0, 0, 0}), ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = PageSummary::decode(c.bytes);
        if (!c.kind) {
            ASSERT_TRUE(decoded) << decoded.error().debug_string();
            EXPECT_EQ(decoded->encode(), c.bytes);
        } else {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().kind(), *c.kind);
        }
    }
    auto both = PageSummary::decode(with_tail(record({0}), 3));
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->links_pages && both->library);
    auto newer_error = PageSummary::decode(newer);
    ASSERT_FALSE(newer_error);
    EXPECT_EQ(newer_error.error().what(), "PSUM");
    EXPECT_EQ(newer_error.error().reads(), 1u);
}

TEST(PageSummary, RandomPagesSummariseAndRoundTrip) {
    for (const auto seed : test_seed::seeds({1, 2, 3})) {
        const test_seed::Trace trace(seed);
        RandomPage page(seed.value);
        PageParts parts;
        parts.nodes = 1 + page.below(400);
        const auto scene = page.scene(parts);
        const PageSummary summary = PageSummary::of(scene, {}, Components{});
        ASSERT_EQ(summary.ids.size(), scene.node_count());
        EXPECT_TRUE(std::is_sorted(summary.ids.begin(), summary.ids.end()));
        EXPECT_EQ(summary.max_used, summary.ids.back());
        EXPECT_EQ(summary.next_id, scene.next_id());
        EXPECT_TRUE(std::adjacent_find(summary.families.begin(), summary.families.end(),
                                       [](const auto& a, const auto& b) { return !(a < b); }) == summary.families.end());
        for (const auto& node : scene.nodes()) {
            if (const auto text = scene.node_text(node.id())) {
                EXPECT_TRUE(std::binary_search(summary.families.begin(), summary.families.end(),
                                               text->base_style().family));
            }
        }
        for (const auto& paint : vorlin_document::fill_chunk::image_paints(scene)) {
            const SummaryImage image{paint.fill.image, paint.fill.size.width, paint.fill.size.height};
            EXPECT_TRUE(std::binary_search(summary.images.begin(), summary.images.end(), image));
        }
        EXPECT_TRUE(std::adjacent_find(summary.images.begin(), summary.images.end(),
                                       [](const auto& a, const auto& b) { return !(a < b); }) == summary.images.end());
        const Bytes bytes = summary.encode();
        auto back = PageSummary::decode(bytes);
        ASSERT_TRUE(back) << back.error().debug_string();
        EXPECT_EQ(*back, summary);
        // Every prefix is refused, and no damage stops the reader.
        for (std::size_t length = 0; length < std::min<std::size_t>(bytes.size(), 600); ++length) {
            EXPECT_FALSE(PageSummary::decode(vorlin_foundation::bytes::ByteSpan(bytes).first(length)));
        }
    }
}

}  // namespace
