// The path chunk: versions by contour count, shared and unused paths, and the checks of contours,
// points and entries.
#include "vorlin_document/path_chunk.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::path_chunk;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::LargeInput;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::path::Contour;
using vorlin_scene::path::PathPoint;
using vorlin_scene::path::PathValue;

Contour contour(std::size_t points, double at = 0) {
    Contour c;
    c.closed = true;
    for (std::size_t i = 0; i < points; ++i) {
        PathPoint p;
        p.anchor = {at + double(i), double(i)};
        p.handle_in = p.anchor;
        p.handle_out = p.anchor;
        c.points.push_back(p);
    }
    return c;
}

Scene page(std::vector<std::pair<PathId, PathValue>> paths, std::vector<std::pair<std::uint64_t, PathId>> nodes) {
    std::vector<std::pair<PathId, std::shared_ptr<const PathValue>>> pairs;
    for (auto& [id, value] : paths) pairs.emplace_back(id, std::make_shared<const PathValue>(value));
    vorlin_scene::scene::SceneTables tables;
    tables.paths = std::make_shared<const PathTable>(*PathTable::from_pairs(pairs));
    std::vector<vorlin_scene::node::Node> list;
    for (const auto& [node, path] : nodes) {
        list.push_back(vorlin_scene::scene::testing::make_node(node, std::nullopt, NodeKind::Path(path), {0, 0, 9, 9}));
    }
    return scene_of(list, tables);
}

// A chunk from the layout: version, paths as lists of point counts (one contour each in version
// 1), the node entries. Points lie at (i, i).
Bytes chunk(std::uint32_t version, std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> paths,
            std::vector<std::pair<std::uint64_t, std::uint64_t>> nodes, double coordinate = 1) {
    Fixture f;
    f.ascii("PATH");
    f.u32(version);
    f.u64(paths.size());
    for (const auto& [id, contours] : paths) {
        f.u64(id);
        if (version >= 2) f.u32(static_cast<std::uint32_t>(contours.size()));
        for (const std::uint32_t points : contours) {
            f.u8(1);
            f.u32(points);
            for (std::uint32_t i = 0; i < points; ++i) {
                for (int k = 0; k < 6; ++k) f.f64(coordinate * i);
                f.u8(0);
            }
        }
    }
    f.u64(nodes.size());
    for (const auto& [node, path] : nodes) {
        f.u64(node);
        f.u64(path);
    }
    return std::move(f).done();
}

TEST(PathChunk, WritesVersionOneUntilAPathIsCompound) {
    const auto single = *PathValue::compound(std::vector<Contour>{contour(3)});
    const auto compound = *PathValue::compound(std::vector<Contour>{contour(3), contour(2, 10)});
    const Bytes v1 = encode_path_chunk(page({{4, single}, {9, single}}, {{1, 4}, {2, 4}}));
    EXPECT_EQ(v1[4], 1);
    // Two nodes share path 4; path 9 is used by none and is not written.
    EXPECT_EQ(v1.size(), 16 + (8 + 5 + 3 * 49) + 8 + 2 * 16);
    auto read = decode_path_chunk(v1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->table.size(), 1u);
    EXPECT_EQ(read->nodes.size(), 2u);
    EXPECT_EQ(read->table.next_id(), 5u);

    const Bytes v2 = encode_path_chunk(page({{4, single}, {6, compound}}, {{1, 4}, {2, 6}}));
    EXPECT_EQ(v2[4], 2);
    auto back = decode_path_chunk(v2);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->table.get(6), compound);
    EXPECT_EQ(*back->table.get(4), single);
}

TEST(PathChunk, RefusesEachFaultWithItsKind) {
    Bytes trailing = chunk(1, {{1, {2}}}, {{7, 1}});
    trailing.push_back(0);
    Bytes wrong_tag = chunk(1, {}, {});
    wrong_tag[0] = 'B';
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"32,768 contours", chunk(2, {{1, std::vector<std::uint32_t>(32'768, 2)}}, {{7, 1}}), std::nullopt},
        {"0 contours", chunk(2, {{1, {}}}, {{7, 1}}), ErrorKind::InvalidDocument},
        {"32,769 contours", chunk(2, {{1, std::vector<std::uint32_t>(32'769, 2)}}, {{7, 1}}),
         ErrorKind::InvalidDocument},
        {"a contour of 1 point", chunk(1, {{1, {1}}}, {{7, 1}}), ErrorKind::InvalidDocument},
        {"65,537 points in all", chunk(2, {{1, {65'535, 2}}}, {{7, 1}}), ErrorKind::InvalidDocument},
        {"65,536 points in all", chunk(2, {{1, {65'534, 2}}}, {{7, 1}}), std::nullopt},
        {"a coordinate beyond 1e9", chunk(1, {{1, {2}}}, {{7, 1}}, 2e9), ErrorKind::InvalidDocument},
        {"a NaN coordinate", chunk(1, {{1, {2}}}, {{7, 1}}, std::nan("")), ErrorKind::InvalidDocument},
        {"a path id twice", chunk(1, {{1, {2}}, {1, {2}}}, {}), ErrorKind::DuplicateId},
        {"a node twice", chunk(1, {{1, {2}}}, {{7, 1}, {7, 1}}), ErrorKind::DuplicateId},
        {"a node naming a missing path", chunk(1, {{1, {2}}}, {{7, 2}}), ErrorKind::InvalidDocument},
        {"a byte left over", trailing, ErrorKind::InvalidDocument},
        {"version 0", chunk(0, {}, {}), ErrorKind::UnsupportedVersion},
        {"wrong tag", wrong_tag, ErrorKind::UnsupportedVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_path_chunk(c.bytes);
        if (!c.error) {
            EXPECT_TRUE(got) << got.error().debug_string();
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), *c.error);
    }
    auto newer = decode_path_chunk(chunk(3, {}, {}));
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error(), vorlin_foundation::Error::newer_version("PATH", 3, 2));

    Bytes closed_two = chunk(1, {{1, {2}}}, {{7, 1}});
    closed_two[16 + 8] = 2;  // the closed byte
    EXPECT_EQ(decode_path_chunk(closed_two).error().kind(), ErrorKind::InvalidDocument);
    Bytes mirrored_two = chunk(1, {{1, {2}}}, {{7, 1}});
    mirrored_two[16 + 8 + 5 + 48] = 2;
    EXPECT_EQ(decode_path_chunk(mirrored_two).error().kind(), ErrorKind::InvalidDocument);

    LargeInput over(max_chunk_bytes + 1);
    EXPECT_EQ(decode_path_chunk(over.bytes()).error().kind(), ErrorKind::Capacity);
}

}  // namespace
