// The grid chunk: records of tracks and spans, the version that Hug needs, and the checks of
// flags, tracks and spans.
#include "vorlin_document/grid_chunk.hpp"

#include <gtest/gtest.h>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::grid_chunk;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::LargeInput;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_layout::auto_layout::GridTrack;
using vorlin_layout::auto_layout::GridTracks;
using vorlin_layout::auto_layout::TrackKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeProperties;

Scene page(std::vector<GridTrack> tracks, std::uint8_t child_span) {
    using vorlin_scene::scene::testing::make_node;
    NodeProperties frame;
    FlowLayout layout;
    layout.grid = *GridTracks::create(tracks);
    frame.flow = layout;
    NodeProperties child;
    child.flow_item.span = child_span;
    return scene_of({make_node(9, std::nullopt, NodeKind::Frame, {0, 0, 300, 100}, {}, frame),
                     make_node(12, 9, NodeKind::Rectangle, {0, 0, 10, 10}, {}, child)});
}

// A chunk from the layout: per record its id, flags, tracks as (kind, value) and span.
struct Record {
    std::uint64_t id = 1;
    std::uint8_t flags = 1;
    std::vector<std::pair<std::uint8_t, float>> tracks = {{1, 1.0f}};
    std::uint8_t span = 2;
};

Bytes chunk(std::uint32_t version, const std::vector<Record>& records) {
    Fixture f;
    f.ascii("GRID");
    f.u32(version);
    f.u64(records.size());
    for (const auto& r : records) {
        f.u64(r.id);
        f.u8(r.flags);
        if (r.flags & 1) {
            f.u8(static_cast<std::uint8_t>(r.tracks.size()));
            for (const auto& [kind, value] : r.tracks) {
                f.u8(kind);
                f.f32(value);
            }
        }
        if (r.flags & 2) f.u8(r.span);
    }
    return std::move(f).done();
}

TEST(GridChunk, WritesTracksAndSpansInTheLowestVersion) {
    const std::vector<GridTrack> flex3(3, GridTrack{TrackKind::Flex, 1.0f});
    EXPECT_EQ(encode_grid_chunk(page(flex3, 0)), chunk(1, {Record{.id = 9, .tracks = {{1, 1}, {1, 1}, {1, 1}}}}));
    EXPECT_EQ(encode_grid_chunk(page(flex3, 0)).size(), 16u + 25);
    EXPECT_EQ(encode_grid_chunk(page(flex3, 1)).size(), 16u + 25);  // a span of 1 needs no record

    std::vector<GridTrack> with_hug = flex3;
    with_hug[1] = {TrackKind::Hug, 0.0f};
    const Bytes v2 = encode_grid_chunk(page(with_hug, 3));
    EXPECT_EQ(v2[4], 2);
    EXPECT_EQ(v2.size(), 16u + 25 + 10);  // the child: id, flags 2, the span byte
    auto read = decode_grid_chunk(v2);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->find(9)->tracks, *GridTracks::create(with_hug));
    EXPECT_EQ(read->find(9)->span, 1);
    EXPECT_FALSE(read->find(12)->tracks);
    EXPECT_EQ(read->find(12)->span, 3);
}

TEST(GridChunk, RefusesEachFaultWithItsKind) {
    const std::vector<std::pair<std::uint8_t, float>> tracks24(24, {0, 10.0f});
    auto tracks25 = tracks24;
    tracks25.push_back({0, 10.0f});
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    Bytes wrong_tag = chunk(1, {});
    wrong_tag[0] = 'F';
    Bytes trailing = chunk(1, {});
    trailing.push_back(1);
    const Case cases[] = {
        {"Hug in version 1", chunk(1, {Record{.tracks = {{2, 0}}}}), ErrorKind::InvalidDocument},
        {"Hug of 0.5", chunk(2, {Record{.tracks = {{2, 0.5f}}}}), ErrorKind::InvalidDocument},
        {"Hug of -0", chunk(2, {Record{.tracks = {{2, -0.0f}}}}), std::nullopt},
        {"kind 3", chunk(2, {Record{.tracks = {{3, 1}}}}), ErrorKind::InvalidDocument},
        {"Flex 0", chunk(1, {Record{.tracks = {{1, 0}}}}), ErrorKind::InvalidDocument},
        {"Fixed 0", chunk(1, {Record{.tracks = {{0, 0}}}}), std::nullopt},
        {"24 tracks", chunk(1, {Record{.tracks = tracks24}}), std::nullopt},
        {"25 tracks", chunk(1, {Record{.tracks = tracks25}}), ErrorKind::InvalidDocument},
        {"no tracks", chunk(1, {Record{.tracks = {}}}), ErrorKind::InvalidDocument},
        {"span 24", chunk(1, {Record{.flags = 2, .span = 24}}), std::nullopt},
        {"span 1", chunk(1, {Record{.flags = 2, .span = 1}}), ErrorKind::InvalidDocument},
        {"span 25", chunk(1, {Record{.flags = 2, .span = 25}}), ErrorKind::InvalidDocument},
        {"flags 0", chunk(1, {Record{.flags = 0}}), ErrorKind::InvalidDocument},
        {"flags 4", chunk(1, {Record{.flags = 4}}), ErrorKind::InvalidDocument},
        {"ids repeated", chunk(1, {Record{.id = 3}, Record{.id = 3}}), ErrorKind::InvalidDocument},
        {"a byte left over", trailing, ErrorKind::InvalidDocument},
        {"wrong tag", wrong_tag, ErrorKind::InvalidDocument},
        {"version 0", chunk(0, {}), ErrorKind::UnsupportedVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_grid_chunk(c.bytes);
        if (!c.error) {
            EXPECT_TRUE(got) << got.error().debug_string();
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), *c.error);
    }
    EXPECT_EQ(decode_grid_chunk(chunk(3, {})).error(), vorlin_foundation::Error::newer_version("GRID", 3, 2));
    LargeInput over(max_chunk_bytes + 1);
    EXPECT_EQ(decode_grid_chunk(over.bytes()).error().kind(), ErrorKind::Capacity);
}

}  // namespace
