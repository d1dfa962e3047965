// The paint chunk: the stored layout, blend codes, list and stop limits, the extension hand-over,
// and the errors of each part of a record.
#include "vorlin_document/paint_chunk.hpp"

#include <gtest/gtest.h>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::paint_chunk;
using vorlin_document::codec::paint_table_from_records;
using vorlin_document::paint_extension_chunk::PaintExtension;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::LargeInput;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_paint::blend::BlendMode;
using vorlin_scene::node::NodeKind;
using vorlin_scene::paints::LayerBlend;
using vorlin_scene::paints::PaintTable;
using vorlin_scene::scene::testing::make_node;

Scene painted(std::vector<std::pair<vorlin_scene::node::NodeId, PaintId>> nodes, PaintTable table) {
    std::vector<vorlin_scene::node::Node> list;
    for (const auto& [id, paint] : nodes) {
        vorlin_scene::node::NodeProperties p;
        p.paint = paint;
        list.push_back(make_node(id, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10}, {}, p));
    }
    vorlin_scene::scene::SceneTables tables;
    tables.paints = std::make_shared<const PaintTable>(std::move(table));
    return scene_of(std::move(list), tables);
}

// A solid paint as stored: kind 0, visible, opacity 1, blend Normal, the three colour bytes.
void solid(Fixture& f, std::uint8_t r = 10) {
    f.u8(0);
    f.u8(1);
    f.f32(1.0f);
    f.u8(0);
    f.u8(r);
    f.u8(20);
    f.u8(30);
}

void gradient(Fixture& f, std::uint32_t stops) {
    f.u8(1);
    f.u8(1);
    f.f32(1.0f);
    f.u8(0);
    f.u8(0);  // linear
    for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) f.f64(v);
    f.u32(stops);
    for (std::uint32_t i = 0; i < stops; ++i) {
        f.f32(float(i) / float(stops));
        f.u32(0xFF000000u);
    }
}

// A record whose parts the caller picks; the defaults make a record with one solid fill.
struct RecordBytes {
    std::uint64_t id = 1;
    std::uint32_t fills = 1;
    std::uint32_t stops = 0;  // a gradient stroke with this many stops when above 0
    std::uint8_t flags = 0;
    std::uint8_t cap = 0;
    std::uint8_t join = 0;
    std::uint8_t blend = 0;
    std::uint8_t paint_kind = 0;
    std::uint32_t fill_stops = 0;  // the fills are gradients with this many stops when above 0

    void write(Fixture& f) const {
        f.u64(id);
        f.u32(fills);
        for (std::uint32_t i = 0; i < fills; ++i) {
            if (fill_stops > 0) {
                gradient(f, fill_stops);
            } else if (paint_kind == 0) {
                solid(f);
            } else {
                f.u8(paint_kind);
                f.u8(1);
                f.f32(1);
                f.u8(0);
            }
        }
        f.u32(stops > 0 ? 1 : 0);
        if (stops > 0) gradient(f, stops);
        f.u8(flags);
        if (flags & 1) f.zeros(8);
        if (flags & 2) f.zeros(16);
        f.u8(cap);
        f.u8(join);
        f.f32(1.0f);
        f.u8(blend);
        if (flags & 4) f.zeros(20);
        if (flags & 8) f.zeros(4);
    }
};

Bytes chunk(std::vector<RecordBytes> records, std::vector<std::pair<std::uint64_t, std::uint64_t>> assignments,
            std::uint32_t version = 1) {
    Fixture f;
    f.ascii("PNTS");
    f.u32(version);
    f.u64(records.size());
    for (const auto& r : records) r.write(f);
    f.u64(assignments.size());
    for (const auto& [node, paint] : assignments) {
        f.u64(node);
        f.u64(paint);
    }
    return std::move(f).done();
}

TEST(PaintChunk, StoresEachRecordOnceAndEveryAssignmentByNode) {
    PaintRecord record;
    record.fills.push_back(vorlin_scene::paints::Paint::solid(10, 20, 30));
    PaintTable table;
    table.insert(1, record);
    const Scene scene = painted({{9, 1}, {4, 1}}, table);
    EXPECT_EQ(encode_paint_chunk(scene), chunk({RecordBytes{}}, {{4, 1}, {9, 1}}));

    PaintExtensions none;
    auto read = decode_paint_chunk(encode_paint_chunk(scene), none);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), 1u);
    EXPECT_EQ(read->records[0].second, record);
    EXPECT_EQ(read->assignments.size(), 2u);
    EXPECT_EQ(*read->assignments.find(9), 1u);

    // Without painted nodes the writer still makes a valid, empty chunk.
    EXPECT_EQ(encode_paint_chunk(scene_of({})).size(), 24u);
}

TEST(PaintChunk, StoresPassThroughAsZeroAndModesOneUp) {
    struct Case {
        LayerBlend blend;
        std::uint8_t stored;
    };
    const Case cases[] = {{LayerBlend::PassThrough, 0}, {BlendMode::Normal, 1}, {BlendMode::Luminosity, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.stored));
        PaintRecord record;
        record.fills.push_back(vorlin_scene::paints::Paint::solid(1, 2, 3));
        record.layer.blend = c.blend;
        PaintTable table;
        table.insert(1, record);
        const auto bytes = encode_paint_chunk(painted({{1, 1}}, table));
        // Frame 16, id 8, fill list 4 + 10, stroke list 4, flags, cap, join, opacity 4: the blend.
        EXPECT_EQ(bytes[16 + 8 + 14 + 4 + 3 + 4], c.stored);
        PaintExtensions none;
        auto read = decode_paint_chunk(bytes, none);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->records[0].second.layer.blend, c.blend);
    }
}

TEST(PaintChunk, RefusesEachFaultWithItsKind) {
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind error;
    };
    std::vector<Case> cases = {
        {"33 fills", chunk({RecordBytes{.fills = 33}}, {}), ErrorKind::InvalidDocument},
        {"65 stops", chunk({RecordBytes{.stops = 65}}, {}), ErrorKind::InvalidDocument},
        {"cap 3", chunk({RecordBytes{.cap = 3}}, {}), ErrorKind::InvalidDocument},
        {"join 3", chunk({RecordBytes{.join = 3}}, {}), ErrorKind::InvalidDocument},
        {"flags 16", chunk({RecordBytes{.flags = 16}}, {}), ErrorKind::InvalidDocument},
        {"layer blend 19", chunk({RecordBytes{.blend = 19}}, {}), ErrorKind::InvalidDocument},
        {"paint kind 2", chunk({RecordBytes{.paint_kind = 2}}, {}), ErrorKind::InvalidDocument},
        {"a default record", chunk({RecordBytes{.fills = 0}}, {}), ErrorKind::InvalidDocument},
        {"a paint id twice", chunk({RecordBytes{}, RecordBytes{}}, {}), ErrorKind::DuplicateId},
        {"a node assigned twice", chunk({RecordBytes{}}, {{5, 1}, {3, 1}, {5, 1}}), ErrorKind::DuplicateId},
        {"an unknown paint", chunk({RecordBytes{}}, {{5, 2}}), ErrorKind::InvalidDocument},
        {"an assignment without records", chunk({}, {{5, 1}}), ErrorKind::InvalidDocument},
        {"version 0", chunk({}, {}, 0), ErrorKind::UnsupportedVersion},
        {"more than 2,000,000 records", Bytes{}, ErrorKind::Capacity},
    };
    {
        Fixture f;
        f.ascii("PNTS");
        f.u32(1);
        f.u64(2'000'001);
        cases.back().bytes = std::move(f).done();
    }
    Bytes trailing = chunk({RecordBytes{}}, {{5, 1}});
    trailing.push_back(0);
    cases.push_back({"a byte left over", trailing, ErrorKind::InvalidDocument});
    Bytes wrong = chunk({}, {});
    wrong[3] = 'X';
    cases.push_back({"wrong tag", wrong, ErrorKind::UnsupportedVersion});
    Bytes cut = chunk({RecordBytes{.stops = 3}}, {{5, 1}});
    cut.resize(cut.size() - 17);
    cases.push_back({"cut inside a record", cut, ErrorKind::InvalidDocument});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintExtensions none;
        auto got = decode_paint_chunk(c.bytes, none);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), c.error);
    }

    PaintExtensions none;
    auto newer = decode_paint_chunk(chunk({}, {}, 2), none);
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error(), vorlin_foundation::Error::newer_version("PNTS", 2, 1));

    // The limits themselves are read.
    EXPECT_TRUE(decode_paint_chunk(chunk({RecordBytes{.fills = 32, .stops = 64}}, {}), none));
}

TEST(PaintChunk, TakesExtensionsBeforeTheDefaultTestAndRefusesLeftovers) {
    PaintExtension shadows;
    shadows.drop_shadows.resize(2);
    PaintExtensions extensions{{1, shadows}};
    auto read = decode_paint_chunk(chunk({RecordBytes{.fills = 0}}, {{5, 1}}), extensions);
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_EQ(read->records[0].second.drop_shadows.size(), 2u);
    EXPECT_TRUE(extensions.empty());

    PaintExtensions stray{{1, shadows}, {8, shadows}};
    auto refused = decode_paint_chunk(chunk({RecordBytes{}}, {}), stray);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidDocument);
}

TEST(PaintChunk, ReadsRecordsInAnyOrderIntoATableCountingPastTheLargestId) {
    PaintExtensions none;
    auto read = decode_paint_chunk(chunk({RecordBytes{.id = 5}, RecordBytes{.id = 2}}, {{9, 2}, {1, 5}}), none);
    ASSERT_TRUE(read);
    const PaintTable table = paint_table_from_records(read->records);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.next_id(), 6u);
    EXPECT_EQ(*read->assignments.find(1), 5u);  // assignments come back by node id
    EXPECT_EQ(read->assignments.entries().front().first, 1u);
    EXPECT_EQ(paint_table_from_records({}).next_id(), 0u);
}

TEST(PaintChunk, ReadsSixtyFourMebibytesAndRefusesOneByteMore) {
    // Records of 32 gradient fills of 64 stops, 18,328 bytes, and with a background blur 18,332
    // bytes, fill the chunk exactly.
    constexpr std::size_t limit = 67'108'864;
    constexpr std::size_t small = 18'328, large = 18'332, room = limit - 24;
    std::size_t larges = 0;
    while ((room - larges * large) % small != 0) ++larges;
    const std::size_t smalls = (room - larges * large) / small;
    Fixture small_record, large_record;
    RecordBytes{.id = 0, .fills = 32, .fill_stops = 64}.write(small_record);
    RecordBytes{.id = 0, .fills = 32, .flags = 8, .fill_stops = 64}.write(large_record);
    const Bytes small_bytes = std::move(small_record).done();
    const Bytes large_bytes = std::move(large_record).done();
    ASSERT_EQ(small_bytes.size(), small);
    ASSERT_EQ(large_bytes.size(), large);
    Fixture f;
    f.reserve(limit);
    f.ascii("PNTS");
    f.u32(1);
    f.u64(smalls + larges);
    for (std::size_t i = 0; i < smalls + larges; ++i) {
        const Bytes& one = i < larges ? large_bytes : small_bytes;
        std::uint8_t* at = f.extend(one.size());
        std::copy(one.begin(), one.end(), at);
        vorlin_foundation::bytes::store(at, std::uint64_t{i});
    }
    f.u64(0);
    const Bytes bytes = std::move(f).done();
    ASSERT_EQ(bytes.size(), limit);
    PaintExtensions none;
    auto read = decode_paint_chunk(bytes, none);
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_EQ(read->records.size(), smalls + larges);

    LargeInput over(limit + 1);
    auto refused = decode_paint_chunk(over.bytes(), none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Capacity);
}

}  // namespace
