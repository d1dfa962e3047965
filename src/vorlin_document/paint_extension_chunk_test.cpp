// The paint extension chunk: what the writer stores and in which version, how each version reads,
// and the limits of entries, shadow lists and the chunk.
#include "vorlin_document/paint_extension_chunk.hpp"

#include <gtest/gtest.h>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/older_forms.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::paint_extension_chunk;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::LargeInput;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::bytes::ByteReader;
using vorlin_scene::node::NodeKind;
using vorlin_scene::paints::Paint;
using vorlin_scene::paints::PaintTable;
using vorlin_scene::paints::WrapAround;
using vorlin_scene::paints::WrapSide;
using vorlin_scene::scene::testing::make_node;

// A scene of one node of `kind` painted with `record` under paint id 7.
Scene scene_with(const PaintRecord& record, NodeKind kind = NodeKind::Rectangle) {
    PaintTable table;
    table.insert(7, record);
    vorlin_scene::node::NodeProperties p;
    p.paint = 7;
    vorlin_scene::scene::SceneTables tables;
    tables.paints = std::make_shared<const PaintTable>(std::move(table));
    if (kind.is_text()) {
        auto text = vorlin_text::value::TextValue::create("a",
                                                          [] {
                                                              vorlin_text::style::TextStyle s;
                                                              s.family = "Inter";
                                                              return s;
                                                          }(),
                                                          {});
        auto texts = vorlin_scene::text::TextTable::from_pairs(
            {{kind.text_id().value(), std::make_shared<const vorlin_text::value::TextValue>(*text)}});
        tables.texts = std::make_shared<const vorlin_scene::text::TextTable>(*texts);
    }
    return scene_of({make_node(1, std::nullopt, kind, {0, 0, 10, 10}, {}, p)}, tables);
}

PaintRecord with_fill() {
    PaintRecord r;
    r.fills.push_back(Paint::solid(1, 2, 3));
    return r;
}

DropShadow shadow(float x) {
    DropShadow s;
    s.offset = {x, 2};
    s.blur = 3;
    s.spread = 4;
    s.color = {5, 6, 7, 8};
    return s;
}

// The chunk frame with its count; entries follow.
Fixture chunk(std::uint32_t version, std::uint64_t count) {
    Fixture f;
    f.ascii("PNTX");
    f.u32(version);
    f.u64(count);
    return f;
}

void shadow_list(Fixture& f, std::uint32_t count) {
    f.u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        f.f32(float(i));
        f.f32(2);
        f.f32(3);
        f.f32(4);
        f.u32(0x08070605u);
    }
}

TEST(PaintExtensionChunk, WritesOnlyRecordsWithExtensionsInTheLowestVersion) {
    EXPECT_FALSE(has_paint_extensions(scene_with(with_fill())));

    PaintRecord corners = with_fill();
    corners.corners = CornerRadii{1, 2, 3, 4};
    const Scene scene = scene_with(corners);
    EXPECT_TRUE(has_paint_extensions(scene));
    Fixture expected = chunk(3, 1);
    expected.u64(7);
    expected.u8(0x01);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) expected.f32(v);
    EXPECT_EQ(encode_paint_extension_chunk(scene), std::move(expected).done());

    PaintRecord linked = corners;
    linked.continues = 99;
    const auto linked_bytes = encode_paint_extension_chunk(scene_with(linked, NodeKind::Text(0)));
    EXPECT_EQ(linked_bytes[4], 4);  // one continues link makes the whole chunk version 4
    auto read = decode_paint_extension_chunk(linked_bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(7), PaintExtension::of(linked));
}

TEST(PaintExtensionChunk, StoresSidesUnderTheirOwnCodes) {
    struct Case {
        WrapSide side;
        std::uint8_t code;
    };
    constexpr Case cases[] = {{WrapSide::Auto, 0},    {WrapSide::Left, 1},    {WrapSide::Right, 2},
                              {WrapSide::Neither, 3}, {WrapSide::Largest, 4}, {WrapSide::Both, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side));
        PaintRecord r = with_fill();
        r.wrap = TextWrap{2.5f, c.side, WrapAround::Outline};
        const auto bytes = encode_paint_extension_chunk(scene_with(r));
        // Frame 16, id 8, flags 1, offset 4, then the side code and the around byte.
        ASSERT_EQ(bytes.size(), 31u);
        EXPECT_EQ(bytes[29], c.code);
        EXPECT_EQ(bytes[30], 1);
        auto read = decode_paint_extension_chunk(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->at(7).wrap, r.wrap);
    }
}

TEST(PaintExtensionChunk, ReadsTheOlderVersions) {
    for (const std::uint32_t version : {1u, 2u}) {
        SCOPED_TRACE(version);
        auto read = decode_paint_extension_chunk(vorlin_document::testing::pntx_sample(version));
        ASSERT_TRUE(read) << read.error().debug_string();
        const PaintExtension& e = read->at(0);
        EXPECT_EQ(e.corners, (CornerRadii{1, 2, 3, 4}));
        EXPECT_EQ(e.drop_shadows.size(), 1u);
        EXPECT_EQ(e.inner_shadows.size(), 1u);
        EXPECT_EQ(e.wrap.has_value(), version >= 2);
        if (e.wrap) {
            EXPECT_EQ(*e.wrap, (TextWrap{4, WrapSide::Both, WrapAround::Box}));
        }
    }
}

TEST(PaintExtensionChunk, ReadsEachVersionAndRefusesWhatItDoesNotKnow) {
    // A version 2 wrap carries no around byte and goes around the box.
    Fixture v2 = chunk(2, 1);
    v2.u64(3);
    v2.u8(0x08);
    v2.f32(1.5f);
    v2.u8(4);
    auto read = decode_paint_extension_chunk(std::move(v2).done());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(3).wrap, (TextWrap{1.5f, WrapSide::Largest, WrapAround::Box}));

    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind error;
    };
    const auto entry = [](std::uint32_t version, std::uint8_t flags, std::uint32_t shadows) {
        Fixture f = chunk(version, 1);
        f.u64(3);
        f.u8(flags);
        if (flags & 0x02) shadow_list(f, shadows);
        if (flags & 0x08) {
            f.f32(0);
            f.u8(0);
            if (version >= 3) f.u8(0);
        }
        return std::move(f).done();
    };
    std::vector<Case> cases;
    cases.push_back({"wrap in version 1", entry(1, 0x08, 0), ErrorKind::InvalidDocument});
    cases.push_back({"continues in version 3", entry(3, 0x10, 0), ErrorKind::InvalidDocument});
    cases.push_back({"empty flags", entry(3, 0x00, 0), ErrorKind::InvalidDocument});
    cases.push_back({"16 shadows", entry(3, 0x02, 16), ErrorKind::InvalidDocument});
    cases.push_back({"0 shadows", entry(3, 0x02, 0), ErrorKind::InvalidDocument});
    {
        Bytes b = entry(3, 0x08, 0);
        b[b.size() - 2] = 6;
        cases.push_back({"side 6", b, ErrorKind::InvalidDocument});
        b[b.size() - 2] = 0;
        b[b.size() - 1] = 2;
        cases.push_back({"around 2", b, ErrorKind::InvalidDocument});
    }
    {
        Fixture f = chunk(3, 0);
        f.u8(0);
        cases.push_back({"a byte after an empty count", std::move(f).done(), ErrorKind::InvalidDocument});
    }
    {
        Bytes one = entry(3, 0x08, 0);
        Fixture f = chunk(3, 2);
        f.bytes(ByteSpan(one).subspan(16));
        f.bytes(ByteSpan(one).subspan(16));
        cases.push_back({"a paint id twice", std::move(f).done(), ErrorKind::DuplicateId});
    }
    cases.push_back({"more than 2,000,000 entries", chunk(3, 2'000'001).done(), ErrorKind::Capacity});
    cases.push_back({"version 0", chunk(0, 0).done(), ErrorKind::UnsupportedVersion});
    {
        Bytes b = chunk(3, 0).done();
        b[0] = 'Q';
        cases.push_back({"wrong tag", b, ErrorKind::UnsupportedVersion});
    }
    cases.push_back({"3 bytes", Bytes{'P', 'N', 'T'}, ErrorKind::InvalidDocument});
    cases.push_back({"no count", Bytes{'P', 'N', 'T', 'X', 3, 0, 0, 0}, ErrorKind::InvalidDocument});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_paint_extension_chunk(c.bytes);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), c.error);
    }

    auto newer = decode_paint_extension_chunk(chunk(5, 0).done());
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error(), vorlin_foundation::Error::newer_version("PNTX", 5, 4));
}

TEST(PaintExtensionChunk, ReadsSixtyFourMebibytesAndRefusesOneByteMore) {
    // Entries of 617 bytes (two lists of 15 shadows) and 633 bytes (with corners) fill the chunk
    // exactly.
    constexpr std::size_t limit = 67'108'864;
    constexpr std::size_t small = 617, large = 633, room = limit - 16;
    std::size_t larges = 0;
    while ((room - larges * large) % small != 0) ++larges;
    const std::size_t smalls = (room - larges * large) / small;
    // One entry of each size, copied with their ids patched.
    Fixture small_entry;
    small_entry.u64(0);
    small_entry.u8(0x06);
    shadow_list(small_entry, 15);
    shadow_list(small_entry, 15);
    Fixture large_entry;
    large_entry.u64(0);
    large_entry.u8(0x07);
    large_entry.zeros(16);
    shadow_list(large_entry, 15);
    shadow_list(large_entry, 15);
    const Bytes small_bytes = std::move(small_entry).done();
    const Bytes large_bytes = std::move(large_entry).done();
    Fixture f = chunk(3, smalls + larges);
    f.reserve(limit);
    for (std::size_t i = 0; i < smalls + larges; ++i) {
        const Bytes& one = i < larges ? large_bytes : small_bytes;
        std::uint8_t* at = f.extend(one.size());
        std::copy(one.begin(), one.end(), at);
        vorlin_foundation::bytes::store(at, std::uint64_t{i});
    }
    const Bytes bytes = std::move(f).done();
    ASSERT_EQ(bytes.size(), limit);
    auto read = decode_paint_extension_chunk(bytes);
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_EQ(read->size(), smalls + larges);

    LargeInput over(limit + 1);
    auto refused = decode_paint_extension_chunk(over.bytes());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Capacity);
}

TEST(PaintExtensionChunk, ReadsShadowListsWhole) {
    Fixture two;
    shadow_list(two, 2);
    Bytes bytes = std::move(two).done();
    bytes.push_back(0xAA);
    ByteReader in(bytes);
    auto list = read_shadow_list(in);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].offset.x, 0.0f);
    EXPECT_EQ((*list)[1].offset.x, 1.0f);
    EXPECT_EQ((*list)[1].color, (vorlin_scene::style::Rgba{5, 6, 7, 8}));
    EXPECT_EQ(in.position(), 44u);

    bytes.resize(4 + 39);  // the second shadow is one byte short
    ByteReader short_in(bytes);
    EXPECT_FALSE(read_shadow_list(short_in));

    Fixture fifteen;
    shadow_list(fifteen, 15);
    const Bytes full = std::move(fifteen).done();
    ByteReader full_in(full);
    auto read15 = read_shadow_list(full_in);
    ASSERT_TRUE(read15);
    EXPECT_EQ(read15->size(), 15u);
}

TEST(PaintExtension, ApplyReplacesTheFiveMembersAndKeepsTheRest) {
    PaintRecord record = with_fill();
    record.drop_shadows = {shadow(1), shadow(2)};
    record.inner_shadows = {shadow(3)};
    record.corners = CornerRadii{1, 1, 1, 1};
    PaintExtension wrap_only;
    wrap_only.wrap = TextWrap{1, WrapSide::Both, WrapAround::Box};
    std::move(wrap_only).apply(record);
    EXPECT_TRUE(record.drop_shadows.empty());
    EXPECT_TRUE(record.inner_shadows.empty());
    EXPECT_FALSE(record.corners);
    EXPECT_EQ(record.wrap->side, WrapSide::Both);
    EXPECT_EQ(record.fills, with_fill().fills);

    PaintExtension lists;
    lists.drop_shadows = {shadow(1), shadow(2)};
    lists.inner_shadows = {shadow(9)};
    lists.apply(record);
    EXPECT_EQ(record.drop_shadows, (std::vector<DropShadow>{shadow(1), shadow(2)}));
    EXPECT_EQ(record.inner_shadows, std::vector<DropShadow>{shadow(9)});
    EXPECT_FALSE(record.wrap);
}

}  // namespace
