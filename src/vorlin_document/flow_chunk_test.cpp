// The flow chunk: the lowest version that holds a page's flow values, the record layout of each
// version, and the checks of every field.
#include "vorlin_document/flow_chunk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::flow_chunk;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::LargeInput;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::auto_layout::Inset;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeProperties;

// A frame with a Start-aligned layout and a gap of 8, holding one child with `item`.
Scene page(FlowLayout layout, FlowItem item) {
    using vorlin_scene::scene::testing::make_node;
    NodeProperties frame;
    frame.flow = layout;
    NodeProperties child;
    child.flow_item = item;
    return scene_of({make_node(1, std::nullopt, NodeKind::Frame, {0, 0, 300, 100}, {}, frame),
                     make_node(2, 1, NodeKind::Rectangle, {0, 0, 10, 10}, {}, child)});
}

FlowLayout plain_layout() {
    FlowLayout l;
    l.gap = 8;
    return l;
}

struct Record {
    std::uint64_t id = 1;
    std::uint8_t flags = 0;
    std::uint8_t sizing = 0;
    std::array<float, 4> limits{};
    float grow = 1;
    std::array<float, 4> margin{};
    std::uint8_t align_self = 0;
    std::uint8_t inset_flags = 0;
    std::array<float, 4> inset{};
    std::uint8_t cross = 0;

    void write(Fixture& f, std::uint32_t version) const {
        f.u64(id);
        f.u8(flags);
        f.u8(sizing);
        f.u8(sizing);
        for (float v : limits) f.f32(v);
        if (version >= 3) f.f32(grow);
        if (version >= 5) {
            for (float v : margin) f.f32(v);
            f.u8(align_self);
        }
        if (version >= 6) {
            f.u8(inset_flags);
            for (float v : inset) f.f32(v);
        }
        if (flags & 1) {
            f.u8(0);
            f.u8(0);
            f.u8(cross);
            f.u8(0);
            f.zeros(24);
        }
    }
};

Bytes chunk(std::uint32_t version, const std::vector<Record>& records) {
    Fixture f;
    f.ascii("FLOW");
    f.u32(version);
    f.u64(records.size());
    for (const auto& r : records) r.write(f, version);
    return std::move(f).done();
}

TEST(FlowChunk, StampsTheLowestVersionThatHoldsTheValues) {
    struct Case {
        const char* name;
        FlowLayout layout;
        FlowItem item;
        std::uint32_t version;
        std::size_t frame_record;
    };
    // Every child fills its width, so it always has a record of its own.
    FlowItem fill;
    fill.sizing.width = vorlin_layout::auto_layout::Sizing::Fill;
    FlowItem grow2 = fill;
    grow2.grow = 2;
    FlowItem grow1 = fill;
    grow1.grow = 1;
    FlowItem margin = fill;
    margin.margin.left = -8;
    FlowItem centred = fill;
    centred.align_self = CrossAlign::Center;
    FlowItem inset = fill;
    inset.inset = Inset{4.0f, std::nullopt, std::nullopt, 2.0f};
    FlowItem baseline = fill;
    baseline.align_self = CrossAlign::Baseline;
    FlowLayout stretch = plain_layout();
    stretch.cross_align = CrossAlign::Stretch;
    FlowLayout negative = plain_layout();
    negative.gap = -4;
    const Case cases[] = {
        {"Start alignments and a positive gap", plain_layout(), fill, 1, 55},
        {"Stretch", stretch, fill, 2, 55},
        {"a grow of 2", plain_layout(), grow2, 3, 59},
        {"a grow of 1", plain_layout(), grow1, 1, 55},
        {"a negative gap", negative, fill, 4, 59},
        {"a margin of -8", plain_layout(), margin, 5, 76},
        {"an own alignment", plain_layout(), centred, 5, 76},
        {"an inset", plain_layout(), inset, 6, 93},
        {"Baseline", plain_layout(), baseline, 7, 93},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = page(c.layout, c.item);
        const Bytes bytes = encode_flow_chunk(scene);
        EXPECT_EQ(bytes[4], c.version);
        EXPECT_EQ(bytes.size(), 16 + c.frame_record + (c.frame_record - 28));
        auto read = decode_flow_chunk(bytes);
        ASSERT_TRUE(read) << read.error().debug_string();
        EXPECT_EQ(read->find(1)->layout, scene.find(1)->properties().flow);
        EXPECT_EQ(read->find(2)->item, scene.find(2)->properties().flow_item);
        EXPECT_EQ(encode_flow_chunk(page(*read->find(1)->layout, read->find(2)->item)), bytes);
    }
}

TEST(FlowChunk, ReadsEachVersionsFieldsAndRefusesTheRest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float negative_zero = -0.0f;
    struct Case {
        const char* name;
        std::uint32_t version;
        Record record;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"Baseline of its own in version 6", 6, Record{.align_self = 5}, ErrorKind::InvalidDocument},
        {"Baseline of its own in version 7", 7, Record{.align_self = 5}, std::nullopt},
        {"Stretch in version 1", 1, Record{.flags = 1, .cross = 3}, ErrorKind::InvalidDocument},
        {"Stretch in version 2", 2, Record{.flags = 1, .cross = 3}, std::nullopt},
        {"Baseline in version 6", 6, Record{.flags = 1, .cross = 4}, ErrorKind::InvalidDocument},
        {"grow 0", 3, Record{.grow = 0}, ErrorKind::InvalidDocument},
        {"grow -0", 3, Record{.grow = negative_zero}, ErrorKind::InvalidDocument},
        {"grow NaN", 3, Record{.grow = nan}, ErrorKind::InvalidDocument},
        {"grow 1000.5", 3, Record{.grow = 1000.5f}, ErrorKind::InvalidDocument},
        {"grow 1000", 3, Record{.grow = 1000}, std::nullopt},
        {"the smallest grow", 3, Record{.grow = std::numeric_limits<float>::denorm_min()}, std::nullopt},
        {"an absent limit of -0", 1, Record{.limits = {0, 0, 0, negative_zero}}, ErrorKind::InvalidDocument},
        {"a present limit of -0", 1, Record{.flags = 0x20, .limits = {0, 0, 0, negative_zero}}, std::nullopt},
        {"flags 64", 1, Record{.flags = 64}, ErrorKind::InvalidDocument},
        {"sizing 3", 1, Record{.sizing = 3}, ErrorKind::InvalidDocument},
        {"a margin beyond 1e6", 5, Record{.margin = {0, 2e6f, 0, 0}}, ErrorKind::InvalidDocument},
        {"an infinite margin", 5, Record{.margin = {std::numeric_limits<float>::infinity(), 0, 0, 0}},
         ErrorKind::InvalidDocument},
        {"an unflagged inset side of NaN", 6, Record{.inset = {0, nan, 0, 0}}, ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_flow_chunk(chunk(c.version, {c.record}));
        if (!c.error) {
            EXPECT_TRUE(got) << got.error().debug_string();
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), *c.error);
    }

    // Side flags without bit 0 give no inset; a record that then holds only defaults is passed over.
    auto no_inset = decode_flow_chunk(chunk(6, {Record{.inset_flags = 0x1E, .inset = {1, 2, 3, 4}}}));
    ASSERT_TRUE(no_inset);
    EXPECT_TRUE(no_inset->empty());
    auto with_inset = decode_flow_chunk(chunk(6, {Record{.inset_flags = 0x03, .inset = {1, 2, 3, 4}}}));
    ASSERT_TRUE(with_inset);
    const auto sides = with_inset->find(1)->item.inset.to_optional();
    ASSERT_TRUE(sides);
    EXPECT_EQ(sides->top, 1.0f);
    EXPECT_FALSE(sides->right);
}

TEST(FlowChunk, ReadsARecordOfEveryVersion) {
    for (std::uint32_t version = 1; version <= newest_version; ++version) {
        SCOPED_TRACE(version);
        Record r{.id = 4,
                 .flags = 0x01 | 0x02 | 0x04,
                 .sizing = 2,
                 .limits = {5, 0, 0, 0},
                 .grow = 3,
                 .margin = {1, 2, 3, 4},
                 .align_self = 2,
                 .inset_flags = 0x03,
                 .inset = {6, 0, 0, 0},
                 .cross = static_cast<std::uint8_t>(version >= 2 ? 3 : 1)};
        auto read = decode_flow_chunk(chunk(version, {r}));
        ASSERT_TRUE(read) << read.error().debug_string();
        const FlowEntry& e = *read->find(4);
        ASSERT_TRUE(e.layout);
        EXPECT_EQ(e.layout->cross_align, version >= 2 ? CrossAlign::Stretch : CrossAlign::Center);
        EXPECT_TRUE(e.item.absolute);
        EXPECT_EQ(e.item.min.width, 5.0f);
        EXPECT_FALSE(e.item.min.height);
        EXPECT_EQ(e.item.effective_grow(), version >= 3 ? 3.0f : 1.0f);
        EXPECT_EQ(e.item.margin.left, version >= 5 ? 4.0f : 0.0f);
        EXPECT_EQ(e.item.align_self, version >= 5 ? std::optional(CrossAlign::Center) : std::nullopt);
        EXPECT_EQ(e.item.inset.has_value(), version >= 6);
        EXPECT_EQ(e.item.span, 0);
        EXPECT_FALSE(e.layout->grid);
    }
}

TEST(FlowChunk, RefusesFramesOfTheWrongSizeTagOrVersion) {
    Bytes wrong_tag = chunk(1, {});
    wrong_tag[0] = 'G';
    Bytes trailing = chunk(1, {});
    trailing.push_back(0);
    Fixture many;
    many.ascii("FLOW");
    many.u32(1);
    many.u64(2'000'001);
    const struct {
        const char* name;
        Bytes bytes;
        ErrorKind error;
    } cases[] = {
        {"wrong tag", wrong_tag, ErrorKind::UnsupportedVersion},
        {"version 0", chunk(0, {}), ErrorKind::UnsupportedVersion},
        {"a byte after an empty chunk", trailing, ErrorKind::InvalidDocument},
        {"ids not ascending", chunk(1, {Record{.id = 5, .flags = 1}, Record{.id = 5, .flags = 1}}),
         ErrorKind::InvalidDocument},
        {"2,000,001 records", std::move(many).done(), ErrorKind::Capacity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_flow_chunk(c.bytes);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), c.error);
    }
    EXPECT_EQ(decode_flow_chunk(chunk(8, {})).error(), vorlin_foundation::Error::newer_version("FLOW", 8, 7));
    LargeInput over(max_chunk_bytes + 1);
    EXPECT_EQ(decode_flow_chunk(over.bytes()).error().kind(), ErrorKind::Capacity);
}

}  // namespace
