// The fill chunk: records in node id order, version 1 records, and the checks of scale and focus.
#include "vorlin_document/fill_chunk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::fill_chunk;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeProperties;

ImageFill fill(std::uint8_t key) {
    ImageFill f;
    f.image.bytes.fill(key);
    f.size = {640, 480};
    f.scale = vorlin_scene::image::ImageScale::Tile;
    f.tile_scale = 0.5f;
    f.opacity = 0.75f;
    f.focus = {0.25f, 1.0f};
    return f;
}

struct Record {
    std::uint64_t id = 1;
    std::uint8_t scale = 0;
    float tile_scale = 1;
    float opacity = 1;
    float focus_x = 0.5f;
    float focus_y = 0.5f;
    std::uint32_t width = 10;
};

Bytes chunk(std::uint32_t version, const std::vector<Record>& records, std::uint64_t count) {
    Fixture f;
    f.ascii("FILL");
    f.u32(version);
    f.u64(count);
    for (const auto& r : records) {
        f.u64(r.id);
        f.zeros(32);
        f.u32(r.width);
        f.u32(20);
        f.u8(r.scale);
        f.f32(r.tile_scale);
        f.f32(r.opacity);
        if (version >= 2) {
            f.f32(r.focus_x);
            f.f32(r.focus_y);
        }
    }
    return std::move(f).done();
}
Bytes chunk(std::uint32_t version, const std::vector<Record>& records) {
    return chunk(version, records, records.size());
}

TEST(FillChunk, WritesTheFillsByNodeIdAndReadsThemBack) {
    std::vector<vorlin_scene::node::Node> nodes;
    for (const std::uint64_t id : {7, 3, 5}) {
        NodeProperties p;
        p.image = fill(static_cast<std::uint8_t>(id));
        nodes.push_back(
            vorlin_scene::scene::testing::make_node(id, std::nullopt, NodeKind::Rectangle, {0, 0, 4, 4}, {}, p));
    }
    nodes.push_back(vorlin_scene::scene::testing::make_node(9, std::nullopt, NodeKind::Ellipse, {0, 0, 4, 4}));
    const Scene scene = scene_of(nodes);
    const auto paints = image_paints(scene);
    ASSERT_EQ(paints.size(), 3u);
    EXPECT_EQ(paints[0], (ImagePaint{7, fill(7)}));  // node list order

    const Bytes bytes = encode_fill_chunk(scene);
    ASSERT_EQ(bytes.size(), 16u + 3 * 65);
    EXPECT_EQ(bytes[16], 3);
    EXPECT_EQ(bytes[16 + 65], 5);
    EXPECT_EQ(bytes[16 + 130], 7);
    auto read = decode_fill_chunk(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->find(5), fill(5));
}

TEST(FillChunk, ReadsVersionOneRecordsWithTheFocusInTheCentre) {
    Bytes v1 = chunk(1, {Record{.focus_x = 0, .focus_y = 0}});
    ASSERT_EQ(v1.size(), 16u + 57);
    auto read = decode_fill_chunk(v1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->find(1)->focus, (vorlin_scene::image::ImageFocus{0.5f, 0.5f}));
    v1[4] = 2;  // the same record stamped version 2 is 8 bytes short
    EXPECT_EQ(decode_fill_chunk(v1).error().kind(), ErrorKind::InvalidDocument);
}

TEST(FillChunk, ChecksScaleAndFocusAndTakesTheRestAsStored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    Bytes trailing = chunk(2, {}, 0);
    trailing.push_back(0);
    Bytes wrong_tag = chunk(2, {});
    wrong_tag[1] = 'A';
    const Case cases[] = {
        {"focus (1, 0)", chunk(2, {Record{.focus_x = 1, .focus_y = 0}}), std::nullopt},
        {"focus -0", chunk(2, {Record{.focus_x = -0.0f}}), std::nullopt},
        {"focus 1.0000001", chunk(2, {Record{.focus_x = 1.0000001f, .focus_y = 0}}), ErrorKind::InvalidDocument},
        {"focus NaN", chunk(2, {Record{.focus_x = nan}}), ErrorKind::InvalidDocument},
        {"scale 3", chunk(2, {Record{.scale = 3}}), std::nullopt},
        {"scale 4", chunk(2, {Record{.scale = 4}}), ErrorKind::InvalidDocument},
        {"width 0, negative tile scale, opacity 2", chunk(2, {Record{.tile_scale = -1, .opacity = 2, .width = 0}}),
         std::nullopt},
        {"an empty chunk", chunk(2, {}), std::nullopt},
        {"a byte after an empty chunk", trailing, ErrorKind::InvalidDocument},
        {"ids repeated", chunk(2, {Record{.id = 4}, Record{.id = 4}}), ErrorKind::InvalidDocument},
        {"ids descending", chunk(2, {Record{.id = 4}, Record{.id = 2}}), ErrorKind::InvalidDocument},
        {"2,000,001 records", chunk(2, {}, 2'000'001), ErrorKind::Capacity},
        {"version 0", chunk(0, {}), ErrorKind::UnsupportedVersion},
        {"wrong tag", wrong_tag, ErrorKind::UnsupportedVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_fill_chunk(c.bytes);
        if (!c.error) {
            EXPECT_TRUE(got) << got.error().debug_string();
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), *c.error);
    }
    EXPECT_EQ(decode_fill_chunk(chunk(3, {})).error(), vorlin_foundation::Error::newer_version("FILL", 3, 2));
}

}  // namespace
