// The text chunk: what is written for a page's Text nodes, the checks of a text record, and how the
// rich text runs chunk is merged in.
#include "vorlin_document/text_chunk.hpp"

#include <gtest/gtest.h>

#include "vorlin_document/rich_text_chunk.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::text_chunk;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::scene_of;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_text::style::TextStyle;

TextValue text(std::string content) {
    TextStyle s;
    s.family = "Inter";
    return *TextValue::create(std::move(content), s, {});
}

// One plain text record: family "Inter", the weight, size 12, the line height, no letter spacing,
// left, auto width, the content.
void record(Fixture& f, std::string_view content, std::uint16_t weight = 400, std::uint8_t line_kind = 0,
            double line_value = 0) {
    f.u16(5);
    f.ascii("Inter");
    f.u16(weight);
    f.f64(12);
    f.u8(line_kind);
    f.f64(line_value);
    f.u8(0);
    f.f64(0);
    f.u8(0);
    f.u8(0);
    f.u32(static_cast<std::uint32_t>(content.size()));
    f.ascii(content);
}

struct TextEntry {
    std::uint64_t id;
    std::string content;
    std::uint16_t weight = 400;
};

Bytes chunk(const std::vector<TextEntry>& texts, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& nodes,
            std::uint32_t version = 1) {
    Fixture f;
    f.ascii("TEXT");
    f.u32(version);
    f.u64(texts.size());
    for (const auto& t : texts) {
        f.u64(t.id);
        record(f, t.content, t.weight);
    }
    f.u64(nodes.size());
    for (const auto& [node, id] : nodes) {
        f.u64(node);
        f.u64(id);
    }
    return std::move(f).done();
}

TEST(TextChunk, WritesTheShownTextsOnceEachAndEveryTextNode) {
    EXPECT_EQ(encode_text_chunk(scene_of({})), chunk({}, {}));
    EXPECT_EQ(encode_text_chunk(scene_of({})).size(), 24u);

    std::vector<std::pair<TextId, std::shared_ptr<const TextValue>>> pairs = {
        {3, std::make_shared<const TextValue>(text("shared"))}, {8, std::make_shared<const TextValue>(text("unused"))}};
    vorlin_scene::scene::SceneTables tables;
    tables.texts = std::make_shared<const vorlin_scene::text::TextTable>(*TextTable::from_pairs(pairs));
    using vorlin_scene::scene::testing::make_node;
    const Scene scene = scene_of({make_node(20, std::nullopt, NodeKind::Text(3), {0, 0, 5, 5}),
                                  make_node(10, std::nullopt, NodeKind::Text(3), {0, 0, 5, 5})},
                                 tables);
    const Bytes bytes = encode_text_chunk(scene);
    EXPECT_EQ(bytes, chunk({{3, "shared"}}, {{10, 3}, {20, 3}}));

    auto read = decode_text_chunks(bytes, std::nullopt);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->table.size(), 1u);
    EXPECT_EQ(*read->table.get(3), text("shared"));
    EXPECT_EQ(read->table.next_id(), 4u);  // one past the largest stored id
    EXPECT_EQ(*read->table.library(), vorlin_text::library::TextStyleLibrary{});
    EXPECT_EQ(*read->nodes.find(20), 3u);
}

TEST(TextChunk, WritesAnAutomaticLineHeightAsZeroAndReadsAnyValueAsAutomatic) {
    TextStyle s;
    s.family = "Inter";
    Fixture f;
    vorlin_document::text_chunk::write_text_record(f, *TextValue::create("a", s, {}));
    const Bytes written = std::move(f).done();
    EXPECT_EQ(vorlin_foundation::bytes::load_f64(written.data() + 2 + 5 + 2 + 8 + 1), 0.0);

    Fixture stored;
    record(stored, "a", 400, 0, 5.0);
    const Bytes bytes = std::move(stored).done();
    ByteReader in(bytes);
    auto value = read_text_record(in);
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->style.line_height.is_auto());
    EXPECT_TRUE(in.at_end());
}

TEST(TextChunk, ChecksEachRecordAsTheTextModelDoes) {
    struct Case {
        const char* name;
        std::string content;
        std::uint16_t weight;
        bool read;
    };
    const Case cases[] = {
        {"weight 1", "a", 1, true},
        {"weight 1000", "a", 1000, true},
        {"weight 0", "a", 0, false},
        {"weight 1001", "a", 1001, false},
        {"65,536 bytes", std::string(65'536, 'a'), 400, true},
        {"65,537 bytes", std::string(65'537, 'a'), 400, false},
        {"tab and line feed", "a\tb\nc", 400, true},
        {"carriage return", "a\rb", 400, false},
        {"next line U+0085", "a\xC2\x85", 400, false},
        {"bad UTF-8", "a\xC3", 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = decode_text_chunks(chunk({{1, c.content, c.weight}}, {{1, 1}}), std::nullopt);
        EXPECT_EQ(read.has_value(), c.read);
        if (!read) {
            EXPECT_EQ(read.error().kind(), ErrorKind::InvalidDocument);
        }
    }
}

TEST(TextChunk, RefusesEachFaultWithItsKind) {
    Bytes trailing = chunk({{1, "a"}}, {{1, 1}});
    trailing.push_back(0);
    Bytes wrong_tag = chunk({}, {});
    wrong_tag[0] = 't';
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind error;
    };
    const Case cases[] = {
        {"a text id twice", chunk({{1, "a"}, {1, "b"}}, {}), ErrorKind::DuplicateId},
        {"a node twice", chunk({{1, "a"}}, {{4, 1}, {2, 1}, {4, 1}}), ErrorKind::DuplicateId},
        {"a node naming a missing text", chunk({{1, "a"}}, {{4, 2}}), ErrorKind::InvalidDocument},
        {"nodes without texts", chunk({}, {{4, 0}}), ErrorKind::InvalidDocument},
        {"a byte left over", trailing, ErrorKind::InvalidDocument},
        {"version 0", chunk({}, {}, 0), ErrorKind::UnsupportedVersion},
        {"wrong tag", wrong_tag, ErrorKind::UnsupportedVersion},
        {"no count", Bytes{'T', 'E', 'X', 'T', 1, 0, 0, 0}, ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_text_chunks(c.bytes, std::nullopt);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), c.error);
    }
    auto newer = decode_text_chunks(chunk({}, {}, 2), std::nullopt);
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error(), vorlin_foundation::Error::newer_version("TEXT", 2, 1));

    Bytes padded = chunk({}, {});
    padded.resize(67'108'864);
    auto at_limit = decode_text_chunks(padded, std::nullopt);
    ASSERT_FALSE(at_limit);
    EXPECT_EQ(at_limit.error().kind(), ErrorKind::InvalidDocument);  // past the size test, refused for its tail
    padded.push_back(0);
    EXPECT_EQ(decode_text_chunks(padded, std::nullopt).error().kind(), ErrorKind::Capacity);
}

TEST(TextChunk, MergesRichEntriesIntoTheirTexts) {
    // A rich chunk made from a page whose text 1 is italic; merged into a plain text record.
    TextStyle italic;
    italic.family = "Inter";
    italic.italic = true;
    std::vector<std::pair<TextId, std::shared_ptr<const TextValue>>> pairs = {
        {1, std::make_shared<const TextValue>(*TextValue::create("a", italic, {}))}};
    vorlin_scene::scene::SceneTables tables;
    tables.texts = std::make_shared<const vorlin_scene::text::TextTable>(*TextTable::from_pairs(pairs));
    const Scene page =
        scene_of({vorlin_scene::scene::testing::make_node(5, std::nullopt, NodeKind::Text(1), {0, 0, 5, 5})}, tables);
    const Bytes rich = vorlin_document::rich_text_chunk::encode_rich_text_chunk(page);

    auto merged = decode_text_chunks(chunk({{1, "a"}}, {{5, 1}}), ByteSpan(rich));
    ASSERT_TRUE(merged) << merged.error().debug_string();
    EXPECT_TRUE(merged->table.get(1)->style.italic);

    const struct {
        const char* name;
        Bytes text;
    } refused[] = {
        {"an entry for a missing text", chunk({{2, "a"}}, {{5, 2}})},
        {"an entry without any texts", chunk({}, {})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto got = decode_text_chunks(c.text, ByteSpan(rich));
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), ErrorKind::InvalidDocument);
    }
    // The rich chunk's own error passes through unchanged.
    Bytes newer = rich;
    newer[4] = 14;
    auto got = decode_text_chunks(chunk({{1, "a"}}, {{5, 1}}), ByteSpan(newer));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), vorlin_foundation::Error::newer_version("TXRC", 14, 13));
}

}  // namespace
